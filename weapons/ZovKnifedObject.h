#pragma once
// ZovKnifedObject: one body a knife touches with its tip or is stuck in. A plain record owned by
// the knife's lists (ZovKnifePhysics::triggerdObjects, connectedObjects); everything it makes
// while the blade is in (the slide joint, the two marker objects, the friction tracker) lives on
// the knife or below the penetrated body and is removed again by DettachObject().
//
// Every reference is tested before use: the penetrated body may be destroyed at any time, the
// knife's list drops such an entry on the next frame.
#include "engine/math/Vec3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

#include <vector>

class CommonNPCTriggers;
class PositionTracker;
class ZovKnifePhysics;

struct ZovKnifedObject {
  // Name of the marker at the knife's pose when the blade entered (depth is measured to it).
  static constexpr const char* kPenetrationPointName = "PenetrationPoint";
  // Name of the marker the friction tracker pulls the knife towards.
  static constexpr const char* kFrictionTargetName = "FrictionTarget";

  ZovKnifedObject() = default;
  // main: the touched body; knifeRigidbody: the knife's body. Collects allColliders and the
  // nearest CommonNPCTriggers on main's object or above.
  ZovKnifedObject(engine::Rigidbody& main, engine::Rigidbody& knifeRigidbody);

  // Slide joint (only the knife's own z axis free), the two markers at the knife's pose and the
  // friction tracker on the knife. Does nothing when the joint already exists.
  void AttachObject();
  // Destroys what AttachObject made, each part if it is still there.
  void DettachObject();
  // Per frame while stuck: depth, the trailing friction target, the knife wound report.
  void UpdateKnifedObject();
  // Disables (ignore = true) or restores collisions between every collider of ignoreList and
  // every collider of allColliders.
  void IgnoreColliders(const std::vector<engine::Ref<engine::Collider>>& ignoreList, bool ignore);
  // mainObject's collider (if any), then the first collider of each descendant, depth first.
  std::vector<engine::Ref<engine::Collider>> GetAllColliders() const;
  // Collects allColliders afresh.
  void InitKnifedObject();
  // Appends the first collider of each child of object (if it has one), recursing into each
  // child before the next sibling.
  static void GetChildRecursive(engine::Transform& object, std::vector<engine::Ref<engine::Collider>>& list);

  void visit(engine::FieldVisitor& v);

  engine::Ref<engine::GameObject> mainObject;
  engine::Ref<engine::Rigidbody> body;
  engine::Ref<engine::ConfigurableJoint> cJoint;
  std::vector<engine::Ref<engine::Collider>> allColliders;
  engine::Ref<engine::Transform> penetrationPoint;
  engine::Ref<engine::Transform> frictionTarget;
  float penetrationDepth = 0;  // m, knife origin to penetrationPoint
  engine::Ref<CommonNPCTriggers> npcTrigger;
  engine::Ref<ZovKnifePhysics> knifePhysics;
  engine::Ref<engine::Rigidbody> connectedBody;  // the knife's body
  engine::Ref<PositionTracker> pt;
};
