// FixedJoint on Bullet (the kind's part of step 3 of PhysicsWorld::physicsStep, called by
// JointConstraint.cpp): all six axes locked, solved with extra iterations because a fixed joint
// at the world's default count sags visibly under load.
#include "engine/physics/FixedJoint.h"

#include "engine/physics/PhysicsInternal.h"

namespace engine::physics_detail {

namespace {
constexpr int kFixedJointIterations = 30;
}  // namespace

void configureFixedConstraint(ZovD6Constraint& c) { c.setOverrideNumSolverIterations(kFixedJointIterations); }

void fixedLimits(btGeneric6DofSpring2Constraint& c) {
  for (int i = 0; i < 6; ++i) c.setLimit(i, 0, 0);
}

}  // namespace engine::physics_detail
