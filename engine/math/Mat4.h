#pragma once
// 4x4 matrix, column vectors (m * v), stored column-major: m[col][row].
// Used for transform composition, the renderer and bulk point transforms.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace engine {

struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Mat4 identity() { return {}; }
  // Translation * rotation * scale.
  static Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s);
  static Mat4 translation(const Vec3& t);
  static Mat4 scaling(const Vec3& s);
  // Left-handed perspective (view looks down +z), depth mapped to [-1, 1]; fovY in degrees.
  static Mat4 perspective(float fovYDeg, float aspect, float zNear, float zFar);
  // View matrix of a camera at eye looking along its rotation's forward.
  static Mat4 view(const Vec3& eye, const Quat& rotation);

  float& at(int row, int col) { return m[col][row]; }
  float at(int row, int col) const { return m[col][row]; }

  Mat4 operator*(const Mat4& b) const;
  Vec3 multiplyPoint(const Vec3& p) const;  // with the perspective divide
  Vec3 multiplyPoint3x4(const Vec3& p) const;
  Vec3 multiplyVector(const Vec3& v) const;
  Mat4 transposed() const;
  // General inverse; a singular matrix gives the zero matrix.
  Mat4 inverse() const;
  Vec3 getTranslation() const { return {m[3][0], m[3][1], m[3][2]}; }
};

}  // namespace engine
