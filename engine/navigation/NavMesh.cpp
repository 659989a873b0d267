/*
 * Turns a triangle soup into a single-tile Detour mesh and answers point, path and movement
 * queries on it. bake() checks its input, settles the grid size, runs Recast's stages in their
 * fixed order and copies the result into the buffer Detour works on. The queries first map their
 * points to polygons with Impl::nearest() and then let Detour work from those polygons. Mesh,
 * query object, filter and scratch buffers live together in Impl, which a successful bake() has
 * filled completely, so the queries do not test for null.
 */
#include "engine/navigation/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Sizes both scratch buffers, so it caps the polygons in a corridor as well as the corners of a
// path.
constexpr int kMaxPathPolys = 512;
constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxCells = 2048;        // per side of the single tile
constexpr float kMaxCellSize = 1.0f;   // m: coarser than this would lose doorways entirely

// Owners for Recast's intermediate products (freed with its own allocators).
struct RecastBuild {
  // The pointers stay null until their stage has run, and the rcFree functions accept null, so
  // bake() can return from any stage without cleaning up itself.
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~RecastBuild() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

}  // namespace

struct NavMesh::Impl {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  // findPath() writes here although it is const, so path queries on one mesh have to run one at a
  // time.
  std::vector<dtPolyRef> polys;  // scratch for path queries
  std::vector<float> straight;
  ~Impl() {
    // The query object points into the mesh, so it goes first.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
  // Nearest polygon within the given half extents of p.
  dtPolyRef nearest(const Vec3& p, const Vec3& ext, Vec3& onMesh) const {
    dtPolyRef ref = 0;
    float pt[3];
    const float c[3] = {p.x, p.y, p.z}, e[3] = {ext.x, ext.y, ext.z};
    // Detour reports success with a zero ref when the box holds no polygon, hence the second test.
    // onMesh is left untouched on failure.
    if (dtStatusFailed(query->findNearestPoly(c, e, &filter, &ref, pt)) || !ref) return 0;
    onMesh = {pt[0], pt[1], pt[2]};
    return ref;
  }
};

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
dtNavMesh* NavMesh::detourMesh() const { return impl_->mesh; }
dtNavMeshQuery* NavMesh::detourQuery() const { return impl_->query; }
const dtQueryFilter* NavMesh::detourFilter() const { return &impl_->filter; }
// Defined here because unique_ptr needs the complete Impl to delete it.
NavMesh::~NavMesh() = default;

int NavMesh::polygonCount() const {
  const dtNavMesh* m = impl_->mesh;
  int n = 0;
  // Tile slots that are not in use have no header.
  for (int i = 0; i < m->getMaxTiles(); ++i)
    if (const dtMeshTile* t = m->getTile(i); t && t->header) n += t->header->polyCount;
  return n;
}

std::unique_ptr<NavMesh> NavMesh::bake(const NavGeometry& g, const NavMeshSettings& s, std::string& error) {
  if (g.triangleCount() == 0) return error = "nothing to bake", nullptr;
  if (g.triangleCount() > NavGeometry::kMaxTriangles) return error = "too many triangles", nullptr;
  if (!g.isFinite()) return error = "geometry is not finite", nullptr;
  // Recast reads vertices through these indices without checking them, so one bad index would read
  // outside the array.
  for (int i : g.indices)
    if (i < 0 || static_cast<size_t>(i) >= g.vertices.size()) return error = "triangle index out of range", nullptr;
  // The negated form makes a NaN setting fail as well, since each comparison with NaN is false.
  if (!(s.agentRadius >= 0 && s.agentHeight > 0 && s.maxClimb >= 0 && s.maxSlope >= 0 && s.maxSlope < 90))
    return error = "bad agent settings", nullptr;

  // With the default radius of 0.25 the cells are about 0.083 m wide and 0.042 m high. The 0.02
  // floor keeps a zero radius from giving a zero cell size.
  const float cs = s.cellSize > 0 ? s.cellSize : std::max(s.agentRadius / 3.0f, 0.02f);
  const float ch = s.cellHeight > 0 ? s.cellHeight : cs * 0.5f;
  rcConfig cfg;
  std::memset(&cfg, 0, sizeof(cfg));
  cfg.cs = cs;
  cfg.ch = ch;
  cfg.walkableSlopeAngle = s.maxSlope;
  cfg.maxSimplificationError = 1.3f;
  cfg.maxVertsPerPoly = 6;
  // Everything measured in cells follows the cell size (which may still grow below).
  auto derive = [&] {
    // Height and radius round up and climb rounds down, so the grid errs towards less walkable
    // space. With ch 0.0417, a height of 1.8 is 43.2 and becomes 44 cells, while a climb of 0.4 is
    // 9.6 and becomes 9.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    // Areas become cell counts: 2 m^2 at a cell size of 0.5 is 8 cells.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(20.0f / (cfg.cs * cfg.cs));
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
  };
  const std::vector<Vec3>& v = g.vertices;
  const float* verts = &v[0].x;
  static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 must be three packed floats");
  rcCalcBounds(verts, static_cast<int>(v.size()), cfg.bmin, cfg.bmax);
  // A cell of margin all round: geometry flat in x or z (a lone wall) would give an empty grid,
  // which the rasteriser does not survive.
  for (int i = 0; i < 3; i += 2) {
    cfg.bmin[i] -= cfg.cs;
    cfg.bmax[i] += cfg.cs;
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width < 1 || cfg.height < 1) return error = "nothing to bake", nullptr;
  if (cfg.width > kMaxCells || cfg.height > kMaxCells) {
    // One tile holds at most kMaxCells cells a side: a large level gets coarser cells (up to
    // kMaxCellSize) rather than no navigation at all.
    const float extent = std::max(cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2]);
    // An extent of 400 m at 0.1 m would need 4000 cells; 400 / 2040 gives cells of about 0.196 m.
    // The 8 spare cells keep rounding from passing kMaxCells, and an extent above 2040 m is
    // refused.
    const float coarse = extent / static_cast<float>(kMaxCells - 8);
    if (coarse > kMaxCellSize) return error = "area too large for one tile", nullptr;
    // Only the horizontal size grows; ch keeps its value, and with it the accuracy of steps and
    // clearance.
    cfg.cs = coarse;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  }
  // Has to wait until cs is final: a radius of 0.25 is 3 cells at 0.1 but 2 cells at 0.2.
  derive();

