// vornax-fine's extraction against known capacitances: the unit cube's published value, the
// converged values of the accuracy table in docs/accuracy.md, and the invariances of the physics
// (scale, mirror, renumbering), the threads and the instruction-set paths.
#include "fine/program/extraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../test_files.h"
#include "fine/coefficients/coefficient_cache.h"
#include "fine/estimate/convergence.h"
#include "fine/mesh/feature_scale.h"

namespace {

FineStructure structure_from(const std::string& text) {
  std::istringstream in(text);
  FineStructure structure;
  std::string error = read_fine_structure(in, "test", structure);
  EXPECT_EQ("", error);
  return structure;
}

std::string example(const std::string& name) {
  return read_file(std::string(VORNAX_EXAMPLES) + "/" + name);
}

FineResult extract(const FineStructure& structure, double accuracy, int32_t threads = 1,
                   InstructionSet set = best_instruction_set()) {
  FineOptions options;
  options.accuracy = accuracy;
  options.threads = threads;
  options.instruction_set = set;
  FineResult result = extract_fine(structure, options);
  EXPECT_EQ(FineEnd::reached, result.end);
  return result;
}

/// Every coordinate token of the records multiplied by 10^exponent, in decimal as a drawing in
/// another unit would give it: "1.5" becomes "1.5e-6".
std::string scaled(const std::string& text, int exponent) {
  std::istringstream in(text);
  std::string token, out;
  int remaining = 0;  // numbers of the current record still to come: the label, then 12
  while (in >> token) {
    if (remaining > 0 && remaining <= 12) token += "e" + std::to_string(exponent);
    if (remaining > 0) --remaining;
    if (token == "Q" && remaining == 0) remaining = 13;
    out += token + " ";
  }
  return out;
}

// 4πε0 · 0.6606782 for a unit cube (the random-walk value of Hwang and Mascagni, 2004), with
// ε0 = 8.85 pF/m.
const double kCube = 73.4757;

}  // namespace

TEST(FineExtraction, TheCubeConvergesAndEveryEstimateCoversItsTrueError) {
  FineStructure cube = structure_from(example("cube.txt"));
  std::vector<double> feature = feature_scales(cube);
  LevelSettings settings = level_settings_for(0.01, 1, best_instruction_set());
  std::vector<int32_t> levels;
  std::vector<std::vector<double>> matrices;
  LevelResult previous;
  double last_error = INFINITY;
  for (int32_t m : {1, 2, 3, 4, 6, 8}) {
    LevelResult level =
        solve_level(cube, feature, m, settings, levels.empty() ? nullptr : &previous);
    // Galerkin capacitances of one conductor lie below the limit.
    EXPECT_LT(level.capacitance[0], kCube) << "level " << m;
    levels.push_back(m);
    matrices.push_back(level.capacitance);
    ConvergenceEstimate estimate = estimate_convergence(levels, matrices, 1, 3e-6);
    if (levels.size() >= 3) {
      double true_error = std::fabs(estimate.value[0] - kCube);
      EXPECT_LE(true_error, estimate.error[0]) << "level " << m;
      EXPECT_LT(estimate.error[0], last_error) << "level " << m;
      last_error = estimate.error[0];
    }
    previous = std::move(level);
  }
  EXPECT_LT(last_error / kCube, 2e-4);
}

