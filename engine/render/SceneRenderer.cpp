/*
 * Draws one picture of a world with OpenGL. Each frame first collects mesh renderers, collider
 * shapes, blob shadows, lines, particles and lights into lists held by Impl, then draws those
 * lists in a fixed order: opaque shapes, depth-tested lines, ribbons, canvases, see-through
 * shapes, particles, overlay lines and films. Meshes are collected before colliders, because a
 * mesh replaces the collider shapes of the object it stands for. init() must succeed before
 * render() draws anything, and init, render and shutdown all make GL calls, so they need a current
 * context.
 */
#include "engine/render/SceneRenderer.h"

#include "engine/animation/Animator.h"
#include "engine/navigation/AgentPaths.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/CanvasRenderer.h"
#include "engine/render/EffectGeometry.h"
#include "engine/render/GL.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneCamera.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Skinning.h"
#include "engine/runtime/World.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

namespace {

// Attribute locations 0, 1 and 2 must match the layout set in GpuMesh::upload. Only the upper 3x3
// of uNormalMat is used, so a translation in it has no effect. The normal may leave here with any
// length; the fragment shader normalizes it.
const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat4 uNormalMat;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUV;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vUV = aUV;
  vNormal = mat3(uNormalMat) * aNormal;
  gl_Position = uViewProj * w;
}
)";

// Lambert from one sun (off while the scene has a directional light of its own) plus a
// sky/ground ambient term and up to 8 scene lights (point and spot fade to zero at their range,
// squared), an optional checker texture and self-lighting, then distance fog towards the
// background; the blood and vignette textures are unlit films that mask the colour's alpha. Normals are turned towards the eye because faces are drawn two-sided.
const char* const kLitFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUV;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform float uSun;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform int uTexture;
uniform vec2 uUVScale;
uniform vec2 uUVOffset;
uniform vec3 uEmission;
uniform int uLightCount;
uniform vec4 uLightPos[8];    // xyz position, w kind (0 point, 1 spot, 2 directional)
uniform vec4 uLightAxis[8];   // xyz direction of the light, w cosine of half the spot angle
uniform vec4 uLightColor[8];  // rgb colour times intensity, w range (m)
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  vec3 toEye = uEye - vWorld;
  if (dot(n, toEye) < 0.0) n = -n;
  vec3 base = uColor.rgb;
  vec2 t = vUV * uUVScale + uUVOffset;
  if (uTexture == 1) base *= mix(0.5, 1.0, mod(floor(t.x * 8.0) + floor(t.y * 8.0), 2.0));
  if (uTexture >= 2) {
    // Films before the eyes, self-lit: see-through where the pattern is empty.
    float mask;
    vec2 e = abs(vUV - 0.5) * 2.0;
    if (uTexture == 2) {
      // Blood: drops in an 8 x 8 grid of cells (about half of them filled) and a rim that
      // thickens towards the edge of the mesh.
      vec2 cell = floor(t * 8.0);
      vec2 f = fract(t * 8.0);
      float h = fract(sin(dot(cell, vec2(127.1, 311.7))) * 43758.5453);
      vec2 c = vec2(fract(h * 17.0), fract(h * 31.0)) * 0.6 + 0.2;
      float r = 0.15 + 0.3 * fract(h * 7.0);
      float drop = step(0.45, h) * smoothstep(r, r * 0.7, length(f - c));
      mask = clamp(drop + smoothstep(0.3, 0.9, max(e.x, e.y)), 0.0, 1.0);
      base *= vec3(0.6, 0.03, 0.02);
    } else {
      // Vignette: dark at the rim, closing in on the middle as the colour's alpha rises.
      mask = clamp(smoothstep(0.2, 1.0, length(e)) + uColor.a * uColor.a, 0.0, 1.0);
    }
    fragColor = vec4(base, uColor.a * mask);
    return;
  }
  float diffuse = max(dot(n, -uLightDir), 0.0) * uSun;
  float sky = 0.5 + 0.5 * n.y;
  vec3 light = vec3(0.22 + 0.23 * sky + 0.62 * diffuse);
  for (int i = 0; i < uLightCount; ++i) {
    vec3 l = -uLightAxis[i].xyz;
    float att = 1.0;
    if (uLightPos[i].w < 1.5) {
      vec3 d = uLightPos[i].xyz - vWorld;
      float dist = length(d);
      l = d / max(dist, 1e-4);
      float f = clamp(1.0 - dist / max(uLightColor[i].w, 1e-4), 0.0, 1.0);
      att = f * f;
      if (uLightPos[i].w > 0.5) {
        float edge = uLightAxis[i].w;
        att *= smoothstep(edge, mix(edge, 1.0, 0.25), dot(-l, uLightAxis[i].xyz));
      }
    }
    light += uLightColor[i].rgb * max(dot(n, l), 0.0) * att;
  }
  vec3 c = base * light + uEmission;
  float fog = clamp((length(toEye) - 25.0) / 120.0, 0.0, 0.8);
  fragColor = vec4(mix(c, uFogColor, fog), uColor.a);
}
)";

// Positions arrive in world space, so there is no model matrix. Locations 0 and 1 match the
// seven-float vertices set up in init().
const char* const kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Passes alpha through unlit and without fog; whether it blends depends on the GL state the caller
// has set.
const char* const kLineFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// GL buffers of one indexed triangle mesh. There is no destructor, so the owner must call
// release() before dropping it, and a copy would refer to the same GL objects.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei count = 0;

  // For meshes that keep their shape: filled once from the mesh's own positions and normals.
  void upload(const MeshData& m) { upload(m, m.positions, m.normals, GL_STATIC_DRAW); }
  // The mesh's texture coordinates and triangles with the given positions and normals (a
  // skinned pose); buffers are made on first use and refilled after.
  void upload(const MeshData& m, const std::vector<Vec3>& positions, const std::vector<Vec3>& normals, GLenum usage) {
    // One vertex is eight floats (32 bytes): position at byte 0, normal at byte 12, texture
    // coordinates at byte 24. The attribute pointers below must follow any change to this order.
    std::vector<float> interleaved;
    interleaved.reserve(positions.size() * 8);
    for (size_t i = 0; i < positions.size(); ++i) {
      const Vec3& p = positions[i];
      // Normals and texture coordinates may be missing or shorter than the positions: such
      // vertices point up and take (0, 0), so the array still holds eight floats for each
      // position.
      const Vec3& n = i < normals.size() ? normals[i] : Vec3::up();
      const Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2{0, 0};
      interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    if (!vao) {
      glGenVertexArrays(1, &vao);
      glGenBuffers(1, &vbo);
      glGenBuffers(1, &ebo);
    }
    // The vertex array must be bound before the index buffer, since it records that binding;
    // drawing later binds the vertex array alone.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(), usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(), usage);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
    // Unbound so that later buffer bindings elsewhere cannot change this vertex array.
    glBindVertexArray(0);
    // Number of indices, not of vertices or triangles: a quad of two triangles gives 6. Drawing
    // reads them as 32-bit unsigned values.
    count = static_cast<GLsizei>(m.indices.size());
  }
  void release() {
    if (ebo) glDeleteBuffers(1, &ebo);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    // Zeroed names make a second release() do nothing and let a later upload() create the buffers
    // again.
    vao = vbo = ebo = 0;
    count = 0;
  }
};

