#include "engine/scene/Transform.h"

#include "engine/math/Float4.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace engine {

void Transform::updateWorld() const {
  if (!worldDirty_) return;
  if (parent_) {
    parent_->updateWorld();
    // position = parent position + parent rotation * (parent scale * local position), rotation =
    // normalized(parent rotation * local rotation), scale = parent scale * local scale: the
    // Vec3/Quat arithmetic in four lanes (same bits; children of moving bodies refresh every step).
    using namespace f4;
    const Float4 pr = load4(parent_->worldRotation_);
    const Float4 ps = load3(parent_->worldScale_);
    store3(worldPosition_, load3(parent_->worldPosition_) + f4::rotate(pr, ps * load3(localPosition_)));
    store4(worldRotation_, normalizedQuat(mulQuat(pr, load4(localRotation_))));
    store3(worldScale_, ps * load3(localScale_));
  } else {
    // Every writer of localRotation_ stores it normalised already.
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  worldDirty_ = false;
  subtreeUserMarked_ = false;
}

void Transform::clearMovedByUser() {
  movedByUser_ = false;
  // Ancestors with a complete mark no longer have one; above the first without, none has.
  for (Transform* t = this; t && t->subtreeUserMarked_; t = t->parent_) t->subtreeUserMarked_ = false;
}

void Transform::markDirty(bool byUser) {
  if (byUser) {
    ++gameObject().scene().userMoves_;
    markSubtreeMovedByUser();
    return;
  }
  // Invariant: a dirty transform has only dirty descendants, so the walk stops at one.
  if (worldDirty_) return;
  worldDirty_ = true;
  for (Transform* c : children_) c->markDirty(false);
}

void Transform::markSubtreeMovedByUser() {
  if (subtreeUserMarked_) return;
  movedByUser_ = true;
  worldDirty_ = true;
  for (Transform* c : children_) c->markSubtreeMovedByUser();
  subtreeUserMarked_ = true;
}

Vec3 Transform::lossyScale() const {
  updateWorld();
  return worldScale_;
}

void Transform::setWorldPoseInternal(const Vec3& p, const Quat& q, bool byUser) {
  if (parent_) {
    parent_->updateWorld();
    const Quat inv = parent_->worldRotation_.inverse();
    const Vec3 ps = parent_->worldScale_;
    const Vec3 local = inv * (p - parent_->worldPosition_);
    localPosition_ = {ps.x != 0 ? local.x / ps.x : 0, ps.y != 0 ? local.y / ps.y : 0,
                      ps.z != 0 ? local.z / ps.z : 0};
    localRotation_ = (inv * q).normalized();
    markDirty(byUser);
    return;
  }
  localPosition_ = p;
  localRotation_ = q.normalized();
  // A root's world pose is its local pose: its cache is refreshed now instead of being left
  // stale, so the readers of a pose the physics just wrote back (every tracker, every step)
  // find it current. Only the children become stale.
  worldDirty_ = true;
  updateWorld();
  if (byUser) {
    ++gameObject().scene().userMoves_;
    // The root itself stays clean (its cache was just refreshed), so it carries no complete mark.
    movedByUser_ = true;
    for (Transform* c : children_) c->markSubtreeMovedByUser();
    return;
  }
  for (Transform* c : children_) c->markDirty(false);
}

void Transform::setPosition(const Vec3& p) { setWorldPoseInternal(p, rotation(), true); }
void Transform::setRotation(const Quat& q) { setWorldPoseInternal(position(), q, true); }
void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) { setWorldPoseInternal(p, q, true); }
void Transform::setWorldPoseFromPhysics(const Vec3& p, const Quat& q) { setWorldPoseInternal(p, q, false); }

void Transform::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  markDirty(true);
}
void Transform::setLocalRotation(const Quat& q) {
  localRotation_ = q.normalized();
  markDirty(true);
}
void Transform::setLocalScale(const Vec3& s) {
  localScale_ = s;
  markDirty(true);
}
void Transform::setLocalPositionAndRotation(const Vec3& p, const Quat& q) {
  localPosition_ = p;
  localRotation_ = q.normalized();
  markDirty(true);
}

void Transform::rotate(const Vec3& axis, float angleDeg, bool local) {
  const Quat r = Quat::angleAxis(angleDeg, axis);
  if (local)
    setLocalRotation(localRotation_ * r);
  else
    setRotation(r * rotation());
}

void Transform::translate(const Vec3& d, bool local) {
  setPosition(position() + (local ? transformDirection(d) : d));
}

void Transform::lookAt(const Vec3& target, const Vec3& up) {
  const Vec3 dir = target - position();
  if (dir.sqrMagnitude() < 1e-12f) return;
  setRotation(Quat::lookRotation(dir, up));
}

Vec3 Transform::transformPoint(const Vec3& p) const {
  updateWorld();
  return worldPosition_ + worldRotation_ * scale(worldScale_, p);
}

Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
  updateWorld();
  const Vec3 l = worldRotation_.inverse() * (p - worldPosition_);
  const Vec3& s = worldScale_;
  return {s.x != 0 ? l.x / s.x : 0, s.y != 0 ? l.y / s.y : 0, s.z != 0 ? l.z / s.z : 0};
}

Vec3 Transform::transformVector(const Vec3& v) const {
  updateWorld();
  return worldRotation_ * scale(worldScale_, v);
}

Vec3 Transform::inverseTransformVector(const Vec3& v) const {
  updateWorld();
  const Vec3 l = worldRotation_.inverse() * v;
  const Vec3& s = worldScale_;
  return {s.x != 0 ? l.x / s.x : 0, s.y != 0 ? l.y / s.y : 0, s.z != 0 ? l.z / s.z : 0};
}

Mat4 Transform::localToWorldMatrix() const {
  // Composed through the chain so that non-uniform parent scale is exact.
  const Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

bool Transform::setParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return true;
  if (newParent && newParent->isChildOf(*this)) return false;
  // A tree being destroyed is freed as collected: nothing may move into or out of it.
  if (gameObject().tornDown_ || (newParent && newParent->gameObject().tornDown_)) return false;
  const Vec3 wp = position();
  const Quat wr = rotation();
  const Vec3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
  } else {
    scene().removeRoot(gameObject());
  }
  parent_ = newParent;
  if (parent_)
    parent_->children_.push_back(this);
  else
    scene().addRoot(gameObject());
  if (worldPositionStays) {
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
    localScale_ = {ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0};
    setWorldPoseInternal(wp, wr, true);
  } else {
    markDirty(true);
  }
  ++hierarchyVersion_;
  scene().notifyParentChanged(*this);
  gameObject().refreshActiveInHierarchy();
  return true;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject().name() == name) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

bool Transform::isChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

int Transform::siblingIndex() const {
  if (!parent_) return scene().rootIndex(gameObject());
  const auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::setSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

std::string Transform::path() const {
  std::string p = gameObject().name();
  for (const Transform* t = parent_; t; t = t->parent_) p = t->gameObject().name() + "/" + p;
  return p;
}

}  // namespace engine
