// The C++ side of the Python module's tests: answers one query on two TetGen
// meshes through the demo's collision query (the path the demo and
// quorvel-bench take, not the module's), and prints the colliding
// tetrahedra of A and of B and the colliding pairs (-1 where the method
// counts none), one line each.
//
//   quorvel_python_reference <base A> <base B> <method> <test> <hash> <self 0|1>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "logic/collision_query.hpp"
#include "utils/tetgen_loader.hpp"

namespace {

int methodId(const std::string& name) {
  if (name == "cpu") return vorx::demo::kMethodCpu;
  if (name == "brute-force") return vorx::demo::kMethodGpuLoop;
  if (name == "brute-force-pairs") return vorx::demo::kMethodGpuNoLoop;
  if (name == "grid-pairs") return vorx::demo::kMethodVorxThrust;
  if (name == "grid") return vorx::demo::kMethodVorxNoPairs;
  return -1;
}

int testId(const std::string& name) {
  if (name == "sat") return 0;
  if (name == "sat-mtv") return 1;
  if (name == "gjk") return 2;
  if (name == "sat-faces") return 8;
  return -1;
}

void printColliding(const char* label, const std::vector<int>& answers) {
  std::cout << label;
  for (std::size_t t = 0; t < answers.size(); ++t) {
    if (answers[t] != -1) std::cout << ' ' << t;
  }
  std::cout << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 || methodId(argv[3]) < 0 || testId(argv[4]) < 0) {
    std::fprintf(stderr, "usage: %s <base A> <base B> <method> <test> <hash> <self 0|1>\n", argv[0]);
    return 2;
  }
  std::vector<Eigen::Vector3f> positionsA, positionsB;
  std::vector<vorx::Vector4u> tetsA, tetsB;
  const std::string baseA = argv[1], baseB = argv[2];
  if (!vorx::utils::loadTetGenMesh(baseA + ".node", baseA + ".ele", positionsA, tetsA, false) ||
      !vorx::utils::loadTetGenMesh(baseB + ".node", baseB + ".ele", positionsB, tetsB, false)) {
    return 1;
  }
  vorx::demo::BenchmarkSettings settings;
  settings.method = methodId(argv[3]);
  settings.overlapTest = testId(argv[4]);
  settings.hashingAlgorithm = std::stoi(argv[5]);
  settings.selfCollisions = std::strcmp(argv[6], "1") == 0;
  // The library's progress lines would mix with the answers.
  std::cout.setstate(std::ios::failbit);
  vorx::demo::CollisionQuery query(positionsA.size(), tetsA, positionsB.size(), tetsB);
  query.setHashingAlgorithm(settings.hashingAlgorithm);
  const vorx::demo::QueryResult result = query.run(settings, positionsA, positionsB);
  std::cout.clear();
  printColliding("A:", *result.answersA);
  printColliding("B:", *result.answersB);
  const bool countsPairs =
      settings.method != vorx::demo::kMethodCpu && settings.method != vorx::demo::kMethodVorxNoPairs;
  std::cout << "pairs: " << (countsPairs ? query.facade().numCollisionPairs : -1) << '\n';
  return 0;
}
