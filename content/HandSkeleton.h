#pragma once
// The procedural stand-alone hand: a hand-only skeleton (the hand bone and three bones per
// finger) and its avatar, sized from the humanoid's proportions for a standing height.
//
// Frames: the hand bone's rest rotation is identity, fingers pointing along +z, palm facing
// -y. Each finger bone's local y runs along the finger, local x is the curl axis and local z
// faces the palm, so a positive turn about x closes the finger and a fingertip's probes (its
// up: along the finger; its forward: the way it closes) sit where finger physics expects them.
//
// Bone objects are named "Hand" + the humanoid bone name ("HandLeftIndexProximal"), so a hand
// model never takes the name of another object of the player rig ("LeftHand" is the
// controller target there).
#include "engine/animation/Avatar.h"
#include "engine/animation/HumanBone.h"
#include "game/GameEnums.h"

#include <memory>
#include <string>

namespace engine {
class Scene;
class Transform;
}  // namespace engine

// The bone object name of a humanoid bone in a hand model.
std::string handModelBoneName(engine::HumanBone b);

// Avatar mapping the hand and finger bones of both sides to their hand-model names; the other
// bones stay unmapped.
std::shared_ptr<engine::Avatar> makeHandAvatar(std::string name);

// Builds one hand below `parent` for a standing height in metres (clamped to 0.5..2.5), its
// fingers bent by `curl` degrees at every joint (0: flat). Returns the hand bone.
engine::Transform& buildHandBones(engine::Scene& scene, HandSide side, float height, float curl,
                                  engine::Transform& parent);
