// The gun's companions: the magazine's visible cartridges, the random pick of an effect list,
// the holographic sight's dot and the contact sound.
#include "GunWorld.h"

#include "engine/render/MeshRenderer.h"
#include "engine/runtime/Random.h"
#include "weapons/EotechReticle.h"
#include "weapons/SoundManager.h"

#include <set>

using namespace guntest;

// Each case builds its own world, because the cartridges' active flags carry over from one step to
// the next. The expected flags come after one step: 5 rounds show both cartridges, 1 round only
// the first, and 0 rounds hide both and switch the spent object on.
TEST(GunMagazine, VisibleCartridgesFollowTheCountAndNeverComeBack) {
  struct Case {
    int rounds;
    bool first, second, spent;
  };
  for (const Case& c : {Case{5, true, true, false}, Case{1, true, false, false}, Case{0, false, false, true}}) {
    SCOPED_TRACE(c.rounds);
    GunWorld w;
    engine::Scene& s = w.world.scene();
    GameObject& m = s.createObject("Mag");
    auto& mag = m.addComponent<GunMagazine>();
    mag.rounds = c.rounds;
    mag.bullet1 = &s.createObject("B1", &m.transform());
    mag.bullet2 = &s.createObject("B2", &m.transform());
    GameObject& spent = s.createObject("Spent", &m.transform());
    // It starts hidden, so finding it active in the 0 round case proves that the component
    // switched it on.
    spent.setActive(false);
    mag.enableBullet = &spent;
    w.step();
    EXPECT_EQ(mag.bullet1->activeSelf(), c.first);
    EXPECT_EQ(mag.bullet2->activeSelf(), c.second);
    EXPECT_EQ(spent.activeSelf(), c.spent);
    // For the rows with 1 and 0 rounds, bullet2 is already hidden here and must stay so although
    // the count is now 5. The 5 round row only confirms that it stays visible.
    mag.rounds = 5;  // refilled by hand: the component shows nothing again
    w.step();
    EXPECT_EQ(mag.bullet2->activeSelf(), c.second);
  }
}

// The pick leaves out the last entry when there are several: 4 entries give 3 possible results and
// 2 entries give 1. A single entry is still returned, so the rule does not apply to a list of one.
TEST(Prefabs, ReturnRandomNeverPicksTheLastOfSeveral) {
  engine::Scene scene;
  std::vector<GameObject*> made;
  engine::World world;
  for (int i = 0; i < 4; ++i) made.push_back(&world.scene().createObject("P" + std::to_string(i)));
  // The fixed seed makes the draws repeatable. One generator serves all three list sizes, so
  // changing the number of draws for one size shifts those of the next.
  engine::Random random(7);
  for (size_t n : {size_t{1}, size_t{2}, size_t{4}}) {
    SCOPED_TRACE(n);
    Prefabs list;
    for (size_t i = 0; i < n; ++i) list.prefabs.emplace_back(made[i]);
    std::set<GameObject*> seen;
    // With 200 draws over at most 3 candidates, each candidate is practically certain to turn up,
    // so the size of the set measures the range of the pick.
    for (int i = 0; i < 200; ++i) seen.insert(list.ReturnRandom(random));
    EXPECT_EQ(seen.size(), n == 1 ? 1u : n - 1);
    // With one entry the excluded value is null, which checks that the only prefab comes back
    // rather than nothing.
    EXPECT_EQ(seen.count(n == 1 ? nullptr : made[n - 1]), 0u);
  }
  EXPECT_EQ(Prefabs{}.ReturnRandom(random), nullptr) << "an empty list gives nothing, not a crash";
}

TEST(EotechReticle, TheDotSitsWhereTheEyeLooksAlongTheSightAndFadesOffAxis) {
  struct Case {
    Vec3 eye;  // in the glass's frame
    Vec3 dot;
    float alpha;
  };
  const Case cases[] = {
      {{0, 0, -0.3f}, {0, 0, 0}, 1.0f},
      {{0.02f, -0.01f, -0.3f}, {0.02f, -0.01f, 0}, 1.0f - (0.0005f / 0.0025f)},
      {{0.2f, 0.2f, -0.3f}, {0.05f, 0.05f, 0}, -1.0f},  // clamped corner: r^2 = 2
  };
  for (const Case& c : cases) {
    GunWorld w;
    engine::Scene& s = w.world.scene();
    GameObject& glass = s.createObject("Glass");
    // The glass is moved and turned by 40 degrees so that a dot computed in world axes would miss
    // the expected local position.
    glass.transform().setPositionAndRotation({0.3f, 1.5f, 1}, Quat::euler(0, 40, 0));
    GameObject& dot = s.createObject("Dot", &glass.transform());
    auto& renderer = dot.addComponent<engine::MeshRenderer>();
    auto& sight = glass.addComponent<EotechReticle>();
    sight.reticle = &dot.transform();
    sight.reticleParent = &glass.transform();
    sight.reticleRenderer = &renderer;
    GameObject& eye = s.createObject("Eye");
    eye.setTag("MainCamera");
    // The rig's head is also tagged: make this one the oldest by untagging that.
    if (GameObject* head = w.player->transform().find("Head") ? &w.player->transform().find("Head")->gameObject() : nullptr)
      head->setTag("Untagged");
    // The case gives the eye in the glass's frame, so it is converted to world space before the
    // step.
    eye.transform().setPosition(glass.transform().transformPoint(c.eye));
    w.step();
    EXPECT_LT((dot.transform().localPosition() - c.dot).magnitude(), 1e-5f);
    EXPECT_NEAR(renderer.color().a, c.alpha, 1e-4f);
    EXPECT_EQ(renderer.color().r, 0.0f);
  }
}

TEST(SoundManager, AHardLandingSoundsOnceAndQuietSurfacesNever) {
  struct Case {
    const char* name;
    int floorLayer;
    float dropHeight;  // m
    int sounds;
  };
  for (const Case& c : {Case{"hard landing", 0, 1.0f, 1}, Case{"soft landing", 0, 0.02f, 0},
                        Case{"quiet surface", SoundManager::kQuietLayer, 1.0f, 0}}) {
    SCOPED_TRACE(c.name);
    GunWorld w;
    engine::Scene& s = w.world.scene();
    GameObject& pad = s.createObject("Pad");
    pad.setLayer(c.floorLayer);
    pad.transform().setPosition({3, 0.05f, 3});
    pad.addComponent<engine::BoxCollider>().setSize({1, 0.1f, 1});
    GameObject& box = s.createObject("Dropped");
    // The pad's top is at y = 0.1 and the box is 0.1 m high, so its centre rests at 0.15 and
    // dropHeight is the clear gap below it.
    box.transform().setPosition({3, 0.15f + c.dropHeight, 3});
    box.addComponent<engine::BoxCollider>().setSize({0.1f, 0.1f, 0.1f});
    box.addComponent<Rigidbody>().setMass(0.5f);
    auto& source = box.addComponent<engine::AudioSource>();
    // The source must stay silent at the start, or its own first playback would be counted as a
    // landing.
    source.playOnAwake = false;
    source.setClip("metalClink");
    auto& sound = box.addComponent<SoundManager>();
    sound.audioSource = &source;
    sound.VolumeFactor = 0.1f;
    w.run(1.5);
    EXPECT_EQ(w.voices("metalClink"), c.sounds);
  }
}
