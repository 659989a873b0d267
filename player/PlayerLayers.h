#pragma once
// Physics layers of the player rig (the rig template uses them): the rig's own body capsule and
// the physical hands. Hands must never meet the body they belong to, or reaching towards the
// chest would push the player around; configurePlayerLayers sets that in the layer matrix and
// is called once when a world with a player is set up.
namespace engine {
class PhysicsWorld;
}

inline constexpr int kPlayerBodyLayer = 3;
inline constexpr int kPlayerHandLayer = 4;

void configurePlayerLayers(engine::PhysicsWorld& physics);
