/*
 * Stores a surface's settings and answers lookups by name. Each kind of property has its own list,
 * searched from the front by the shared findNamed() helpers; a set overwrites the first match or
 * appends a new entry, and a get falls back to a default without adding anything. The main texture
 * is the exception: its offset and scale live in plain members, so the texture functions test for
 * its name before they search. The visit() functions hand the same lists to loading, cloning and
 * the inspector.
 */
#include "engine/render/Material.h"

#include <algorithm>

namespace engine {

void Vec4::visit(FieldVisitor& v) {
  v.field("x", x);
  v.field("y", y);
  v.field("z", z);
  v.field("w", w);
}

void FloatProperty::visit(FieldVisitor& v) {
  v.field("name", name);
  v.field("value", value);
}
void ColorProperty::visit(FieldVisitor& v) {
  v.field("name", name);
  v.field("value", value);
}
void VectorProperty::visit(FieldVisitor& v) {
  v.field("name", name);
  v.field("value", value);
}
void TextureTransform::visit(FieldVisitor& v) {
  v.field("name", name);
  v.field("offset", offset);
  v.field("scale", scale);
}

void Material::visit(FieldVisitor& v) {
  v.field("color", color);
  v.field("texture", texture);
  v.field("mainTextureOffset", mainTextureOffset);
  v.field("mainTextureScale", mainTextureScale);
  v.field("floats", floats);
  v.field("colors", colors);
  v.field("vectors", vectors);
  v.field("textures", textures);
  v.field("keywords", keywords);
}

namespace {

template <class P>
P* findNamed(std::vector<P>& list, std::string_view name) {
  // Names can repeat in a list filled through visit(); the first entry then wins for reads and
  // writes alike. The pointer returned is good only until the list grows.
  for (P& p : list)
    if (p.name == name) return &p;
  return nullptr;
}
template <class P>
const P* findNamed(const std::vector<P>& list, std::string_view name) {
  for (const P& p : list)
    if (p.name == name) return &p;
  return nullptr;
}
template <class P, class V>
void setNamed(std::vector<P>& list, std::string_view name, const V& value) {
  if (P* p = findNamed(list, name)) {
    p->value = value;
    return;
  }
  // The entry is complete before push_back, so a name or value that refers into this same list is
  // copied before growth can move it.
  P p;
  p.name = std::string(name);
  p.value = value;
  list.push_back(std::move(p));
}

}  // namespace

bool Material::hasProperty(std::string_view name) const {
  // The lists are independent, so one name may be both a float and a colour. The main texture name
  // counts as present even with no texture set; keywords are not looked at.
  return findNamed(floats, name) || findNamed(colors, name) || findNamed(vectors, name) || findNamed(textures, name) ||
         name == kMainTextureName;
}

void Material::setFloat(std::string_view name, float value) { setNamed(floats, name, value); }
float Material::getFloat(std::string_view name, float fallback) const {
  const FloatProperty* p = findNamed(floats, name);
  return p ? p->value : fallback;
}
void Material::setColor(std::string_view name, const Color& value) { setNamed(colors, name, value); }
Color Material::getColor(std::string_view name, const Color& fallback) const {
  const ColorProperty* p = findNamed(colors, name);
  return p ? p->value : fallback;
}
void Material::setVector(std::string_view name, const Vec4& value) { setNamed(vectors, name, value); }
Vec4 Material::getVector(std::string_view name, const Vec4& fallback) const {
  const VectorProperty* p = findNamed(vectors, name);
  return p ? p->value : fallback;
}

void Material::setTextureOffset(std::string_view name, const Vec2& offset) {
  if (name == kMainTextureName) {
    mainTextureOffset = offset;
    return;
  }
  if (TextureTransform* t = findNamed(textures, name)) {
    t->offset = offset;
    return;
  }
  // The new slot keeps its default scale of 1, so setting only an offset does not shrink the
  // texture; a later setTextureScale() finds this same entry.
  TextureTransform t;
  t.name = std::string(name);
  t.offset = offset;
  textures.push_back(std::move(t));
}
Vec2 Material::getTextureOffset(std::string_view name) const {
  if (name == kMainTextureName) return mainTextureOffset;
  const TextureTransform* t = findNamed(textures, name);
  return t ? t->offset : Vec2{0, 0};
}
void Material::setTextureScale(std::string_view name, const Vec2& scale) {
  if (name == kMainTextureName) {
    mainTextureScale = scale;
    return;
  }
  if (TextureTransform* t = findNamed(textures, name)) {
    t->scale = scale;
    return;
  }
  TextureTransform t;
  t.name = std::string(name);
  t.scale = scale;
  textures.push_back(std::move(t));
}
Vec2 Material::getTextureScale(std::string_view name) const {
  if (name == kMainTextureName) return mainTextureScale;
  const TextureTransform* t = findNamed(textures, name);
  // An unknown slot reads as scale 1 and, in getTextureOffset(), offset 0, which together leave
  // texture coordinates unchanged.
  return t ? t->scale : Vec2{1, 1};
}

void Material::enableKeyword(std::string_view keyword) {
  // This check keeps each keyword in the list once, so enabling twice still needs one disable.
  if (keyword.empty() || isKeywordEnabled(keyword)) return;
  keywords.emplace_back(keyword);
}
void Material::disableKeyword(std::string_view keyword) {
  // Removes every match, so repeats that came in through visit() go too; an absent keyword changes
  // nothing.
  std::erase_if(keywords, [&](const std::string& k) { return k == keyword; });
}
bool Material::isKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

}  // namespace engine
