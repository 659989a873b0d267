// The renderer draws a known scene into an image: a red box straight in front of the camera
// must come out red at the centre of the picture, and the rest must not be blank.
#include "DisplayFixture.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/runtime/World.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace engine;

void buildRedBoxScene(World& world) {
  world.addSystem<PhysicsWorld>(world);
  Scene& s = world.scene();
  GameObject& floor = s.createObject("Floor");
  floor.transform().setPosition({0, -0.1f, 0});
  floor.addComponent<BoxCollider>().setSize({12, 0.2f, 12});
  GameObject& box = s.createObject("RedBox");
  box.transform().setPosition({0, 1, 0});
  box.addComponent<BoxCollider>().setSize({0.6f, 0.6f, 0.6f});
  box.addComponent<Renderer>().setColor({1, 0, 0, 1});
  GameObject& ball = s.createObject("Ball");
  ball.transform().setPosition({-1.2f, 0.3f, 0.5f});
  ball.addComponent<SphereCollider>().setRadius(0.3f);
  ball.addComponent<Rigidbody>();
  GameObject& head = s.createObject("Head");
  head.setTag("MainCamera");
  head.transform().setPosition({0, 1, -2.5f});
}

// Counts over an inclusive square of side 2r + 1, so r = 5 looks at 11 x 11 = 121 pixels. The
// caller must keep the square inside the image. Red is judged against the other channels, so
// shading is tolerated: a red of 150 needs green and blue below 50.
int countRed(const Image& im, int cx, int cy, int r) {
  int n = 0;
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x) {
      const Image::Pixel p = im.at(x, y);
      n += (p.r > 120 && p.g < p.r / 3 && p.b < p.r / 3) ? 1 : 0;
    }
  return n;
}

// The fixed pixel positions below hold only for a 160 x 120 picture, so a wrong size ends the
// check before any pixel is read.
void checkRedBoxImage(const Image& im) {
  ASSERT_EQ(im.width, 160);
  ASSERT_EQ(im.height, 120);
  const Image::Pixel c = im.at(80, 60);
  EXPECT_GT(c.r, 120) << "centre " << int(c.r) << "," << int(c.g) << "," << int(c.b);
  EXPECT_LT(c.g, c.r / 3);
  EXPECT_LT(c.b, c.r / 3);
  EXPECT_EQ(countRed(im, 80, 60, 5), 121);  // the box covers the whole centre patch
  // Corners show sky or floor, not the box.
  EXPECT_EQ(countRed(im, 5, 5, 3), 0);
  EXPECT_EQ(countRed(im, 154, 114, 3), 0);
  // Samples every second pixel each way, 80 x 60 in all, and packs each into one 24-bit key so the
  // set counts distinct colours.
  std::set<uint32_t> colours;
  for (int y = 0; y < im.height; y += 2)
    for (int x = 0; x < im.width; x += 2) {
      const Image::Pixel p = im.at(x, y);
      colours.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
    }
  EXPECT_GT(colours.size(), 20u) << "the picture is nearly blank";
}

TEST(RenderImage, RedBoxInFrontOfTheCameraIsRedAtTheCentreUnderXvfb) {
  std::string reason;
  if (!ensureTestDisplay(reason)) GTEST_SKIP() << "no display: " << reason;
  World world;
  buildRedBoxScene(world);
  world.frame(1.0f / 60.0f);
  Image im;
  std::string error;
  const Camera cam = screenshotCamera(world);
  EXPECT_NEAR(cam.position.z, -2.5f, 1e-5f);  // the head's camera
  ASSERT_TRUE(renderWorldImage(world, cam, 160, 120, im, error)) << error;
  // ZOV_RENDER_TEST_IMAGE=<file.png> keeps the picture for a look.
  if (const char* keep = std::getenv("ZOV_RENDER_TEST_IMAGE"); keep && *keep) {
    EXPECT_TRUE(writePng(keep, im, error)) << error;
  }
  checkRedBoxImage(im);
}

TEST(RenderImage, RendersWithoutAnyDisplay) {
  // The screenshot path works on a machine with no windowing system at all: with DISPLAY
  // unset the hidden window comes from SDL's off-screen driver.
  pinGraphicsDrivers();
  // Copied into a string because the pointer from getenv need not survive unsetenv.
  std::string saved;
  if (const char* d = std::getenv("DISPLAY")) saved = d;
  unsetenv("DISPLAY");
  World world;
  buildRedBoxScene(world);
  Image im;
  std::string error;
  const bool ok = renderWorldImage(world, screenshotCamera(world), 160, 120, im, error);
  // Restored before the skip or any check can leave the test, so later tests in this process still
  // find their display.
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  if (!ok) GTEST_SKIP() << "no off-screen GL driver: " << error;
  checkRedBoxImage(im);
}

// Each side is tried at a different end: width zero, then height one past the limit.
TEST(RenderImage, BadSizesAreRefusedWithAMessage) {
  World world;
  Image im;
  std::string error;
  EXPECT_FALSE(renderWorldImage(world, Camera{}, 0, 100, im, error));
  EXPECT_NE(error.find("out of range"), std::string::npos);
  EXPECT_FALSE(renderWorldImage(world, Camera{}, 100, kMaxImageSide + 1, im, error));
}

TEST(Png, WritesAValidFileAndRefusesMalformedImages) {
  Image im;
  im.width = 3;
  im.height = 2;
  im.rgba.assign(3 * 2 * 4, 200);
  // The process id keeps test processes running at the same time off each other's file.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("zov_png_" + std::to_string(::getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(writePng(file.string(), im, error)) << error;
  std::ifstream f(file, std::ios::binary);
  // Holds the 8-byte signature, the 4-byte chunk length, the 4-byte type, then width and height of
  // 4 bytes each. Their low bytes are therefore 19 and 23. Zero filling makes a short read fail
  // the checks.
  unsigned char head[24] = {};
  f.read(reinterpret_cast<char*>(head), sizeof head);
  const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(sig, sig + 8, head));
  EXPECT_EQ(head[19], 3);  // IHDR width, big-endian
  EXPECT_EQ(head[23], 2);  // IHDR height
  // Must go before the refused write below, whose check is that no file appears.
  std::filesystem::remove(file);

  // Leaves 23 bytes where 3 x 2 pixels of four bytes need 24.
  im.rgba.pop_back();
  EXPECT_FALSE(writePng(file.string(), im, error));
  EXPECT_FALSE(std::filesystem::exists(file));
  // Back to 24 bytes, so the next failure comes from the path and not the image.
  im.rgba.push_back(0);
  EXPECT_FALSE(writePng("/nonexistent-dir/x.png", im, error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

TEST(Mesh, PrimitivesAreClosedAndUnitNormalled) {
  for (const MeshData& m : {makeBoxMesh(), makeSphereMesh(8, 12), makeCylinderMesh(12)}) {
    ASSERT_EQ(m.positions.size(), m.normals.size());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size());
    for (const Vec3& n : m.normals) EXPECT_NEAR(n.magnitude(), 1.0f, 1e-5f);
  }
  const MeshData box = makeBoxMesh();
  // A largest coordinate of 0.5 puts each vertex on the surface of a unit cube about the origin.
  for (const Vec3& p : box.positions) EXPECT_NEAR(std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}), 0.5f, 1e-6f);
}

}  // namespace
