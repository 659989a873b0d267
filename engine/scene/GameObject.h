#pragma once
// GameObject: a named node of the scene with a Transform and components. The scene owns it;
// everything else holds Ref<GameObject>. Create objects through Scene::createObject.
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;

class GameObject final : public Object {
 public:
  static constexpr const char* kTypeName = "GameObject";
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t);
  bool compareTag(std::string_view t) const { return tag_ == t; }
  // Physics layer, 0..31.
  int layer() const { return layer_; }
  void setLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() const { return *transform_; }
  Scene& scene() const { return *scene_; }
  World& world() const;
  // Deferred destroy requested (the object still answers lookups until the end of the frame).
  bool isPendingDestroy() const { return pendingDestroy_; }

  // Adds a component. If the object is active (and the scene is not building a loaded tree),
  // onCreate and onEnable run inside this call; onFirstUpdate runs at the next callback point.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }

  // First component of type T (or derived) on this object, else null.
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  void getComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
  }
  // Searches this object, then its ancestors. Inactive objects are skipped unless asked.
  template <class T>
  T* getComponentInParent(bool includeInactive = false) const {
    for (const Transform* t = transform_; t; t = t->parent()) {
      const GameObject& g = t->gameObject();
      if (!includeInactive && !g.activeInHierarchy()) continue;
      if (T* c = g.getComponent<T>()) return c;
    }
    return nullptr;
  }
  // Depth-first, this object first, children in order.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* c = getComponent<T>()) return c;
    for (Transform* ch : transform_->children())
      if (T* c = ch->gameObject().getComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
  }
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    getComponents(out);
    for (Transform* ch : transform_->children())
      ch->gameObject().getComponentsInChildren(out, includeInactive);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Some component of this object listens to contacts or triggers (Component::listensToContacts):
  // counted from when it is added until it is destroyed, enabled or not, so a listener that is
  // disabled while touching keeps its pair (and gets a stay, not a second begin, when enabled
  // again). The physics world hears when this changes (SceneListener::onContactListenersChanged).
  bool hasContactListeners() const { return !contactListeners_.empty(); }
  // Those components, in the order they were added (their order in components()): contact
  // delivery walks these alone, so an object with many colliders and one listener costs one call
  // per event, not one per component.
  const std::vector<Component*>& contactListeners() const { return contactListeners_; }

  // Objects kept across scene loads (only root objects; a child follows its root).
  void setKeepOnSceneLoad(bool keep) { keepOnLoad_ = keep; }
  bool keepOnSceneLoad() const { return keepOnLoad_; }

 private:
  friend class Scene;
  friend class Transform;
  GameObject(Scene& scene, std::string name);
  void attach(std::unique_ptr<Component> c);
  void refreshActiveInHierarchy();

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  bool keepOnLoad_ = false;
  bool tornDown_ = false;
  uint64_t sequence_ = 0;
  size_t storeIndex_ = 0;  // index in the scene's object store
  std::vector<Component*> contactListeners_;  // live components with listensToContacts()
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
