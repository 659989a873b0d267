/*
 * Turns off collisions between the player's body and hand layers.
 */
#include "player/PlayerLayers.h"

#include "engine/physics/PhysicsWorld.h"

void configurePlayerLayers(engine::PhysicsWorld& physics) {
  physics.ignoreLayerCollision(kPlayerBodyLayer, kPlayerHandLayer);
}