TEST(FineExtraction, MeetsTheReadmeReferencesAtTheDefaultAccuracy) {
  struct Check {
    const char* file;
    int j, k;          // entry, from 0
    double reference;  // the converged value of docs/accuracy.md
    double allowed;    // relative
  };
  // C(0,2) of bus4x4, the second neighbours, converges to -12.174 on two families of meshes and
  // with every coefficient stored, against -12.198 in the table; 1 % holds for both.
  const Check checks[] = {
      {"cube.txt", 0, 0, kCube, 0.003},     {"plates.txt", 0, 0, 1408.47, 0.01},
      {"plates.txt", 0, 1, -1140.01, 0.01}, {"bus2x2.txt", 0, 0, 248.256, 0.01},
      {"bus2x2.txt", 0, 1, -85.177, 0.01},  {"bus2x2.txt", 0, 2, -48.629, 0.01},
      {"bus4x4.txt", 0, 0, 408.520, 0.01},  {"bus4x4.txt", 1, 1, 471.787, 0.01},
      {"bus4x4.txt", 0, 1, -138.631, 0.01}, {"bus4x4.txt", 1, 2, -133.804, 0.01},
      {"bus4x4.txt", 0, 2, -12.198, 0.01},  {"bus4x4.txt", 0, 3, -7.949, 0.01},
      {"bus4x4.txt", 0, 4, -48.971, 0.01},  {"bus4x4.txt", 0, 5, -40.485, 0.01},
      {"bus4x4.txt", 1, 5, -32.731, 0.01},
  };
  std::string loaded;
  FineResult result;
  int32_t n = 0;
  for (const Check& check : checks) {
    if (loaded != check.file) {
      FineStructure structure = structure_from(example(check.file));
      n = static_cast<int32_t>(structure.conductors.size());
      result = extract(structure, 0.01);
      loaded = check.file;
    }
    const double value = result.estimate.value[check.j * n + check.k];
    EXPECT_NEAR(value, check.reference, check.allowed * std::fabs(check.reference))
        << check.file << " C(" << check.j << "," << check.k << ")";
    // The matrix is symmetric.
    EXPECT_EQ(value, result.estimate.value[check.k * n + check.j]);
  }
}

TEST(FineExtraction, MeetsATenthOfAPercentWhereAskedFor) {
  FineResult cube = extract(structure_from(example("cube.txt")), 0.001);
  EXPECT_NEAR(cube.estimate.value[0], kCube, 0.001 * kCube);
  EXPECT_LE(std::fabs(cube.estimate.value[0] - kCube), cube.estimate.error[0]);
  FineResult bus = extract(structure_from(example("bus2x2.txt")), 0.001);
  const double references[] = {248.256, -85.177, -48.629, -48.629};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(bus.estimate.value[k], references[k], 0.001 * std::fabs(references[k])) << k;
  }
}

TEST(FineExtraction, ABusConvergingLikeMinusThreeStopsAtItsThirdLevelWithAnHonestEstimate) {
  // The 2 × 2 bus converges like m^-3 from its first level: at 0.2 % its three levels suffice
  // once the estimate credits that rate (the slow rate's estimate alone asks for m = 4 and 6),
  // and every entry still lies within its estimate of the converged values of docs/accuracy.md.
  FineResult bus = extract(structure_from(example("bus2x2.txt")), 0.002);
  EXPECT_EQ(3u, bus.levels.size());
  EXPECT_LE(bus.estimate.largest_relative_error, 0.002);
  const double references[] = {248.256, -85.177, -48.629, -48.629};
  for (int k = 0; k < 4; ++k) {
    EXPECT_LE(std::fabs(bus.estimate.value[k] - references[k]), bus.estimate.error[k]) << k;
  }
}

TEST(FineExtraction, TheSameStructureInAnotherUnitGivesTheSameMatrixToOnePartInABillion) {
  const std::string text = example("bus2x2.txt");
  FineResult metres = extract(structure_from(text), 0.01);
  for (int exponent : {-6, 6}) {
    FineResult other = extract(structure_from(scaled(text, exponent)), 0.01);
    ASSERT_EQ(metres.levels.size(), other.levels.size());
    const double factor = std::pow(10.0, exponent);
    for (size_t k = 0; k < metres.estimate.value.size(); ++k) {
      EXPECT_NEAR(other.estimate.value[k] / factor, metres.estimate.value[k],
                  1e-9 * std::fabs(metres.estimate.value[k]))
          << "10^" << exponent << " entry " << k;
    }
  }
}

