#pragma once
// What quorvel-bench prints about a scene's runs: per-phase medians and
// minima, the answers, ratios against the fastest peer, and whether every
// method found the same colliding tetrahedra on every frame.

#include <ostream>
#include <vector>

#include "bench_scene.hpp"
#include "method_runs.hpp"

namespace vorx::bench {

/// Median of one column over every frame and run of a method.
float columnMedian(const MethodRun& run, demo::Column column);
/// Median of one column over the frames in which the meshes touch
/// (inContact) or over those in which they do not.
float contactMedian(const MethodRun& run, demo::Column column, bool inContact);
/// Minimum of one column over every frame and run of a method.
float columnMinimum(const MethodRun& run, demo::Column column);

void printSceneReport(std::ostream& out, const BenchScene& scene, const std::vector<MethodRun>& runs);

/// True when no run has faults of its own (a pass that answered unlike the
/// first, a partner the CPU reference finds apart); prints those it has.
bool reportFaults(std::ostream& out, const std::vector<MethodRun>& runs);

/// reportFaults, and true when all methods' frame signatures are equal;
/// prints the frames where they are not.
bool checkAgreement(std::ostream& out, const std::vector<MethodRun>& runs);

}  // namespace vorx::bench
