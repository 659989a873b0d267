/*
 * Turns the UtilityRef on a freshly spawned copy into a menu's icon and label. showSpawnedItem
 * picks the material and the name, and showIconMaterial splits the material into a fill colour and
 * an icon name.
 */
#include "sandbox/SpawnMenuDisplay.h"

#include "sandbox/UtilityRef.h"

namespace {

// Menu-font icon names (UIImage); "questionMark" is drawn by the fallback glyph.
bool isMenuIcon(const std::string& name) {
  return name == "questionMark" || engine::UIImage::iconCodepoint(name) != '?';
}

}  // namespace

void showIconMaterial(engine::UIImage& image, const engine::MaterialAsset& material) {
  image.color = material.material.color;
  image.icon = isMenuIcon(material.material.texture) ? material.material.texture : std::string();
}

void showSpawnedItem(const engine::GameObject& copy, engine::UIImage* iconImage, engine::Text* nameText,
                     const engine::MaterialAsset* questionMark) {
  const UtilityRef* info = copy.getComponent<UtilityRef>();
  const engine::MaterialAsset* icon = info ? info->iconMaterial.get() : nullptr;
  if (!icon) icon = questionMark;
  // With neither an iconMaterial nor a questionMark, the image keeps what it showed before.
  if (iconImage && icon) showIconMaterial(*iconImage, *icon);
  if (nameText) nameText->setText(info && !copy.name().empty() ? info->utilityName : std::string(kUnknownUtilityName));
}
