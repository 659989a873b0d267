/*
 * Turns the world's UI canvases into a single batch of textured triangles and draws them with one
 * call. init builds the shader program, the font atlas texture and the vertex layout; until it
 * succeeds, render draws nothing. Each render collects the canvases afresh, lets their elements
 * fill a draw list, expands its quads into world-space vertices and uploads them. It also adds
 * pointer rays and a hit marker to the caller's DebugLines. The GL context must be current for
 * init, render and shutdown, and so for the destructor too.
 */
#include "engine/render/CanvasRenderer.h"

#include "engine/render/DebugLines.h"
#include "engine/render/GL.h"
#include "engine/render/ShaderProgram.h"
#include "engine/runtime/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/UIPointer.h"
#include "engine/ui/UISystem.h"

#include <vector>

namespace engine {

namespace {

const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// uv.z = 1 marks solid quads (no atlas lookup), so mip levels never fade them.
const char* const kFragment = R"(#version 330 core
in vec3 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
  float coverage = vUv.z > 0.5 ? 1.0 : texture(uAtlas, vUv.xy).r;
  if (vColor.a * coverage <= 0.002) discard;
  fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

}  // namespace

struct CanvasRenderer::Impl {
  GLuint program = 0, vao = 0, vbo = 0, atlas = 0;
  GLint uViewProj = -1, uAtlas = -1;
  // The vectors are cleared and refilled on each render, so their capacity carries over between
  // frames. The raw pointers in the next three are only meant for the render that collected them.
  std::vector<float> vertices;  // 10 floats each: position, uv + solid flag, colour
  std::vector<Canvas*> canvases;
  std::vector<UIElement*> elements;
  std::vector<UIPointer*> pointers;
  UIDrawList list;
};

CanvasRenderer::CanvasRenderer() = default;
CanvasRenderer::~CanvasRenderer() { shutdown(); }

// Works on a local Impl, so a failed shader link leaves impl_ empty.
bool CanvasRenderer::init(std::string& error) {
  shutdown();
  auto m = std::make_unique<Impl>();
  m->program = linkShaderProgram(kVertex, kFragment, error);
  if (!m->program) {
    error = "canvas " + error;
    return false;
  }
  m->uViewProj = glGetUniformLocation(m->program, "uViewProj");
  m->uAtlas = glGetUniformLocation(m->program, "uAtlas");

  const FontData& font = menuFont();
  glGenTextures(1, &m->atlas);
  glBindTexture(GL_TEXTURE_2D, m->atlas);
  // Atlas rows are tightly packed single bytes. With GL's default alignment of 4, a 510-texel row
  // would be read as 512 bytes and the glyphs would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.atlasWidth, font.atlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE, font.atlas);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);

  glGenVertexArrays(1, &m->vao);
  glBindVertexArray(m->vao);
  glGenBuffers(1, &m->vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
  // 40 bytes per vertex: position at 0, uv and solid flag at 12, colour at 24. render must push
  // its floats in this order.
  constexpr GLsizei stride = 10 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glBindVertexArray(0);
  // Handed over before the error check, because Impl has no destructor that frees GL objects:
  // shutdown() deletes them through impl_.
  impl_ = std::move(m);
  if (glGetError() != GL_NO_ERROR) {
    error = "OpenGL reported an error while setting up the canvas renderer";
    shutdown();
    return false;
  }
  return true;
}

void CanvasRenderer::shutdown() {
  if (!impl_) return;
  if (impl_->vbo) glDeleteBuffers(1, &impl_->vbo);
  if (impl_->vao) glDeleteVertexArrays(1, &impl_->vao);
  if (impl_->atlas) glDeleteTextures(1, &impl_->atlas);
  if (impl_->program) glDeleteProgram(impl_->program);
  impl_.reset();
}

void CanvasRenderer::render(World& world, const Mat4& viewProj, DebugLines& lines) {
  lastQuads_ = 0;
  if (!impl_) return;
  Impl& m = *impl_;
  const FontData& font = menuFont();
  // Quad uvs are in atlas texels; these factors scale them to 0..1.
  const float invW = 1.0f / static_cast<float>(font.atlasWidth), invH = 1.0f / static_cast<float>(font.atlasHeight);

  m.canvases.clear();
  if (UISystem* ui = UISystem::get(world)) ui->canvases(m.canvases);
  else world.scene().findObjectsOfType(m.canvases);
  m.vertices.clear();
  for (const Canvas* c : m.canvases) {
    m.elements.clear();
    c->elements(m.elements);
    m.list.clear();
    for (const UIElement* e : m.elements) e->draw(m.list, font);
    for (const UIQuad& q : m.list.quads) {
      // A uv rectangle of zero size marks a plain coloured quad.
      const bool solid = q.uvMin.x == q.uvMax.x && q.uvMin.y == q.uvMax.y;
      const Vec3 p[4] = {c->toWorld(q.min), c->toWorld({q.max.x, q.min.y}), c->toWorld(q.max), c->toWorld({q.min.x, q.max.y})};
      // Atlas rows run top down: the quad's top edge (max.y) takes uvMin.y.
      const float uv[4][2] = {{q.uvMin.x, q.uvMax.y}, {q.uvMax.x, q.uvMax.y}, {q.uvMax.x, q.uvMin.y}, {q.uvMin.x, q.uvMin.y}};
      // Two triangles share the diagonal from corner 0 to corner 2, giving 6 vertices or 60 floats
      // per quad.
      for (int k : {0, 1, 2, 0, 2, 3})
        m.vertices.insert(m.vertices.end(), {p[k].x, p[k].y, p[k].z, uv[k][0] * invW, uv[k][1] * invH, solid ? 1.0f : 0.0f,
                                             q.color.r, q.color.g, q.color.b, q.color.a});
      ++lastQuads_;
    }
  }

  // Rays that reach a canvas, up to the point they meet it.
  m.pointers.clear();
  // Done before the empty-batch return below, so pointer lines appear even when no canvas produced
  // a quad.
  world.scene().findObjectsOfType(m.pointers);
  for (const UIPointer* p : m.pointers)
    if (p->rayState().onCanvas) {
      const Color c = p->rayState().hovered ? Color{1.0f, 0.9f, 0.3f, 1} : Color{0.3f, 0.9f, 1.0f, 1};
      const Transform* from = p->rayOrigin.get();
      lines.line((from ? *from : p->transform()).position(), p->rayState().hit, c);
    }
  if (UISystem* ui = UISystem::get(world); ui && ui->screenPointer().onCanvas) {
    const Vec3 h = ui->screenPointer().hit;
    const Color c{1.0f, 0.3f, 0.2f, 1};
    // Three strokes, each 2 cm long, cross at the hit point.
    for (const Vec3 d : {Vec3{0.01f, 0, 0}, Vec3{0, 0.01f, 0}, Vec3{0, 0, 0.01f}}) lines.line(h - d, h + d, c);
  }

  if (m.vertices.empty()) return;
  glUseProgram(m.program);
  // Mat4 stores columns first, as GL expects, so no transpose.
  glUniformMatrix4fv(m.uViewProj, 1, GL_FALSE, &viewProj.m[0][0]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m.atlas);
  glUniform1i(m.uAtlas, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);  // coplanar layers: later quads cover earlier ones by order alone
  // Canvases stay visible from behind.
  glDisable(GL_CULL_FACE);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(float)), m.vertices.data(), GL_STREAM_DRAW);
  // Ten floats make a vertex: 2 quads give 120 floats, so 12 vertices.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m.vertices.size() / 10));
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Depth writes must come back on, since glClear skips the depth buffer while they are masked.
  // Depth testing stays enabled and culling disabled for whatever draws next.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glUseProgram(0);
}

}  // namespace engine
