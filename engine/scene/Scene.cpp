#include "engine/scene/Scene.h"

#include <algorithm>

namespace engine {

namespace {
// SplitMix64: a cheap, well-mixed permutation key for the order shuffle test switch.
uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}
}  // namespace

Scene::Scene(World* world) : world_(world) {}

Scene::~Scene() { clear(); }

GameObject& Scene::createObject(std::string name, Transform* parent) {
  std::unique_ptr<GameObject> g(new GameObject(*this, std::move(name)));
  GameObject& ref = *g;
  ref.instanceId_ = nextInstanceId();
  ref.sequence_ = nextSequence_++;
  ref.storeIndex_ = objects_.size();
  objects_.push_back(std::move(g));
  ++liveObjects_;
  auto t = std::make_unique<Transform>();
  Transform* tp = t.get();
  tp->started_ = true;  // transforms have no per-frame work
  ref.transform_ = tp;
  roots_.push_back(&ref);
  attachComponent(ref, std::move(t));
  tags_[ref.tag_].push_back(&ref);
  if (parent) {
    tp->setParent(parent, false);
    tp->clearMovedByUser();
  }
  return ref;
}

void Scene::attachComponent(GameObject& g, std::unique_ptr<Component> c) {
  Component& ref = *c;
  ref.gameObject_ = &g;
  ref.transform_ = &g.transform();
  ref.world_ = world_;
  ref.instanceId_ = nextInstanceId();
  ref.sequence_ = nextSequence_++;
  g.components_.push_back(std::move(c));
  countContactListener(ref, +1);
  if (g.tornDown_) return;  // added from the object's own teardown: freed with it, never started
  if (building()) {
    builtComponents_.push_back(&ref);
    return;
  }
  if (g.activeInHierarchy()) {
    const Ref<Component> alive(&ref);  // onCreate may destroy its own object at once
    createComponent(ref);
    if (alive && ref.enabled_ && !ref.destroyed_ && !ref.enableCalled_ && g.activeInHierarchy()) enableComponent(ref);
  }
}

void Scene::createComponent(Component& c) {
  if (c.created_) return;
  c.created_ = true;
  c.onCreate();
}

void Scene::enableComponent(Component& c) {
  // A tree being destroyed already ran its onDisables; re-activation from a teardown hook must
  // not start anything again.
  if (c.gameObject_->tornDown_) return;
  c.enableCalled_ = true;
  addToHooks(c);
  if (!c.started_ && !c.pendingStart_) {
    c.pendingStart_ = true;
    pendingStart_.push_back(&c);
  }
  c.onEnable();
}

void Scene::disableComponent(Component& c) {
  c.enableCalled_ = false;
  const Ref<Component> alive(&c);
  c.onDisable();
  // If onDisable destroyed it at once, listeners already heard onComponentDestroyed.
  if (!alive) return;
  for (SceneListener* l : listeners_) l->onComponentDisabled(c);
}

void Scene::onActiveChanged(GameObject& g, bool nowActive) {
  // A snapshot of handles: hooks may add components to this object (those start on their own,
  // under the new state), remove some (an index would skip the next one) or destroy the object.
  const Ref<GameObject> alive(&g);
  std::vector<Ref<Component>> comps;
  comps.reserve(g.components_.size());
  for (const auto& c : g.components_) comps.emplace_back(c.get());
  for (const Ref<Component>& r : comps) {
    Component* c = r.get();
    if (!c || c->destroyed_) continue;
    // Components added inside a build scope start when it ends; live ones pair up as usual.
    if (building() && !c->created_) continue;
    if (nowActive) {
      createComponent(*c);
      if (!alive) return;
      if (r && c->enabled_ && !c->enableCalled_ && !c->destroyed_ && g.activeInHierarchy()) enableComponent(*c);
    } else if (c->enableCalled_) {
      disableComponent(*c);
    }
    if (!alive) return;
    // A hook flipped the object back (setActive from onDisable, say): the nested change has
    // already brought every component in line with the new state.
    if (g.activeInHierarchy() != nowActive) return;
  }
}

void Scene::endBuild() {
  if (--buildDepth_ > 0) return;
  // Refs, not pointers: an onCreate may destroy other built components (or its own object) at
  // once, and this list is no longer the one destroyImmediate cleans.
  std::vector<Ref<Component>> built(builtComponents_.begin(), builtComponents_.end());
  builtComponents_.clear();
  for (const Ref<Component>& r : built) {
    Component* c = r.get();
    if (!c || c->destroyed_ || !c->gameObject_->activeInHierarchy()) continue;
    createComponent(*c);
    if (r && c->enabled_ && !c->enableCalled_ && !c->destroyed_ && c->gameObject_->activeInHierarchy())
      enableComponent(*c);
  }
}

