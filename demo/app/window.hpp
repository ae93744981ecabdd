#pragma once
// The program's one window: GLFW with an OpenGL 4.0 core context through GLEW.

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <string>

namespace vorx::rendering {

class Window {
 public:
  Window(std::string title, int width, int height, bool vsync);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Opens the window and its context; true on failure (with a message).
  bool init();
  bool shouldClose() const;
  void swapAndPoll();
  int getKey(int key) const;
  int getMouseButton(int button) const;
  void cursorPosition(double& x, double& y) const;
  void close();
  void setClearColor(float r, float g, float b, float a) const;
  GLFWwindow* handle() const { return m_window; }

  std::string title;
  int width;
  int height;
  bool vsync;
  bool refresh = true;  ///< the framebuffer changed size or another scene was selected

 private:
  GLFWwindow* m_window = nullptr;
  bool m_glfwReady = false;
};

void glfwErrorCallback(int code, const char* description);
void framebufferSizeCallback(GLFWwindow* window, int width, int height);

}  // namespace vorx::rendering
