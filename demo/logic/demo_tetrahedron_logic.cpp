/*
 * Connects a scene's simulation to its rendering. init sets up the camera, builds both GPU meshes
 * and the scene groups, then creates the collision library. Each frame, processInput feeds the
 * mouse and keys to the camera and renderer. update uploads whatever positions or colliding
 * triangles the simulation step changed, and render draws the scene and the panel.
 */
#include "logic/demo_tetrahedron_logic.hpp"

#include <iostream>

#include "app/window.hpp"
#include "ui/panel.hpp"

namespace vorx::demo {

DemoTetrahedronLogic::DemoTetrahedronLogic(const SceneEntry& entry) : simulation(entry) { name = entry.name; }

bool DemoTetrahedronLogic::init() {
  camera.mode = 2;
  camera.setPosition({5, 3, 6});
  camera.setTarget({0, 1.3f, 0});
  camera.nearClip = 0.1;
  camera.farClip = 1000.0;
  camera.fieldOfView = 60.0;
  camera.setViewport(0, 0, 1920, 1080);
  renderer.init();
  // Both meshes get the same setup: wireframe as the base program, filled for highlighted
  // triangles, then their geometry and buffers.
  for (auto [mesh, positions, tets] : {std::tuple{&meshA, &simulation.modelA, &simulation.tetsA},
                                       std::tuple{&meshB, &simulation.modelB, &simulation.tetsB}}) {
    mesh->baseProgram = renderer.program(rendering::TetrahedronRenderer::kWireframe);
    mesh->highlightProgram = renderer.program(rendering::TetrahedronRenderer::kFilled);
    mesh->build(*positions, *tets);
    mesh->setupBuffers();
  }
  meshA.baseMaterial.setColour(0.2f, 0.2f, 0.5f, 1);
  meshB.baseMaterial.setColour(0.5f, 0.2f, 0.2f, 1);
  meshA.highlightMaterial.setColour(0.5f, 0, 0, 1);
  meshB.highlightMaterial.setColour(0, 0.5f, 0, 1);
  // The model matrices are computed before the scene groups take pointers to them, so the groups
  // follow later changes without being reassigned.
  simulation.updateModelMatrices();
  scene.groups = {{&simulation.modelMatrixA, {&meshA}}, {&simulation.modelMatrixB, {&meshB}}};
  std::cout << "Scene: " << name << '\n'
            << "Number of tets A: " << simulation.tetsA.size() << '\n'
            << "Number of tets B: " << simulation.tetsB.size() << std::endl;
  simulation.initLibrary();
  return false;
}

void DemoTetrahedronLogic::setBaseProgram(const char* programName) {
  meshA.baseProgram = meshB.baseProgram = renderer.program(programName);
}

void DemoTetrahedronLogic::processInput(rendering::Window& window) {
  double x = 0, y = 0;
  window.cursorPosition(x, y);
  // Both buttons are polled every frame and passed on as GLFW press or release, so the camera's
  // held flags follow the window.
  for (int button : {0, 1}) camera.mouseButton(button, window.getMouseButton(button), static_cast<int>(x), static_cast<int>(y));
  camera.mouseMove(static_cast<int>(x), static_cast<int>(y));
  if (window.getKey(GLFW_KEY_ESCAPE) == GLFW_PRESS) window.close();
  // The assignment records the new mode in polygonMode as well as passing it to the renderer.
  if (window.getKey(GLFW_KEY_I) == GLFW_PRESS) renderer.setPolygonMode(polygonMode = GL_FILL);
  if (window.getKey(GLFW_KEY_O) == GLFW_PRESS) renderer.setPolygonMode(polygonMode = GL_POINT);
  if (window.getKey(GLFW_KEY_K) == GLFW_PRESS) setBaseProgram(rendering::TetrahedronRenderer::kFilled);
  if (window.getKey(GLFW_KEY_L) == GLFW_PRESS) setBaseProgram(rendering::TetrahedronRenderer::kWireframe);
  // Only one arrow key acts per frame, checked in the order up, down, left, right. Each moves the
  // eye 0.1 per frame while held, and the move takes effect at the camera's next update.
  if (window.getKey(GLFW_KEY_UP) == GLFW_PRESS) {
    camera.position.y() += 0.1f;
  } else if (window.getKey(GLFW_KEY_DOWN) == GLFW_PRESS) {
    camera.position.y() -= 0.1f;
  } else if (window.getKey(GLFW_KEY_LEFT) == GLFW_PRESS) {
    camera.position.x() -= 0.1f;
  } else if (window.getKey(GLFW_KEY_RIGHT) == GLFW_PRESS) {
    camera.position.x() += 0.1f;
  }
}

void DemoTetrahedronLogic::update(float dt) {
  const SceneSimulation::StepOutcome outcome = simulation.update(dt);
  // Positions are uploaded only when a frame file was loaded; B's rotation acts through its model
  // matrix instead.
  if (outcome.positionsChanged) {
    meshA.uploadPositions(simulation.modelA);
    meshB.uploadPositions(simulation.modelB);
  }
  // Colliding triangles are copied and uploaded only after a query ran; otherwise the highlight
  // keeps the last query's result.
  if (outcome.queried) {
    meshA.collidingTriangles = simulation.collidingTrianglesA;
    meshB.collidingTriangles = simulation.collidingTrianglesB;
    meshA.uploadColliding();
    meshB.uploadColliding();
  }
}

void DemoTetrahedronLogic::render(rendering::Window& window) {
  window.setClearColor(0.9f, 0.9f, 0.9f, 1.0f);
  renderer.draw(window, scene, camera);
  drawPanel(*this);
}

}  // namespace vorx::demo
