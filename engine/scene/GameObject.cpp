#include "engine/scene/GameObject.h"

#include "engine/scene/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}
GameObject::~GameObject() = default;

Object* firstComponentAccepted(GameObject& g, bool (*accepts)(Object*)) {
  for (const auto& c : g.components())
    if (!c->destroyed_ && accepts(c.get())) return c.get();
  return nullptr;
}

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
  // The hooks called below may destroy this object, or any child, at once.
  const Ref<GameObject> alive(this);
  scene_->onActiveChanged(*this, now);
  // Gone, or flipped back by a hook (whose nested refresh already handled the children).
  if (!alive || activeInHierarchy_ != now || transform_->children().empty()) return;
  // A snapshot of handles: a child's hooks may add, remove or destroy children of this object.
  // Children added meanwhile were created under the new state and need no refresh.
  std::vector<Ref<GameObject>> kids;
  kids.reserve(transform_->children().size());
  for (Transform* c : transform_->children()) kids.emplace_back(&c->gameObject());
  for (const Ref<GameObject>& k : kids)
    if (GameObject* c = k.get()) c->refreshActiveInHierarchy();
}

}  // namespace engine
