// Transform: poses through parents with rotation and scale, conversions, re-parenting, paths,
// and the "moved by user" mark the physics layer relies on.
#include "engine/scene/Scene.h"
#include "tests/engine/math/MathTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace engine;
using zovtest::sameRotation;
using zovtest::vecNear;

namespace {

// Checks how transforms combine local poses through their parents, convert points and directions,
// change parents, resolve paths and record user moves. The early tests use hand-computed numbers,
// mostly built on a 90 degree yaw and a scale of 2, so each expected value can be followed on
// paper. The last two apply long pseudo-random edit sequences to a twelve-node tree and compare
// each world pose with a matrix product rebuilt from the local values. The final one also keeps
// its own model of the user-move marks. Each test gets a fresh scene from the fixture.
const float kS2 = std::sqrt(0.5f);
// Components are x, y, z, w. A turn of 90 degrees about y uses the sine and cosine of 45 degrees,
// both about 0.7071; forward (0, 0, 1) becomes (1, 0, 0).
const Quat kYaw90{0, kS2, 0, kS2};  // maps (x, y, z) to (z, y, -x)

class TransformTest : public ::testing::Test {
 protected:
  Scene scene;
};

TEST_F(TransformTest, WorldPoseThroughARotatedScaledParent) {
  Transform& p = scene.createObject("P").transform();
  p.setLocalPosition({1, 2, 3});
  p.setLocalRotation(kYaw90);
  p.setLocalScale({2, 2, 2});
  Transform& c = scene.createObject("C", &p).transform();
  c.setLocalPosition({1, 0, 0});
  c.setLocalRotation(kYaw90);
  c.setLocalScale({1, 2, 3});

  // (1, 0, 0) scaled by 2, turned to (0, 0, -2), moved by (1, 2, 3).
  EXPECT_TRUE(vecNear(c.position(), {1, 2, 1}));
  EXPECT_TRUE(sameRotation(c.rotation(), Quat{0, 1, 0, 0}));  // yaw 180
  // The parent's uniform scale of 2 multiplies the child's (1, 2, 3) axis by axis.
  EXPECT_TRUE(vecNear(c.lossyScale(), {2, 4, 6}));
  EXPECT_TRUE(vecNear(c.forward(), Vec3::back()));
  EXPECT_TRUE(vecNear(c.right(), Vec3::left()));
  EXPECT_TRUE(vecNear(c.up(), Vec3::up()));
  // Angles are in degrees, so rounding errors are larger than for unit vectors and the tolerance
  // is wider.
  EXPECT_TRUE(vecNear(c.eulerAngles(), {0, 180, 0}, 1e-3f));
  EXPECT_TRUE(vecNear(c.localEulerAngles(), {0, 90, 0}, 1e-3f));

  // One local triple is read in three ways: as a point it takes scale, rotation and translation,
  // as a direction rotation only, and as a vector rotation and scale. For P, (1, 1, 0) gives
  // direction (0, 1, -1), vector (0, 2, -2) and, after adding (1, 2, 3), point (1, 4, 1).
  struct Case {
    const Transform* t;
    Vec3 local, point, direction, vector;
  };
  const std::vector<Case> cases = {
      // P: scale 2, yaw 90, at (1, 2, 3).
      {&p, {0, 0, 1}, {3, 2, 3}, {1, 0, 0}, {2, 0, 0}},
      {&p, {1, 1, 0}, {1, 4, 1}, {0, 1, -1}, {0, 2, -2}},
      // C: (0, 0, 1) -> scale (0, 0, 3) -> yaw 90 (3, 0, 0) -> +(1, 0, 0) -> P: (1, 2, -5).
      {&c, {0, 0, 1}, {1, 2, -5}, {0, 0, -1}, {0, 0, -6}},
  };
  // Each row is checked forwards, backwards and through both matrices, so the separate conversion
  // paths cannot drift apart unnoticed.
  for (const Case& k : cases) {
    EXPECT_TRUE(vecNear(k.t->transformPoint(k.local), k.point)) << k.local;
    EXPECT_TRUE(vecNear(k.t->inverseTransformPoint(k.point), k.local)) << k.point;
    EXPECT_TRUE(vecNear(k.t->transformDirection(k.local), k.direction)) << k.local;
    EXPECT_TRUE(vecNear(k.t->inverseTransformDirection(k.direction), k.local)) << k.direction;
    EXPECT_TRUE(vecNear(k.t->transformVector(k.local), k.vector)) << k.local;
    EXPECT_TRUE(vecNear(k.t->inverseTransformVector(k.vector), k.local)) << k.vector;
    EXPECT_TRUE(vecNear(k.t->localToWorldMatrix().multiplyPoint3x4(k.local), k.point, 1e-5f)) << k.local;
    EXPECT_TRUE(vecNear(k.t->worldToLocalMatrix().multiplyPoint3x4(k.point), k.local, 1e-5f)) << k.point;
  }

  // World setters write the matching local pose.
  c.setPosition({1, 2, 5});  // (0, 0, 2) from P, turned back to (-2, 0, 0), over scale 2
  EXPECT_TRUE(vecNear(c.localPosition(), {-1, 0, 0}));
  EXPECT_TRUE(vecNear(c.position(), {1, 2, 5}));
  c.setRotation(Quat::identity());
  // With a world rotation of identity, the local one must cancel the parent's yaw, which makes it
  // a yaw of -90.
  EXPECT_TRUE(sameRotation(c.localRotation(), Quat{0, -kS2, 0, kS2}));
  c.setPositionAndRotation({3, 2, 3}, kYaw90);
  // The offset from P is (2, 0, 0), turned back to (0, 0, 2) and divided by scale 2. The world
  // rotation equals the parent's, so the local one is identity.
  EXPECT_TRUE(vecNear(c.localPosition(), {0, 0, 1}));
  EXPECT_TRUE(sameRotation(c.localRotation(), Quat::identity()));
}

TEST_F(TransformTest, NonUniformParentScale) {
  Transform& q = scene.createObject("Q").transform();
  q.setLocalScale({2, 1, 1});
  Transform& c = scene.createObject("C", &q).transform();
  c.setLocalPosition({1, 1, 0});
  EXPECT_TRUE(vecNear(c.position(), {2, 1, 0}));
  c.setPosition({4, 3, 0});
  // Only x is divided by the parent's 2: (4, 3, 0) becomes (2, 3, 0).
  EXPECT_TRUE(vecNear(c.localPosition(), {2, 3, 0}));
  // Zero scale: inverse conversions stay finite.
  q.setLocalScale({0, 1, 1});
  // Plain division by the zero x scale would give infinity. The test requires a finite result but
  // fixes no particular value.
  EXPECT_TRUE(q.inverseTransformPoint({5, 5, 5}).isFinite());
  EXPECT_TRUE(q.inverseTransformVector({5, 5, 5}).isFinite());
}

TEST_F(TransformTest, MovesRotationsAndLookAt) {
  Transform& t = scene.createObject("T").transform();
  t.setLocalRotation(kYaw90);
  t.translate({0, 0, 2});  // local: along its forward, which is world right
  EXPECT_TRUE(vecNear(t.position(), {2, 0, 0}));
  t.translate({0, 0, 2}, false);
  // With false the offset is added along the world axes, so the object's yaw plays no part.
  EXPECT_TRUE(vecNear(t.position(), {2, 0, 2}));
  t.rotate(Vec3::up(), 90);
  EXPECT_TRUE(sameRotation(t.rotation(), Quat{0, 1, 0, 0}));
  t.setLocalRotation(kYaw90);
  // A world-space turn about x leaves a forward that already lies on x in place; a local one
  // (about the body's own right, world back) pitches it.
  t.rotate(Vec3::right(), 90, false);
  EXPECT_TRUE(vecNear(t.forward(), Vec3::right()));
  t.setLocalRotation(kYaw90);
  t.rotate(Vec3::right(), 90, true);
  EXPECT_TRUE(vecNear(t.forward(), Vec3::down()));
  t.setPosition({0, 0, 0});
  t.lookAt({0, 5, 5});
  // The offset (0, 5, 5) is normalized, leaving about 0.7071 on y and z.
  EXPECT_TRUE(vecNear(t.forward(), Vec3{0, kS2, kS2}));
  t.lookAt({0, 0, 0});  // target at the position: unchanged, not NaN
  EXPECT_TRUE(t.rotation().isFinite());
  EXPECT_TRUE(vecNear(t.forward(), Vec3{0, kS2, kS2}));
}

TEST_F(TransformTest, ReparentingKeepsWorldPoseOrLocalPose) {
  Transform& a = scene.createObject("A").transform();
  a.setLocalPosition({10, 0, 0});
  a.setLocalRotation(kYaw90);
  a.setLocalScale({2, 2, 2});
  Transform& b = scene.createObject("B").transform();
  b.setLocalPosition({0, 0, 5});

  const uint32_t version = b.hierarchyVersion();
  ASSERT_TRUE(b.setParent(&a, true));
  EXPECT_EQ(b.parent(), &a);
  // Anyone who saved the earlier version can tell from the higher number that the hierarchy has
  // changed.
  EXPECT_GT(b.hierarchyVersion(), version);
  EXPECT_TRUE(vecNear(b.position(), {0, 0, 5}));
  EXPECT_TRUE(sameRotation(b.rotation(), Quat::identity()));
  EXPECT_TRUE(vecNear(b.lossyScale(), {1, 1, 1}));
  // (-10, 0, 5) turned back by yaw -90 to (-5, 0, -10), over scale 2.
  EXPECT_TRUE(vecNear(b.localPosition(), {-2.5f, 0, -5}));
  // The parent's scale of 2 is divided out, so the world scale stays at 1.
  EXPECT_TRUE(vecNear(b.localScale(), {0.5f, 0.5f, 0.5f}));
  // B has left the root list and only A remains there.
  EXPECT_EQ(scene.roots().size(), 1u);

  ASSERT_TRUE(b.setParent(nullptr, true));
  // Detaching with the world pose kept undoes the first step: the original local position and
  // scale come back.
  EXPECT_TRUE(vecNear(b.localPosition(), {0, 0, 5}));
  EXPECT_TRUE(vecNear(b.localScale(), {1, 1, 1}));
  EXPECT_EQ(scene.roots().size(), 2u);

  // Passing false keeps the local values, so the world pose jumps to wherever the new parent puts
  // it.
  ASSERT_TRUE(b.setParent(&a, false));
  EXPECT_TRUE(vecNear(b.localPosition(), {0, 0, 5}));
  EXPECT_TRUE(vecNear(b.position(), {20, 0, 0}));  // (0, 0, 10) turned to (10, 0, 0)
  EXPECT_TRUE(sameRotation(b.rotation(), kYaw90));
  EXPECT_TRUE(b.setParent(&a));  // same parent: nothing to do
  // The repeated call reports success but must not list the child a second time.
  EXPECT_EQ(a.childCount(), 1);
}

TEST_F(TransformTest, RefusesACycle) {
  Transform& a = scene.createObject("A").transform();
  Transform& b = scene.createObject("B", &a).transform();
  Transform& c = scene.createObject("C", &b).transform();
  // Three kinds of cycle are tried: under a grandchild, under itself, and under a direct child
  // with the local pose kept.
  EXPECT_FALSE(a.setParent(&c));
  EXPECT_FALSE(a.setParent(&a));
  EXPECT_FALSE(b.setParent(&c, false));
  // A refused call must leave the tree as it was: parents, child counts and roots are all checked.
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_EQ(b.parent(), &a);
  EXPECT_EQ(c.parent(), &b);
  EXPECT_EQ(a.childCount(), 1);
  EXPECT_EQ(scene.roots().size(), 1u);
  EXPECT_TRUE(c.isChildOf(a));
  // A transform counts as a child of itself; the subtree marking in the last test relies on this.
  EXPECT_TRUE(c.isChildOf(c));
  EXPECT_FALSE(a.isChildOf(c));
  EXPECT_EQ(&c.root(), &a);
}

TEST_F(TransformTest, PathsAndFind) {
  GameObject& root = scene.createObject("Player");
  GameObject& input = scene.createObject("VRInput", &root.transform());
  GameObject& left = scene.createObject("LeftHand", &input.transform());
  GameObject& right = scene.createObject("RightHand", &input.transform());
  scene.createObject("LeftHand");  // a root with the same name, created later

  EXPECT_EQ(left.transform().path(), "Player/VRInput/LeftHand");
  struct Case {
    const char* path;
    const GameObject* expected;
  };
  const std::vector<Case> fromRoot = {{"VRInput", &input},
                                      {"VRInput/LeftHand", &left},
                                      {"VRInput/RightHand", &right},
                                      {"LeftHand", nullptr},  // only direct children by bare name
                                      {"VRInput/Missing", nullptr},
                                      {"Missing/LeftHand", nullptr}};
  for (const Case& k : fromRoot) {
    Transform* t = root.transform().find(k.path);
    // A failed lookup returns null, so the object is read only when there is a transform.
    EXPECT_EQ(t ? &t->gameObject() : nullptr, k.expected) << k.path;
  }
  const std::vector<Case> inScene = {{"Player/VRInput/LeftHand", &left},
                                     {"/Player/VRInput", &input},
                                     {"LeftHand", &left},  // bare name: the oldest
                                     {"RightHand", &right},
                                     {"VRInput/LeftHand", nullptr},  // a path starts at a root
                                     {"Player/Nope", nullptr},
                                     {"Nobody", nullptr}};
  for (const Case& k : inScene) EXPECT_EQ(scene.find(k.path), k.expected) << k.path;

  // Inactive objects are not found.
  input.setActive(false);
  // LeftHand's own flag is unchanged; it is hidden because its parent is inactive.
  EXPECT_EQ(scene.find("Player/VRInput/LeftHand"), nullptr);
  EXPECT_NE(scene.find("LeftHand"), nullptr);  // the other, active one
  EXPECT_NE(scene.find("LeftHand"), &left);

  // Sibling order.
  EXPECT_EQ(right.transform().siblingIndex(), 1);
  right.transform().setSiblingIndex(0);
  EXPECT_EQ(input.transform().child(0), &right.transform());
  // Moving RightHand to the front pushes LeftHand from index 0 to 1.
  EXPECT_EQ(left.transform().siblingIndex(), 1);
}

TEST_F(TransformTest, MovedByUserMarksTheSubtreeButNotPhysicsWrites) {
  Transform& p = scene.createObject("P").transform();
  Transform& c = scene.createObject("C", &p).transform();
  Transform& g = scene.createObject("G", &c).transform();
  Transform& other = scene.createObject("Other").transform();
  EXPECT_FALSE(c.movedByUser()) << "a new object starts unmarked";
  EXPECT_FALSE(g.movedByUser());

  // Pairs an edit with the marks expected afterwards on P, C and G. A user edit marks the edited
  // node and everything below it, but not its parent.
  struct Case {
    const char* what;
    std::function<void()> op;
    bool p, c, g;
  };
  const std::vector<Case> cases = {
      {"P local position", [&] { p.setLocalPosition({1, 0, 0}); }, true, true, true},
      {"P world rotation", [&] { p.setRotation(kYaw90); }, true, true, true},
      {"P rotate", [&] { p.rotate(Vec3::up(), 10); }, true, true, true},
      {"P translate", [&] { p.translate({0, 1, 0}); }, true, true, true},
      {"C world position", [&] { c.setPosition({0, 0, 3}); }, false, true, true},
      {"C local rotation", [&] { c.setLocalRotation(kYaw90); }, false, true, true},
      {"G local scale", [&] { g.setLocalScale({2, 2, 2}); }, false, false, true},
      {"C re-parented", [&] { c.setParent(&other); c.setParent(&p); }, false, true, true},
      {"P physics write", [&] { p.setWorldPoseFromPhysics({5, 0, 0}, Quat::identity()); }, false, false, false},
      {"C physics write", [&] { c.setWorldPoseFromPhysics({5, 1, 0}, kYaw90); }, false, false, false},
  };
  for (const Case& k : cases) {
    // Each node is cleared separately, because clearing one does not clear its descendants. Marks
    // start fresh for every row, while poses carry over from the row before.
    for (Transform* t : {&p, &c, &g}) t->clearMovedByUser();
    k.op();
    EXPECT_EQ(p.movedByUser(), k.p) << k.what;
    EXPECT_EQ(c.movedByUser(), k.c) << k.what;
    EXPECT_EQ(g.movedByUser(), k.g) << k.what;
    // Other stays unmarked even though one row briefly makes it C's parent: a mark travels down
    // the tree, not up.
    EXPECT_FALSE(other.movedByUser()) << k.what;
  }
}

TEST_F(TransformTest, PhysicsWritesStillMoveTheChildren) {
  Transform& p = scene.createObject("P").transform();
  Transform& c = scene.createObject("C", &p).transform();
  Transform& g = scene.createObject("G", &c).transform();
  c.setLocalPosition({0, 0, 1});
  g.setLocalPosition({0, 1, 0});
  EXPECT_TRUE(vecNear(g.position(), {0, 1, 1}));
  p.setWorldPoseFromPhysics({5, 0, 0}, kYaw90);
  // C's local (0, 0, 1) turns to (1, 0, 0) and is added to the parent's (5, 0, 0).
  EXPECT_TRUE(vecNear(c.position(), {6, 0, 0}));
  EXPECT_TRUE(vecNear(g.position(), {6, 1, 0}));
  // Once more with the caches already dirty below.
  p.setWorldPoseFromPhysics({0, 0, 0}, Quat::identity());
  // Nothing is read between the two writes, so the second one meets children whose cached poses
  // are already out of date.
  p.setWorldPoseFromPhysics({0, 3, 0}, Quat::identity());
  EXPECT_TRUE(vecNear(g.position(), {0, 4, 1}));
  c.setWorldPoseFromPhysics({1, 1, 1}, Quat::identity());
  // A physics write on a child still updates its local pose: (1, 1, 1) minus the parent's (0, 3,
  // 0).
  EXPECT_TRUE(vecNear(c.localPosition(), {1, -2, 1}));
  EXPECT_TRUE(vecNear(g.position(), {1, 2, 1}));
}

// Random edits of a small tree (uniform scales); every world pose must match the product of the
// local TRS matrices from the root down, however the lazy caches were invalidated.
TEST_F(TransformTest, CachedWorldPosesMatchTheMatrixChainUnderRandomEdits) {
  std::vector<Transform*> ts;
  ts.push_back(&scene.createObject("0").transform());
  // Node i hangs under (i - 1) / 2, as in a binary heap: 1 and 2 under 0, 11 under 5. This gives
  // both branches and chains four levels deep.
  for (int i = 1; i < 12; ++i) ts.push_back(&scene.createObject(std::to_string(i), ts[(i - 1) / 2]).transform());
  uint32_t state = 12345;
  // A small generator with a fixed start, so a failing edit can be reproduced. Unsigned overflow
  // wraps by definition, and the upper 24 bits fit a float exactly, giving values from 0 up to but
  // not including 1.
  auto rnd = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  };
  auto rv = [&] { return Vec3{rnd() * 4 - 2, rnd() * 4 - 2, rnd() * 4 - 2}; };
  auto rq = [&] { return Quat::euler(rnd() * 360, rnd() * 360, rnd() * 360); };
  for (int it = 0; it < 400; ++it) {
    Transform& t = *ts[static_cast<size_t>(rnd() * 12) % 12];
    // Truncation gives 0 to 5, and 5 falls to the default branch, which changes the parent.
    switch (static_cast<int>(rnd() * 6)) {
      case 0: t.setLocalPosition(rv()); break;
      case 1: t.setLocalRotation(rq()); break;
      // Factors lie between 0.5 and 1.5, never near zero. A non-uniform scale above a rotated
      // child would cause shear, which the matrix product holds but a position, rotation and scale
      // cannot.
      case 2: t.setLocalScale(Vec3::one() * (0.5f + rnd())); break;  // uniform: lossy scale is exact
      case 3: t.setWorldPoseFromPhysics(rv(), rq()); break;
      case 4: t.setPosition(rv()); break;
      default: {
        Transform* np = ts[static_cast<size_t>(rnd() * 12) % 12];
        // Picking the node itself stands for detaching it to the root level. A refused cycle
        // leaves the tree unchanged, so the checks below still apply.
        t.setParent(np == &t ? nullptr : np, rnd() < 0.5f);  // cycles are refused
        break;
      }
    }
    for (Transform* q : ts) {
      Mat4 m;
      // Walks from the node to its root, multiplying each parent on the left, so the root's matrix
      // is applied last. It reads only local values and parents, which keeps it independent of the
      // cached world poses.
      for (const Transform* a = q; a; a = a->parent())
        m = Mat4::trs(a->localPosition(), a->localRotation(), a->localScale()) * m;
      ASSERT_TRUE(vecNear(q->position(), m.getTranslation(), 2e-3f)) << "edit " << it;
      // An off-centre point also exposes errors in rotation and scale, which the position alone
      // would not show.
      ASSERT_TRUE(vecNear(q->transformPoint({0.3f, -0.2f, 0.7f}), m.multiplyPoint3x4({0.3f, -0.2f, 0.7f}), 2e-3f))
          << "edit " << it;
    }
  }
}

