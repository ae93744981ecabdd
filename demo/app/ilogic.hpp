#pragma once
// What the application drives: one scene's input, fixed-step updates and drawing.

#include <string>

namespace vorx::rendering {

class Window;

class ILogic {
 public:
  virtual ~ILogic() = default;
  /// Prepares the scene (GPU resources, library objects); true on failure.
  virtual bool init() = 0;
  virtual void processInput(Window& window) = 0;
  /// One fixed step of dt seconds.
  virtual void update(float dt) = 0;
  /// Draws the scene and appends its controls to the "Menu" window.
  virtual void render(Window& window) = 0;
  virtual void shutdown() = 0;

  std::string name;
};

}  // namespace vorx::rendering
