// Render-side state without GL: particles, materials (properties, keywords, sharing and
// instancing), camera visibility, skinning, line ribbons, and loading them from a scene file.
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/render/EffectGeometry.h"
#include "engine/render/Frustum.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/SceneCamera.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Skinning.h"
#include "engine/runtime/World.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Runs whole frames of 1/90 s (the headless frame time).
void runFrames(World& w, int n) {
  for (int i = 0; i < n; ++i) w.frame(1.0f / 90.0f);
}

ParticleSystem& addParticles(World& w, float rate, float lifetime) {
  GameObject& g = w.scene().createObject("Sparks");
  auto& ps = g.addComponent<ParticleSystem>();
  ps.emissionRate = rate;
  ps.startLifetime = lifetime;
  return ps;
}

TEST(ParticleSystem, RateTenForOneSecondGivesTenParticlesAndNoneAfterTheirLifetime) {
  World w;
  ParticleSystem& ps = addParticles(w, 10, 0.5f);
  ps.startLifetime = 2.0f;
  runFrames(w, 90);
  EXPECT_EQ(ps.particleCount(), 10);
  ps.stop();
  EXPECT_FALSE(ps.isPlaying());
  runFrames(w, 45);  // 0.5 s: the oldest (born at 0.1 s) is 1.4 s old, still alive
  EXPECT_EQ(ps.particleCount(), 10);
  runFrames(w, 136);  // every particle past its 2 s lifetime
  EXPECT_EQ(ps.particleCount(), 0);
}