uint64_t Scene::orderKey(const Component& c) const {
  return shuffleSeed_ ? mix(c.sequence_ ^ *shuffleSeed_) : c.sequence_;
}

void Scene::setShuffleSeed(std::optional<uint64_t> seed) {
  shuffleSeed_ = seed;
  // Lists built under the old key are not sorted under the new one, and insertSorted's binary
  // search needs them sorted.
  for (HookList& list : hooks_) {
    if (list.running) continue;  // re-sorted when it ends would need more state; not a use case
    std::stable_sort(list.entries.begin(), list.entries.end(), [this](const Component* a, const Component* b) {
      const int oa = a->executionOrder(), ob = b->executionOrder();
      if (oa != ob) return oa < ob;
      return orderKey(*a) < orderKey(*b);
    });
  }
}

void Scene::insertSorted(HookList& list, Component* c) {
  auto less = [this](const Component* a, const Component* b) {
    const int oa = a->executionOrder(), ob = b->executionOrder();
    if (oa != ob) return oa < ob;
    return orderKey(*a) < orderKey(*b);
  };
  auto& e = list.entries;
  // Fast path: new components usually sort last.
  if (e.empty() || (e.back() && less(e.back(), c))) {
    e.push_back(c);
    return;
  }
  auto it = std::upper_bound(e.begin(), e.end(), c, [&](const Component* x, const Component* y) {
    if (!y) return true;
    if (!x) return false;
    return less(x, y);
  });
  e.insert(it, c);
}

void Scene::addToHooks(Component& c) {
  if (dynamic_cast<Transform*>(&c)) return;
  for (int h = 0; h < Component::kHookCount; ++h) {
    const uint8_t bit = static_cast<uint8_t>(1u << h);
    if ((c.inHookList_ & bit) || (c.optedOut_ & bit)) continue;
    c.inHookList_ |= bit;
    HookList& list = hooks_[h];
    if (list.running)
      list.pending.push_back(&c);
    else
      insertSorted(list, &c);
  }
}

void Scene::removeFromHooks(Component& c) {
  for (int h = 0; h < Component::kHookCount; ++h) {
    const uint8_t bit = static_cast<uint8_t>(1u << h);
    if (!(c.inHookList_ & bit)) continue;
    c.inHookList_ &= static_cast<uint8_t>(~bit);
    HookList& list = hooks_[h];
    auto pit = std::find(list.pending.begin(), list.pending.end(), &c);
    if (pit != list.pending.end()) {
      list.pending.erase(pit);
      continue;
    }
    auto it = std::find(list.entries.begin(), list.entries.end(), &c);
    if (it == list.entries.end()) continue;
    if (list.running) {
      *it = nullptr;
      list.needsCompact = true;
    } else {
      list.entries.erase(it);
    }
  }
}

void Scene::runFirstUpdates() {
  // Components enabled by an onFirstUpdate are started in the same pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c) continue;
    c->pendingStart_ = false;
    if (c->started_ || c->destroyed_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->onFirstUpdate();
  }
  pendingStart_.clear();
}

namespace {
// One hook's call, chosen at compile time so that the dispatch loop carries no switch.
template <Component::Hook H>
void callHook(Component& c) {
  if constexpr (H == Component::kUpdateHook) c.onUpdate();
  else if constexpr (H == Component::kAfterAnimationHook) c.onAfterAnimation();
  else c.onPhysicsStep();
}
}  // namespace

template <Component::Hook H>
void Scene::runHookList(HookList& list) {
  constexpr uint8_t bit = static_cast<uint8_t>(1u << H);
  const size_t n = list.entries.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list.entries[i];
    if (!c || !c->started_ || !c->enableCalled_) continue;
    callHook<H>(*c);
    // The entry is nulled if the component was destroyed during its own hook.
    if (list.entries[i] == c && (c->optedOut_ & bit)) {
      c->inHookList_ &= static_cast<uint8_t>(~bit);
      list.entries[i] = nullptr;
      list.needsCompact = true;
    }
  }
}

void Scene::runHook(Component::Hook hook) {
  HookList& list = hooks_[hook];
  ++list.running;
  switch (hook) {
    case Component::kUpdateHook: runHookList<Component::kUpdateHook>(list); break;
    case Component::kAfterAnimationHook: runHookList<Component::kAfterAnimationHook>(list); break;
    case Component::kPhysicsStepHook: runHookList<Component::kPhysicsStepHook>(list); break;
    default: break;
  }
  if (--list.running > 0) return;
  if (list.needsCompact) {
    list.entries.erase(std::remove(list.entries.begin(), list.entries.end(), nullptr), list.entries.end());
    list.needsCompact = false;
  }
  if (!list.pending.empty()) {
    std::vector<Component*> pending;
    pending.swap(list.pending);
    for (Component* c : pending) insertSorted(list, c);
  }
}

