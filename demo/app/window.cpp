/*
 * Wraps one GLFW window. init() starts GLFW, opens a window with a 4.0 core context and 4x
 * multisampling, loads GL functions through GLEW, and enables depth test, alpha blending and
 * sticky input. The other methods forward to GLFW on that handle and need init() to have succeeded
 * first. The object's address is stored as the GLFW user pointer, so the resize callback can write
 * the new size into width and height and set refresh.
 */
#include "app/window.hpp"

#include <cstdio>
#include <iostream>

namespace vorx::rendering {

void glfwErrorCallback(int code, const char* description) {
  std::cerr << "GLFW error code: " << code << " Description: " << description << std::endl;
}

// The user pointer is null until init() sets it; the viewport follows the framebuffer in either
// case.
void framebufferSizeCallback(GLFWwindow* handle, int width, int height) {
  auto* window = static_cast<Window*>(glfwGetWindowUserPointer(handle));
  if (window != nullptr) {
    window->width = width;
    window->height = height;
    window->refresh = true;
  }
  glViewport(0, 0, width, height);
}

Window::Window(std::string title, int width, int height, bool vsync)
    : title(std::move(title)), width(width), height(height), vsync(vsync) {}

Window::~Window() {
  if (m_window != nullptr) glfwDestroyWindow(m_window);
  if (m_glfwReady) glfwTerminate();
}

bool Window::init() {
  // Set before glfwInit so that failures of the initialization itself are printed too.
  glfwSetErrorCallback(glfwErrorCallback);
  if (glfwInit() == GLFW_FALSE) {
    std::cerr << "Could not initialize glfw" << std::endl;
    return true;
  }
  m_glfwReady = true;
  glfwWindowHint(GLFW_SAMPLES, 4);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  m_window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
  if (m_window == nullptr) {
    glfwTerminate();
    // Cleared so that the destructor does not terminate GLFW a second time.
    m_glfwReady = false;
    std::cerr << "Could not create glfw window" << std::endl;
    return true;
  }
  glfwMakeContextCurrent(m_window);
  // GLEW needs this to load every entry point in a core profile context.
  glewExperimental = GL_TRUE;
  const GLenum glew = glewInit();
  if (!glewIsSupported("GL_VERSION_4_0")) {
    std::fprintf(stderr, "ERROR: Support for necessary OpenGL extensions missing.\n");
    std::cout << glewGetErrorString(glew) << std::endl;
    std::fflush(stderr);
    return true;
  }
  std::printf("OpenGL version recieved: %d.%d.%d\n", glfwGetWindowAttrib(m_window, GLFW_CONTEXT_VERSION_MAJOR),
              glfwGetWindowAttrib(m_window, GLFW_CONTEXT_VERSION_MINOR),
              glfwGetWindowAttrib(m_window, GLFW_CONTEXT_REVISION));
  std::printf("Supported OpenGL is %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  std::printf("Supported GLSL is %s\n", reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
  glfwSetInputMode(m_window, GLFW_STICKY_MOUSE_BUTTONS, GLFW_TRUE);
  // Keys are polled once per frame: a tap shorter than a frame still counts.
  glfwSetInputMode(m_window, GLFW_STICKY_KEYS, GLFW_TRUE);
  glfwSetWindowUserPointer(m_window, this);
  glfwSetFramebufferSizeCallback(m_window, framebufferSizeCallback);
  // 1 makes each swap wait for the vertical retrace; 0 leaves pacing to the main loop's frame cap.
  glfwSwapInterval(vsync ? 1 : 0);
  glClearColor(0, 0, 0, 0);
  glEnable(GL_MULTISAMPLE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The framebuffer may differ from the requested size (a smaller screen).
  glfwGetFramebufferSize(m_window, &width, &height);
  glViewport(0, 0, width, height);
  return false;
}

// A window that never opened counts as closed.
bool Window::shouldClose() const { return m_window == nullptr || glfwWindowShouldClose(m_window); }

void Window::swapAndPoll() {
  glfwSwapBuffers(m_window);
  glfwPollEvents();
}

int Window::getKey(int key) const { return glfwGetKey(m_window, key); }

int Window::getMouseButton(int button) const { return glfwGetMouseButton(m_window, button); }

void Window::cursorPosition(double& x, double& y) const { glfwGetCursorPos(m_window, &x, &y); }

void Window::close() { glfwSetWindowShouldClose(m_window, GLFW_TRUE); }

void Window::setClearColor(float r, float g, float b, float a) const { glClearColor(r, g, b, a); }

}  // namespace vorx::rendering
