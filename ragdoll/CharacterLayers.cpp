/*
 * Switches off unwanted collision pairs for the character layers in the given physics world.
 */
#include "ragdoll/CharacterLayers.h"

#include "engine/physics/PhysicsWorld.h"
#include "player/PlayerLayers.h"

void configureCharacterLayers(engine::PhysicsWorld& physics) {
  physics.ignoreLayerCollision(kCharacterBodyLayer, kLocomotionSphereLayer);
  // The loop includes the grab layer itself, so grab volumes ignore each other too.
  for (int layer = 0; layer < 32; ++layer)
    if (layer != kPlayerHandLayer) physics.ignoreLayerCollision(kCharacterGrabLayer, layer);
}
