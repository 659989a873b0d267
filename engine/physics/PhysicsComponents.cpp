/*
 * Adds the rigid body, collider, joint and wheel component types to the registry passed in. A
 * physics component type left out of this list is not registered by this call.
 */
#include "engine/physics/PhysicsComponents.h"

#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

void registerPhysicsComponents(ComponentRegistry& r) {
  r.add<Rigidbody>();
  r.add<BoxCollider>();
  r.add<SphereCollider>();
  r.add<CapsuleCollider>();
  r.add<MeshCollider>();
  r.add<ConfigurableJoint>();
  r.add<FixedJoint>();
  r.add<HingeJoint>();
  r.add<WheelCollider>();
}

}  // namespace engine