// How a drawn surface looks: its material as the shader takes it.
struct Surface {
  Color color;
  // These numbers are the values the fragment shader tests in uTexture; 2 and 3 take its unlit
  // branch.
  int texture = 0;  // 0 none, 1 checker, 2 blood, 3 vignette
  Vec2 uvScale{1, 1};
  Vec2 uvOffset{0, 0};
  Vec3 emission{0, 0, 0};
};

Surface surfaceOf(const Material& m) {
  Surface s{m.color};
  // A texture name other than these three draws as plain colour.
  s.texture = m.texture == "checker" ? 1 : m.texture == "blood" ? 2 : m.texture == "vignette" ? 3 : 0;
  s.uvScale = m.mainTextureScale;
  s.uvOffset = m.mainTextureOffset;
  // Emission counts only while its keyword is on; a material without an emission colour then glows
  // in its base colour. Emission is added after lighting but before fog.
  if (m.isKeywordEnabled("_EMISSION")) {
    const Color e = m.getColor("_EmissionColor", m.color);
    s.emission = {e.r, e.g, e.b};
  }
  return s;
}

// One draw call waiting in a list. The mesh pointer is borrowed from Impl, whose maps keep their
// elements in place while they grow, so it stays valid until the frame is drawn.
struct DrawItem {
  const GpuMesh* mesh;
  Mat4 model;
  Mat4 normal;
  Surface surface;
  float depth;  // distance from the eye (m), for sorting see-through shapes
};

// Linear blend in which t is not clamped, so callers clamp values they do not control. Alpha is
// blended too: to keep it, callers give both colours the same alpha.
Color mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// hand becomes 0 for left and 1 for right, the index handed to DrawOptions::handFlash; without a
// matching tag it is left as it was.
bool isHandTag(const GameObject& g, int& hand) {
  if (g.compareTag("LeftHandPhysical")) {
    hand = 0;
    return true;
  }
  if (g.compareTag("RightHandPhysical")) {
    hand = 1;
    return true;
  }
  return false;
}

// g's plain Renderer (the collider-shaped kind, not a mesh renderer), or null.
const Renderer* colliderRenderer(const GameObject& g) {
  // Compares the exact type name, so the derived mesh renderers do not match, as they would with a
  // dynamic_cast.
  for (const auto& c : g.components())
    if (std::string_view(c->typeName()) == Renderer::kTypeName) return static_cast<const Renderer*>(c.get());
  return nullptr;
}

// The Renderer that colours g's colliders: g's own, else an ancestor's that includes children.
const Renderer* rendererFor(const GameObject& g) {
  // A disabled renderer on g itself does not end the search: an ancestor may still colour the
  // colliders.
  if (auto* r = colliderRenderer(g); r && r->enabled()) return r;
  // Walks from the parent upwards, so the nearest fitting ancestor wins.
  for (const Transform* t = g.transform().parent(); t; t = t->parent())
    if (auto* r = colliderRenderer(t->gameObject()); r && r->enabled() && r->includeChildren()) return r;
  return nullptr;
}

// The object a mesh renderer stands for: the nearest one at or above it with a body or a
// collider (whose collider shapes the mesh then replaces), or null. A mesh riding a camera (an
// overlay before the eyes) stands for nothing: the rig that carries the head keeps its shapes.
const GameObject* representedBy(const GameObject& g) {
  for (const Transform* t = &g.transform(); t; t = t->parent()) {
    const GameObject& o = t->gameObject();
    // Tested before the camera, so a camera object that has a body or collider of its own is still
    // represented by the mesh.
    if (o.getComponent<Rigidbody>() || o.getComponent<Collider>()) return &o;
    if (o.getComponent<SceneCamera>()) return nullptr;
  }
  return nullptr;
}

// The camera object a mesh rides (the nearest one at or above it with a SceneCamera), or null.
const GameObject* carryingCamera(const GameObject& g) {
  // Starts at g itself, so a mesh on the camera object also counts as riding it.
  for (const Transform* t = &g.transform(); t; t = t->parent())
    if (t->gameObject().getComponent<SceneCamera>()) return &t->gameObject();
  return nullptr;
}

// True when the eye is inside a mesh renderer's box (or within margin m of it), measured in
// the renderer's own frame: a flat mesh turned across the view (a quad before the head camera)
// has a world-axis box that holds the eye although the eye is nowhere near the mesh itself.
bool eyeInsideMesh(const MeshRenderer& r, const Vec3& eye, float margin) {
  const MeshData* mesh = r.mesh();
  // Without vertices there is no box the eye could be inside.
  if (!mesh || mesh->positions.empty()) return false;
  Vec3 lo, hi;
  mesh->bounds(lo, hi);
  const Transform& t = r.transform();
  const Vec3 scale = t.lossyScale();
  // Undoes translation and rotation but not scale, so local stays in world units and margin is a
  // true distance; the box is scaled instead.
  const Vec3 local = t.rotation().inverse() * (eye - t.position());
  for (int i = 0; i < 3; ++i) {
    // A negative scale swaps the ends: lo -1 and hi 2 with scale -1 give a = 1 and b = -2, hence
    // the min and max below.
    const float a = lo[i] * scale[i], b = hi[i] * scale[i];
    if (local[i] < std::min(a, b) - margin || local[i] > std::max(a, b) + margin) return false;
  }
  return true;
}

// Skinned bones this close to the eye (m) are not drawn: the head of the avatar the view looks
// out of (its eyes 0.1-0.15 m from its head bone), and no bone of a body seen from further away.
constexpr float kEyeBoneRadius = 0.2f;

