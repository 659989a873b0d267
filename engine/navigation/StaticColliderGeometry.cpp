#include "engine/navigation/StaticColliderGeometry.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <vector>

namespace engine {

void collectStaticColliderGeometry(Scene& scene, NavGeometry& out) {
  std::vector<Collider*> colliders;
  scene.findObjectsOfType(colliders);
  for (Collider* c : colliders) {
    if (c->isTrigger()) continue;
    // attachedRigidbody is null until the physics world has registered the collider, so look
    // up the hierarchy as well: a body registered later must not be baked as floor.
    Rigidbody* rb = c->attachedRigidbody();
    if (!rb) rb = c->gameObject().getComponentInParent<Rigidbody>();
    if (rb && rb->enabled() && !rb->isKinematic()) continue;
    const ColliderShape s = c->worldShape();
    switch (s.kind) {
      case ColliderKind::Box: out.addBox(s.position, s.rotation, s.size); break;
      case ColliderKind::Sphere: out.addSphere(s.position, s.radius); break;
      case ColliderKind::Capsule: out.addCapsule(s.position, s.rotation, s.radius, s.height, s.direction); break;
      case ColliderKind::Mesh: {
        std::vector<Vec3> world;
        world.reserve(s.vertices.size());
        for (const Vec3& v : s.vertices) world.push_back(s.position + s.rotation * v);
        out.addPointsBox(world.data(), world.size(), s.position, s.rotation);
        break;
      }
    }
  }
}

}  // namespace engine
