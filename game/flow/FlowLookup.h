#pragma once
// Lookups the menu components share at their first update: a component on the object with a
// tag (the oldest active one), or null when there is no such object or component.
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <string_view>

template <class T>
T* componentOnTagged(engine::Scene& scene, std::string_view tag) {
  engine::GameObject* g = scene.findWithTag(tag);
  return g ? g->getComponent<T>() : nullptr;
}

// The head (the object tagged "MainCamera"), or null.
inline engine::Transform* headTransform(engine::Scene& scene) {
  engine::GameObject* g = scene.findWithTag("MainCamera");
  return g ? &g->transform() : nullptr;
}
