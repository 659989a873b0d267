#pragma once
// XRGrabInteractable: the plain ready-made grab, for objects that need no grip physics (rides,
// launchers, add-on markers). A direct interactor (XRDirectInteractor) on a controller selects
// it; while selected it follows the interactor's attach transform each physics step:
// - VelocityTracking: the rigid body's velocities are set so that it reaches the attach pose
//   in one step (it still collides; on release it keeps its velocity, so it can be thrown);
// - Instantaneous: the pose is written directly and the velocities are zeroed.
// Without a rigid body both modes write the pose. Selection is one interactor at a time; a
// second interactor's select takes it over. Disabling or destroying either side ends it.
#include "engine/runtime/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "interaction/XRDirectInteractor.h"

class XRGrabInteractable final : public engine::Component {
  ZOV_COMPONENT(XRGrabInteractable)
 public:
  enum class MovementType : int { VelocityTracking = 0, Instantaneous = 1 };

  void visit(engine::FieldVisitor& v) override;
  void onPhysicsStep() override;
  void onDisable() override;

  // Called by the interactor that takes or lets go of this object.
  void select(XRDirectInteractor& by);
  void deselect(const XRDirectInteractor& by);
  XRDirectInteractor* selectingInteractor() const { return interactor.get(); }

  // --- settings ---
  MovementType movementType = MovementType::VelocityTracking;
  bool trackPosition = true;
  bool trackRotation = true;
  engine::EventList selectEntered, selectExited;
  // --- run-time state ---
  bool isSelected = false;
  engine::Ref<XRDirectInteractor> interactor;  // the one selecting it
};
