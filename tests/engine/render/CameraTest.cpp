// A headset eye's off-centre frustum: its four edge directions land on the clip-space edges, and
// a centred one is the ordinary perspective.
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

TEST(Camera, OffCentreFrustumPutsItsEdgesOnTheClipEdges) {
  // Edges are signed tangents from the view axis, so left and down are negative.
  struct Case {
    float left, right, up, down;
  };
  const Case cases[] = {{-1.0f, 0.8f, 0.9f, -1.1f}, {-0.5f, 1.2f, 0.4f, -0.9f}};
  for (const Case& c : cases) {
    Camera cam;
    cam.position = {};
    cam.tanLeft = c.left;
    cam.tanRight = c.right;
    cam.tanUp = c.up;
    cam.tanDown = c.down;
    // The first case spans 1.8 by 2.0, not square, so reaching the clip edges with aspect 1 shows
    // that the tangents alone set the shape.
    const Mat4 p = cam.projection(1.0f);
    // Two depths check the perspective divide: with left -1.0, x is -0.5 at depth 0.5 and -4 at
    // depth 4, and both must land on -1.
    for (float depth : {0.5f, 4.0f}) {
      EXPECT_NEAR(p.multiplyPoint({c.left * depth, 0, depth}).x, -1.0f, 1e-5f);
      EXPECT_NEAR(p.multiplyPoint({c.right * depth, 0, depth}).x, 1.0f, 1e-5f);
      EXPECT_NEAR(p.multiplyPoint({0, c.up * depth, depth}).y, 1.0f, 1e-5f);
      EXPECT_NEAR(p.multiplyPoint({0, c.down * depth, depth}).y, -1.0f, 1e-5f);
      EXPECT_NEAR(p.multiplyPoint({0, 0, depth}).z, Mat4::perspective(90, 1, cam.zNear, cam.zFar).multiplyPoint({0, 0, depth}).z,
                  1e-6f)
          << "depth maps as in the centred perspective";
    }
  }
  Camera centred;
  // Half of the plain camera's default 70 degree fovY; the 1.5 on the horizontal tangents matches
  // the aspect passed to its projection, so these numbers must change together.
  const float t = std::tan(35.0f * 3.14159265f / 180.0f);
  centred.tanLeft = -t * 1.5f;
  centred.tanRight = t * 1.5f;
  centred.tanUp = t;
  centred.tanDown = -t;
  Camera plain;  // fovY 70
  const Mat4 a = centred.projection(1.0f), b = plain.projection(1.5f);
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) EXPECT_NEAR(a.m[col][row], b.m[col][row], 1e-5f) << col << "," << row;
}
