// demo: two tetrahedral meshes per scene in a window, tested against each
// other by quorvel with the method chosen in the panel.

#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

#include "app/application.hpp"
#include "logic/demo_tetrahedron_logic.hpp"
#include "scenes/scene_registry.hpp"

int main() {
  vorx::CollisionDetectionCuda::initCudaGlobal();
  const auto start = std::chrono::steady_clock::now();
  const auto& registry = vorx::demo::sceneRegistry();
  std::vector<std::unique_ptr<vorx::demo::DemoTetrahedronLogic>> scenes;
  std::vector<vorx::rendering::ILogic*> logics;
  for (std::size_t i = 0; i < registry.size(); ++i) {
    // Reading every scene's meshes takes a while with the largest ones.
    std::cout << "Loading scene " << i + 1 << "/" << registry.size() << ": " << registry[i].name << std::endl;
    scenes.push_back(std::make_unique<vorx::demo::DemoTetrahedronLogic>(registry[i]));
    logics.push_back(scenes.back().get());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "Loaded " << registry.size() << " scenes in " << seconds << " s" << std::endl;
  vorx::rendering::Application application("vOrx Demo", 1920, 1080, false, std::move(logics));
  application.run();
  return 0;
}
