#pragma once
// Small steps the character kinds share: finding the animated model's animator and its
// CombatAnimator, silencing a dead character's audio source, and a masked line-of-sight ray.
#include "engine/math/Vec3.h"

#include <cstdint>

namespace engine {
class Animator;
class GameObject;
class World;
}  // namespace engine
class BaseNPCLogic;
class CombatAnimator;
class ZovActiveRagdollPhysics;

namespace npckind {

// Per-frame order of every kind's brain: before the parts it drives through their flags in the
// same callback point (the combat arms, the carried gun's shot request, the animator's
// "Boxing"), so they act on this frame's decision whatever the order of creation.
inline constexpr int kBrainExecutionOrder = -1;

// A character whose body is switched off (a spawn menu's preview, held inert until it is
// released) is not acting yet: its brain and the parts it drives wait, so the preview neither
// walks, counts its start delay nor shoots, and the gun stays in the preview's tree.
bool inert(const ZovActiveRagdollPhysics* body);

// The animator of the brain's rig (the animated model's), or null before the rig is known.
engine::Animator* animatorOf(const BaseNPCLogic& brain);
// The CombatAnimator on the rig's animated model, or null.
CombatAnimator* combatAnimatorOf(const BaseNPCLogic& brain);
// Boxing on or off: the animator bool "Boxing" (and the playback speed 1 when on). The rig's
// CombatAnimator also writes "Boxing" from its own flag every frame, so its flag follows too:
// otherwise it would switch the animator back off, and the fists' punches come from it.
void setBoxing(const BaseNPCLogic& brain, engine::Animator* animator, bool on);
// If the object's audio source plays, its looping is turned off and it stops.
void silence(engine::GameObject& g);
// True when a ray from `from` to `to` hits nothing on layerMask before reaching `to`.
// A target farther than maxDistance is out of sight whatever lies between (the ray cannot
// vouch for the part beyond its reach). Triggers never block sight.
bool clearLine(engine::World& world, const engine::Vec3& from, const engine::Vec3& to, float maxDistance,
               uint32_t layerMask);

}  // namespace npckind