// The same kind of edits, now with the physics clearing marks and with reads only now and then
// (so writes meet subtrees that are already dirty and marked): the marks must match a model that
// marks the whole subtree of every user write, and the caches must still match the chain.
TEST_F(TransformTest, UserMarksAndCachesStayExactWhenWritesMeetMarkedSubtrees) {
  std::vector<Transform*> ts;
  ts.push_back(&scene.createObject("0").transform());
  for (int i = 1; i < 12; ++i) ts.push_back(&scene.createObject(std::to_string(i), ts[(i - 1) / 2]).transform());
  // The expected marks, held outside the transforms. New objects start unmarked, so every entry
  // begins false.
  std::vector<bool> marked(ts.size(), false);
  uint32_t state = 777;
  auto rnd = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  };
  auto pick = [&] { return static_cast<size_t>(rnd() * 12) % 12; };
  auto rv = [&] { return Vec3{rnd() * 4 - 2, rnd() * 4 - 2, rnd() * 4 - 2}; };
  auto rq = [&] { return Quat::euler(rnd() * 360, rnd() * 360, rnd() * 360); };
  // Marks the node itself as well as its descendants, since isChildOf is true for the same
  // transform.
  auto markSubtree = [&](const Transform& t) {
    for (size_t i = 0; i < ts.size(); ++i)
      if (ts[i]->isChildOf(t)) marked[i] = true;
  };
  for (int it = 0; it < 1500; ++it) {
    const size_t i = pick();
    Transform& t = *ts[i];
    switch (static_cast<int>(rnd() * 8)) {
      case 0: t.setLocalRotation(rq()); markSubtree(t); break;
      case 1: t.setLocalPosition(rv()); markSubtree(t); break;
      case 2: t.setPositionAndRotation(rv(), rq()); markSubtree(t); break;
      // The model is left alone here: a physics write adds no mark, and it must not remove one set
      // earlier either.
      case 3: t.setWorldPoseFromPhysics(rv(), rq()); break;
      // Clears a single node, which can leave an unmarked node below a marked one. If 0 marks the
      // whole tree and 3 is then cleared, another write to 0 must reach 3 even though 1, between
      // them, is still marked.
      case 4: t.clearMovedByUser(); marked[i] = false; break;  // as pose sync after a teleport
      case 5: (void)t.position(); break;                       // refreshes this cache and those above
      case 6: {
        Transform* np = ts[pick()];
        if (np == &t) np = nullptr;
        // Saved before the call, which may change it. Only an accepted move to a different parent
        // counts as a user edit; a refused one, or one to the same parent, must add no marks.
        const Transform* before = t.parent();
        if (t.setParent(np, rnd() < 0.5f) && np != before) markSubtree(t);
        break;
      }
      default: break;  // a step without edits
    }
    // Marks are compared after every edit, so a mismatch is reported at the step that caused it.
    for (size_t k = 0; k < ts.size(); ++k) ASSERT_EQ(ts[k]->movedByUser(), marked[k]) << "node " << k << ", edit " << it;
    // Poses are compared on every seventh edit only. In between, writes pile up on subtrees that
    // have not been refreshed, a state the previous test rarely meets because it reads every node
    // after each edit.
    if (it % 7 != 6) continue;
    for (Transform* q : ts) {
      Mat4 m;
      for (const Transform* a = q; a; a = a->parent())
        m = Mat4::trs(a->localPosition(), a->localRotation(), a->localScale()) * m;
      ASSERT_TRUE(vecNear(q->position(), m.getTranslation(), 2e-3f)) << "edit " << it;
      ASSERT_TRUE(vecNear(q->transformPoint({0.3f, -0.2f, 0.7f}), m.multiplyPoint3x4({0.3f, -0.2f, 0.7f}), 2e-3f))
          << "edit " << it;
    }
  }
}

}  // namespace
