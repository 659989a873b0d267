#pragma once
// Material: what a renderer's surface looks like, as plain state the game reads and writes
// (no GL). The viewer draws the colour (alpha below 1 is see-through), the main texture with
// its offset and scale, and lights the surface; the named properties and keywords are kept for
// game code and tests (a keyword such as "_EMISSION" also makes the viewer draw the surface
// self-lit by its "_EmissionColor", or by its colour when that property is unset).
//
// Names are case-sensitive. Setting a property that does not exist adds it (one allocation the
// first time); later sets of the same name allocate nothing.
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/scene/FieldVisitor.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vec4&) const = default;
  void visit(FieldVisitor& v);
};

struct FloatProperty {
  std::string name;
  float value = 0;
  void visit(FieldVisitor& v);
};
struct ColorProperty {
  std::string name;
  Color value;
  void visit(FieldVisitor& v);
};
struct VectorProperty {
  std::string name;
  Vec4 value;
  void visit(FieldVisitor& v);
};
// Offset and scale of a named texture slot other than the main one ("_DetailAlbedoMap").
struct TextureTransform {
  std::string name;
  Vec2 offset{0, 0};
  Vec2 scale{1, 1};
  void visit(FieldVisitor& v);
};

// Name under which the main texture's offset and scale are also reached by name.
inline constexpr std::string_view kMainTextureName = "_MainTex";

struct Material {
  Color color{0.8f, 0.8f, 0.8f, 1.0f};  // linear RGBA
  // Procedural texture by content name: "" (none), "checker" (8 x 8 squares per unit of
  // texture space), or one of two films for overlays before the eyes, drawn unlit and
  // see-through where empty: "blood" (dark red drops, 8 x 8 cells per unit, and a rim towards
  // the mesh's edges) and "vignette" (a rim that closes in as the colour's alpha rises).
  // Texture coordinates run 0..1 across each face of the primitive meshes.
  std::string texture;
  Vec2 mainTextureOffset{0, 0};  // added to the texture coordinates (units of the texture)
  Vec2 mainTextureScale{1, 1};   // texture coordinates multiplied by this, before the offset
  std::vector<FloatProperty> floats;
  std::vector<ColorProperty> colors;
  std::vector<VectorProperty> vectors;
  std::vector<TextureTransform> textures;
  std::vector<std::string> keywords;  // the enabled ones, each once

  // Settings only: a material is designer data even when game code changes it at run time.
  void visit(FieldVisitor& v);

  bool hasProperty(std::string_view name) const;
  void setFloat(std::string_view name, float value);
  // The value, or `fallback` when there is no such float property.
  float getFloat(std::string_view name, float fallback = 0.0f) const;
  void setColor(std::string_view name, const Color& value);
  Color getColor(std::string_view name, const Color& fallback = Color::black()) const;
  void setVector(std::string_view name, const Vec4& value);
  Vec4 getVector(std::string_view name, const Vec4& fallback = {}) const;
  // "_MainTex" reaches mainTextureOffset / mainTextureScale; other names their own slot.
  void setTextureOffset(std::string_view name, const Vec2& offset);
  Vec2 getTextureOffset(std::string_view name) const;
  void setTextureScale(std::string_view name, const Vec2& scale);
  Vec2 getTextureScale(std::string_view name) const;

  void enableKeyword(std::string_view keyword);
  void disableKeyword(std::string_view keyword);
  bool isKeywordEnabled(std::string_view keyword) const;
};

}  // namespace engine
