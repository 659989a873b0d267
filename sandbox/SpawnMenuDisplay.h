#pragma once
// The icon and name a spawn menu shows for the copy it has just spawned, shared by the
// character menu and the object menus.
//
// With a UtilityRef on the copy's root: the icon is its iconMaterial (the menu's questionMark
// when it has none) and the name its utilityName, or "unknown" when the copy's object has an
// empty name. Without a UtilityRef: questionMark and "unknown". A missing image, text or
// material is skipped.
#include "engine/render/MaterialAsset.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"

#include <string>

inline constexpr const char* kUnknownUtilityName = "unknown";

// Shows `material` on `image`: its colour as the fill and its texture as the icon drawn over it
// when the texture names a menu icon (other textures draw the plain fill).
void showIconMaterial(engine::UIImage& image, const engine::MaterialAsset& material);

// The menu display after `copy` was spawned (see above).
void showSpawnedItem(const engine::GameObject& copy, engine::UIImage* iconImage, engine::Text* nameText,
                     const engine::MaterialAsset* questionMark);
