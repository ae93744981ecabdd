#pragma once
// The orbit camera of a scene: mouse drags turn the eye about the world
// origin and zoom it, arrow keys move it; it yields the view and projection
// matrices of the draw pass.

#include <Eigen/Core>

namespace vorx::rendering {

class Camera {
 public:
  static constexpr float kMaxStep = 5.0f;  ///< pending heading or pitch per mouse event, radians
  /// The zoom factor stays within these bounds, so that the eye never
  /// reaches the origin (or passes it) and never leaves the far plane.
  static constexpr float kMinZoom = 0.05f;
  static constexpr float kMaxZoom = 50.0f;
  /// The view direction is kept at least this far (radians) from up and down:
  /// along up, the look-at frame has no sideways axis.
  static constexpr float kMinPolarAngle = 0.01f;

  int mode = 1;
  int viewportX = 0, viewportY = 0, viewportWidth = 1, viewportHeight = 1;
  double aspect = 1.0;
  double fieldOfView = 45.0;  ///< vertical, degrees
  double nearClip = 0.1;
  double farClip = 1000.0;
  float pendingHeading = 0.0f;
  float pendingPitch = 0.0f;
  bool leftHeld = false;
  bool rightHeld = false;
  Eigen::Vector3f position = Eigen::Vector3f(0, 0, 1);
  Eigen::Vector3f target = Eigen::Vector3f::Zero();
  Eigen::Vector3f direction = Eigen::Vector3f(0, 0, -1);
  Eigen::Vector3f up = Eigen::Vector3f::UnitY();
  float lastMouseX = 0.0f;
  float lastMouseY = 0.0f;
  float zoom = 1.0f;
  Eigen::Matrix4f projection = Eigen::Matrix4f::Identity();
  Eigen::Matrix4f view = Eigen::Matrix4f::Identity();

  /// Stores the viewport; the aspect ratio follows it (1 for an empty one).
  void setViewport(int x, int y, int width, int height);
  /// Button 0 (left) or 1 (right); action 1 presses, 0 releases.
  void mouseButton(int button, int action, int x, int y);
  void mouseMove(int x, int y);
  void setPosition(const Eigen::Vector3f& p) { position = p; }
  void setTarget(const Eigen::Vector3f& p) { target = p; }
  /// Applies the pending orbit, damps it, and recomputes both matrices.
  void update();
};

/// perspective(fovy degrees, aspect, near, far), column-major.
Eigen::Matrix4f perspective(double fovyDegrees, double aspect, double nearClip, double farClip);
/// The right-handed look-at matrix; degenerate input (eye on target, up
/// along the view) gives a matrix without NaN.
Eigen::Matrix4f lookAt(const Eigen::Vector3f& eye, const Eigen::Vector3f& target, const Eigen::Vector3f& up);

}  // namespace vorx::rendering
