/*
 * Detaches the decal before turning and timing it, so that its former parent's later movements no
 * longer carry it along.
 */
#include "npc/BloodOnStart.h"

#include "engine/math/Quat.h"
#include "engine/runtime/World.h"
#include "engine/scene/Transform.h"

void BloodOnStart::onFirstUpdate() {
  transform().setParent(nullptr, true);
  transform().setRotation(engine::Quat::angleAxis(world().random().range(0.0f, 360.0f), engine::Vec3::up()));
  world().destroy(&gameObject(), kLifetime);
}
