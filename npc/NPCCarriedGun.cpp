/*
 * Looks for the joint afresh on each call, so no stored flag can go stale.
 */
#include "npc/NPCCarriedGun.h"

#include "engine/physics/FixedJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

bool NPCCarriedGun::HeldByJoint() const { return gameObject().getComponent<engine::FixedJoint>() != nullptr; }
