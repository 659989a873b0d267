#pragma once
// Spawning copies of objects and templates.
//
// The copy gets the same names, tags, layers, active flags, enabled flags, local poses and
// every reflected field of every component: settings and state alike (v.field and v.state),
// so a copy of a live object starts from the original's read-outs, not from defaults.
// References that point inside the copied tree (objects, transforms, components, event-list
// targets) are remapped to the copy; references outside keep their target. Members that are
// not reflected are not copied (they keep the values the constructor gave them).
// onCreate/onEnable of the copy run after all fields are set, inside the call; onFirstUpdate
// at the next callback point.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace engine {

class GameObject;
class Transform;

// Copy of original under parent (root if null), keeping original's local pose.
GameObject& instantiate(GameObject& original, Transform* parent = nullptr);
// Copy of original placed at a world pose, under parent (root if null).
GameObject& instantiate(GameObject& original, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);

}  // namespace engine