TEST(ParticleSystem, CyclesBurstsCapAndPlayState) {
  struct Case {
    const char* name;
    float rate, duration, lifetime;
    bool loop;
    int burst, cap, frames;
    int particles;
    bool playing;
  };
  const Case cases[] = {
      // A burst alone: all at once, at the start of the cycle.
      {"burst", 0, 5, 10, false, 25, 1000, 10, 25, true},
      // Looping 1 s cycles: a burst at the start of each, the rate in between.
      {"loop bursts", 5, 1, 10, true, 3, 1000, 180, 3 + 5 + 3 + 5 + 3, true},
      // Not looping: emission ends with the cycle, play state with the last particle.
      {"one cycle", 10, 1, 0.5f, false, 0, 1000, 180, 0, false},
      // The cap drops what would exceed it.
      {"cap", 100, 5, 10, true, 50, 60, 90, 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    GameObject& g = w.scene().createObject("P");
    auto& ps = g.addComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.emissionRate = c.rate;
    ps.duration = c.duration;
    ps.startLifetime = c.lifetime;
    ps.loop = c.loop;
    ps.burstCount = c.burst;
    ps.maxParticles = c.cap;
    ps.play();
    runFrames(w, c.frames);
    EXPECT_EQ(ps.particleCount(), c.particles);
    EXPECT_EQ(ps.isPlaying(), c.playing);
  }
}

TEST(ParticleSystem, MovesUnderScaledGravityAndFreezesAtTimeScaleZero) {
  World w;
  ParticleSystem& ps = addParticles(w, 0, 10);
  ps.playOnAwake = false;
  ps.burstCount = 1;
  ps.shapeAngle = 0;
  ps.startSpeed = 2;
  ps.gravityModifier = 0.5f;
  ps.transform().setPosition({1, 2, 3});
  ps.play();
  // Velocity first, then position, each frame: integrated here by hand.
  Vec3 p{1, 2, 3}, v{0, 0, 2};
  const float dt = 1.0f / 90.0f;
  for (int i = 0; i < 45; ++i) {
    w.frame(dt);
    v.y -= 9.81f * 0.5f * dt;
    p = p + v * dt;
  }
  ASSERT_EQ(ps.particleCount(), 1);
  const Particle q = ps.particles()[0];
  EXPECT_NEAR(q.position.x, p.x, 1e-5f);
  EXPECT_NEAR(q.position.y, p.y, 1e-4f);
  EXPECT_NEAR(q.position.z, p.z, 1e-4f);
  w.time().setTimeScale(0);
  runFrames(w, 30);
  EXPECT_EQ(ps.particles()[0].position, q.position);
  EXPECT_EQ(ps.particles()[0].age, q.age);
}

TEST(ParticleSystem, SameSeedGivesTheSameParticlesAndClearEmptiesAtOnce) {
  auto run = [](int seed) {
    World w;
    ParticleSystem& ps = addParticles(w, 30, 3);
    ps.seed = seed;
    ps.shapeAngle = 40;
    runFrames(w, 60);
    std::vector<Vec3> out;
    for (const Particle& p : ps.particles()) out.push_back(p.position);
    ps.clear();
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_TRUE(ps.isPlaying());
    return out;
  };
  const auto a = run(7), b = run(7), c = run(8);
  ASSERT_EQ(a.size(), 20u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(ParticleSystem, CopyOfAPlayingSystemCarriesOnAndRenderersKeepTheirSharedMaterial) {
  World w;
  registerRenderComponents(w.addSystem<Assets>(w, fs::temp_directory_path()).registry());  // copies make components by type
  ParticleSystem& ps = addParticles(w, 30, 5);
  auto& asset = w.scene().createObject("Steel").addComponent<MaterialAsset>();
  auto& mesh = ps.gameObject().addComponent<MeshRenderer>();
  mesh.setSharedMaterial(0, &asset);
  runFrames(w, 90);  // 1 s into the cycle: 30 emitted
  GameObject& copy = instantiate(ps.gameObject());
  auto* twin = copy.getComponent<ParticleSystem>();
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->particleCount(), 0);  // live particles stay with the original
  runFrames(w, 9);                      // 0.1 s more: 3 new in each
  EXPECT_EQ(twin->particleCount(), 3);
  EXPECT_EQ(ps.particleCount(), 33);
  // The copy's renderer draws the same shared asset (it lies outside the copied tree).
  EXPECT_EQ(&copy.getComponent<MeshRenderer>()->drawnMaterial(), &asset.material);
}

// A looping flash (a burst per 1 s cycle and a steady rate) turned off by its component or by
// its object: nothing emitted, simulated or left over while off, play() then ignored; turned
// on again it starts a fresh cycle from its seed, or stays stopped without playOnAwake.
TEST(ParticleSystem, DisabledEmitsNothingAndEnablingStartsAFreshCycle) {
  struct Case {
    const char* name;
    bool byObject;     // deactivate the object, else disable the component
    bool playOnAwake;
    bool playWhileOff;  // call play() while off
  };
  const Case cases[] = {
      {"component, play on awake", false, true, false},
      {"object, play on awake", true, true, false},
      {"object, play called while off", true, true, true},
      {"component, no play on awake", false, false, true},
  };
  const float dt = 1.0f / 90.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    GameObject& g = w.scene().createObject("Flash");
    auto& ps = g.addComponent<ParticleSystem>();
    ps.playOnAwake = c.playOnAwake;
    ps.burstCount = 4;
    ps.emissionRate = 9;
    ps.duration = 1;
    ps.startLifetime = 10;
    ps.shapeAngle = 30;
    ps.play();
    runFrames(w, 1);
    ASSERT_EQ(ps.particleCount(), 4);
    std::vector<Vec3> firstVelocities;
    for (const Particle& p : ps.particles()) firstVelocities.push_back(p.velocity);
    runFrames(w, 44);  // half a cycle: the burst and 4 by the rate
    ASSERT_EQ(ps.particleCount(), 8);

    const auto setOn = [&](bool on) { c.byObject ? g.setActive(on) : ps.setEnabled(on); };
    setOn(false);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 0) << "live particles go with the system";
    if (c.playWhileOff) ps.play();
    runFrames(w, 90);  // a whole cycle off: its burst and rate would have emitted
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());

    setOn(true);
    runFrames(w, 1);
    if (!c.playOnAwake) {
      EXPECT_FALSE(ps.isPlaying());
      EXPECT_EQ(ps.particleCount(), 0);
      continue;
    }
    EXPECT_TRUE(ps.isPlaying());
    ASSERT_EQ(ps.particleCount(), 4) << "a fresh burst, none carried over";
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(ps.particles()[i].age, dt, 1e-6f);
      EXPECT_EQ(ps.particles()[i].velocity, firstVelocities[i]) << "the sequence restarts from the seed";
    }
    runFrames(w, 44);
    EXPECT_EQ(ps.particleCount(), 8) << "the rate counts from the new cycle's start";
  }
}

