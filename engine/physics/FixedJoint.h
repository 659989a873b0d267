#pragma once
// FixedJoint: holds this body in its current pose relative to the connected body (or world).
// It is solved with extra iterations so it stays stiff under load.
#include "engine/physics/Joint.h"

namespace engine {

class FixedJoint : public Joint {
  ZOV_COMPONENT(FixedJoint)
};

}  // namespace engine
