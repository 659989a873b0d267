/*
 * Slides a sight's dot with the viewer's head and fades it off-centre. The head is looked up once,
 * by tag, on the first update. Each frame then needs head, glass and dot together, or the dot
 * stays as it was.
 */
#include "weapons/EotechReticle.h"

#include "engine/math/MathUtil.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

void EotechReticle::visit(engine::FieldVisitor& v) {
  v.field("max", max);
  v.field("reticle", reticle);
  v.field("reticleParent", reticleParent);
  v.state("cam", cam);
  v.field("reticleRenderer", reticleRenderer);
}

void EotechReticle::onFirstUpdate() {
  if (engine::GameObject* head = scene().findWithTag(kHeadTag)) cam = &head->transform();
}

void EotechReticle::onUpdate() {
  engine::Transform* head = cam.get();
  engine::Transform* glass = reticleParent.get();
  engine::Transform* dot = reticle.get();
  // A max of zero or less would reverse the clamp bounds or divide by zero below; NaN is refused
  // too.
  if (!head || !glass || !dot || !(max > 0.0f)) return;
  const engine::Vec3 c = glass->inverseTransformPoint(head->position());
  const float x = std::clamp(c.x, -max, max);
  const float y = std::clamp(c.y, -max, max);
  dot->setLocalPosition({x, y, 0});
  // With max 0.05, a head at local (0.03, 0) gives r = 0.6 and alpha 1 - 0.36 = 0.64.
  const float r = std::sqrt(x * x + y * y) / max;
  if (engine::Renderer* renderer = reticleRenderer.get()) renderer->setColor({0, 0, 0, 1 - r * r});
}