TEST(FineExtraction, MirroredAndRenumberedStructuresAgreeWithinTheEstimate) {
  // x mirrored (every x coordinate negated) and the wires listed in reverse order.
  const std::string text = example("bus4x4.txt");
  std::istringstream in(text);
  std::vector<std::string> records;
  std::string token, record;
  int field = -1;
  while (in >> token) {
    if (token == "Q") field = 0;
    if (field < 0) continue;
    // Fields: 0 "Q", 1 the label, then x, y, z of four vertices: x at 2, 5, 8 and 11.
    if (field >= 2 && field % 3 == 2 && token != "0") {
      token = token[0] == '-' ? token.substr(1) : "-" + token;
    }
    record += token + " ";
    if (++field == 14) {
      records.push_back(record + "\n");
      record.clear();
      field = -1;
    }
  }
  std::string mirrored;
  for (size_t k = records.size(); k-- > 0;) mirrored += records[k];
  // Within one conductor the records stay in reverse too; that changes nothing.
  FineResult a = extract(structure_from(text), 0.01);
  FineResult b = extract(structure_from(mirrored), 0.01);
  const int n = 8;
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < n; ++k) {
      const int at = j * n + k, mirror_at = (n - 1 - j) * n + (n - 1 - k);
      if (!a.estimate.significant[at]) continue;
      EXPECT_NEAR(a.estimate.value[at], b.estimate.value[mirror_at],
                  a.estimate.error[at] + b.estimate.error[mirror_at])
          << "C(" << j << "," << k << ")";
    }
  }
}

TEST(FineExtraction, NeitherTheThreadsNorTheInstructionSetChangeABit) {
  FineStructure bus = structure_from(example("bus2x2.txt"));
  FineResult one = extract(bus, 0.01, 1, InstructionSet::sse2);
  FineResult two = extract(bus, 0.01, 2, best_instruction_set());
  EXPECT_EQ(one.estimate.value, two.estimate.value);
  // Four conductors are one group of solves, which one thread takes however many there are, so
  // the memory the levels count, on which the decision to go one level further rests, holds one
  // thread's work space of the solves: more threads add only a coefficient cache each while the
  // near coefficients are computed (whole caches, no solve's vectors).
  FineResult many = extract(bus, 0.01, 64, best_instruction_set());
  EXPECT_EQ(one.estimate.value, many.estimate.value);
  ASSERT_EQ(one.levels.size(), many.levels.size());
  const double cache = static_cast<double>(CoefficientCache::bytes());
  for (size_t k = 0; k < one.levels.size(); ++k) {
    const double caches = (many.levels[k].bytes - one.levels[k].bytes) / cache;
    EXPECT_EQ(std::round(caches), caches) << "level " << k;
    EXPECT_LT(caches, 64) << "level " << k;
  }
  for (InstructionSet set : {InstructionSet::avx2, InstructionSet::avx512}) {
    if (!processor_has(set)) continue;
    FineResult other = extract(bus, 0.01, 1, set);
    EXPECT_EQ(one.estimate.value, other.estimate.value) << instruction_set_name(set);
  }
}

TEST(FineExtraction, ASolveThatGivesUpAfterThreeLevelsLeavesTheirEstimateAndBeforeThemNone) {
  // One product a solve from a level on: the solves of that level give up. Three levels before
  // it keep their honest estimate of the converged values of docs/accuracy.md; fewer, none.
  const FineStructure bus = structure_from(example("bus2x2.txt"));
  const double references[] = {248.256, -85.177, -48.629, -48.629};
  for (int32_t failing : {2, 4}) {
    FineOptions options;
    options.accuracy = 0.0005;
    options.instruction_set = best_instruction_set();
    options.adjust = [failing](int32_t m, LevelSettings& settings) {
      if (m >= failing) settings.step_limit = 1;
    };
    const FineResult result = extract_fine(bus, options);
    EXPECT_EQ(failing, result.failed_level);
    if (failing == 2) {
      EXPECT_EQ(FineEnd::solve_not_converged, result.end);
      continue;
    }
    EXPECT_EQ(FineEnd::solve_stopped, result.end);
    ASSERT_EQ(3u, result.levels.size());
    EXPECT_GT(result.estimate.largest_relative_error, options.accuracy);
    for (int k = 0; k < 4; ++k) {
      EXPECT_LE(std::fabs(result.estimate.value[k] - references[k]), result.estimate.error[k]) << k;
    }
  }
}
