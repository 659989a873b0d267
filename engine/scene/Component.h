#pragma once
// Component: a behaviour attached to a GameObject. The scene calls its hooks at fixed points of
// the frame (see World for the order). Override only what you need: the default hook bodies are
// empty, and the first time one of the per-frame hooks (update, after animation, physics step)
// runs its default body the scene drops the component from that hook's list, so components pay
// nothing per step for hooks they do not override.
//
// Lifecycle rules:
// - onCreate runs once, when the component exists on an object that is active in the hierarchy
//   (for an added component, inside addComponent; for loaded or cloned trees, after all their
//   fields are set). Objects kept inactive (templates) never run it until activated.
// - onEnable / onDisable pair up with enabled && active-in-hierarchy changes.
// - onFirstUpdate runs once, at the next callback point (physics step or frame) after the
//   component became enabled, before its first onPhysicsStep or onUpdate. Fields written right
//   after addComponent are therefore seen by onFirstUpdate and never overwritten by the host.
// - Destroying: onDisable (if enabled) runs before onDestroy, and both run for the whole tree
//   before any child is torn down.
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Object.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace engine {

class GameObject;
class Transform;
class Scene;
class World;
class Collider;
struct Contact;

// Every component class names itself with ZOV_COMPONENT(Type). Besides the type name, the macro
// declares whether Type (or a base) overrides any contact or trigger hook, found at compile time
// from the hooks' member pointer types: such a component is a contact listener, and only pairs
// with a listener on some side are tracked at all (see PhysicsWorld.h).
#define ZOV_COMPONENT(Type)                                                                          \
 public:                                                                                             \
  static constexpr const char* kTypeName = #Type;                                                    \
  const char* typeName() const override { return kTypeName; }                                        \
  bool listensToContacts() const override {                                                          \
    return ::engine::overridesContactHooks<decltype(&Type::onContactBegin), decltype(&Type::onContactStay), \
                                           decltype(&Type::onContactEnd), decltype(&Type::onTriggerEnter), \
                                           decltype(&Type::onTriggerStay), decltype(&Type::onTriggerExit)>(); \
  }                                                                                                  \
                                                                                                     \
 private:

class Component : public Object {
 public:
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }
  // The object's transform (cached here: read by most components every step).
  Transform& transform() const { return *transform_; }
  Scene& scene() const;
  // The world that owns the scene (fixed for the scene's life; cached like the transform).
  World& world() const { return *world_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  virtual const char* typeName() const = 0;
  // Overrides some contact or trigger hook (declared by ZOV_COMPONENT; fixed for the type).
  virtual bool listensToContacts() const { return false; }
  // The reflected fields: designer settings (v.field) and run-time state (v.state); see
  // FieldVisitor.
  virtual void visit(FieldVisitor&) {}
  // Run by the scene and template loaders once a file has set the fields: empty when they make
  // sense, else one problem naming the field and its valid range ("mass: must be > 0 kg, got
  // -1"), which fails the load. Setters called at run time keep their own conventions.
  virtual std::string checkFields() const { return {}; }
  // Lower runs earlier within each callback point; ties keep creation order.
  virtual int executionOrder() const { return 0; }

  // Hook bits, used by the scene's dispatch lists.
  enum Hook : uint8_t { kUpdateHook = 0, kAfterAnimationHook = 1, kPhysicsStepHook = 2, kHookCount = 3 };

  // --- hooks (called by the host) ---
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onFirstUpdate() {}
  virtual void onUpdate() { optOut(kUpdateHook); }
  virtual void onAfterAnimation() { optOut(kAfterAnimationHook); }
  virtual void onPhysicsStep() { optOut(kPhysicsStepHook); }
  // Called by the animator of this object once per frame, after clips are posed.
  virtual void onIKPass(int /*layer*/) {}
  // Contacts and triggers, delivered after the solver step to the components of both objects
  // (and of the object that carries the rigid body). A class that overrides any of these six is
  // a contact listener (listensToContacts); pairs with no listener on either side cost the
  // physics step almost nothing and are never reported.
  virtual void onContactBegin(const Contact&) {}
  virtual void onContactStay(const Contact&) {}
  virtual void onContactEnd(const Contact&) {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  // A joint on this object broke; the joint is destroyed right after this call.
  virtual void onJointBroke(float /*breakForce*/) {}

 protected:
  Component() = default;

 private:
  friend class Scene;
  friend class GameObject;
  friend Object* firstComponentAccepted(GameObject& g, bool (*accepts)(Object*));
  void optOut(Hook h) { optedOut_ |= static_cast<uint8_t>(1u << h); }

  GameObject* gameObject_ = nullptr;
  Transform* transform_ = nullptr;  // gameObject_'s, which keeps it for its whole life
  World* world_ = nullptr;          // gameObject_'s scene's
  uint64_t sequence_ = 0;  // creation order within the scene
  bool enabled_ = true;
  bool created_ = false;       // onCreate has run
  bool enableCalled_ = false;  // onEnable ran without a matching onDisable
  bool started_ = false;       // onFirstUpdate has run
  bool pendingStart_ = false;  // queued for onFirstUpdate
  bool destroyed_ = false;     // onDestroy has run (or is being torn down)
  uint8_t optedOut_ = 0;       // hooks whose default body ran
  uint8_t inHookList_ = 0;     // hooks whose list holds this component
};

// True when any of the six hook member pointer types is not Component's own, i.e. the class or
// a base between it and Component overrides that hook.
template <class ContactBegin, class ContactStay, class ContactEnd, class TriggerEnter, class TriggerStay,
          class TriggerExit>
constexpr bool overridesContactHooks() {
  using ContactHook = void (Component::*)(const Contact&);
  using TriggerHook = void (Component::*)(Collider&);
  return !std::is_same_v<ContactBegin, ContactHook> || !std::is_same_v<ContactStay, ContactHook> ||
         !std::is_same_v<ContactEnd, ContactHook> || !std::is_same_v<TriggerEnter, TriggerHook> ||
         !std::is_same_v<TriggerStay, TriggerHook> || !std::is_same_v<TriggerExit, TriggerHook>;
}

}  // namespace engine
