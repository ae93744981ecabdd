// Measures how often the separating-axis test disagrees with exact arithmetic
// on two overlapping, deformed copies of a mesh, at several scales, for the
// current test and for the test as it was before (absolute tolerance).
//
//   sat_exactness <mesh base> [<mesh base> ...]
//
// Each base names TetGen files <base>.node and <base>.ele. Prints one row per
// mesh and scale: intersecting pairs, then missed and invented pairs of each
// test as shares of the intersecting ones.

#include <cstdio>

#include "exact_predicate.hpp"
#include "absolute_tolerance_sat.hpp"
#include "tetrahedra.hpp"
#include "vorx_tetrahedron/common/overlap_test.hpp"

using namespace vorx::testing;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <mesh base> [<mesh base> ...]\n", argv[0]);
    return 2;
  }
  std::printf("| mesh | tetrahedra | scale | intersecting pairs | before: missed | before: invented | after: missed | "
              "after: invented |\n|---|---|---|---|---|---|---|---|\n");
  for (int m = 1; m < argc; ++m) {
    const TetMesh original = readTetGen(argv[m]);
    for (float scale : {0.01f, 0.1f, 1.0f, 10.0f, 100.0f}) {
      const TetMesh mesh = scaled(original, scale);
      const TetMesh copy = deformedCopy(mesh, 11, 0.15f);
      const std::vector<TetPair> pairs = meshPairs(mesh, copy, boxOverlappingPairs(mesh, copy));
      const std::vector<int> after = deviceTest(vorx::kOverlapTestSAT, pairs);
      long intersecting = 0, missedBefore = 0, inventedBefore = 0, missedAfter = 0, inventedAfter = 0;
#pragma omp parallel for reduction(+ : intersecting, missedBefore, inventedBefore, missedAfter, inventedAfter) \
    schedule(dynamic, 1024)
      for (long i = 0; i < static_cast<long>(pairs.size()); ++i) {
        auto a = pairs[i].first.pointers();
        auto b = pairs[i].second.pointers();
        const bool exact = exactlyIntersect(a.data(), b.data());
        const bool before = vorx::tools::absoluteToleranceSat(a.data(), b.data());
        intersecting += exact;
        missedBefore += exact && !before;
        inventedBefore += !exact && before;
        missedAfter += exact && !after[i];
        inventedAfter += !exact && after[i];
      }
      auto share = [&](long n) { return 100.0 * static_cast<double>(n) / static_cast<double>(intersecting); };
      std::printf("| %s | %zu | %g | %ld | %.3f%% | %.3f%% | %.3f%% | %.3f%% |\n", argv[m], original.tets.size(), scale,
                  intersecting, share(missedBefore), share(inventedBefore), share(missedAfter), share(inventedAfter));
      std::fflush(stdout);
    }
  }
  return 0;
}
