// Mass properties of a body from its solid colliders, assuming uniform density.
#include "engine/physics/MassProperties.h"

#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

// Inertia is returned per kilogram because one collider can't know its mass: combineMassParts
// splits the body's mass by volume and scales by each share.
MassPart massPartOf(const Collider& c, const btTransform& local) {
  const ColliderShape w = c.worldShape();
  MassPart p{local, 0, btVector3(0, 0, 0)};
  switch (w.kind) {
    case ColliderKind::Box: {
      const Vec3 s = w.size;
      p.volume = s.x * s.y * s.z;
      // Solid box about its centre, from full edge lengths: size (1, 2, 3) gives volume 6 and (13,
      // 10, 5) / 12.
      p.inertiaPerKg = btVector3(s.y * s.y + s.z * s.z, s.x * s.x + s.z * s.z, s.x * s.x + s.y * s.y) / 12;
      break;
    }
    case ColliderKind::Sphere: {
      const float r = w.radius;
      p.volume = 4.0f / 3.0f * SIMD_PI * r * r * r;
      p.inertiaPerKg = btVector3(1, 1, 1) * (0.4f * r * r);
      break;
    }
    case ColliderKind::Capsule: {
      // The height includes both caps, so l is the cylinder part alone: radius 0.5 and height 2
      // leave l = 1. A height under 2r clamps to 0, which leaves a plain sphere.
      const float r = w.radius, l = std::max(0.0f, w.height - 2 * r);
      const float vc = SIMD_PI * r * r * l, vs = 4.0f / 3.0f * SIMD_PI * r * r * r;
      p.volume = vc + vs;
      const float mc = vc / p.volume, ms = vs / p.volume;
      const float axial = mc * 0.5f * r * r + ms * 0.4f * r * r;
      // Each half-sphere's centre of mass lies 3r/8 beyond the cylinder's end; moving both caps
      // out there gives the l * l / 4 and 3 * l * r / 8 terms.
      const float across = mc * (r * r / 4 + l * l / 12) + ms * (0.4f * r * r + l * l / 4 + 3 * l * r / 8);
      btVector3 in(across, across, across);
      in[std::clamp(w.direction, 0, 2)] = axial;
      p.inertiaPerKg = in;
      break;
    }
    case ColliderKind::Mesh: {
      // Approximated by the hull's bounding box.
      Vec3 lo = w.vertices.empty() ? Vec3{} : w.vertices[0], hi = lo;
      for (const Vec3& v : w.vertices) {
        lo = min(lo, v);
        hi = max(hi, v);
      }
      const Vec3 s = hi - lo;
      p.volume = s.x * s.y * s.z;
      p.inertiaPerKg = btVector3(s.y * s.y + s.z * s.z, s.x * s.x + s.z * s.z, s.x * s.x + s.y * s.y) / 12;
      const Vec3 mid = (lo + hi) * 0.5f;
      // combineMassParts takes the origin of local as the part's centre of mass, so an off-centre
      // mesh must move it to the box's middle.
      p.local = local * btTransform(btQuaternion::getIdentity(), toBt(mid));
      break;
    }
  }
  // A flat or empty mesh has zero volume; the floor keeps the division by total volume valid.
  p.volume = std::max(p.volume, btScalar(1e-9));
  return p;
}

MassProperties combineMassParts(const std::vector<MassPart>& parts, float mass) {
  MassProperties out;
  btScalar totalV = 0;
  btVector3 com(0, 0, 0);
  for (const MassPart& p : parts) {
    totalV += p.volume;
    com += p.local.getOrigin() * p.volume;
  }
  btMatrix3x3 tensor;
  tensor.setValue(0, 0, 0, 0, 0, 0, 0, 0, 0);
  // Volumes from massPartOf are positive, so only an empty list takes the else branch, where 0.1
  // is 0.4 * r * r at r = 0.5.
  if (totalV > 0) {
    com /= totalV;
    for (const MassPart& p : parts) {
      // Volumes 1 and 3 with mass 8 get 2 and 6.
      const btScalar m = mass * p.volume / totalV;
      const btMatrix3x3 r = p.local.getBasis();
      btMatrix3x3 d;
      d.setValue(p.inertiaPerKg.x() * m, 0, 0, 0, p.inertiaPerKg.y() * m, 0, 0, 0, p.inertiaPerKg.z() * m);
      // Turns the part's diagonal inertia from shape axes into body axes, so that parts can be
      // summed.
      const btMatrix3x3 rot = r * d * r.transpose();
      const btVector3 o = p.local.getOrigin() - com;
      const btScalar o2 = o.length2();
      btMatrix3x3 shift;
      // Parallel-axis term: m = 2 at o = (1, 0, 0) adds 0 about x and 2 about y and z.
      shift.setValue(m * (o2 - o.x() * o.x()), -m * o.x() * o.y(), -m * o.x() * o.z(), -m * o.y() * o.x(),
                     m * (o2 - o.y() * o.y()), -m * o.y() * o.z(), -m * o.z() * o.x(), -m * o.z() * o.y(),
                     m * (o2 - o.z() * o.z()));
      for (int i = 0; i < 3; ++i) tensor[i] = tensor[i] + rot[i] + shift[i];
    }
    // Off-diagonal round-off would turn a symmetric body's (arbitrary) principal frame at
    // random: clear it, and only diagonalize a tensor that really has off-diagonal terms.
    const btScalar scaleI = std::max(tensor[0][0], std::max(tensor[1][1], tensor[2][2]));
    bool offDiagonal = false;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (i != j) {
          // The threshold is relative to the largest diagonal term, so it works alike for light
          // and heavy bodies.
          if (std::fabs(tensor[i][j]) <= scaleI * btScalar(1e-5))
            tensor[i][j] = 0;
          else
            offDiagonal = true;
        }
    btMatrix3x3 principal;
    principal.setIdentity();
    btMatrix3x3 diag = tensor;
    // Leaves the moments on diag's diagonal and their axes in principal, which stays identity when
    // this is skipped.
    if (offDiagonal) diag.diagonalize(principal, btScalar(1e-9), 32);
    out.inertia = {std::max(diag[0][0], btScalar(1e-9)), std::max(diag[1][1], btScalar(1e-9)),
                     std::max(diag[2][2], btScalar(1e-9))};
    btQuaternion pq;
    principal.getRotation(pq);
    out.inertiaRotation = fromBt(pq).normalized();
  } else {
    // No solid collider: a unit-size sphere's inertia.
    out.inertia = Vec3::one() * (0.1f * mass);
    out.inertiaRotation = Quat::identity();
  }
  out.centerOfMass = fromBt(com);
  return out;
}

}  // namespace engine::physics_detail
