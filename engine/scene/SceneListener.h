#pragma once
// Interface for host systems (physics, animation, routines) that must hear about structural
// changes of the scene. Listeners are called synchronously, in registration order.
namespace engine {

class Component;
class GameObject;
class Transform;

class SceneListener {
 public:
  virtual ~SceneListener() = default;
  // The component is now disabled (explicitly, by deactivation, or before destruction).
  virtual void onComponentDisabled(Component&) {}
  // The component is about to be freed (after its onDestroy).
  virtual void onComponentDestroyed(Component&) {}
  virtual void onLayerChanged(GameObject&) {}
  // The object gained its first contact listener or lost its last (GameObject::hasContactListeners).
  virtual void onContactListenersChanged(GameObject&) {}
  virtual void onParentChanged(Transform&) {}
  // The scene is about to free every object (world shutdown or scene unload of all objects).
  virtual void onSceneCleared() {}
};

}  // namespace engine
