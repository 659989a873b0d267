#pragma once
// Physics layers of character bodies. The bones are on kCharacterBodyLayer (they bleed, and
// contacts from them never damage a character); the locomotion spheres on kLocomotionSphereLayer
// never meet the bodies they carry (a 0.4 m sphere reaches up the shins); the grab volumes on
// kCharacterGrabLayer (slightly larger trigger copies of the bones, by which the player's hands
// find them) meet the player's hands and nothing else, so they add no trigger work against the
// floor, props or other bones. configureCharacterLayers sets that in the layer matrix; it is
// called once when a world with characters is set up.
namespace engine {
class PhysicsWorld;
}

inline constexpr int kCharacterBodyLayer = 10;
inline constexpr int kLocomotionSphereLayer = 12;
inline constexpr int kCharacterGrabLayer = 13;

void configureCharacterLayers(engine::PhysicsWorld& physics);
