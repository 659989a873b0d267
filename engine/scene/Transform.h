#pragma once
// Transform: the pose of a GameObject and its place in the hierarchy. Every GameObject has
// exactly one, created with it and never removed. Local pose is stored; the world pose is
// cached and recomputed lazily after any change above it.
//
// Physics contract: a write through the public setters marks this transform and everything
// below it "moved by user" so that rigid bodies there are teleported before the next step
// (keeping their velocities). The physics layer writes simulated poses back through
// setWorldPoseFromPhysics, which does not set that mark.
#include "engine/math/Mat4.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

#include <string_view>
#include <vector>

namespace engine {

class Transform final : public Component {
  ZOV_COMPONENT(Transform)
 public:
  Transform() = default;

  // --- world pose ---
  // Inline: read per step by every tracker and hand; the refresh itself stays out of line.
  Vec3 position() const {
    if (worldDirty_) updateWorld();
    return worldPosition_;
  }
  Quat rotation() const {
    if (worldDirty_) updateWorld();
    return worldRotation_;
  }
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  void setPositionAndRotation(const Vec3& p, const Quat& q);

  // --- local pose (relative to the parent) ---
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  void setLocalPositionAndRotation(const Vec3& p, const Quat& q);
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  Vec3 right() const { return rotation() * Vec3::right(); }

  // Turns about axis (world space unless local) by angleDeg.
  void rotate(const Vec3& axis, float angleDeg, bool local = true);
  void translate(const Vec3& d, bool local = true);
  // Rotates so forward points at target, with up as the up hint.
  void lookAt(const Vec3& target, const Vec3& up = Vec3::up());

  // --- space conversions (with scale) ---
  Vec3 transformPoint(const Vec3& p) const;
  Vec3 inverseTransformPoint(const Vec3& p) const;
  // Directions: rotation only, length kept.
  Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 inverseTransformDirection(const Vec3& d) const { return rotation().inverse() * d; }
  // Vectors: rotation and scale.
  Vec3 transformVector(const Vec3& v) const;
  Vec3 inverseTransformVector(const Vec3& v) const;
  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

  // --- hierarchy ---
  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world pose is kept, otherwise the local pose.
  // Refuses (returns false) a parent inside this transform's own subtree, and any move into or
  // out of a tree that is being destroyed (from its onDisable / onDestroy).
  bool setParent(Transform* newParent, bool worldPositionStays = true);
  Transform& root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* child(int i) const { return children_[static_cast<size_t>(i)]; }
  const std::vector<Transform*>& children() const { return children_; }
  // Direct child by name, or a '/'-separated path of names below this transform.
  Transform* find(std::string_view path) const;
  bool isChildOf(const Transform& ancestor) const;  // true for itself too
  int siblingIndex() const;
  void setSiblingIndex(int index);
  // Full path from the root ("Player/VRInput/LeftHandPhysical").
  std::string path() const;

  // --- physics contract ---
  bool movedByUser() const { return movedByUser_; }
  void clearMovedByUser();
  // Writes a world pose without marking anything moved by user; world caches below still update.
  void setWorldPoseFromPhysics(const Vec3& p, const Quat& q);
  // Incremented on every change of this transform's parent.
  uint32_t hierarchyVersion() const { return hierarchyVersion_; }

 private:
  void updateWorld() const;
  void markDirty(bool byUser);
  void markSubtreeMovedByUser();
  void setWorldPoseInternal(const Vec3& p, const Quat& q, bool byUser);

  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;

  mutable Vec3 worldPosition_{};
  mutable Quat worldRotation_{};
  mutable Vec3 worldScale_{1, 1, 1};
  mutable bool worldDirty_ = false;
  bool movedByUser_ = false;
  // This transform and its whole subtree are dirty and marked moved by user, so a user write
  // here has nothing left to mark below. Implies the same of every descendant; dropped when
  // the world cache refreshes (which refreshes every ancestor too) and, up the ancestor chain,
  // when any mark below is cleared. Lets the animator's bone-by-bone writes mark each subtree
  // once per frame instead of once per bone above it.
  mutable bool subtreeUserMarked_ = false;
  uint32_t hierarchyVersion_ = 0;

  friend class GameObject;
  friend class Scene;
};

}  // namespace engine