// True when the eye is inside the shape (or within margin m of it): the player's own body
// around the head would otherwise fill the first-person view.
bool eyeInside(const ColliderShape& s, const Vec3& eye, float margin) {
  // Takes the eye into the shape's own frame, where a box is axis-aligned and a capsule lies along
  // one axis.
  const Vec3 local = s.rotation.inverse() * (eye - s.position);
  switch (s.kind) {
    case ColliderKind::Box:
      return std::abs(local.x) <= s.size.x * 0.5f + margin && std::abs(local.y) <= s.size.y * 0.5f + margin &&
             std::abs(local.z) <= s.size.z * 0.5f + margin;
    case ColliderKind::Sphere: return local.magnitude() <= s.radius + margin;
    case ColliderKind::Capsule: {
      const int axis = std::clamp(s.direction, 0, 2);
      // Half the length of the straight part: height 2 and radius 0.5 give 0.5. A height below
      // twice the radius gives 0, which is a sphere.
      const float half = std::max(0.0f, s.height * 0.5f - s.radius);
      Vec3 onAxis{};
      // The nearest point on the capsule's inner segment. With half 0.5, an eye 0.9 along the axis
      // clamps to 0.5, so it is 0.4 away and inside a radius of 0.5.
      const float t = std::clamp(local[axis], -half, half);
      if (axis == 0) onAxis.x = t;
      else if (axis == 1) onAxis.y = t;
      else onAxis.z = t;
      return distance(local, onAxis) <= s.radius + margin;
    }
    // Tests the box around the points rather than the hull itself, which matches the box that
    // render() draws for this kind.
    case ColliderKind::Mesh: {
      if (s.vertices.empty()) return false;
      Vec3 lo = s.vertices.front(), hi = lo;
      for (const Vec3& v : s.vertices) {
        lo = min(lo, v);
        hi = max(hi, v);
      }
      return local.x >= lo.x - margin && local.y >= lo.y - margin && local.z >= lo.z - margin &&
             local.x <= hi.x + margin && local.y <= hi.y + margin && local.z <= hi.z + margin;
    }
  }
  // Reached only by a kind the switch does not name; such a shape never hides itself from the eye.
  return false;
}

}  // namespace

// Owns the GL objects and the per-frame lists. The lists are members so that their memory is
// reused from frame to frame; each must be emptied or refilled before use.
struct SceneRenderer::Impl {
  GLuint lit = 0, line = 0;
  // Locations start at -1, which GL also returns for a uniform the linked program does not use;
  // setting a uniform at -1 is silently ignored.
  GLint uModel = -1, uNormalMat = -1, uViewProj = -1, uColor = -1, uLightDir = -1, uEye = -1, uFogColor = -1;
  GLint uSun = -1, uTexture = -1, uUVScale = -1, uUVOffset = -1, uEmission = -1, uLightCount = -1;
  GLint uLightPos = -1, uLightAxis = -1, uLightColor = -1;
  GLint lViewProj = -1;
  GpuMesh box, sphere, cylinder;
  // One streamed buffer serves both drawLines and drawColored, since both use the same seven-float
  // vertex; each call refills it just before drawing.
  GLuint lineVao = 0, lineVbo = 0;
  // depthLines are hidden by shapes in front of them, while overlayLines are drawn with the depth
  // test off.
  DebugLines depthLines, overlayLines;
  CanvasRenderer canvases;
  std::vector<DrawItem> opaque, transparent;
  // Meshes riding the camera the picture is taken from (films before the eyes): drawn last,
  // over everything, so that nothing the head is pushed into hides them.
  std::vector<DrawItem> films;
  std::vector<Collider*> colliders;
  std::vector<Animator*> animators;
  std::vector<Joint*> joints;
  std::vector<NavMeshAgent*> agents;
  std::vector<Vec3> agentSegments;
  std::vector<WheelCollider*> wheels;
  std::vector<RaycastHit> hits;
  std::vector<float> lineData;
  // Mesh renderers: GPU copies of the shared meshes (kept alive with them), skinned poses per
  // renderer (refilled every frame, dropped once the renderer is gone).
  struct SharedGpuMesh {
    // Holding the mesh keeps its address from being reused by another mesh, which would otherwise
    // find this entry under the same key.
    std::shared_ptr<const MeshData> source;
    GpuMesh gpu;
  };
  std::unordered_map<const MeshData*, SharedGpuMesh> meshes;
  std::unordered_map<const SkinnedMeshRenderer*, GpuMesh> skinned;
  std::unordered_set<const SkinnedMeshRenderer*> skinnedSeen;
  // Compared with a collider's own object and with the object of its attached body.
  std::unordered_set<const GameObject*> shownByMeshes;  // objects whose colliders a mesh replaces
  std::vector<MeshRenderer*> meshRenderers;
  std::vector<SkinnedMeshRenderer*> skinnedRenderers;
  std::vector<Mat4> skinMatrices;
  std::vector<Vec3> skinPositions, skinNormals;
  std::vector<ParticleSystem*> particleSystems;
  std::vector<LineRenderer*> lineRenderers;
  std::vector<Light*> lights;
  std::vector<ColoredVertex> effectTriangles, lineTriangles;

  void add(const GpuMesh& m, const Mat4& model, const Quat& r, const Vec3& scale, const Surface& s, const Vec3& eye,
           const Vec3& at) {
    // For a model of rotation times scale, normals need rotation times inverse scale: scale (2, 1,
    // 1) gives (0.5, 1, 1). A zero scale, such as a flat hull's box, gives 0 instead of a division
    // by zero.
    const Vec3 inv{scale.x != 0 ? 1 / scale.x : 0, scale.y != 0 ? 1 / scale.y : 0, scale.z != 0 ? 1 / scale.z : 0};
    // The item keeps the address of the mesh, so the mesh must outlive the lists. at is the point
    // whose distance sorts see-through shapes.
    DrawItem item{&m, model, Mat4::trs({}, r, inv), s, distance(eye, at)};
    (s.color.a < 0.999f ? transparent : opaque).push_back(item);
  }
  // For matrices from the transform hierarchy, where nested scales can shear, so the normal matrix
  // comes from the full inverse transpose.
  void add(const GpuMesh& m, const Mat4& model, const Surface& s, float depth) {
    DrawItem item{&m, model, model.inverse().transposed(), s, depth};
    (s.color.a < 0.999f ? transparent : opaque).push_back(item);
  }

