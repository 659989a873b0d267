/*
 * Adds speed times frame time to the texture offset: at 0.5, two seconds shift it by 1.
 */
#include "npc/EyeAnimation.h"

#include "engine/runtime/World.h"

void EyeAnimation::onUpdate() {
  if (engine::MaterialAsset* m = eyes.get())
    m->material.mainTextureOffset = m->material.mainTextureOffset + speed * world().time().deltaTime();
}

void EyeAnimation::visit(engine::FieldVisitor& v) {
  v.field("eyes", eyes);
  v.field("speed", speed);
}
