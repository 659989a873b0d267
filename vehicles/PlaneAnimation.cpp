/*
 * Poses the visible parts each frame from the controller's inputs. Each pose is rebuilt from the
 * rest angles recorded on the first update, so deflections do not add up over frames; only PropVel
 * and PropAngle carry over. An empty part reference is skipped, and without a controller nothing
 * moves.
 */
#include "vehicles/PlaneAnimation.h"

#include "engine/math/Quat.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

using engine::Quat;
using engine::Vec3;

void PlaneAnimation::visit(engine::FieldVisitor& v) {
  v.field("RauderFactor", RauderFactor);
  v.field("FlapsFactor", FlapsFactor);
  v.field("YawFactor", YawFactor);
  v.field("PropAcc", PropAcc);
  v.state("PropVel", PropVel);
  v.field("PropDrag", PropDrag);
  v.field("Rauder", Rauder);
  v.field("FlapsL", FlapsL);
  v.field("FlapsR", FlapsR);
  v.field("Yaw", Yaw);
  v.field("Propeller", Propeller);
  v.state("StartRotRauder", StartRotRauder);
  v.state("StartRotFlapsL", StartRotFlapsL);
  v.state("StartRotFlapsR", StartRotFlapsR);
  v.state("StartRotYaw", StartRotYaw);
  v.state("StartRotProp", StartRotProp);
  v.state("PropAngle", PropAngle);
  v.state("controller", controller);
}

void PlaneAnimation::onFirstUpdate() {
  // The rest angles must be read before the first pose, or a deflected part would be taken as its
  // rest. An empty reference records zero angles.
  auto rest = [](const engine::Ref<engine::Transform>& t) { return t ? t->localEulerAngles() : Vec3{}; };
  StartRotRauder = rest(Rauder);
  StartRotFlapsL = rest(FlapsL);
  StartRotFlapsR = rest(FlapsR);
  StartRotYaw = rest(Yaw);
  StartRotProp = rest(Propeller);
  controller = gameObject().getComponent<AirplaneController>();
}

void PlaneAnimation::onUpdate() {
  const AirplaneController* c = controller.get();
  if (!c) return;
  const float dt = world().time().deltaTime();
  // At constant throttle and frame time this settles at thrustPercent * PropAcc * dt / PropDrag:
  // with 1, 1, 0.02 and 1 it goes 0.01, 0.015 and on towards 0.02.
  PropVel = (PropVel + c->thrustPercent * PropAcc * dt) / (1 + PropDrag);
  PropAngle += PropVel + dt;
  auto pose = [](const engine::Ref<engine::Transform>& t, const Vec3& euler) {
    if (engine::Transform* x = t.get()) x->setLocalRotation(Quat::euler(euler));
  };
  pose(Rauder, {StartRotRauder.x, StartRotRauder.y, StartRotRauder.z + c->Pitch * RauderFactor});
  pose(FlapsL, {StartRotFlapsL.x, StartRotFlapsL.y, StartRotFlapsL.z + c->Roll * FlapsFactor});
  // The sign is opposite to FlapsL, so a roll input moves the two sides in opposite senses.
  pose(FlapsR, {StartRotFlapsR.x, StartRotFlapsR.y, StartRotFlapsR.z - c->Roll * FlapsFactor});
  pose(Propeller, {StartRotProp.x + PropAngle, StartRotProp.y, StartRotProp.z});
  pose(Yaw, {StartRotYaw.x, StartRotYaw.y + c->Yaw * YawFactor, StartRotYaw.z});
}