  const GpuMesh* gpuMesh(const std::shared_ptr<const MeshData>& data) {
    // Null tells the caller to skip the mesh; no map entry is made for it.
    if (!data || data->indices.empty()) return nullptr;
    // operator[] makes an empty entry for a new mesh, and the null source marks it as not yet
    // uploaded. An entry is uploaded once and stays until shutdown(), so later changes to the same
    // MeshData do not reach the GPU.
    SharedGpuMesh& e = meshes[data.get()];
    if (!e.source) {
      e.source = data;
      e.gpu.upload(*data);
    }
    return &e.gpu;
  }

  void collectMeshes(World& world, const Vec3& eye, float nearMargin, const DrawOptions& o);
  void collectLights(World& world, bool& sceneSun);
  // Draws triangles given as three vertices each, already in world space. Depth and blend state
  // are the caller's. It leaves the line program bound, so the lit program must be bound again
  // before shapes are drawn.
  void drawColored(const std::vector<ColoredVertex>& v, const Mat4& viewProj) {
    if (v.empty()) return;
    lineData.clear();
    lineData.reserve(v.size() * 7);
    for (const ColoredVertex& c : v)
      lineData.insert(lineData.end(), {c.position.x, c.position.y, c.position.z, c.color.r, c.color.g, c.color.b, c.color.a});
    glUseProgram(line);
    glUniformMatrix4fv(lViewProj, 1, GL_FALSE, &viewProj.m[0][0]);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineData.size() * sizeof(float)), lineData.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    glBindVertexArray(0);
  }

  // As drawColored, but each pair of vertices is one segment; it also leaves the line program
  // bound.
  void drawLines(const DebugLines& l, const Mat4& viewProj) {
    if (l.vertices().empty()) return;
    lineData.clear();
    lineData.reserve(l.vertices().size() * 7);
    for (const LineVertex& v : l.vertices())
      lineData.insert(lineData.end(), {v.position.x, v.position.y, v.position.z, v.color.r, v.color.g, v.color.b, v.color.a});
    glUseProgram(line);
    glUniformMatrix4fv(lViewProj, 1, GL_FALSE, &viewProj.m[0][0]);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineData.size() * sizeof(float)), lineData.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(l.vertices().size()));
    glBindVertexArray(0);
  }
};

// The hands flash and held objects light up through their meshes as through their colliders.
Surface emphasised(Surface s, const GameObject* represented, const DrawOptions& o) {
  // A mesh that stands for no object has no tag or highlight to show.
  if (!represented) return s;
  int hand = -1;
  if (o.handFlash && isHandTag(*represented, hand))
    s.color = mix(s.color, {1.0f, 0.95f, 0.2f, s.color.a}, std::clamp(o.handFlash(hand), 0.0f, 1.0f));
  // Applied after the flash, so a flashing hand that is also highlighted shows half of each. The
  // target colour carries the surface's own alpha, so emphasis cannot move a shape between the
  // opaque and see-through lists.
  if (o.highlighted && o.highlighted(*represented)) s.color = mix(s.color, {0.3f, 0.95f, 1.0f, s.color.a}, 0.5f);
  return s;
}

// Fills shownByMeshes first, then queues the shared meshes and the skinned ones. Must run before
// the collider loop in render(), which reads shownByMeshes.
void SceneRenderer::Impl::collectMeshes(World& world, const Vec3& eye, float nearMargin, const DrawOptions& o) {
  shownByMeshes.clear();
  meshRenderers.clear();
  skinnedRenderers.clear();
  // The true argument asks for hidden renderers as well: they are needed for shownByMeshes, and
  // the loops below test isActiveAndEnabled() before drawing.
  world.scene().findObjectsOfType(meshRenderers, true);
  world.scene().findObjectsOfType(skinnedRenderers, true);
  // A mesh renderer, shown or hidden, is how its object looks: its colliders are not drawn.
  for (const Renderer* r : meshRenderers)
    if (const GameObject* o = representedBy(r->gameObject())) shownByMeshes.insert(o);
  for (const Renderer* r : skinnedRenderers)
    if (const GameObject* o = representedBy(r->gameObject())) shownByMeshes.insert(o);

  for (MeshRenderer* r : meshRenderers) {
    if (!r->isActiveAndEnabled()) continue;
    RenderBounds b;
    // The eye test keeps a mesh wrapped around the viewer from filling the picture; it applies to
    // films as well.
    if (!r->worldBounds(b) || eyeInsideMesh(*r, eye, nearMargin)) continue;
    const GpuMesh* g = gpuMesh(r->sharedMesh());
    if (!g) continue;
    const Mat4 model = r->transform().localToWorldMatrix();
    // A mesh is a film only when its camera sits within 1 mm of the eye. Seen from another
    // viewpoint, the same mesh is an ordinary shape with depth.
    if (const GameObject* cam = carryingCamera(r->gameObject()); cam && distance(cam->transform().position(), eye) < 1e-3f) {
      // Films go straight to their own list whatever their alpha, and take no hand flash or
      // highlight.
      films.push_back({g, model, model.inverse().transposed(), surfaceOf(r->drawnMaterial(0)), distance(eye, b.center())});
      continue;
    }
    add(*g, model, emphasised(surfaceOf(r->drawnMaterial(0)), representedBy(r->gameObject()), o), distance(eye, b.center()));
  }
  skinnedSeen.clear();
  for (SkinnedMeshRenderer* r : skinnedRenderers) {
    if (!r->isActiveAndEnabled()) continue;
    const MeshData* mesh = r->mesh();
    if (!mesh || mesh->indices.empty()) continue;
    // The order matters: bone matrices first, then the bones near the eye are collapsed, and only
    // then are the vertices posed with the result.
    r->skinMatrices(skinMatrices);
    r->collapseBonesNear(skinMatrices, eye, kEyeBoneRadius);
    // No pose, no draw: the renderer is then missing from skinnedSeen as well, so its old buffers
    // are released below.
    if (!skinVertices(*mesh, skinMatrices, skinPositions, skinNormals)) continue;
    // Keyed by renderer, not by mesh, because two renderers sharing a mesh can hold different
    // poses.
    GpuMesh& g = skinned[r];
    g.upload(*mesh, skinPositions, skinNormals, GL_STREAM_DRAW);
    skinnedSeen.insert(r);
    RenderBounds b;
    // The bounds serve only the sorting distance here, so the result does not decide whether the
    // mesh is drawn.
    r->worldBounds(b);
    // The model matrix is the identity because the posed vertices are already in world space.
    add(g, Mat4::identity(), emphasised(surfaceOf(r->drawnMaterial(0)), representedBy(r->gameObject()), o), distance(eye, b.center()));
  }
  // Frees the buffers of renderers not drawn this frame, whether destroyed, disabled or without a
  // pose; one that returns gets new buffers. The key may point to a destroyed renderer, so it is
  // compared but never dereferenced.
  for (auto it = skinned.begin(); it != skinned.end();) {
    if (skinnedSeen.count(it->first)) {
      ++it;
      continue;
    }
    // Must come before the erase, since GpuMesh does not free its GL objects itself.
    it->second.release();
    // erase returns the next element, which keeps the loop going after the removal.
    it = skinned.erase(it);
  }
}

