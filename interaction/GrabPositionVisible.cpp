/*
 * Fades a grab marker by the distance of the two controllers, each update moving Alpha towards
 * MaxAlpha or 0 and writing it into the renderer's colour. References are settled on the first
 * update, where designer-set hands and renderer take precedence over the lookups.
 */
#include "interaction/GrabPositionVisible.h"

#include "engine/render/MeshRenderer.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/XRGrabInteractable.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr const char* kControllerTags[2] = {"LeftHand", "RightHand"};
}

void GrabPositionVisible::visit(engine::FieldVisitor& v) {
  v.field("Radius", Radius);
  v.field("FadeSpeed", FadeSpeed);
  v.field("MaxAlpha", MaxAlpha);
  v.field("LeftHand", LeftHand);
  v.field("RightHand", RightHand);
  v.field("meshRenderer", meshRenderer);
  v.state("grab", grab);
  v.state("Alpha", Alpha);
}

std::string GrabPositionVisible::checkFields() const {
  // isfinite also refuses NaN and infinity. A Radius of 0 is accepted and keeps the marker faded
  // out, since the distance test is strict.
  if (!std::isfinite(Radius) || Radius < 0) return "Radius: must be >= 0 m, got " + std::to_string(Radius);
  if (!std::isfinite(FadeSpeed) || FadeSpeed < 0) return "FadeSpeed: must be >= 0 per s, got " + std::to_string(FadeSpeed);
  if (!std::isfinite(MaxAlpha) || MaxAlpha < 0 || MaxAlpha > 1)
    return "MaxAlpha: must be within [0, 1], got " + std::to_string(MaxAlpha);
  return {};
}

void GrabPositionVisible::onFirstUpdate() {
  if (engine::Transform* p = transform().parent()) grab = p->gameObject().getComponent<XRGrabInteractable>();
  if (!meshRenderer) meshRenderer = gameObject().getComponent<engine::MeshRenderer>();
  for (int s = 0; s < 2; ++s)
    if (!hands[s])
      if (engine::GameObject* g = scene().findWithTag(kControllerTags[s])) hands[s] = &g->transform();
}

void GrabPositionVisible::onUpdate() {
  engine::MeshRenderer* r = meshRenderer.get();
  const XRGrabInteractable* g = grab.get();
  // Alpha is left untouched while the object is held, so after release the marker goes on from the
  // value it had.
  if (g && g->isSelected) {
    if (r) r->setEnabled(false);
  } else {
    if (r) r->setEnabled(true);
    const engine::Vec3 at = transform().position();
    bool near = false;
    for (const engine::Ref<engine::Transform>& h : hands)
      if (const engine::Transform* t = h.get(); t && (t->position() - at).magnitude() < Radius) near = true;
    const float dt = world().time().deltaTime();
    Alpha += (near ? FadeSpeed : -FadeSpeed) * dt;
    // With the default settings and 0.02 s frames, Alpha climbs by 0.02 a frame and reaches 0.5
    // after about 25 frames.
    Alpha = std::max(0.0f, std::min(Alpha, MaxAlpha));
    if (r) {
      engine::Color c = r->color();
      c.a = Alpha;
      r->setColor(c);
    }
  }
  const engine::Transform* parent = transform().parent();
  // Checked in both cases, held or not, and last, after the marker's own work for the frame is
  // done.
  if (!parent || !parent->parent()) scene().destroy(&gameObject());
}
