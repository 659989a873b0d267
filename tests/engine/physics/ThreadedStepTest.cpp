// The multithreaded step: the same scene stepped with 1, 2 and 4 solver threads, each twice,
// must end in bit-identical poses run to run and across thread counts. The scene mixes what
// the island batching has to get right: many small islands (boxes on the floor), jointed chains
// (joints are solved with their island), a fixed joint (it asks for more solver iterations,
// which Bullet applies to the whole batch it sits in) and a kinematic paddle sweeping through
// several islands at once (a body two batches would share).
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/FixedJoint.h"
#include "tests/engine/physics/PhysicsTestScene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace engine;
using physics_test::Rig;

namespace {

struct Scene {
  Rig rig;
  std::vector<Rigidbody*> bodies;
  Rigidbody* paddle = nullptr;

  explicit Scene(int threads) {
    rig.phys.setThreadCount(threads);
    rig.box("Floor", {0, -0.5f, 0}, {30, 1, 30}, false);
    // Enough islands for several solver batches (Bullet gathers islands up to 128 contacts
    // and joints per batch), so that more than one thread has work.
    for (int i = 0; i < 300; ++i) {
      const float x = static_cast<float>(i % 15) - 7, z = static_cast<float>(i / 15) - 9.5f;
      GameObject& g = rig.box("Box", {x, 0.6f + 0.3f * static_cast<float>(i % 3), z}, {0.6f, 0.6f, 0.6f});
      g.transform().setRotation(Quat::euler(0, static_cast<float>(i * 13 % 40), 0));
      bodies.push_back(g.getComponent<Rigidbody>());
    }
    for (int c = 0; c < 4; ++c) {
      Rigidbody* prev = nullptr;
      for (int k = 0; k < 5; ++k) {
        GameObject& g = rig.box("Link", {static_cast<float>(c) * 2.5f - 4, 3.0f + 0.5f * k, 11}, {0.4f, 0.4f, 0.4f});
        Rigidbody* rb = g.getComponent<Rigidbody>();
        if (prev) {
          Joint* j;
          if (c == 0 && k == 2) {
            j = &g.addComponent<FixedJoint>();
          } else {
            auto& d6 = g.addComponent<ConfigurableJoint>();
            d6.xMotion = d6.yMotion = d6.zMotion = ConfigurableJointMotion::Locked;
            j = &d6;
          }
          j->setConnectedBody(prev);
        }
        bodies.push_back(rb);
        prev = rb;
      }
    }
    GameObject& p = rig.box("Paddle", {-8, 0.5f, 0}, {0.4f, 1, 16});
    paddle = p.getComponent<Rigidbody>();
    paddle->setIsKinematic(true);
  }

  // FNV-1a over the bits of every body's position and rotation.
  uint64_t run(int steps, int switchAt = -1, int switchTo = 1) {
    for (int i = 0; i < steps; ++i) {
      if (i == switchAt) rig.phys.setThreadCount(switchTo);
      paddle->movePosition({-8 + 6.0f * static_cast<float>(i) / static_cast<float>(steps), 0.5f, 0});
      rig.step();
    }
    uint64_t h = 1469598103934665603ull;
    for (const Rigidbody* b : bodies) {
      const Vec3 p = b->transform().position();
      const Quat q = b->transform().rotation();
      for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        h = (h ^ bits) * 1099511628211ull;
      }
    }
    return h;
  }
};

constexpr int kSteps = 120;

TEST(ThreadedStep, SameScenesEndBitIdenticalForEveryThreadCount) {
  const uint64_t reference = Scene(1).run(kSteps);
  for (int threads : {1, 2, 4}) {
    for (int run = 0; run < 2; ++run) {
      Scene s(threads);
      EXPECT_EQ(s.rig.phys.threadCount(), threads);
      EXPECT_EQ(s.run(kSteps), reference) << threads << " threads, run " << run;
    }
  }
}

TEST(ThreadedStep, ChangingTheThreadCountMidRunKeepsTheResult) {
  const uint64_t reference = Scene(1).run(kSteps);
  EXPECT_EQ(Scene(1).run(kSteps, kSteps / 2, 4), reference);
  EXPECT_EQ(Scene(3).run(kSteps, kSteps / 3, 1), reference);
}

TEST(ThreadedStep, ThreadCountIsClamped) {
  Rig rig;
  EXPECT_EQ(rig.phys.threadCount(), 1);
  rig.phys.setThreadCount(0);
  EXPECT_EQ(rig.phys.threadCount(), 1);
  rig.phys.setThreadCount(1000);
  EXPECT_EQ(rig.phys.threadCount(), PhysicsWorld::kMaxThreads);
  rig.phys.setThreadCount(2);
  EXPECT_EQ(rig.phys.threadCount(), 2);
}

}  // namespace