void Scene::destroy(GameObject* g) {
  if (!g || g->pendingDestroy_ || g->tornDown_) return;
  g->pendingDestroy_ = true;
  pendingDestroyObjects_.emplace_back(g);
}

void Scene::destroy(Component* c) {
  if (!c || c->destroyed_ || dynamic_cast<Transform*>(c)) return;
  pendingDestroyComponents_.emplace_back(c);
}

void Scene::collectSubtree(GameObject& g, std::vector<GameObject*>& out) {
  out.push_back(&g);
  auto& kids = g.transform_->children_;
  for (size_t i = 0; i < kids.size();) {
    GameObject& c = kids[i]->gameObject();
    if (c.tornDown_) {
      // An outer teardown (a child destroying its parent from its own onDestroy) owns this
      // subtree and frees it; cut it loose so nothing here points at it or frees it twice.
      kids[i]->parent_ = nullptr;
      kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    collectSubtree(c, out);
    ++i;
  }
}

void Scene::destroyImmediate(GameObject* g) {
  if (!g || g->tornDown_) return;
  std::vector<GameObject*> tree;
  collectSubtree(*g, tree);
  for (GameObject* o : tree) o->tornDown_ = true;
  // onDisable for the whole tree, then onDestroy for the whole tree, then free.
  for (GameObject* o : tree)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.enableCalled_) disableComponent(c);
    }
  for (GameObject* o : tree)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.destroyed_) continue;
      c.destroyed_ = true;
      countContactListener(c, -1);
      if (c.created_) c.onDestroy();
    }
  for (GameObject* o : tree)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      // Components added during teardown were never created; mark them too.
      if (!c.destroyed_) {
        c.destroyed_ = true;
        countContactListener(c, -1);
      }
      for (SceneListener* l : listeners_) l->onComponentDestroyed(c);
    }
  Transform* parent = g->transform_->parent_;
  if (parent) {
    auto& sib = parent->children_;
    sib.erase(std::find(sib.begin(), sib.end(), g->transform_));
    g->transform_->parent_ = nullptr;
  } else {
    removeRoot(*g);
  }
  // Free children before parents.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) freeObject(*it);
}

void Scene::freeObject(GameObject* g) {
  for (auto& c : g->components_) {
    removeFromHooks(*c);
    std::replace(pendingStart_.begin(), pendingStart_.end(), c.get(), static_cast<Component*>(nullptr));
    std::replace(builtComponents_.begin(), builtComponents_.end(), c.get(), static_cast<Component*>(nullptr));
  }
  builtComponents_.erase(std::remove(builtComponents_.begin(), builtComponents_.end(), nullptr),
                         builtComponents_.end());
  auto& tagged = tags_[g->tag_];
  tagged.erase(std::remove(tagged.begin(), tagged.end(), g), tagged.end());
  g->transform_->children_.clear();
  // Components are freed in reverse order so the Transform (first) goes last.
  while (!g->components_.empty()) g->components_.pop_back();
  objects_[g->storeIndex_].reset();
  --liveObjects_;
  needsCompact_ = true;
}