  rcContext ctx(false);
  RecastBuild b;
  const int nt = static_cast<int>(g.triangleCount());
  std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
  if (!(b.solid = rcAllocHeightfield()) ||
      !rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return error = "heightfield allocation failed", nullptr;
  // Triangles steeper than the limit keep area 0. They are still rasterised, so walls block
  // without being walkable.
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, static_cast<int>(v.size()), g.indices.data(), nt,
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, verts, static_cast<int>(v.size()), g.indices.data(), areas.data(), nt, *b.solid,
                            cfg.walkableClimb))
    return error = "rasterisation failed", nullptr;
  // This filter makes low obstacles walkable again, while the next two take walkability away from
  // ledges and low ceilings. Run last, it could bring back spans they had removed.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);
  if (!(b.chf = rcAllocCompactHeightfield()) ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.chf))
    return error = "compact heightfield failed", nullptr;
  // Pulls the walkable area back from walls by the agent's radius, so later queries can treat the
  // agent as a point. This ties a mesh to one radius.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.chf)) return error = "erosion failed", nullptr;
  // Regions are grown from the distance field, so it has to be built first.
  if (!rcBuildDistanceField(&ctx, *b.chf) || !rcBuildRegions(&ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return error = "region building failed", nullptr;
  if (!(b.cset = rcAllocContourSet()) ||
      !rcBuildContours(&ctx, *b.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.cset))
    return error = "contour building failed", nullptr;
  if (!(b.pmesh = rcAllocPolyMesh()) || !rcBuildPolyMesh(&ctx, *b.cset, cfg.maxVertsPerPoly, *b.pmesh))
    return error = "polygon mesh building failed", nullptr;
  if (!(b.dmesh = rcAllocPolyMeshDetail()) ||
      !rcBuildPolyMeshDetail(&ctx, *b.pmesh, *b.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.dmesh))
    return error = "detail mesh building failed", nullptr;
  // Steep slopes, low ceilings, erosion or the minimum region area can leave no polygon even when
  // the input had floors.
  if (b.pmesh->npolys == 0) return error = "nothing walkable", nullptr;
  if (b.pmesh->nverts >= 0xffff) return error = "too many vertices for one tile", nullptr;
  // The query filter set up below accepts only polygons carrying kWalkFlag; without this no query
  // would find any.
  for (int i = 0; i < b.pmesh->npolys; ++i) b.pmesh->flags[i] = kWalkFlag;

  dtNavMeshCreateParams params;
  std::memset(&params, 0, sizeof(params));
  // params only borrows the arrays owned by b. dtCreateNavMeshData() copies them into data, so b
  // may be freed when bake() returns.
  params.verts = b.pmesh->verts;
  params.vertCount = b.pmesh->nverts;
  params.polys = b.pmesh->polys;
  params.polyAreas = b.pmesh->areas;
  params.polyFlags = b.pmesh->flags;
  params.polyCount = b.pmesh->npolys;
  params.nvp = b.pmesh->nvp;
  params.detailMeshes = b.dmesh->meshes;
  params.detailVerts = b.dmesh->verts;
  params.detailVertsCount = b.dmesh->nverts;
  params.detailTris = b.dmesh->tris;
  params.detailTriCount = b.dmesh->ntris;
  // These three are in metres, unlike the cell counts of the same names in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.maxClimb;
  rcVcopy(params.bmin, b.pmesh->bmin);
  rcVcopy(params.bmax, b.pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) return error = "navigation data creation failed", nullptr;

  std::unique_ptr<NavMesh> nm(new NavMesh());
  nm->settings_ = s;
  Impl& im = *nm->impl_;
  im.mesh = dtAllocNavMesh();
  // DT_TILE_FREE_DATA makes the mesh own data once the tile is added, so the buffer is freed
  // together with the mesh.
  if (!im.mesh || dtStatusFailed(im.mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    if (!im.mesh) dtFree(data);
    return error = "navigation mesh init failed", nullptr;
  }
  im.query = dtAllocNavMeshQuery();
  // 2048 is the limit on search nodes. A search that runs out of them ends at the best polygon
  // found so far, which findPath() reports as Partial.
  if (!im.query || dtStatusFailed(im.query->init(im.mesh, 2048))) return error = "query init failed", nullptr;
  im.filter.setIncludeFlags(kWalkFlag);
  im.filter.setExcludeFlags(0);
  im.polys.resize(kMaxPathPolys);
  im.straight.resize(kMaxPathPolys * 3);
  return nm;
}

bool NavMesh::samplePosition(const Vec3& p, float maxDistance, Vec3& out) const {
  if (!p.isFinite() || !(maxDistance >= 0)) return false;
  const float r = std::min(maxDistance, 1e4f);
  Vec3 onMesh;
  if (!impl_->nearest(p, {r, r, r}, onMesh)) return false;
  // The search box reaches further at its corners than r. With r = 2, a point 1.5 m off in both x
  // and z lies inside the box but is 2.12 m away, and is refused here.
  if (distance(onMesh, p) > r + 1e-4f) return false;
  out = onMesh;
  return true;
}

NavPathStatus NavMesh::findPath(const Vec3& start, const Vec3& end, std::vector<Vec3>& corners) const {
  corners.clear();
  Impl& im = *impl_;
  if (!start.isFinite() || !end.isFinite()) return NavPathStatus::Invalid;
  // Search boxes: a little around the agent's foot, and generously around the destination so a
  // point on a table or inside an obstacle still maps to the floor next to it.
  const Vec3 agentExt{settings_.agentRadius * 2 + 0.1f, settings_.agentHeight, settings_.agentRadius * 2 + 0.1f};
  const Vec3 destExt{2.0f, settings_.agentHeight * 2, 2.0f};
  Vec3 s, e;
  const dtPolyRef sr = im.nearest(start, agentExt, s);
  const dtPolyRef er = im.nearest(end, destExt, e);
  if (!sr || !er) return NavPathStatus::Invalid;
  int n = 0;
  const dtStatus st = im.query->findPath(sr, er, &s.x, &e.x, &im.filter, im.polys.data(), &n, kMaxPathPolys);
  if (dtStatusFailed(st) || n == 0) return NavPathStatus::Invalid;
  // A corridor that does not end in the destination's polygon stops at the nearest reachable
  // point: the end of the straight path is then that point, not e.
  bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || im.polys[static_cast<size_t>(n - 1)] != er;
  // The test above also catches a corridor cut off at kMaxPathPolys, since its last polygon is not
  // er. If the closest point cannot be found, goal stays e.
  Vec3 goal = e;
  if (partial) {
    float c[3];
    bool over = false;
    if (dtStatusSucceed(im.query->closestPointOnPoly(im.polys[static_cast<size_t>(n - 1)], &e.x, c, &over)))
      goal = {c[0], c[1], c[2]};
  }
  int sn = 0;
  // Pulls the corridor tight into corner points. The first one is s, the start as projected onto
  // the mesh, not the raw start.
  if (dtStatusFailed(im.query->findStraightPath(&s.x, &goal.x, im.polys.data(), n, im.straight.data(), nullptr,
                                                nullptr, &sn, kMaxPathPolys)) ||
      sn == 0)
    return NavPathStatus::Invalid;
  for (int i = 0; i < sn; ++i)
    corners.push_back({im.straight[static_cast<size_t>(i * 3)], im.straight[static_cast<size_t>(i * 3 + 1)],
                       im.straight[static_cast<size_t>(i * 3 + 2)]});
  return partial ? NavPathStatus::Partial : NavPathStatus::Complete;
}

Vec3 NavMesh::moveAlongSurface(const Vec3& from, const Vec3& to) const {
  Impl& im = *impl_;
  Vec3 s;
  const dtPolyRef sr = im.nearest(from, {settings_.agentRadius * 2 + 0.1f, settings_.agentHeight, settings_.agentRadius * 2 + 0.1f}, s);
  // Without a polygon near from there is nothing to slide on, so from comes back unchanged; if the
  // slide itself fails, the snapped start is returned.
  if (!sr || !to.isFinite()) return from;
  float result[3];
  dtPolyRef visited[16];
  int nv = 0;
  if (dtStatusFailed(im.query->moveAlongSurface(sr, &s.x, &to.x, &im.filter, result, visited, &nv, 16)) || nv == 0)
    return s;
  Vec3 r{result[0], result[1], result[2]};
  // Detour does not fit the result's height to the surface. It is read from the last polygon
  // visited, the one the slide ended in; if that fails, the height from the slide stays.
  float h = r.y;
  if (dtStatusSucceed(im.query->getPolyHeight(visited[nv - 1], result, &h))) r.y = h;
  return r;
}

void NavMesh::surfaceTriangles(std::vector<Vec3>& out) const {
  out.clear();
  const dtNavMesh* m = impl_->mesh;
  for (int ti = 0; ti < m->getMaxTiles(); ++ti) {
    const dtMeshTile* t = m->getTile(ti);
    if (!t || !t->header) continue;
    for (int i = 0; i < t->header->polyCount; ++i) {
      const dtPoly& p = t->polys[i];
      const dtPolyDetail& pd = t->detailMeshes[i];
      for (int j = 0; j < pd.triCount; ++j) {
        // Four bytes per triangle: three vertex indices, then edge flags, which are not needed
        // here.
        const unsigned char* tri = &t->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
        for (int k = 0; k < 3; ++k) {
          // Indices below vertCount name the polygon's own corners, the rest its extra detail
          // vertices. With vertCount 5, index 3 is the fourth corner and index 7 is detail vertex
          // vertBase + 2.
          const float* v = tri[k] < p.vertCount ? &t->verts[p.verts[tri[k]] * 3]
                                                : &t->detailVerts[(pd.vertBase + tri[k] - p.vertCount) * 3];
          out.push_back({v[0], v[1], v[2]});
        }
      }
    }
  }
}

}  // namespace engine