TEST(Material, KeywordsTurnOnAndOffOnce) {
  Material m;
  EXPECT_FALSE(m.isKeywordEnabled("_EMISSION"));
  m.enableKeyword("_EMISSION");
  m.enableKeyword("_EMISSION");
  m.enableKeyword("_DETAIL");
  EXPECT_TRUE(m.isKeywordEnabled("_EMISSION"));
  EXPECT_EQ(m.keywords.size(), 2u);
  m.disableKeyword("_EMISSION");
  EXPECT_FALSE(m.isKeywordEnabled("_EMISSION"));
  EXPECT_TRUE(m.isKeywordEnabled("_DETAIL"));
  m.disableKeyword("_EMISSION");  // already off: nothing changes
  EXPECT_EQ(m.keywords, std::vector<std::string>{"_DETAIL"});
  EXPECT_FALSE(m.isKeywordEnabled("_emission"));  // names are case-sensitive
}

TEST(Material, PropertiesRoundTripByName) {
  Material m;
  m.setFloat("_Glossiness", 0.25f);
  m.setFloat("_Glossiness", 0.75f);  // overwritten, not added twice
  m.setColor("_EmissionColor", {0.2f, 0.2f, 1, 1});
  m.setVector("_Wind", {1, 2, 3, 4});
  m.setTextureOffset("_MainTex", {0, 0.5f});
  m.setTextureOffset("_DetailAlbedoMap", {0, 2.25f});
  m.setTextureScale("_MainTex", {1, 0.3f});
  EXPECT_EQ(m.floats.size(), 1u);
  EXPECT_EQ(m.getFloat("_Glossiness"), 0.75f);
  EXPECT_EQ(m.getFloat("_Missing", -1), -1);
  EXPECT_EQ(m.getColor("_EmissionColor"), (Color{0.2f, 0.2f, 1, 1}));
  EXPECT_EQ(m.getVector("_Wind"), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(m.mainTextureOffset.y, 0.5f);  // "_MainTex" is the main texture
  EXPECT_EQ(m.getTextureOffset("_DetailAlbedoMap").y, 2.25f);
  EXPECT_EQ(m.getTextureScale("_DetailAlbedoMap").x, 1.0f);  // untouched scale stays 1
  EXPECT_EQ(m.getTextureScale("_MainTex").y, 0.3f);
  EXPECT_TRUE(m.hasProperty("_Wind"));
  EXPECT_FALSE(m.hasProperty("_wind"));
}

TEST(Renderer, SharedMaterialReachesEveryUserUntilARendererInstancesIt) {
  World w;
  Scene& s = w.scene();
  auto& asset = s.createObject("Red").addComponent<MaterialAsset>();
  asset.material.color = {1, 0, 0, 1};
  auto& a = s.createObject("A").addComponent<MeshRenderer>();
  auto& b = s.createObject("B").addComponent<MeshRenderer>();
  a.setSharedMaterial(0, &asset);
  b.setSharedMaterial(0, &asset);
  b.sharedMaterial().color.g = 0.5f;  // through the shared material: both see it
  EXPECT_EQ(a.drawnMaterial().color.g, 0.5f);
  a.material().color.b = 1.0f;  // instances a's copy
  EXPECT_FALSE(a.usesSharedMaterial());
  EXPECT_TRUE(b.usesSharedMaterial());
  EXPECT_EQ(a.drawnMaterial().color, (Color{1, 0.5f, 1, 1}));
  EXPECT_EQ(b.drawnMaterial().color, (Color{1, 0.5f, 0, 1}));
  asset.material.color.r = 0.0f;  // the asset no longer reaches the instanced renderer
  EXPECT_EQ(a.color().r, 1.0f);
  EXPECT_EQ(b.color().r, 0.0f);
  // Slots out of range clamp to the last one; more slots can be added.
  a.setSharedMaterial(2, &asset);
  EXPECT_EQ(a.materialCount(), 3);
  EXPECT_EQ(&a.drawnMaterial(9), &asset.material);
}

TEST(SceneCamera, RendererIsVisibleOnlyInsideSomeCamerasFrustum) {
  World w;
  Scene& s = w.scene();
  GameObject& head = s.createObject("MainCamera");
  head.setTag("MainCamera");
  auto& cam = head.addComponent<SceneCamera>();
  cam.fieldOfView = 60;
  cam.aspect = 1;
  cam.farClipPlane = 50;
  auto& box = s.createObject("Box").addComponent<MeshRenderer>();
  box.setMesh("Box");
  struct Case {
    const char* name;
    Vec3 at;
    bool visible;
  };
  const Case cases[] = {
      {"ahead", {0, 0, 5}, true},
      {"behind", {0, 0, -5}, false},
      {"beyond far", {0, 0, 52}, false},
      {"straddling far", {0, 0, 50.3f}, true},
      {"outside the side", {6, 0, 5}, false},  // 60 degrees: the edge is at x = 2.9 at z = 5
      {"corner just in", {3.2f, 0, 5}, true},  // the 1 m box reaches over the edge
      {"above the top", {0, 4, 5}, false},
      {"inside the near plane", {0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box.transform().setPosition(c.at);
    EXPECT_EQ(box.isVisible(), c.visible);
  }
  box.transform().setPosition({0, 0, 5});
  box.setEnabled(false);
  EXPECT_FALSE(box.isVisible());  // hidden renderers are never visible
  box.setEnabled(true);
  cam.setEnabled(false);
  EXPECT_FALSE(box.isVisible());  // no enabled camera sees it
  GameObject& second = s.createObject("Behind");
  second.transform().setRotation(Quat::euler(0, 180, 0));
  second.transform().setPosition({0, 0, 10});
  second.addComponent<SceneCamera>();
  EXPECT_TRUE(box.isVisible());  // any camera will do
}

TEST(Skinning, VerticesFollowTheirBonesByWeight) {
  // Two bones one above the other; a rod from y 0 to 2 weighted to the lower bone at the
  // bottom, blended at the joint (y = 1), the upper bone alone at the top.
  MeshBuilder b;
  b.bone("Lower", Mat4::identity()).box({0, 0.5f, 0}, Quat::identity(), {0.1f, 1, 0.1f});
  b.bone("Upper", Mat4::translation({0, 1, 0})).blendBone("Lower", 0.5f).box({0, 1.5f, 0}, Quat::identity(), {0.1f, 1, 0.1f});
  const MeshData mesh = b.take();
  ASSERT_TRUE(mesh.skinned());
  ASSERT_EQ(mesh.boneNames, (std::vector<std::string>{"Lower", "Upper"}));
  // The upper bone turned 90 degrees about z at the joint.
  const Mat4 lower = Mat4::identity();
  const Mat4 upper = Mat4::trs({0, 1, 0}, Quat::euler(0, 0, 90), {1, 1, 1});
  const Mat4 skin[2] = {lower * mesh.bindPoses[0], upper * mesh.bindPoses[1]};
  std::vector<Vec3> pos, nrm;
  ASSERT_TRUE(skinVertices(mesh, skin, pos, nrm));
  ASSERT_EQ(pos.size(), mesh.positions.size());
  bool sawTop = false, sawJoint = false;
  for (size_t i = 0; i < pos.size(); ++i) {
    const Vec3 rest = mesh.positions[i];
    if (i < 24) {
      EXPECT_EQ(pos[i], rest);  // lower bone: unmoved
    } else if (rest.y > 1.9f) {
      // Fully on the upper bone: (x, 2) turns to (-1, 1 + x) about the joint.
      EXPECT_NEAR(pos[i].x, -1.0f, 1e-5f);
      EXPECT_NEAR(pos[i].y, 1.0f + rest.x, 1e-5f);
      sawTop = true;
    } else if (rest.y < 1.1f) {
      // At the joint the vertex is blended: on the segment between where each bone alone
      // would put it, strictly inside.
      const Vec3 byLower = rest, byUpper = upper.multiplyPoint3x4(rest - Vec3{0, 1, 0});
      const Vec3 span = byUpper - byLower;
      const float t = dot(pos[i] - byLower, span) / span.sqrMagnitude();
      EXPECT_GT(t, 0.3f);
      EXPECT_LT(t, 0.7f);
      EXPECT_LT(distance(pos[i], byLower + span * t), 1e-5f);
      sawJoint = true;
    }
    EXPECT_NEAR(nrm[i].magnitude(), 1.0f, 1e-4f);
  }
  EXPECT_TRUE(sawTop);
  EXPECT_TRUE(sawJoint);
  MeshData plain = makeBoxMesh();
  EXPECT_FALSE(skinVertices(plain, skin, pos, nrm));
}

TEST(SkinnedMeshRenderer, FindsItsBonesByNameBelowTheRoot) {
  World w;
  Scene& s = w.scene();
  GameObject& model = s.createObject("Model");
  GameObject& hips = s.createObject("Hips", &model.transform());
  GameObject& spine = s.createObject("Spine", &hips.transform());
  spine.transform().setLocalPosition({0, 0.3f, 0});
  MeshBuilder b;
  b.bone("Hips", Mat4::identity()).box({}, Quat::identity(), {0.2f, 0.2f, 0.2f});
  b.bone("Spine", Mat4::translation({0, 0.3f, 0})).box({0, 0.3f, 0}, Quat::identity(), {0.2f, 0.2f, 0.2f});
  b.bone("Tail", Mat4::identity());
  auto& r = model.addComponent<SkinnedMeshRenderer>();
  r.setMesh("Test", std::make_shared<const MeshData>(b.take()));
  EXPECT_FALSE(r.bindBones());  // no "Tail" below the model
  ASSERT_EQ(r.bones.size(), 3u);
  EXPECT_EQ(r.bones[1].get(), &spine.transform());
  EXPECT_FALSE(r.bones[2]);
  // Moving a bone moves the bounds with it.
  spine.transform().setLocalPosition({0, 2, 0});
  RenderBounds box;
  ASSERT_TRUE(r.worldBounds(box));
  EXPECT_NEAR(box.max.y, 2 + r.boundsPadding, 1e-5f);
}

TEST(EffectGeometry, LineRibbonsFaceTheEyeWithTheirWidthAndParticleQuadsFade) {
  World w;
  auto& line = w.scene().createObject("Line").addComponent<LineRenderer>();
  line.width = 0.2f;
  line.points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}};  // the middle segment has no length
  std::vector<ColoredVertex> tris;
  appendLineRibbon(line, {0.5f, 0, -5}, tris);
  ASSERT_EQ(tris.size(), 12u);  // two segments, two triangles each
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(std::abs(tris[static_cast<size_t>(i)].position.y), 0.1f, 1e-5f);  // across the first segment, in view
    EXPECT_NEAR(tris[static_cast<size_t>(i)].position.z, 0.0f, 1e-5f);
  }
  line.useWorldSpace = false;
  line.transform().setPosition({0, 0, 3});
  tris.clear();
  appendLineRibbon(line, {0.5f, 0, -5}, tris);
  EXPECT_NEAR(tris[0].position.z, 3.0f, 1e-5f);

  auto& ps = w.scene().createObject("P").addComponent<ParticleSystem>();
  ps.playOnAwake = false;
  ps.burstCount = 2;
  ps.emissionRate = 0;
  ps.startLifetime = 1;
  ps.startSpeed = 0;
  ps.play();
  ps.simulate(0.9f);  // the last tenth of life: half faded
  tris.clear();
  appendParticleQuads(ps, Vec3::right(), Vec3::up(), tris);
  ASSERT_EQ(tris.size(), 12u);
  EXPECT_NEAR(tris[0].color.a, 0.5f, 1e-4f);
  EXPECT_NEAR(tris[2].position.x - tris[0].position.x, ps.startSize, 1e-6f);
}