void Scene::destroyImmediate(Component* c) {
  if (!c || c->destroyed_ || dynamic_cast<Transform*>(c)) return;
  // Its object is being torn down: the teardown destroys it in order (removing it here would
  // shift the teardown's component loop past a sibling).
  if (c->gameObject_->tornDown_) return;
  GameObject& g = *c->gameObject_;
  const Ref<Component> alive(c);
  if (c->enableCalled_) disableComponent(*c);
  if (!alive || c->destroyed_) return;  // its onDisable destroyed it (or its object) already
  c->destroyed_ = true;
  countContactListener(*c, -1);
  if (c->created_) c->onDestroy();
  if (!alive) return;  // its onDestroy destroyed its object, which freed it
  for (SceneListener* l : listeners_) l->onComponentDestroyed(*c);
  removeFromHooks(*c);
  std::replace(pendingStart_.begin(), pendingStart_.end(), c, static_cast<Component*>(nullptr));
  builtComponents_.erase(std::remove(builtComponents_.begin(), builtComponents_.end(), c), builtComponents_.end());
  auto it = std::find_if(g.components_.begin(), g.components_.end(),
                         [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  if (it != g.components_.end()) g.components_.erase(it);
}

void Scene::flushDestroyed() {
  // Destroy handlers may queue more; loop until nothing is pending.
  while (!pendingDestroyComponents_.empty() || !pendingDestroyObjects_.empty()) {
    std::vector<Ref<Component>> comps;
    comps.swap(pendingDestroyComponents_);
    for (auto& r : comps) destroyImmediate(r.get());
    std::vector<Ref<GameObject>> objs;
    objs.swap(pendingDestroyObjects_);
    for (auto& r : objs) destroyImmediate(r.get());
  }
  compactObjects();
}

void Scene::compactObjects() {
  if (!needsCompact_) return;
  needsCompact_ = false;
  objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
  for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->storeIndex_ = i;
}

void Scene::destroyAllExceptKept() {
  std::vector<GameObject*> doomed;
  for (GameObject* r : roots_)
    if (!r->keepOnLoad_) doomed.push_back(r);
  for (GameObject* r : doomed) destroyImmediate(r);
  // Pending requests stay: those of kept objects still stand, the others resolve to null.
  compactObjects();
}

void Scene::clear() {
  for (SceneListener* l : listeners_) l->onSceneCleared();
  while (!roots_.empty()) destroyImmediate(roots_.back());
  pendingDestroyObjects_.clear();
  pendingDestroyComponents_.clear();
  objects_.clear();
}

GameObject* Scene::findWithTag(std::string_view tag) const {
  auto it = tags_.find(std::string(tag));
  if (it == tags_.end()) return nullptr;
  for (GameObject* g : it->second)
    if (g->activeInHierarchy()) return g;
  return nullptr;
}

void Scene::findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
  auto it = tags_.find(std::string(tag));
  if (it == tags_.end()) return;
  for (GameObject* g : it->second)
    if (g->activeInHierarchy()) out.push_back(g);
}

GameObject* Scene::find(std::string_view nameOrPath) const {
  if (!nameOrPath.empty() && nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
  const size_t slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    for (const auto& g : objects_)
      if (g && !g->tornDown_ && g->activeInHierarchy() && g->name_ == nameOrPath) return g.get();
    return nullptr;
  }
  const std::string_view rootName = nameOrPath.substr(0, slash);
  for (GameObject* r : roots_) {
    if (r->name_ != rootName) continue;
    if (Transform* t = r->transform_->find(nameOrPath.substr(slash + 1)))
      if (t->gameObject().activeInHierarchy()) return &t->gameObject();
  }
  return nullptr;
}

std::vector<GameObject*> Scene::objectsInOrder() const {
  std::vector<GameObject*> out;
  out.reserve(liveObjects_);
  for (const auto& g : objects_)
    if (g && !g->tornDown_) out.push_back(g.get());
  return out;
}

void Scene::tagChanged(GameObject& g, const std::string& oldTag) {
  auto& from = tags_[oldTag];
  from.erase(std::remove(from.begin(), from.end(), &g), from.end());
  auto& to = tags_[g.tag_];
  auto it = std::upper_bound(to.begin(), to.end(), &g,
                             [](const GameObject* a, const GameObject* b) { return a->sequence_ < b->sequence_; });
  to.insert(it, &g);
}

void Scene::layerChanged(GameObject& g) {
  for (SceneListener* l : listeners_) l->onLayerChanged(g);
}

void Scene::countContactListener(Component& c, int delta) {
  if (!c.listensToContacts()) return;
  GameObject& g = *c.gameObject_;
  const bool before = !g.contactListeners_.empty();
  // Components are attached at the end of the list, so appending keeps the component order.
  if (delta > 0) {
    g.contactListeners_.push_back(&c);
  } else if (auto it = std::find(g.contactListeners_.begin(), g.contactListeners_.end(), &c);
             it != g.contactListeners_.end()) {
    g.contactListeners_.erase(it);
  }
  if (before == !g.contactListeners_.empty()) return;
  for (SceneListener* l : listeners_) l->onContactListenersChanged(g);
}

void Scene::notifyParentChanged(Transform& t) {
  for (SceneListener* l : listeners_) l->onParentChanged(t);
}

void Scene::removeRoot(GameObject& g) {
  auto it = std::find(roots_.begin(), roots_.end(), &g);
  if (it != roots_.end()) roots_.erase(it);
}

int Scene::rootIndex(const GameObject& g) const {
  auto it = std::find(roots_.begin(), roots_.end(), &g);
  return it == roots_.end() ? -1 : static_cast<int>(it - roots_.begin());
}

void Scene::removeListener(SceneListener* l) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

}  // namespace engine
