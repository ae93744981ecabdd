#pragma once
// The demo application: the window, the scenes, and the main loop with its
// fixed update step, frame cap and scene selector.

#include <string>
#include <vector>

#include "app/ilogic.hpp"
#include "app/window.hpp"

namespace vorx::rendering {

class Application {
 public:
  static constexpr int kMaxFrameRate = 75;
  static constexpr int kUpdatesPerSecond = 30;
  /// Updates run per frame at most: beyond that the loop draws a frame
  /// instead of catching up on time it can never make good.
  static constexpr int kMaxUpdatesPerFrame = 3;

  Application(std::string title, int width, int height, bool vsync, std::vector<ILogic*> logics);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  void run();

 private:
  bool initAll();
  void sceneSelector();

  Window m_window;
  std::vector<ILogic*> m_logics;  ///< not owned
  unsigned m_current = 0;
  bool m_imguiReady = false;
};

}  // namespace vorx::rendering
