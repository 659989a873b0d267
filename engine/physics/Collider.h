#pragma once
// Collider: a shape for collisions, triggers and queries. A collider belongs to the nearest
// enabled Rigidbody on its object or an ancestor (attachedRigidbody) and is static otherwise.
// Inside a compound body every collider keeps its own identity: its object, name, tag, layer
// and enabled flag; layer masks, triggers, contact reports and ignore pairs work per collider.
// Enable and disable through Component::setEnabled; changes take effect at the next step.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace engine {

namespace physics_detail {
struct ColliderState;
}
class PhysicsWorld;
class Rigidbody;

// How two materials' values combine; when the two colliders ask for different modes the later
// one in this list wins (Average < Minimum < Multiply < Maximum).
enum class PhysicMaterialCombine { Average, Minimum, Multiply, Maximum };

struct PhysicMaterial {
  // Bullet has one friction coefficient for sliding and sticking: dynamicFriction is used;
  // staticFriction is kept for the designer.
  float dynamicFriction = 0.6f;
  float staticFriction = 0.6f;
  float bounciness = 0.0f;  // restitution, 0..1
  PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
  PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
  void visit(FieldVisitor& v);
};

// Combines two materials' coefficients by the rule above.
float combineMaterialValue(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb);

enum class ColliderKind { Box, Sphere, Capsule, Mesh };

// A collider's shape in world space, for drawing and navigation baking. Dimensions include the
// Transform's scale. The shape's own frame is (position, rotation).
struct ColliderShape {
  ColliderKind kind = ColliderKind::Box;
  Vec3 position;     // world centre of the shape (m)
  Quat rotation;     // world orientation of the shape frame
  Vec3 size;         // box: full edge lengths (m)
  float radius = 0;  // sphere, capsule (m)
  float height = 0;  // capsule: full height including the caps (m)
  int direction = 1; // capsule axis in the shape frame: 0 x, 1 y, 2 z
  std::vector<Vec3> vertices;  // mesh: hull points in the shape frame, scaled (m)
};

struct Bounds {
  Vec3 center;
  Vec3 extents;  // half size
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  bool contains(const Vec3& p) const;
};

class Collider : public Component {
 public:
  // For Ref<Collider> fields: any concrete collider kind fits (its own ZOV_COMPONENT name hides this).
  static constexpr const char* kTypeName = "Collider";
  ~Collider() override;

  void visit(FieldVisitor& v) override;
  void onEnable() override;
  void onDisable() override;

  virtual ColliderKind kind() const = 0;

  // Triggers report overlaps (onTriggerEnter/Stay/Exit) and never push anything.
  bool isTrigger() const { return isTrigger_; }
  void setIsTrigger(bool t);
  const PhysicMaterial& material() const { return material_; }
  void setMaterial(const PhysicMaterial& m);

  // The registered body this collider belongs to, or null when static (or not registered).
  Rigidbody* attachedRigidbody() const;
  // World-space bounding box of the shape.
  Bounds bounds() const;
  // The point of the shape nearest to p (p itself when inside).
  Vec3 closestPoint(const Vec3& p) const;
  ColliderShape worldShape() const;
  PhysicsWorld* physicsWorld() const;
  // Internal to the physics layer (opaque outside it).
  physics_detail::ColliderState& physicsState() const { return *state_; }

 protected:
  Collider();
  // Subclasses fill kind-specific fields in the shape's local frame, unscaled: box size,
  // radius, height, direction, vertices, and the centre offset.
  virtual void localShape(ColliderShape& s, Vec3& center) const = 0;
  // Call after changing a dimension.
  void shapeChanged();

 private:
  friend class PhysicsWorld;
  bool isTrigger_ = false;
  PhysicMaterial material_;
  std::unique_ptr<physics_detail::ColliderState> state_;
};

class BoxCollider final : public Collider {
  ZOV_COMPONENT(BoxCollider)
 public:
  void visit(FieldVisitor& v) override;
  std::string checkFields() const override;  // sizes > 0 m (zero or negative ones are typos)
  ColliderKind kind() const override { return ColliderKind::Box; }
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& c);
  const Vec3& size() const { return size_; }  // full edge lengths (m)
  void setSize(const Vec3& s);

 protected:
  void localShape(ColliderShape& s, Vec3& center) const override;

 private:
  Vec3 center_{};
  Vec3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
  ZOV_COMPONENT(SphereCollider)
 public:
  void visit(FieldVisitor& v) override;
  std::string checkFields() const override;  // sizes > 0 m (zero or negative ones are typos)
  ColliderKind kind() const override { return ColliderKind::Sphere; }
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& c);
  float radius() const { return radius_; }
  void setRadius(float r);

 protected:
  void localShape(ColliderShape& s, Vec3& center) const override;

 private:
  Vec3 center_{};
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
  ZOV_COMPONENT(CapsuleCollider)
 public:
  void visit(FieldVisitor& v) override;
  std::string checkFields() const override;  // sizes > 0 m (zero or negative ones are typos)
  ColliderKind kind() const override { return ColliderKind::Capsule; }
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& c);
  float radius() const { return radius_; }
  void setRadius(float r);
  // Full height including both caps; never less than 2 * radius in effect (m).
  float height() const { return height_; }
  void setHeight(float h);
  int direction() const { return direction_; }  // 0 x, 1 y, 2 z
  void setDirection(int axis);

 protected:
  void localShape(ColliderShape& s, Vec3& center) const override;

 private:
  Vec3 center_{};
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// A convex hull of the given points (object-local, before scale). Non-convex meshes are
// simulated as their hull as well; convex is kept for the designer. At most kMaxVertices.
class MeshCollider final : public Collider {
  ZOV_COMPONENT(MeshCollider)
 public:
  static constexpr size_t kMaxVertices = 4096;
  void visit(FieldVisitor& v) override;
  std::string checkFields() const override;  // at most kMaxVertices points (the hull's cost)
  ColliderKind kind() const override { return ColliderKind::Mesh; }
  bool convex() const { return convex_; }
  void setConvex(bool c) { convex_ = c; }
  const std::vector<Vec3>& vertices() const { return vertices_; }
  // Extra points beyond kMaxVertices are dropped (and an error is logged).
  void setVertices(std::vector<Vec3> v);

 protected:
  void localShape(ColliderShape& s, Vec3& center) const override;

 private:
  bool convex_ = true;
  std::vector<Vec3> vertices_;
};

}  // namespace engine
