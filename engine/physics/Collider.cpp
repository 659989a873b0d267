// The collider components: settings, world shapes, closest points and bounds. Not a pass of
// the step: setters mark the collider for rebuilding, which flush (BodyBuilding.cpp) does.
#include "engine/physics/Collider.h"

#include "engine/math/MathUtil.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>

namespace engine {

using physics_detail::ColliderState;

void PhysicMaterial::visit(FieldVisitor& v) {
  v.field("dynamicFriction", dynamicFriction);
  v.field("staticFriction", staticFriction);
  v.field("bounciness", bounciness);
  v.field("frictionCombine", frictionCombine, {"Average", "Minimum", "Multiply", "Maximum"});
  v.field("bounceCombine", bounceCombine, {"Average", "Minimum", "Multiply", "Maximum"});
}

// The larger enumerator of the two sides picks the rule, so swapping the sides changes nothing.
// For 0.6 and 0.2, Average gives 0.4, Minimum 0.2, Multiply 0.12 and Maximum 0.6; a value outside
// the enumerators falls through to the average.
float combineMaterialValue(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb) {
  switch (std::max(ma, mb)) {
    case PhysicMaterialCombine::Average: return 0.5f * (a + b);
    case PhysicMaterialCombine::Minimum: return std::min(a, b);
    case PhysicMaterialCombine::Multiply: return a * b;
    case PhysicMaterialCombine::Maximum: return std::max(a, b);
  }
  return 0.5f * (a + b);
}

// Points on a face count as inside.
bool Bounds::contains(const Vec3& p) const {
  const Vec3 lo = min(), hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

Collider::Collider() : state_(std::make_unique<ColliderState>()) {}
Collider::~Collider() = default;

void Collider::visit(FieldVisitor& v) {
  v.field("isTrigger", isTrigger_);
  v.field("material", material_);
}

// A registered collider answers with the world it is registered in; otherwise the scene's world is
// asked, and the result may be null.
PhysicsWorld* Collider::physicsWorld() const {
  if (state_->world) return &state_->world->owner;
  return scene().hasWorld() ? PhysicsWorld::get(world()) : nullptr;
}

void Collider::onEnable() {
  if (!scene().hasWorld()) return;
  if (PhysicsWorld* pw = PhysicsWorld::get(world())) pw->impl().addCollider(*this);
}

void Collider::onDisable() {
  if (state_->world) state_->world->removeCollider(*this);
}

// Pairs are ended and the collider detached while isTrigger_ still holds the old role, then it is
// attached under the new one. The owner is read first, so the result does not depend on what
// detaching leaves in state_. Without a physics world only the flag changes.
void Collider::setIsTrigger(bool t) {
  if (t == isTrigger_) return;
  if (PhysicsWorld::Impl* w = state_->world) {
    Rigidbody* owner = state_->owner;
    w->endPairsOf(*this);
    w->detachCollider(*this);
    isTrigger_ = t;
    w->attachCollider(*this, owner);
  } else {
    isTrigger_ = t;
  }
}

void Collider::setMaterial(const PhysicMaterial& m) {
  material_ = m;
  if (PhysicsWorld::Impl* w = state_->world) {
    if (state_->owner) w->markBodyDirty(*state_->owner);
    w->refreshFlagsOf(*this);  // the objects carry the material (applies to the next contact)
  }
}

// A solid collider with a body is rebuilt through that body. A trigger, or a collider without a
// body, is marked itself, along with the world's structure. Without a world only shapeDirty
// records the change.
void Collider::shapeChanged() {
  state_->shapeDirty = true;
  if (PhysicsWorld::Impl* w = state_->world) {
    if (state_->owner && !isTrigger_)
      w->markBodyDirty(*state_->owner);
    else {
      state_->objectDirty = true;
      w->structureDirty = true;
    }
  }
}

Rigidbody* Collider::attachedRigidbody() const { return state_->world ? state_->owner : nullptr; }

// Computed from the current transform on each call, so it does not wait for a rebuild. Scale goes
// into the centre and the sizes; position and rotation alone then place the shape.
ColliderShape Collider::worldShape() const {
  ColliderShape s;
  Vec3 center{};
  localShape(s, center);
  const Transform& t = transform();
  const Vec3 sc = t.lossyScale();
  const Vec3 a{std::fabs(sc.x), std::fabs(sc.y), std::fabs(sc.z)};
  s.position = t.transformPoint(center);
  s.rotation = t.rotation();
  switch (s.kind) {
    case ColliderKind::Box: s.size = scale(s.size, a); break;
    // A sphere cannot stretch, so the largest axis decides: radius 0.5 under scale (1, 2, 3)
    // becomes 1.5.
    case ColliderKind::Sphere: s.radius *= std::max(a.x, std::max(a.y, a.z)); break;
    case ColliderKind::Capsule: {
      const int d = std::clamp(s.direction, 0, 2);
      const float along = a[d];
      // The height follows the scale along the axis, the radius the larger of the other two. A y
      // capsule of radius 0.5 and height 2 under scale (2, 3, 1) gets radius 1 and height 6; under
      // (2, 0.5, 1) the height would be 1 and is raised to 2 so the caps fit.
      const float across = std::max(a[(d + 1) % 3], a[(d + 2) % 3]);
      s.radius *= across;
      s.height = std::max(s.height * along, 2.0f * s.radius);
      break;
    }
    case ColliderKind::Mesh:
      // The signed scale is used here, so a negative axis mirrors the points.
      for (Vec3& p : s.vertices) p = scale(p, sc);
      break;
  }
  return s;
}

namespace {

// Closest point of a shape (in its own frame) to p, and the signed distance (negative inside).
float localClosest(const ColliderShape& s, const Vec3& p, Vec3& out) {
  switch (s.kind) {
    case ColliderKind::Box: {
      const Vec3 h = s.size * 0.5f;
      const Vec3 q{std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y), std::clamp(p.z, -h.z, h.z)};
      // Clamping that leaves p alone means it is inside or on a face. With half extents of 1,
      // (0.5, 0, 0) is 0.5 from the nearest face and returns -0.5, while (3, 0, 0) clamps to (1,
      // 0, 0) and returns 2.
      if (q == p) {
        // Inside: distance to the nearest face.
        const float dx = h.x - std::fabs(p.x), dy = h.y - std::fabs(p.y), dz = h.z - std::fabs(p.z);
        out = p;
        return -std::min(dx, std::min(dy, dz));
      }
      out = q;
      return (p - q).magnitude();
    }
    case ColliderKind::Sphere: {
      const float d = p.magnitude();
      if (d <= s.radius) {
        out = p;
        return d - s.radius;
      }
      // Here d exceeds the radius, so with a radius of at least 0 the divisor is not zero.
      out = p * (s.radius / d);
      return d - s.radius;
    }
    case ColliderKind::Capsule: {
      const int ax = std::clamp(s.direction, 0, 2);
      const float half = std::max(0.0f, 0.5f * s.height - s.radius);
      Vec3 seg{};
      // Nearest point on the segment between the cap centres; from there on it is the sphere case.
      // Height 2 and radius 0.5 on y give half 0.5, so p = (0, 3, 0) yields m = 2.5, closest point
      // (0, 1, 0) and distance 2.
      seg[ax] = std::clamp(p[ax], -half, half);
      const Vec3 d = p - seg;
      const float m = d.magnitude();
      if (m <= s.radius) {
        out = p;
        return m - s.radius;
      }
      out = seg + d * (s.radius / m);
      return m - s.radius;
    }
    case ColliderKind::Mesh: {
      // Without points the mesh counts as a single point at its origin.
      if (s.vertices.empty()) {
        out = Vec3{};
        return p.magnitude();
      }
      btConvexHullShape hull;
      // False puts off the bounding box until all points are in, so it is computed once. The hull
      // is built anew on each call, so the cost grows with the number of points.
      for (const Vec3& v : s.vertices) hull.addPoint(physics_detail::toBt(v), false);
      hull.recalcLocalAabb();
      hull.setMargin(0);
      btGjkEpaSolver2::sResults r;
      const btScalar d = btGjkEpaSolver2::SignedDistance(physics_detail::toBt(p), 0, &hull, btTransform::getIdentity(), r);
      if (d <= 0) {
        out = p;
        return d;
      }
      // The first witness lies on the hull, the second on the query point.
      out = physics_detail::fromBt(r.witnesses[0]);
      return d;
    }
  }
  out = p;
  return 0;
}

}  // namespace

}  // namespace engine

