/*
 * Draws the ImGui menu for one scene each frame, writing its choices straight into that scene's
 * SceneSimulation: the settings a query uses, the check, rotate and animate flags, the frame index
 * and benchmark starts. After transform edits it calls updateModelMatrices, and hashing changes go
 * through setHashingAlgorithm. While a benchmark runs, the setting controls are disabled and the
 * read-outs follow activeSettings, so they describe the query that produced them. Static combo
 * selections persist across frames and are shared by all scenes.
 */
#include "ui/panel.hpp"

#include <imgui.h>

#include <cstdlib>

#include "logic/demo_tetrahedron_logic.hpp"

namespace vorx::demo {

namespace {

constexpr float kTwoPi = 6.2831855f;
const char* const kBlockSizes[] = {"16", "32", "64", "128", "256", "512", "1024"};
const char* const kRuns[] = {"1", "2", "5", "10", "25"};

/// A combo over fixed texts; returns the selected text (kept across frames and scenes in `selected`).
const char* fixedCombo(const char* label, const char* const* items, int count, int& selected) {
  // selected must index items; the closed combo shows the current choice.
  if (ImGui::BeginCombo(label, items[selected])) {
    for (int i = 0; i < count; ++i) {
      const bool isSelected = i == selected;
      if (ImGui::Selectable(items[i], isSelected)) selected = i;
      if (isSelected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  // Callers turn the text into a number with atoi: index 3 of the block sizes gives "128" and so
  // 128.
  return items[selected];
}

void transformNode(const char* label, utils::TransformData& transform, SceneSimulation& simulation) {
  if (!ImGui::TreeNode(label)) return;
  bool changed = ImGui::SliderFloat3("Position", transform.position.data(), -10.0f, 10.0f, "%.3f");
  changed |= ImGui::SliderFloat3("Rotation", transform.rotation.data(), 0.0f, kTwoPi, "%.3f");
  changed |= ImGui::SliderFloat3("Scale", transform.scale.data(), 0.0f, 1.0f, "%.3f");
  // Model matrices are rebuilt only on a frame where a slider moved.
  if (changed) simulation.updateModelMatrices();
  ImGui::TreePop();
}

void methodButtons(BenchmarkSettings& settings) {
  ImGui::RadioButton("VORX (Thrust)", &settings.method, kMethodVorxThrust);
  ImGui::SameLine();
  ImGui::RadioButton("VOrx (No Pairs)", &settings.method, kMethodVorxNoPairs);
  ImGui::RadioButton("GPU (loop)", &settings.method, kMethodGpuLoop);
  ImGui::SameLine();
  ImGui::RadioButton("GPU (no loop)", &settings.method, kMethodGpuNoLoop);
  ImGui::SameLine();
  ImGui::RadioButton("CPU", &settings.method, kMethodCpu);
  ImGui::Separator();
}

void overlapTestButtons(BenchmarkSettings& settings) {
  const bool cpu = settings.method == kMethodCpu;
  ImGui::Text("Overlap Tests");
  // The values are the overlap test codes stored in settings; SAT-MTV is offered only off the CPU,
  // and GJK-EPA, MPR and MPR-Pen only on it.
  ImGui::RadioButton("SAT", &settings.overlapTest, 0);
  ImGui::SameLine();
  ImGui::RadioButton("SAT no Edges", &settings.overlapTest, 8);
  if (!cpu) {
    ImGui::SameLine();
    ImGui::RadioButton("SAT-MTV", &settings.overlapTest, 1);
  }
  ImGui::RadioButton("GJK", &settings.overlapTest, 2);
  if (cpu) {
    ImGui::SameLine();
    ImGui::RadioButton("GJK-EPA", &settings.overlapTest, 4);
    ImGui::RadioButton("MPR", &settings.overlapTest, 3);
    ImGui::SameLine();
    ImGui::RadioButton("MPR-Pen", &settings.overlapTest, 5);
  }
  ImGui::Separator();
}

void animationControls(SceneSimulation& simulation) {
  static int editedFrame = 0;
  static int runsItem = 3;  // "10"
  ImGui::Text("\n Frame            Total Animation Frames: %4i", simulation.frameCount);
  // Reloaded from the simulation every frame, so the field shows the current frame unless it is
  // edited this frame.
  editedFrame = simulation.frameIndex;
  ImGui::PushItemWidth(100);
  if (ImGui::InputInt("##frame", &editedFrame, 1, 100) && simulation.frameCount > 0) {
    // C++ % keeps the sign of a negative input, so the loop wraps it: with 160 frames, -1 gives
    // 159 and 161 gives 1.
    int frame = editedFrame % simulation.frameCount;
    while (frame < 0) frame += simulation.frameCount;
    simulation.frameIndex = frame;
  }
  ImGui::PopItemWidth();
  ImGui::SameLine();
  ImGui::Text(" ");
  ImGui::SameLine();
  const bool reset = ImGui::Button("Reset Frame Counter");
  ImGui::SameLine();
  ImGui::Text(" ");
  bool benchmark = false;
  // The Benchmark button and the runs combo are hidden for the CPU method.
  if (simulation.settings.method != kMethodCpu) {
    ImGui::SameLine();
    benchmark = ImGui::Button("Benchmark");
    ImGui::SameLine();
    ImGui::PushItemWidth(50);
    simulation.runsPerFrame = std::atoi(fixedCombo("Runs", kRuns, 5, runsItem));
    ImGui::PopItemWidth();
  }
  if (benchmark) simulation.startBenchmark();
  // Both reset the frame to 0, so a benchmark begins at the first frame.
  if (reset || benchmark) simulation.frameIndex = 0;
}

void hashButtons(SceneSimulation& simulation) {
  int hashing = simulation.settings.hashingAlgorithm;
  ImGui::Text("Spatial Hashing Algorithm");
  bool clicked = ImGui::RadioButton("DJB2 Fixed Short", &hashing, 0);
  ImGui::SameLine();
  clicked |= ImGui::RadioButton("FNV-1a", &hashing, 3);
  clicked |= ImGui::RadioButton("Morton Layered", &hashing, 2);
  ImGui::SameLine();
  clicked |= ImGui::RadioButton("Simple Hash", &hashing, 1);
  ImGui::Separator();
  // The choice reaches the simulation through setHashingAlgorithm, and only on a click, not by
  // writing settings directly.
  if (clicked) simulation.setHashingAlgorithm(hashing);
}

void deviceTimes(const SceneSimulation& simulation, const CollisionDetectionCuda& f) {
  const BenchmarkSettings& settings = simulation.activeSettings();
  const int method = settings.method;
  ImGui::Separator();
  ImGui::Text("Device");
  // The total adds only the phases shown for this method; compute global data is listed below it
  // and left out.
  float total = f.timeBBox + f.timeCollisionCheck;
  ImGui::Text("bounding box:    %.2f ms", f.timeBBox);
  if (isGridMethod(method)) {
    total += f.timePopulateGrid;
    ImGui::Text("populate grid:   %.2f ms", f.timePopulateGrid);
  }
  if (method == kMethodVorxThrust) {
    total += f.timeFindAllPairs + f.timeSortPairs;
    ImGui::Text("find all pairs:  %.2f ms", f.timeFindAllPairs);
    ImGui::Text("sort all pairs:  %.2f ms", f.timeSortPairs);
  }
  if (settings.selfCollisions) {
    total += f.timeSelfCollisionCheck;
    ImGui::Text("self collisions: %.2f ms", f.timeSelfCollisionCheck);
  }
  ImGui::Text("check collision: %.2f ms", f.timeCollisionCheck);
  ImGui::Text("                 -------");
  ImGui::Text("total:           %.2f ms", total);
  if (isGridMethod(method)) {
    ImGui::Text("\n------------------------");
    ImGui::Text("compute global data: %.2f ms", f.timeComputeGlobalData);
  }
}

void counters(const SceneSimulation& simulation, const CollisionDetectionCuda& f) {
  const BenchmarkSettings& settings = simulation.activeSettings();
  ImGui::Separator();
  ImGui::Text("DEBUG COUNTERS (requires them to be uncommented)");
  if (settings.method == kMethodVorxThrust) {
    ImGui::Text("#Potential Pairs:   %i", f.numPotentialPairs);
    ImGui::Text("#P. Pairs no dupl.: %i", f.numPotentialPairsNoDuplicates);
  }
  ImGui::Text("#Collision Pairs:   %i", f.numCollisionPairs);
  if (settings.selfCollisions) {
    ImGui::Text("------------------------");
    ImGui::Text("#Self Col. Pairs A: %i", f.numSelfColPairsA);
    ImGui::Text("#Self Col. Pairs B: %i", f.numSelfColPairsB);
  }
}

void timings(const SceneSimulation& simulation) {
  ImGui::Text("Time");
  // A negative height ends the scrolling child one row plus spacing above the window's bottom.
  const float footer = ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
  ImGui::BeginChild("##scrolling", ImVec2(0, -footer), true);
  ImGui::Text("Host\ncheck collision: %.2f ms", simulation.hostTime);
  const int method = simulation.activeSettings().method;
  const CollisionDetectionCuda* facade = simulation.facade();
  // activeSettings rather than settings, so during a benchmark the read-outs follow the method it
  // runs.
  if (facade != nullptr && method != kMethodCpu) deviceTimes(simulation, *facade);
  if (facade != nullptr && (method == 1 || method == 2 || method == 3)) counters(simulation, *facade);
  ImGui::EndChild();
}

}  // namespace

void drawPanel(DemoTetrahedronLogic& logic) {
  // Index 3 shows "128", the default block size; as a static shared by every scene, it sets each
  // scene's block size whenever that scene's panel draws with a GPU method.
  static int blockSizeItem = 3;  // "128"
  SceneSimulation& simulation = logic.simulation;
  BenchmarkSettings& settings = simulation.settings;
  ImGui::Begin("Menu");
  // Animated scenes get no transform editors.
  if (!simulation.animated) {
    transformNode("Transform A", simulation.transformA, simulation);
    transformNode("Transform B", simulation.transformB, simulation);
  }
  // A running benchmark keeps the settings it started with; the controls
  // show them and cannot change them until it ends.
  const bool frozen = simulation.settingsFrozen();
  // frozen is read once, so EndDisabled below pairs with BeginDisabled even if the frozen state
  // changes before it.
  if (frozen) {
    ImGui::TextColored(ImVec4(0.8f, 0.3f, 0.1f, 1), "Benchmark running: settings frozen (run %i, frame %i)",
                       simulation.benchmarkRun + 1, simulation.frameIndex);
    ImGui::BeginDisabled();
  }
  methodButtons(settings);
  if (settings.method != kMethodCpu) {
    // While a GPU method is selected, this writes blockSize every frame, not only when the choice
    // changes.
    settings.blockSize = static_cast<unsigned>(std::atoi(fixedCombo("Cuda Block Size", kBlockSizes, 7, blockSizeItem)));
    ImGui::Separator();
  }
  overlapTestButtons(settings);
  if (ImGui::Button("Check Collision")) simulation.checkCollision = true;
  ImGui::SameLine();
  if (!simulation.animated) {
    ImGui::Checkbox("RotateY B", &simulation.rotateB);
  } else {
    ImGui::Checkbox("Animate", &simulation.animate);
    ImGui::SameLine();
    ImGui::Checkbox("No ColDet", &simulation.noCollisionDetection);
  }
  // Self Collisions is offered for methods 1 to 3 only; the same set gets the debug counters in
  // timings.
  if (settings.method == 1 || settings.method == 2 || settings.method == 3) {
    ImGui::SameLine();
    ImGui::Checkbox("Self Collisions", &settings.selfCollisions);
  }
  if (simulation.animated) animationControls(simulation);
  ImGui::Separator();
  if (isGridMethod(settings.method)) hashButtons(simulation);
  if (frozen) ImGui::EndDisabled();
  // The message and the counts come after EndDisabled, so they remain readable during a benchmark.
  if (!simulation.message.empty()) ImGui::TextWrapped("%s", simulation.message.c_str());
  ImGui::Text("A | #Vertices: %i | #Tetrahedra: %i", static_cast<int>(simulation.modelA.size()),
              static_cast<int>(simulation.tetsA.size()));
  ImGui::Text("B | #Vertices: %i | #Tetrahedra: %i", static_cast<int>(simulation.modelB.size()),
              static_cast<int>(simulation.tetsB.size()));
  ImGui::Text("#Collision Tets | AtoB: %i | BtoA: %i", simulation.collidingA, simulation.collidingB);
  ImGui::Separator();
  timings(simulation);
  ImGui::End();
}

}  // namespace vorx::demo
