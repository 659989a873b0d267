#include "engine/scene/GameObject.h"

#include "engine/scene/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}
GameObject::~GameObject() = default;

World& GameObject::world() const { return scene_->world(); }

void GameObject::attach(std::unique_ptr<Component> c) { scene_->attachComponent(*this, std::move(c)); }

void GameObject::setTag(std::string t) {
  if (t == tag_) return;
  std::string old = std::move(tag_);
  tag_ = std::move(t);
  scene_->tagChanged(*this, old);
}

void GameObject::setLayer(int layer) {
  if (layer < 0 || layer > 31 || layer == layer_) return;
  layer_ = layer;
  scene_->layerChanged(*this);
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshActiveInHierarchy();
}

void GameObject::refreshActiveInHierarchy() {
  const Transform* p = transform_->parent();
  const bool now = activeSelf_ && (p == nullptr || p->gameObject().activeInHierarchy());
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  scene_->onActiveChanged(*this, now);
  // By index: a child's onEnable/onDisable may add children here and reallocate the list.
  const std::vector<Transform*>& kids = transform_->children();
  for (size_t i = 0; i < kids.size(); ++i) kids[i]->gameObject().refreshActiveInHierarchy();
}

}  // namespace engine
