/*
 * Runs the demo: run() opens the window, initializes every scene, sets up Dear ImGui and loops
 * until the window closes. Each frame reads the current scene's input and runs as many fixed
 * updates as the FixedStepClock pays for the time since the previous frame start. It then builds
 * the "Menu" window with the scene combo, lets the scene draw, and swaps buffers. Without vsync
 * the loop sleeps out the rest of the frame cap. The destructor shuts every scene down, and tears
 * ImGui down only if run() got that far.
 */
#include "app/application.hpp"

#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "app/fixed_step.hpp"

namespace vorx::rendering {

namespace {

using Clock = std::chrono::steady_clock;

// Where "Menu" stays, so that its controls are at known places (for scripts
// that drive the window too).
constexpr float kMenuX = 10.0f;
constexpr float kMenuY = 10.0f;
constexpr float kMenuWidth = 520.0f;
constexpr float kMenuHeight = 760.0f;

/// Prints the frame rate of the last ten seconds, with the scene shown.
class FrameRateReport {
 public:
  explicit FrameRateReport(Clock::time_point start) : m_start(start) {}

  // Counts every frame and, once ten seconds have passed since the last report, prints frames over
  // seconds (750 frames in 10.0 s gives 75 fps), then starts counting again; the scene named is
  // the one current at the report.
  void frameDone(Clock::time_point now, const std::string& scene) {
    ++m_frames;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    if (seconds < 10.0) return;
    std::cout << "frame rate: " << static_cast<double>(m_frames) / seconds << " fps (" << scene << ")" << std::endl;
    m_start = now;
    m_frames = 0;
  }

 private:
  Clock::time_point m_start;
  long m_frames = 0;
};

}  // namespace

Application::Application(std::string title, int width, int height, bool vsync, std::vector<ILogic*> logics)
    : m_window(std::move(title), width, height, vsync), m_logics(std::move(logics)) {}

Application::~Application() {
  for (ILogic* logic : m_logics) logic->shutdown();
  if (m_imguiReady) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
  }
}

bool Application::initAll() {
  // Window::init and ILogic::init return true on failure, so true here means every one succeeded;
  // the first failure stops the rest.
  if (m_window.init()) return false;
  for (ILogic* logic : m_logics) {
    if (logic->init()) return false;
  }
  return true;
}

void Application::sceneSelector() {
  ImGui::SetNextWindowPos(ImVec2(kMenuX, kMenuY), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(kMenuWidth, kMenuHeight), ImGuiCond_Always);
  ImGui::Begin("Menu");
  const char* preview = m_logics.empty() ? "" : m_logics[m_current]->name.c_str();
  if (ImGui::BeginCombo("Scenes", preview, ImGuiComboFlags_HeightLargest)) {
    for (unsigned i = 0; i < m_logics.size(); ++i) {
      const bool selected = i == m_current;
      if (ImGui::Selectable(m_logics[i]->name.c_str(), selected)) {
        m_current = i;
        m_window.refresh = true;
      }
      if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  ImGui::End();
}

void Application::run() {
  if (!initAll() || m_logics.empty()) {
    std::cout << "Error init." << std::endl;
    return;
  }
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // the same layout every run
  ImGui::StyleColorsDark();
  ImGui_ImplGlfw_InitForOpenGL(m_window.handle(), true);
  ImGui_ImplOpenGL3_Init("#version 130");
  m_imguiReady = true;

  // update gets the unrounded 1/30 s, while the clock pays out steps of the rounded 33 ms.
  const float dt = 1.0f / static_cast<float>(kUpdatesPerSecond);
  FixedStepClock clock(stepLength(kUpdatesPerSecond), kMaxUpdatesPerFrame);
  const Milliseconds frame = frameLength(kMaxFrameRate);
  Clock::time_point previous = Clock::now();
  FrameRateReport frameRate(previous);
  while (!m_window.shouldClose()) {
    const Clock::time_point frameStart = Clock::now();
    // Input and updates go to the scene current at frame start; the selector below may change
    // m_current, so render and the report already use the newly picked scene.
    ILogic& logic = *m_logics[m_current];
    logic.processInput(m_window);
    const int steps = clock.stepsFor(std::chrono::duration_cast<Nanoseconds>(frameStart - previous));
    for (int i = 0; i < steps; ++i) logic.update(dt);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    // The selector ends "Menu" before render, so a scene that begins "Menu" again appends its
    // controls below the combo.
    sceneSelector();
    m_logics[m_current]->render(m_window);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    m_window.swapAndPoll();
    // Elapsed time runs from one frame start to the next, so it includes the sleep below.
    previous = frameStart;
    frameRate.frameDone(frameStart, m_logics[m_current]->name);
    // Sleeping in 1 ms slices keeps each frame at least 13 ms long, about 76 frames a second at
    // most.
    if (!m_window.vsync) {
      while (Clock::now() < frameStart + frame) std::this_thread::sleep_for(Milliseconds(1));
    }
  }
}

}  // namespace vorx::rendering
