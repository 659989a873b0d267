#pragma once
// ControllerAlignedGrip: a tag a component implements (alongside engine::Component) when its
// object, gripped through an IK zone, must take the holding controller's orientation exactly
// instead of the zone's posed hand orientation: a firearm, whose sights must point where the
// hand points. The grabbable tests for it once per grab; it carries no behaviour.
class ControllerAlignedGrip {
 public:
  virtual ~ControllerAlignedGrip() = default;

 protected:
  ControllerAlignedGrip() = default;
  ControllerAlignedGrip(const ControllerAlignedGrip&) = default;
  ControllerAlignedGrip& operator=(const ControllerAlignedGrip&) = default;
};