class RenderScene : public ::testing::Test {
 protected:
  void SetUp() override {
    assets_ = &world_.addSystem<Assets>(world_, dir_);
    registerRenderComponents(assets_->registry());
  }
  bool load(const std::string& text, std::string& error) {
    std::ofstream(dir_ / "scene.json") << text;
    std::vector<GameObject*> roots;
    return assets_->loadObjectsFile(dir_ / "scene.json", roots, error);
  }
  const testsupport::TempDir tmp_{"render_state"};  // outlives the world below
  const fs::path dir_ = tmp_.path();
  World world_;
  Assets* assets_ = nullptr;
};

TEST_F(RenderScene, LoadsEveryRenderComponentFromAFile) {
  std::string error;
  ASSERT_TRUE(load(R"({"objects": [
    {"name": "Materials", "children": [
      {"name": "Numbers", "components": [{"type": "MaterialAsset", "color": [0.2, 0.2, 1, 1],
        "keywords": ["_EMISSION"], "floats": [{"name": "_Glossiness", "value": 0.4}]}]}]},
    {"name": "Gun", "components": [{"type": "MeshRenderer", "mesh": "Cylinder", "color": [0.1, 0.1, 0.1, 1],
      "texture": "checker", "mainTextureScale": [2, 1], "textures": [{"name": "_DetailAlbedoMap", "offset": [0, 4.5]}],
      "moreMaterials": [{"color": [1, 0, 0, 0.5]}], "sharedMaterials": [null, "Materials/Numbers"]}]},
    {"name": "Lamp", "components": [{"type": "Light", "lightType": "Spot", "intensity": 2}]},
    {"name": "Rope", "components": [{"type": "LineRenderer", "points": [[0, 0, 0], [0, 1, 0]], "width": 0.02}]},
    {"name": "Smoke", "components": [{"type": "ParticleSystem", "emissionRate": 20, "loop": false, "seed": 3}]},
    {"name": "MainCamera", "tag": "MainCamera", "components": [{"type": "SceneCamera", "fieldOfView": 75}]}]})", error))
      << error;
  Scene& s = world_.scene();
  auto* gun = s.find("Gun")->getComponent<MeshRenderer>();
  ASSERT_TRUE(gun);
  EXPECT_NE(gun->mesh(), nullptr);
  EXPECT_EQ(gun->material().texture, "checker");
  EXPECT_EQ(gun->material().getTextureOffset("_DetailAlbedoMap").y, 4.5f);
  EXPECT_EQ(gun->materialCount(), 2);
  EXPECT_FALSE(gun->usesSharedMaterial(0));
  EXPECT_TRUE(gun->usesSharedMaterial(1));
  EXPECT_TRUE(gun->drawnMaterial(1).isKeywordEnabled("_EMISSION"));
  EXPECT_EQ(gun->drawnMaterial(1).getFloat("_Glossiness"), 0.4f);
  EXPECT_EQ(s.find("Lamp")->getComponent<Light>()->type, Light::Type::Spot);
  EXPECT_EQ(s.find("Rope")->getComponent<LineRenderer>()->positionCount(), 2);
  EXPECT_EQ(s.find("MainCamera")->getComponent<SceneCamera>()->fieldOfView, 75.0f);
  auto* smoke = s.find("Smoke")->getComponent<ParticleSystem>();
  EXPECT_FALSE(smoke->isPlaying());
  world_.frame(1.0f / 90.0f);
  EXPECT_TRUE(smoke->isPlaying());  // plays on awake, from its first update
}

TEST_F(RenderScene, UnknownMeshDrawsNothingAndIsNeverVisible) {
  std::string error;
  ASSERT_TRUE(load(R"({"objects": [{"name": "Odd", "components": [{"type": "MeshRenderer", "mesh": "NoSuchMesh"}]},
    {"name": "Cam", "components": [{"type": "SceneCamera"}], "position": [0, 0, -3]}]})", error)) << error;
  auto* r = world_.scene().find("Odd")->getComponent<MeshRenderer>();
  EXPECT_EQ(r->mesh(), nullptr);
  EXPECT_FALSE(r->isVisible());
}

}  // namespace