namespace engine::physics_detail {
// Rotation and translation keep lengths, so the distance found in the shape's frame also holds in
// the world; only the closest point has to be brought back. closest may be null.
float shapeSignedDistance(const ColliderShape& s, const Vec3& worldPoint, Vec3* closest) {
  const Quat inv = s.rotation.inverse();
  Vec3 local;
  const float d = localClosest(s, inv * (worldPoint - s.position), local);
  if (closest) *closest = s.position + s.rotation * local;
  return d;
}
}  // namespace engine::physics_detail

namespace engine {

// A point inside the shape comes back as itself, up to rounding.
Vec3 Collider::closestPoint(const Vec3& p) const {
  Vec3 out;
  physics_detail::shapeSignedDistance(worldShape(), p, &out);
  return out;
}

Bounds Collider::bounds() const {
  const ColliderShape s = worldShape();
  // Extents of the shape frame's local box, then rotated into world axes.
  Vec3 lo, hi;
  switch (s.kind) {
    case ColliderKind::Box: hi = s.size * 0.5f; lo = -hi; break;
    case ColliderKind::Sphere: hi = Vec3::one() * s.radius; lo = -hi; break;
    case ColliderKind::Capsule: {
      hi = Vec3::one() * s.radius;
      // The height includes the caps, so half of it reaches the tip.
      hi[std::clamp(s.direction, 0, 2)] = 0.5f * s.height;
      lo = -hi;
      break;
    }
    case ColliderKind::Mesh: {
      if (s.vertices.empty()) return {s.position, {}};
      lo = hi = s.vertices[0];
      for (const Vec3& v : s.vertices) {
        lo = min(lo, v);
        hi = max(hi, v);
      }
      break;
    }
  }
  // A mesh's local box may be off centre, so its centre is rotated too. Each world extent sums the
  // absolute shares of the three axes: half extents (1, 2, 3) turned 90 degrees about z give (2,
  // 1, 3). The box encloses the shape but can be wider than it: a sphere of radius 1 turned 45
  // degrees about z gets 1.414 in x.
  const Vec3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
  const Vec3 ax = s.rotation * Vec3::right(), ay = s.rotation * Vec3::up(), az = s.rotation * Vec3::forward();
  const Vec3 ext{std::fabs(ax.x) * e.x + std::fabs(ay.x) * e.y + std::fabs(az.x) * e.z,
                 std::fabs(ax.y) * e.x + std::fabs(ay.y) * e.y + std::fabs(az.y) * e.z,
                 std::fabs(ax.z) * e.x + std::fabs(ay.z) * e.y + std::fabs(az.z) * e.z};
  return {s.position + s.rotation * c, ext};
}

// --- shapes ---

void BoxCollider::visit(FieldVisitor& v) {
  Collider::visit(v);
  v.field("center", center_);
  v.field("size", size_);
}
void BoxCollider::setCenter(const Vec3& c) {
  center_ = c;
  shapeChanged();
}
void BoxCollider::setSize(const Vec3& s) {
  size_ = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  shapeChanged();
}
void BoxCollider::localShape(ColliderShape& s, Vec3& center) const {
  s.kind = ColliderKind::Box;
  // The absolute value is taken again, so this does not rely on setSize having written the field.
  s.size = {std::fabs(size_.x), std::fabs(size_.y), std::fabs(size_.z)};
  center = center_;
}

void SphereCollider::visit(FieldVisitor& v) {
  Collider::visit(v);
  v.field("center", center_);
  v.field("radius", radius_);
}
void SphereCollider::setCenter(const Vec3& c) {
  center_ = c;
  shapeChanged();
}
void SphereCollider::setRadius(float r) {
  radius_ = std::fabs(r);
  shapeChanged();
}
void SphereCollider::localShape(ColliderShape& s, Vec3& center) const {
  s.kind = ColliderKind::Sphere;
  s.radius = std::fabs(radius_);
  center = center_;
}

void CapsuleCollider::visit(FieldVisitor& v) {
  Collider::visit(v);
  v.field("center", center_);
  v.field("radius", radius_);
  v.field("height", height_);
  v.field("direction", direction_);
}
void CapsuleCollider::setCenter(const Vec3& c) {
  center_ = c;
  shapeChanged();
}
void CapsuleCollider::setRadius(float r) {
  radius_ = std::fabs(r);
  shapeChanged();
}
void CapsuleCollider::setHeight(float h) {
  height_ = std::fabs(h);
  shapeChanged();
}
void CapsuleCollider::setDirection(int axis) {
  direction_ = std::clamp(axis, 0, 2);
  shapeChanged();
}
void CapsuleCollider::localShape(ColliderShape& s, Vec3& center) const {
  s.kind = ColliderKind::Capsule;
  s.radius = std::fabs(radius_);
  // A height below two radii becomes a sphere: radius 0.5 and height 0.6 give 1.
  s.height = std::max(std::fabs(height_), 2.0f * s.radius);
  s.direction = std::clamp(direction_, 0, 2);
  center = center_;
}

void MeshCollider::visit(FieldVisitor& v) {
  Collider::visit(v);
  v.field("convex", convex_);
  v.field("vertices", vertices_);
}
void MeshCollider::setVertices(std::vector<Vec3> v) {
  if (v.size() > kMaxVertices) {
    // The log belongs to the world, so without one the list is cut without a message. The first
    // kMaxVertices points are kept either way.
    if (scene().hasWorld())
      world().log().error("MeshCollider on " + gameObject().name() + ": more than 4096 vertices, extra ones dropped");
    v.resize(kMaxVertices);
  }
  vertices_ = std::move(v);
  shapeChanged();
}
void MeshCollider::localShape(ColliderShape& s, Vec3& center) const {
  s.kind = ColliderKind::Mesh;
  const size_t n = std::min(vertices_.size(), kMaxVertices);
  s.vertices.clear();
  // A single NaN or infinite point would spoil the bounds and the hull, so such points are
  // dropped. The list may end up empty, which localClosest and bounds both handle.
  for (size_t i = 0; i < n; ++i)
    if (vertices_[i].isFinite()) s.vertices.push_back(vertices_[i]);
  center = Vec3{};
}

}  // namespace engine

