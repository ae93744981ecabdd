/*
 * Implements the orbit camera and its matrix builders. Mouse events either add to the pending
 * heading and pitch or change the zoom. update applies the pending rotation to the eye position
 * about the world origin, pushes it back off the poles and damps the pending angles. It then
 * rebuilds the projection with perspective and the view with lookAt, using the zoomed eye.
 */
#include "camera/camera.hpp"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>

namespace vorx::rendering {

namespace {

constexpr double kPi = 3.14159265358979323846;

/// v / |v|, or v itself when it has no length to divide by.
Eigen::Vector3f normalisedOrSame(const Eigen::Vector3f& v) {
  const float length = v.norm();
  return length > 0.0f && std::isfinite(length) ? Eigen::Vector3f(v / length) : v;
}

float wrapped(float angle) {
  if (angle > 360.0f) return angle - 360.0f;
  if (angle < -360.0f) return angle + 360.0f;
  return angle;
}

float pending(float current, float delta) {
  // Adds the delta and clamps the sum to ±kMaxStep before wrapping.
  return wrapped(std::clamp(current + delta, -Camera::kMaxStep, Camera::kMaxStep));
}

/// Turns `position` back where the orbit would carry it within kMinPolarAngle
/// of the up axis (or through it).
Eigen::Vector3f awayFromPoles(const Eigen::Vector3f& position, const Eigen::Vector3f& up) {
  const float length = position.norm();
  if (!(length > 0.0f)) return position;
  const Eigen::Vector3f axis = up.normalized();
  // The clamp keeps acos from getting a rounding error just past ±1, which would give NaN.
  const float cosine = std::clamp(position.dot(axis) / length, -1.0f, 1.0f);
  const float polar = std::acos(cosine);
  const float bounded = std::clamp(polar, Camera::kMinPolarAngle, static_cast<float>(kPi) - Camera::kMinPolarAngle);
  if (bounded == polar) return position;
  Eigen::Vector3f side = position - position.dot(axis) * axis;
  // Exactly on the axis there is no sideways direction, so any direction orthogonal to up is used
  // instead.
  if (side.squaredNorm() == 0.0f) side = axis.unitOrthogonal();
  side.normalize();
  // Rebuilds the position at the same distance from the origin, with the polar angle set to the
  // violated bound.
  return length * (std::cos(bounded) * axis + std::sin(bounded) * side);
}

}  // namespace

void Camera::setViewport(int x, int y, int width, int height) {
  viewportX = x;
  viewportY = y;
  viewportWidth = width;
  viewportHeight = height;
  aspect = width > 0 && height > 0 ? static_cast<double>(width) / static_cast<double>(height) : 1.0;
}

void Camera::mouseButton(int button, int action, int, int) {
  // Buttons other than 0 and 1 are ignored.
  bool* held = button == 0 ? &leftHeld : button == 1 ? &rightHeld : nullptr;
  if (held == nullptr) return;
  if (action == 1) *held = true;
  if (action == 0) *held = false;
}

void Camera::mouseMove(int x, int y) {
  // The deltas are last minus current, so a drag of 100 pixels to the left adds 0.1 radians to the
  // pending heading.
  const float dx = lastMouseX - static_cast<float>(x);
  const float dy = lastMouseY - static_cast<float>(y);
  if (leftHeld) {
    pendingHeading = pending(pendingHeading, dx * 0.001f);
    pendingPitch = pending(pendingPitch, dy * 0.001f);
  } else if (rightHeld) {
    // A right drag of 100 pixels to the left adds 0.5 to the zoom, clamped to [kMinZoom,
    // kMaxZoom].
    zoom = static_cast<float>(std::clamp(static_cast<double>(zoom) + static_cast<double>(dx) * 0.005,
                                         static_cast<double>(kMinZoom), static_cast<double>(kMaxZoom)));
  }
  lastMouseX = static_cast<float>(x);
  lastMouseY = static_cast<float>(y);
}

void Camera::update() {
  direction = normalisedOrSame(target - position);
  projection = perspective(fieldOfView, aspect, nearClip, farClip);
  // When the view direction is parallel to up, right is zero and the orbit stays the identity for
  // this update.
  const Eigen::Vector3f right = direction.cross(up);
  const Eigen::Vector3f pitchAxis = normalisedOrSame(right);
  const Eigen::Vector3f headingAxis = normalisedOrSame(up);
  Eigen::Quaternionf orbit = Eigen::Quaternionf::Identity();
  if (pitchAxis.squaredNorm() > 0.0f && headingAxis.squaredNorm() > 0.0f) {
    const Eigen::Quaternionf qp(Eigen::AngleAxisf(pendingPitch, pitchAxis));
    const Eigen::Quaternionf qh(Eigen::AngleAxisf(pendingHeading, headingAxis));
    orbit = (qp * qh).normalized();
  }
  // The rotation turns the unzoomed position, and zoom only scales the eye given to lookAt.
  // Repeated zooming therefore never changes the stored distance.
  position = awayFromPoles(orbit.toRotationMatrix() * position, up);
  // Only 0.5% of each pending angle carries into the next update, so most of a drag is applied at
  // once.
  pendingHeading *= 0.005f;
  pendingPitch *= 0.005f;
  view = lookAt(zoom * position, target, up);
}

Eigen::Matrix4f perspective(double fovyDegrees, double aspect, double nearClip, double farClip) {
  // f is the cotangent of half the vertical field of view; a 90° field of view gives f = 1.
  const double f = 1.0 / std::tan(fovyDegrees * kPi / 180.0 / 2.0);
  Eigen::Matrix4d m = Eigen::Matrix4d::Zero();
  m(0, 0) = f / aspect;
  m(1, 1) = f;
  m(2, 2) = -(farClip + nearClip) / (farClip - nearClip);
  m(3, 2) = -1.0;
  m(2, 3) = -2.0 * farClip * nearClip / (farClip - nearClip);
  return m.cast<float>();
}

Eigen::Matrix4f lookAt(const Eigen::Vector3f& eye, const Eigen::Vector3f& target, const Eigen::Vector3f& up) {
  const Eigen::Vector3f f = normalisedOrSame(target - eye);
  Eigen::Vector3f s = normalisedOrSame(f.cross(normalisedOrSame(up)));
  // When up lies along the view, or eye equals target, an orthogonal fallback keeps the frame free
  // of NaN.
  if (s.squaredNorm() == 0.0f) s = f.squaredNorm() > 0.0f ? f.unitOrthogonal() : Eigen::Vector3f::UnitX();
  const Eigen::Vector3f u = s.cross(f);
  Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
  m.block<1, 3>(0, 0) = s.transpose();
  m.block<1, 3>(1, 0) = u.transpose();
  m.block<1, 3>(2, 0) = -f.transpose();
  m(0, 3) = -s.dot(eye);
  m(1, 3) = -u.dot(eye);
  // The third row holds -f, so its translation term is +f·eye.
  m(2, 3) = f.dot(eye);
  return m;
}

}  // namespace vorx::rendering
