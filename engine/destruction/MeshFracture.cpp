/*
 * Adds up the damage a prop takes and, at the threshold, swaps the prop for its loose pieces.
 * applyDamage() does nothing until initialize() has run, and it calls breakApart() at most once
 * because broken is set there first. The flags, the total and the last hit point are visited as
 * state, apart from the authored settings.
 */
#include "engine/destruction/MeshFracture.h"

#include "engine/math/MathUtil.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/Transform.h"

#include <cmath>
#include <vector>

namespace engine {

void MeshFracture::visit(FieldVisitor& v) {
  v.field("damageThreshold", damageThreshold);
  v.field("pieceMass", pieceMass);
  v.field("breakSpeed", breakSpeed);
  v.field("pieces", pieces);
  v.field("OnBroken", OnBroken);
  v.state("initialized", initialized);
  v.state("damage", damage);
  v.state("broken", broken);
  v.state("lastPoint", lastPoint);
}

std::string MeshFracture::checkFields() const {
  // The negated comparison also refuses NaN, which fails every ordering test.
  if (!(damageThreshold >= 0.0f) || !std::isfinite(damageThreshold))
    return "damageThreshold: must be finite and >= 0, got " + formatFloat(damageThreshold);
  if (!(pieceMass > 0.0f)) return "pieceMass: must be > 0 kg, got " + formatFloat(pieceMass);
  if (!(breakSpeed >= 0.0f)) return "breakSpeed: must be >= 0 m/s, got " + formatFloat(breakSpeed);
  return {};
}

void MeshFracture::initialize() {
  if (initialized) return;
  initialized = true;
  if (!pieces)
    for (Transform* child : transform().children())
      if (child->gameObject().name() == kPiecesName) {
        pieces = &child->gameObject();
        break;
      }
}

void MeshFracture::applyDamage(float amount, const Vec3& point, float /*radius*/, Collider* /*collider*/) {
  if (!initialized || broken || !(amount > 0.0f) || !std::isfinite(amount) || !point.isFinite()) return;
  damage += amount;
  lastPoint = point;
  if (damage >= damageThreshold) breakApart(point);
}

void MeshFracture::breakApart(const Vec3& point) {
  // Set before anything else, so damage that arrives while the pieces are being released is
  // ignored.
  broken = true;
  const Rigidbody* whole = gameObject().getComponent<Rigidbody>();
  std::vector<Transform*> parts;
  // Pieces are taken only from a root still below this prop; the list is copied because
  // setParent() below changes the hierarchy being walked.
  if (GameObject* root = pieces.get(); root && root->transform().isChildOf(transform()))
    parts = root->transform().children();
  for (Transform* part : parts) {
    // Read at the piece's own position, so a spinning prop gives each piece a different velocity.
    const Vec3 carried = whole ? whole->getPointVelocity(part->position()) : Vec3{};
    if (!part->setParent(nullptr, true)) continue;
    GameObject& g = part->gameObject();
    g.setActive(true);
    Rigidbody* body = g.getComponent<Rigidbody>();
    if (!body) {
      body = &g.addComponent<Rigidbody>();
      body->setMass(pieceMass);
    }
    Vec3 away = part->position() - point;
    const float len = away.magnitude();
    // A piece practically at the damage point has no usable direction; it keeps just the carried
    // velocity instead of dividing by nearly zero.
    away = len > 1e-5f ? away / len : Vec3{};
    body->setVelocity(carried + away * breakSpeed);
  }
  world().destroy(&gameObject());
  OnBroken.invoke();
}

}  // namespace engine
