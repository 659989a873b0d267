#pragma once
// PhysicsConfigurator: the physics settings page of a world-space menu. While a ray interactor
// floats a body (ZovRayInteractor::rigid), the menu shows the physics page instead of the main
// page, filled with that body's mass, drag and angular drag and with whether it used gravity
// before the ray switched gravity off; ApplySettings (the page's apply button) writes the
// page's values into the body.
//
// Per frame, the left hand first:
//   1. the left ray floats a body: open the page for it unless the page is already open;
//   2. else the same for the right ray;
//   3. else (neither floats a body) close an open page: main page back, body forgotten.
// An open page stays bound to the body it was opened for, even when that hand lets go while
// the other hand floats a body; it is bound anew only after both rays have let go.
//
// ApplySettings also sets whether the body gets gravity back when its ray lets go, on the ray
// interactor that floats it, so the choice survives the release; the other hand's remembered
// gravity belongs to its own body and is left alone.
//
// The pages are the menu's objects mainMenu and physicsConfig (one active at a time).
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "interaction/HandSides.h"

#include <array>

namespace engine {
class GameObject;
class Rigidbody;
class Slider;
class Toggle;
}  // namespace engine
class ZovRayInteractor;

class PhysicsConfigurator final : public engine::Component {
  ZOV_COMPONENT(PhysicsConfigurator)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // Writes mass, drag, angular drag and the gravity flag of the page into the selected body;
  // nothing when no body is selected.
  void ApplySettings();
  void OnValueChanged() {}  // bound to the page's controls; the values take effect on apply

  // The ray interactor of side s.
  ZovRayInteractor* ray(HandSide s) const;

  // --- settings ---
  engine::Ref<engine::Slider> mass;         // kg
  engine::Ref<engine::Slider> drag;         // 1/s
  engine::Ref<engine::Slider> angularDrag;  // 1/s
  engine::Ref<engine::Toggle> gravity;      // uses gravity
  engine::Ref<engine::GameObject> mainMenu;       // the menu's main page
  engine::Ref<engine::GameObject> physicsConfig;  // the physics page
  // Found on the objects tagged "LeftHand" / "RightHand" on first update while unset.
  engine::Ref<ZovRayInteractor> zovRayInteractorLeft;
  engine::Ref<ZovRayInteractor> zovRayInteractorRight;

  // --- run-time state ---
  bool configSelected = false;                        // the page is open for a body
  engine::Ref<engine::Rigidbody> selectedRigidBody;  // the body being configured

 private:
  void open(ZovRayInteractor& by);
  void showPage(bool physics);
};