// Gathers the lights for the shader and tells whether one of them replaces the built-in sun.
void SceneRenderer::Impl::collectLights(World& world, bool& sceneSun) {
  lights.clear();
  world.scene().findObjectsOfType(lights);
  sceneSun = false;
  // Looks at the full list before it is cut, so a directional light beyond the limit still turns
  // the built-in sun off.
  for (const Light* l : lights) sceneSun = sceneSun || l->type == Light::Type::Directional;
  // Keeps the first lights found, not the nearest or brightest. kMaxViewerLights has to agree with
  // the array size of 8 in the fragment shader.
  if (lights.size() > static_cast<size_t>(kMaxViewerLights)) lights.resize(static_cast<size_t>(kMaxViewerLights));
}

SceneRenderer::SceneRenderer() = default;
// Releases GL objects, so the context must still be current when an initialised renderer is
// destroyed.
SceneRenderer::~SceneRenderer() { shutdown(); }

// Builds everything in a local Impl and stores it in impl_ when done, or on a late failure so that
// shutdown() can clean up. On failure error holds the reason and render() does nothing.
bool SceneRenderer::init(std::string& error) {
  // Lets init() be called again: the old GL objects go first.
  shutdown();
  auto impl = std::make_unique<Impl>();
  impl->lit = linkShaderProgram(kLitVertex, kLitFragment, error);
  if (!impl->lit) return false;
  impl->line = linkShaderProgram(kLineVertex, kLineFragment, error);
  if (!impl->line) {
    // impl_ is not set yet and Impl has no destructor that frees GL objects, so the first program
    // is deleted by hand.
    glDeleteProgram(impl->lit);
    return false;
  }
  Impl& m = *impl;
  m.uModel = glGetUniformLocation(m.lit, "uModel");
  m.uNormalMat = glGetUniformLocation(m.lit, "uNormalMat");
  m.uViewProj = glGetUniformLocation(m.lit, "uViewProj");
  m.uColor = glGetUniformLocation(m.lit, "uColor");
  m.uLightDir = glGetUniformLocation(m.lit, "uLightDir");
  m.uEye = glGetUniformLocation(m.lit, "uEye");
  m.uFogColor = glGetUniformLocation(m.lit, "uFogColor");
  m.uSun = glGetUniformLocation(m.lit, "uSun");
  m.uTexture = glGetUniformLocation(m.lit, "uTexture");
  m.uUVScale = glGetUniformLocation(m.lit, "uUVScale");
  m.uUVOffset = glGetUniformLocation(m.lit, "uUVOffset");
  m.uEmission = glGetUniformLocation(m.lit, "uEmission");
  m.uLightCount = glGetUniformLocation(m.lit, "uLightCount");
  m.uLightPos = glGetUniformLocation(m.lit, "uLightPos");
  m.uLightAxis = glGetUniformLocation(m.lit, "uLightAxis");
  m.uLightColor = glGetUniformLocation(m.lit, "uLightColor");
  m.lViewProj = glGetUniformLocation(m.line, "uViewProj");
  // The basic shapes for colliders. render() scales the box by full size, the sphere by radius,
  // and the cylinder by radius across and half length along Y.
  m.box.upload(makeBoxMesh());
  m.sphere.upload(makeSphereMesh());
  m.cylinder.upload(makeCylinderMesh());
  glGenVertexArrays(1, &m.lineVao);
  glBindVertexArray(m.lineVao);
  glGenBuffers(1, &m.lineVbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.lineVbo);
  // The attribute layout is recorded once; drawing only refills the buffer, whose name stays the
  // same. Seven floats per vertex: position, then colour at byte 12.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  // GL keeps an error flag until it is read, so one test covers all the set-up calls above.
  if (glGetError() != GL_NO_ERROR) {
    error = "OpenGL reported an error while setting up the renderer";
    // Moved into impl_ so that shutdown() frees the programs and buffers. m still refers to the
    // same Impl, since only the pointer moves. canvases.shutdown() then runs although
    // canvases.init() has not, and has to cope with that.
    impl_ = std::move(impl);
    shutdown();
    return false;
  }
  if (!m.canvases.init(error)) {
    impl_ = std::move(impl);
    shutdown();
    return false;
  }
  impl_ = std::move(impl);
  return true;
}

void SceneRenderer::shutdown() {
  // Makes a second call, or a call before init(), do nothing.
  if (!impl_) return;
  Impl& m = *impl_;
  m.canvases.shutdown();
  m.box.release();
  m.sphere.release();
  m.cylinder.release();
  // The per-mesh and per-renderer buffers must be released by hand, as destroying the maps would
  // only forget their names.
  for (auto& [k, e] : m.meshes) e.gpu.release();
  for (auto& [k, g] : m.skinned) g.release();
  if (m.lineVbo) glDeleteBuffers(1, &m.lineVbo);
  if (m.lineVao) glDeleteVertexArrays(1, &m.lineVao);
  if (m.lit) glDeleteProgram(m.lit);
  if (m.line) glDeleteProgram(m.line);
  impl_.reset();
}

