#pragma once
// NavMesh: a navigation mesh baked from NavGeometry for one agent size, and the queries agents
// need (nearest point, path, constrained move). Single tile; the backend stays in NavMesh.cpp.
#include "engine/navigation/NavGeometry.h"

#include <memory>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

struct NavMeshSettings {
  float agentRadius = 0.25f;  // m: walls and obstacles are kept this far from the walkable area
  float agentHeight = 1.8f;   // m: clearance needed above the floor
  float maxClimb = 0.4f;      // m: step height that can be walked up
  float maxSlope = 45.0f;     // degrees
  float cellSize = 0.0f;      // m, horizontal voxel; 0: agentRadius / 3
  float cellHeight = 0.0f;    // m, vertical voxel; 0: cellSize / 2
  float minRegionArea = 2.0f; // m^2: islands smaller than this are dropped
};

enum class NavPathStatus { Complete, Partial, Invalid };

class NavMesh {
 public:
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Bakes; null with error set when the geometry is empty, not finite, too large for one tile
  // (more than 2048 x 2048 cells or 65535 vertices), or nothing is walkable.
  static std::unique_ptr<NavMesh> bake(const NavGeometry& geometry, const NavMeshSettings& settings, std::string& error);

  const NavMeshSettings& settings() const { return settings_; }
  int polygonCount() const;

  // Nearest point of the mesh within `maxDistance` (horizontally and vertically) of p.
  bool samplePosition(const Vec3& p, float maxDistance, Vec3& out) const;
  // Corner points of the shortest path from start to end (both projected onto the mesh first),
  // start first. Partial: end not reachable, the path leads to the nearest reachable point.
  // Invalid: start or end is not near the mesh; corners stays empty.
  NavPathStatus findPath(const Vec3& start, const Vec3& end, std::vector<Vec3>& corners) const;
  // Slides from `from` (on the mesh) towards `to` along the mesh's surface; returns where it
  // stopped, on the mesh (the height follows the surface).
  Vec3 moveAlongSurface(const Vec3& from, const Vec3& to) const;
  // Triangles of the mesh's detail surface (for drawing and tests).
  void surfaceTriangles(std::vector<Vec3>& out) const;

 private:
  friend class NavCrowd;  // builds Detour's crowd on this mesh
  dtNavMesh* detourMesh() const;
  dtNavMeshQuery* detourQuery() const;
  const dtQueryFilter* detourFilter() const;
  NavMesh();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  NavMeshSettings settings_;
};

}  // namespace engine