namespace engine {

namespace {
// "name: must be > 0 m, got v" for a size that is not positive; empty otherwise.
std::string positive(const char* name, float v) {
  // NaN fails this comparison and is reported as well.
  if (v > 0.0f) return {};
  return std::string(name) + ": must be > 0 m, got " + formatFloat(v);
}
}  // namespace

std::string BoxCollider::checkFields() const {
  if (!(size_.x > 0.0f && size_.y > 0.0f && size_.z > 0.0f))
    return "size: every edge must be > 0 m, got [" + formatFloat(size_.x) + ", " + formatFloat(size_.y) + ", " +
           formatFloat(size_.z) + "]";
  return {};
}

std::string SphereCollider::checkFields() const { return positive("radius", radius_); }

std::string CapsuleCollider::checkFields() const {
  // Only the first problem found is returned, in the order radius, height, direction.
  if (std::string p = positive("radius", radius_); !p.empty()) return p;
  // The height includes both caps; a height below 2 * radius is read as a sphere (kept).
  if (!(height_ >= 0.0f)) return "height: must be >= 0 m, got " + formatFloat(height_);
  if (direction_ < 0 || direction_ > 2) return "direction: must be 0 (x), 1 (y) or 2 (z), got " + std::to_string(direction_);
  return {};
}

std::string MeshCollider::checkFields() const {
  if (vertices_.size() <= kMaxVertices) return {};
  return "vertices: at most " + std::to_string(kMaxVertices) + " points, got " + std::to_string(vertices_.size());
}

}  // namespace engine