// Collects the frame's lists, then draws them. It leaves the depth test on, blending off, depth
// writing on and no program bound.
void SceneRenderer::render(World& world, const Camera& camera, int width, int height, const DrawOptions& o) {
  // A minimised window can have zero height, which would divide by zero below. Returning here
  // leaves extra_ and lastShapes_ untouched.
  if (!impl_ || width <= 0 || height <= 0) return;
  Impl& m = *impl_;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const Mat4 viewProj = camera.viewProjection(aspect);
  const Vec3 eye = camera.position;
  m.opaque.clear();
  m.transparent.clear();
  m.films.clear();
  m.depthLines.clear();
  m.overlayLines.clear();

  if (o.grid) m.depthLines.grid(10.0f, 0.5f, {0.35f, 0.38f, 0.42f, 1}, {0.22f, 0.24f, 0.28f, 1});

  m.collectMeshes(world, eye, camera.zNear * 2.0f, o);

  // May be null, which only costs the blob shadows; shapes are still drawn.
  PhysicsWorld* physics = PhysicsWorld::get(world);
  m.colliders.clear();
  world.scene().findObjectsOfType(m.colliders);
  for (Collider* c : m.colliders) {
    const GameObject& g = c->gameObject();
    if (!g.activeInHierarchy() || !c->enabled()) continue;
    // Triggers and solid colliders have separate switches, so either kind can be shown alone.
    if (c->isTrigger() && !o.triggers) continue;
    if (!c->isTrigger() && !o.colliders) continue;
    const ColliderShape s = c->worldShape();
    // Skips the whole collider, so its blob shadow and selection outline are left out too.
    if (eyeInside(s, eye, camera.zNear * 2.0f)) continue;
    Rigidbody* body = c->attachedRigidbody();
    // A mesh on the body stands for all colliders attached to that body, including those on child
    // objects.
    if (m.shownByMeshes.count(&g) || (body && m.shownByMeshes.count(&body->gameObject()))) continue;

    // The colour is settled in steps, and later ones win: grey without a body, blue for kinematic,
    // orange for dynamic, then player, hand, the object's Renderer, sleeping, highlight and
    // trigger.
    Color color{0.62f, 0.64f, 0.66f, 1};
    if (body) color = body->isKinematic() ? Color{0.45f, 0.6f, 0.85f, 1} : Color{0.86f, 0.55f, 0.25f, 1};
    // The player's own body is see-through so the hands and what they hold stay visible.
    if (g.compareTag("Player") || (body && body->gameObject().compareTag("Player"))) color = {0.4f, 0.6f, 0.9f, 0.3f};
    int hand = -1;
    // The collider's own tag is tried first, then its body's, so the finger colliders of a tagged
    // hand flash with it.
    if (isHandTag(g, hand) || (body && isHandTag(body->gameObject(), hand))) {
      color = {0.95f, 0.77f, 0.62f, 1};
      if (o.handFlash) color = mix(color, {1.0f, 0.95f, 0.2f, 1}, std::clamp(o.handFlash(hand), 0.0f, 1.0f));
    }
    // A Renderer's colour replaces the body, player and hand colours, flash included.
    const Renderer* own = rendererFor(g);
    if (own) color = own->color();
    // Sleeping bodies are drawn 15% darker: the orange's red of 0.86 becomes 0.731. Alpha is kept.
    if (body && !body->isKinematic() && body->isSleeping()) color = mix(color, {0, 0, 0, color.a}, 0.15f);
    if (o.highlighted && (o.highlighted(g) || (body && o.highlighted(body->gameObject()))))
      color = mix(color, {0.3f, 0.95f, 1.0f, color.a}, 0.5f);
    if (c->isTrigger()) color = {0.3f, 0.9f, 0.4f, 0.12f};  // a faint volume; outlined when selected
    // Texture, tiling and emission come from the material, but its colour is then replaced by the
    // one worked out above, so darkening and highlights survive. Triggers stay plain.
    Surface surface = own && !c->isTrigger() ? surfaceOf(own->drawnMaterial(0)) : Surface{};
    surface.color = color;

    switch (s.kind) {
      case ColliderKind::Box:
        m.add(m.box, Mat4::trs(s.position, s.rotation, s.size), s.rotation, s.size, surface, eye, s.position);
        break;
      case ColliderKind::Sphere: {
        const Vec3 sc{s.radius, s.radius, s.radius};
        m.add(m.sphere, Mat4::trs(s.position, s.rotation, sc), s.rotation, sc, surface, eye, s.position);
        break;
      }
      case ColliderKind::Capsule: {
        // Direction 0 is X, 2 is Z and other values mean Y; the cylinder mesh runs along Y and is
        // turned onto that axis.
        const Vec3 axisLocal = s.direction == 0 ? Vec3::right() : (s.direction == 2 ? Vec3::forward() : Vec3::up());
        const Quat axisRot = s.rotation * Quat::fromToRotation(Vec3::up(), axisLocal);
        // Height 2 and radius 0.5 give half 0.5: the cylinder spans -0.5 to 0.5, and the two end
        // spheres bring the total back to 2.
        const float half = std::max(0.0f, s.height * 0.5f - s.radius);
        const Vec3 sc{s.radius, s.radius, s.radius};
        const Vec3 axis = axisRot * Vec3::up();
        // A capsule no longer than its two caps has no straight part; both spheres then lie at the
        // centre.
        if (half > 0) {
          const Vec3 cs{s.radius, half, s.radius};
          m.add(m.cylinder, Mat4::trs(s.position, axisRot, cs), axisRot, cs, surface, eye, s.position);
        }
        for (float sign : {-1.0f, 1.0f}) {
          const Vec3 p = s.position + axis * (sign * half);
          m.add(m.sphere, Mat4::trs(p, axisRot, sc), axisRot, sc, surface, eye, p);
        }
        break;
      }
      case ColliderKind::Mesh: {
        // Drawn as the oriented box around its hull points.
        if (s.vertices.empty()) break;
        Vec3 lo = s.vertices.front(), hi = lo;
        for (const Vec3& v : s.vertices) {
          lo = min(lo, v);
          hi = max(hi, v);
        }
        const Vec3 size = hi - lo;
        // The hull points need not be centred on the shape's origin: corners (0, 0, 0) and (2, 1,
        // 1) move the box by (1, 0.5, 0.5), turned by the shape's rotation.
        const Vec3 centre = s.position + s.rotation * ((lo + hi) * 0.5f);
        m.add(m.box, Mat4::trs(centre, s.rotation, size), s.rotation, size, surface, eye, centre);
        break;
      }
    }

    // Blob shadow straight below each moving body's colliders, fading with height.
    if (o.shadows && physics && body && !c->isTrigger()) {
      const Bounds b = c->bounds();
      const Vec3 from{b.center.x, b.center.y, b.center.z};
      m.hits.clear();
      // Casts from the centre, so the ray can meet the body's own colliders; those hits are
      // skipped below.
      physics->raycastAll(from, Vec3::down(), m.hits, 20.0f, kAllLayers, QueryTriggerInteraction::Ignore);
      for (const RaycastHit& h : m.hits) {
        // The first hit that is not this body takes the shadow and ends the loop, so the hits must
        // come nearest first.
        if (h.rigidbody == body) continue;
        const float r = std::max(b.extents.x, b.extents.z) * 1.1f;
        // The gap under the collider: a hit 2 m below the centre with a half height of 0.5 leaves
        // 1.5 m, which gives an alpha of 0.225.
        const float above = std::max(0.0f, h.distance - b.extents.y);
        const float alpha = 0.45f * std::clamp(1.0f - above / 3.0f, 0.0f, 1.0f);
        // Beyond about 2.9 m the shadow is too faint to draw, and hits further down would be
        // fainter still.
        if (alpha <= 0.01f) break;
        const Quat q = Quat::fromToRotation(Vec3::up(), h.normal);
        const Vec3 sc{r, 0.002f, r};
        // The flattened sphere is 2 mm thick to each side, so lifting it 4 mm along the normal
        // keeps it clear of the surface and avoids flicker.
        const Vec3 p = h.point + h.normal * 0.004f;
        m.add(m.sphere, Mat4::trs(p, q, sc), q, sc, Surface{{0.05f, 0.05f, 0.07f, alpha}}, eye, p);
        break;
      }
    }
    if (o.selected && (&g == o.selected || (body && &body->gameObject() == o.selected))) {
      // The outline follows the world axes, not the shape's rotation, and stands 5 mm off each
      // side.
      const Bounds b = c->bounds();
      m.overlayLines.box(b.center, Quat::identity(), b.extents * 2.0f + Vec3{0.01f, 0.01f, 0.01f}, {1, 0.9f, 0.1f, 1});
    }
  }

  if (o.controllerTargets)
    for (const char* tag : {"LeftHand", "RightHand"})
      if (GameObject* t = world.scene().findWithTag(tag))
        m.overlayLines.axes(t->transform().position(), t->transform().rotation(), 0.08f);

  if (o.joints) {
    // Each joint: this body's centre to its anchor, the anchor to the connected anchor (the
    // gap a loaded or breaking joint opens), and the connected body's centre to its anchor.
    m.joints.clear();
    world.scene().findObjectsOfType(m.joints);
    for (Joint* j : m.joints) {
      const Transform& t = j->transform();
      // Anchors are stored in the body's local space and are turned into world space for drawing.
      const Vec3 a = t.transformPoint(j->anchor());
      Rigidbody* other = j->connectedBody();
      // Without a connected body the other anchor is already a world position, so no transform is
      // applied.
      const Vec3 b = other ? other->transform().transformPoint(j->connectedAnchor()) : j->connectedAnchor();
      m.overlayLines.line(t.position(), a, {0.9f, 0.3f, 0.9f, 1});
      m.overlayLines.line(a, b, {1.0f, 0.2f, 0.6f, 1});
      if (other) m.overlayLines.line(other->transform().position(), b, {0.9f, 0.3f, 0.9f, 1});
      m.overlayLines.axes(a, t.rotation(), 0.04f);
    }
    // Wheels: the tyre as a circle in the wheel's plane and the suspension travel.
    m.wheels.clear();
    world.scene().findObjectsOfType(m.wheels);
    for (WheelCollider* w : m.wheels) {
      Vec3 p;
      Quat q;
      w->getWorldPose(p, q);
      // Up and forward span the wheel's plane, so the circle turns about the wheel's right axis.
      const Vec3 up = q * Vec3::up(), fwd = q * Vec3::forward();
      constexpr int kSegments = 24;
      for (int i = 0; i < kSegments; ++i) {
        // Each of the 24 segments covers 15 degrees; the last ends at a full turn and so closes
        // the circle.
        const float a0 = 6.2831853f * static_cast<float>(i) / kSegments, a1 = 6.2831853f * static_cast<float>(i + 1) / kSegments;
        m.overlayLines.line(p + (up * std::cos(a0) + fwd * std::sin(a0)) * w->radius,
                            p + (up * std::cos(a1) + fwd * std::sin(a1)) * w->radius, {0.15f, 0.15f, 0.15f, 1});
      }
      m.overlayLines.line(p, p + up * w->radius, {0.9f, 0.9f, 0.2f, 1});
    }
  }

  if (o.agentPaths) {
    m.agentSegments.clear();
    collectAgentPaths(world.scene(), m.agents, m.agentSegments);
    // Points come in pairs, one pair per segment; the i + 1 test ignores a last point without a
    // partner.
    for (size_t i = 0; i + 1 < m.agentSegments.size(); i += 2)
      m.overlayLines.line(m.agentSegments[i], m.agentSegments[i + 1], {0.2f, 0.85f, 1.0f, 1});
  }

  if (o.skeletons) {
    m.animators.clear();
    world.scene().findObjectsOfType(m.animators);
    for (Animator* a : m.animators) {
      for (int i = 0; i < kHumanBoneCount; ++i) {
        Transform* bone = a->boneTransform(static_cast<HumanBone>(i));
        // Slots this animator has no transform for are skipped; their children then link to the
        // next bone further up.
        if (!bone) continue;
        // Up the hierarchy to the nearest transform that is itself a bone of this animator.
        for (Transform* p = bone->parent(); p; p = p->parent()) {
          bool isBone = false;
          // Helper transforms between two bones are passed over, so the line runs straight from
          // bone to bone.
          for (int j = 0; j < kHumanBoneCount && !isBone; ++j) isBone = a->boneTransform(static_cast<HumanBone>(j)) == p;
          if (isBone) {
            m.overlayLines.line(p->position(), bone->position(), {1.0f, 0.85f, 0.3f, 1});
            break;
          }
          // Stops at the animator's own transform, after testing it, so no line reaches objects
          // above the character. A topmost bone gets no line.
          if (p == &a->transform()) break;
        }
      }
    }
  }

  // Particles and line renderers: camera-facing triangles.
  const Vec3 camRight = camera.rotation * Vec3::right(), camUp = camera.rotation * Vec3::up();
  // Particles and ribbons are kept apart because ribbons are drawn early with depth writing on,
  // and particles among the see-through shapes with it off.
  m.effectTriangles.clear();
  m.particleSystems.clear();
  world.scene().findObjectsOfType(m.particleSystems);
  for (const ParticleSystem* ps : m.particleSystems) appendParticleQuads(*ps, camRight, camUp, m.effectTriangles);
  m.lineTriangles.clear();
  m.lineRenderers.clear();
  world.scene().findObjectsOfType(m.lineRenderers);
  for (const LineRenderer* l : m.lineRenderers) appendLineRibbon(*l, eye, m.lineTriangles);
  bool sceneSun = false;
  m.collectLights(world, sceneSun);

  // --- draw ---
  glViewport(0, 0, width, height);
  glClearColor(o.background.r, o.background.g, o.background.b, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Faces are drawn from both sides; the fragment shader turns normals towards the eye to light
  // them properly.
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);

  // glUniform calls act on the program in use, so it must be bound before the values below are
  // set.
  glUseProgram(m.lit);
  glUniformMatrix4fv(m.uViewProj, 1, GL_FALSE, &viewProj.m[0][0]);
  // The direction in which the light travels, down from above; the shader negates it to get the
  // direction towards the sun.
  const Vec3 sun = Vec3{-0.35f, -1.0f, 0.45f}.normalized();
  glUniform3f(m.uLightDir, sun.x, sun.y, sun.z);
  glUniform3f(m.uEye, eye.x, eye.y, eye.z);
  // Fog fades towards the clear colour, so distant shapes sink into the background.
  glUniform3f(m.uFogColor, o.background.r, o.background.g, o.background.b);
  glUniform1f(m.uSun, sceneSun ? 0.0f : 1.0f);
  {
    // Unused slots stay zero. n cannot pass the array size, because collectLights has cut the list
    // to it.
    float pos[kMaxViewerLights][4] = {}, axis[kMaxViewerLights][4] = {}, col[kMaxViewerLights][4] = {};
    int n = 0;
    for (const Light* l : m.lights) {
      const Vec3 p = l->transform().position(), f = l->transform().rotation() * Vec3::forward();
      // The shader separates these values at 0.5 and 1.5, so they must stay in this order.
      const float kind = l->type == Light::Type::Point ? 0.0f : (l->type == Light::Type::Spot ? 1.0f : 2.0f);
      // spotAngle is the full cone: 90 degrees gives a half angle of 45 and a cosine of 0.707. The
      // clamp keeps the half angle below 90 degrees and above zero.
      const float halfAngle = std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * 3.14159265f / 180.0f;
      // A negative intensity counts as zero, so a light cannot darken the scene.
      const float k = std::max(l->intensity, 0.0f);
      const float in[3][4] = {{p.x, p.y, p.z, kind}, {f.x, f.y, f.z, std::cos(halfAngle)},
                              {l->color.r * k, l->color.g * k, l->color.b * k, std::max(l->range, 0.0f)}};
      std::copy(in[0], in[0] + 4, pos[n]);
      std::copy(in[1], in[1] + 4, axis[n]);
      std::copy(in[2], in[2] + 4, col[n]);
      ++n;
    }
    glUniform1i(m.uLightCount, n);
    glUniform4fv(m.uLightPos, kMaxViewerLights, &pos[0][0]);
    glUniform4fv(m.uLightAxis, kMaxViewerLights, &axis[0][0]);
    glUniform4fv(m.uLightColor, kMaxViewerLights, &col[0][0]);
  }
  // Sets the values that differ between shapes and draws one. The lit program must be in use;
  // view, sun and light values stay stored in it when another program is bound in between.
  auto drawItem = [&](const DrawItem& d) {
    const Surface& sf = d.surface;
    glUniformMatrix4fv(m.uModel, 1, GL_FALSE, &d.model.m[0][0]);
    glUniformMatrix4fv(m.uNormalMat, 1, GL_FALSE, &d.normal.m[0][0]);
    glUniform4f(m.uColor, sf.color.r, sf.color.g, sf.color.b, sf.color.a);
    glUniform1i(m.uTexture, sf.texture);
    glUniform2f(m.uUVScale, sf.uvScale.x, sf.uvScale.y);
    glUniform2f(m.uUVOffset, sf.uvOffset.x, sf.uvOffset.y);
    glUniform3f(m.uEmission, sf.emission.x, sf.emission.y, sf.emission.z);
    glBindVertexArray(d.mesh->vao);
    glDrawElements(GL_TRIANGLES, d.mesh->count, GL_UNSIGNED_INT, nullptr);
  };
  // Shapes sit a hair behind the lines so that grid and outlines on faces stay visible.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 1.0f);
  // Needs no sorting: the depth test decides which surface is in front.
  for (const DrawItem& d : m.opaque) drawItem(d);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);

  m.drawLines(m.depthLines, viewProj);
  // Lines added from outside for this frame; extra_ is emptied at the end of render(), so lasting
  // lines must be added again each frame.
  m.drawLines(extra_, viewProj);
  // Line renderers write depth; see-through ones blend over what is behind.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Depth writing is still on here, so ribbons hide the see-through shapes and particles behind
  // them.
  m.drawColored(m.lineTriangles, viewProj);
  glDisable(GL_BLEND);
  // Canvases are handed overlayLines, so they must run before that list is drawn below.
  m.canvases.render(world, viewProj, m.overlayLines);

  // See-through shapes last, far to near, without writing depth.
  std::sort(m.transparent.begin(), m.transparent.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
  // Blending is set again because it was switched off above and the canvases have drawn in
  // between.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Without depth writes, a see-through shape does not block others that overlap it, while opaque
  // ones still hide it.
  glDepthMask(GL_FALSE);
  // The ribbon and line passes left another program bound.
  glUseProgram(m.lit);
  for (const DrawItem& d : m.transparent) drawItem(d);
  glBindVertexArray(0);
  // Particles follow in the order they were collected; they are not sorted in among the
  // see-through shapes.
  m.drawColored(m.effectTriangles, viewProj);
  // Must be restored, since glClear leaves the depth buffer alone while depth writing is off and
  // the next frame would start with old depth.
  glDepthMask(GL_TRUE);

  // From here on drawing order alone decides what is on top; blending stays on for overlay lines
  // and films.
  glDisable(GL_DEPTH_TEST);
  m.drawLines(m.overlayLines, viewProj);
  // Films before the eyes over everything, outlines and pointer rays included.
  if (!m.films.empty()) {
    // Films also blend over one another, so the one nearest the eye has to come last.
    std::sort(m.films.begin(), m.films.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    // drawLines has bound the line program, and drawItem needs the lit one.
    glUseProgram(m.lit);
    for (const DrawItem& d : m.films) drawItem(d);
    glBindVertexArray(0);
  }
  // Gives back the usual state for whatever draws next in this context.
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glUseProgram(0);

  // Counts draw items rather than colliders: a capsule with a straight part adds three and a blob
  // shadow adds one. Lines, canvases and particles are not counted.
  lastShapes_ = static_cast<int>(m.opaque.size() + m.transparent.size() + m.films.size());
  extra_.clear();
}

}  // namespace engine
