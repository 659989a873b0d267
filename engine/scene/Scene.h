#pragma once
// Scene: owns every GameObject, runs the component lifecycle and keeps the per-hook dispatch
// lists. The World drives it through the frame; game code mostly uses createObject, destroy
// and the lookups.
//
// Order within one callback point is deterministic: by executionOrder(), then creation order.
// setShuffleSeed() permutes creation order by a seed (a test switch that makes hidden order
// dependencies show up).
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneListener.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class World;

class Scene {
 public:
  explicit Scene(World* world = nullptr);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  World& world() const { return *world_; }
  bool hasWorld() const { return world_ != nullptr; }

  // New active object at the origin, as a root or under parent (local pose identity).
  GameObject& createObject(std::string name, Transform* parent = nullptr);

  // --- destruction ---
  // Deferred to the end of the frame (flushDestroyed); the object keeps answering lookups until
  // then. Null, already pending and already freed targets are ignored.
  void destroy(GameObject* g);
  void destroy(Component* c);
  // Immediate: onDisable then onDestroy for the whole subtree, then freed.
  void destroyImmediate(GameObject* g);
  void destroyImmediate(Component* c);
  void flushDestroyed();
  // Immediately destroys every root object not kept across scene loads.
  void destroyAllExceptKept();
  // Immediately destroys every object (shutdown).
  void clear();

  // --- lookups ---
  // Oldest active object with this tag, or null.
  GameObject* findWithTag(std::string_view tag) const;
  // Every active object with this tag, oldest first.
  void findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
  // An active object by '/'-separated path from a root ("Player/Head"), or by bare name
  // (oldest match) when the text has no '/'.
  GameObject* find(std::string_view nameOrPath) const;
  // Components of type T in creation order of their objects; inactive objects and disabled
  // components are included only when includeInactive is set.
  template <class T>
  void findObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    for (GameObject* g : objectsInOrder())
      if (includeInactive || g->activeInHierarchy())
        for (const auto& c : g->components())
          if (auto* t = dynamic_cast<T*>(c.get());
              t && !c->destroyed_ && (includeInactive || c->enabled()))
            out.push_back(t);
  }
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    std::vector<T*> all;
    findObjectsOfType(all, includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  const std::vector<GameObject*>& roots() const { return roots_; }
  size_t objectCount() const { return liveObjects_; }

  // --- driven by the World ---
  // Runs onFirstUpdate for every component waiting for it.
  void runFirstUpdates();
  // Runs one per-frame or per-step hook over its list.
  void runHook(Component::Hook hook);
  // Number of components currently in a hook's list (for tests and benches).
  size_t hookListSize(Component::Hook hook) const { return hooks_[hook].entries.size(); }

  // While a BuildScope lives, added components get no onCreate/onEnable; when the outermost
  // scope ends they run, in creation order, for every component whose object is active. Used by
  // loaders and cloning so that fields are set before onCreate.
  class BuildScope {
   public:
    explicit BuildScope(Scene& s) : s_(s) { ++s_.buildDepth_; }
    ~BuildScope() { s_.endBuild(); }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Scene& s_;
  };
  bool building() const { return buildDepth_ > 0; }

  // Counts transform changes made by game code (physics write-backs do not count): an unchanged
  // count tells a reader that no transform was moved by the game since it last looked.
  uint64_t userMoveCount() const { return userMoves_; }

  void addListener(SceneListener* l) { listeners_.push_back(l); }
  void removeListener(SceneListener* l);
  // Takes effect at once: the dispatch lists are re-sorted (call it between callback points).
  void setShuffleSeed(std::optional<uint64_t> seed);

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  struct HookList {
    std::vector<Component*> entries;
    std::vector<Component*> pending;  // added while the list was running
    int running = 0;
    bool needsCompact = false;
  };

  void attachComponent(GameObject& g, std::unique_ptr<Component> c);
  void createComponent(Component& c);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void onActiveChanged(GameObject& g, bool nowActive);
  void addToHooks(Component& c);
  void removeFromHooks(Component& c);
  void insertSorted(HookList& list, Component* c);
  template <Component::Hook H>
  void runHookList(HookList& list);
  uint64_t orderKey(const Component& c) const;
  void endBuild();
  void tagChanged(GameObject& g, const std::string& oldTag);
  void layerChanged(GameObject& g);
  // Bookkeeping of GameObject::contactListeners_: called once when a component is attached and
  // once when it is marked destroyed.
  void countContactListener(Component& c, int delta);
  void notifyParentChanged(Transform& t);
  void addRoot(GameObject& g) { roots_.push_back(&g); }
  void removeRoot(GameObject& g);
  int rootIndex(const GameObject& g) const;
  void collectSubtree(GameObject& g, std::vector<GameObject*>& out);
  void freeObject(GameObject* g);
  void compactObjects();
  std::vector<GameObject*> objectsInOrder() const;
  int nextInstanceId() { return nextInstanceId_++; }

  World* world_;
  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; freed entries null
  size_t liveObjects_ = 0;
  bool needsCompact_ = false;  // objects_ holds freed (null) entries
  std::vector<GameObject*> roots_;
  std::unordered_map<std::string, std::vector<GameObject*>> tags_;
  HookList hooks_[Component::kHookCount];
  std::vector<Component*> pendingStart_;
  std::vector<Ref<GameObject>> pendingDestroyObjects_;
  std::vector<Ref<Component>> pendingDestroyComponents_;
  std::vector<Component*> builtComponents_;
  std::vector<SceneListener*> listeners_;
  std::optional<uint64_t> shuffleSeed_;
  uint64_t nextSequence_ = 1;
  uint64_t userMoves_ = 0;
  int nextInstanceId_ = 1;
  int buildDepth_ = 0;
};

}  // namespace engine
