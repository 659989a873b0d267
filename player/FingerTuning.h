#pragma once
// FingerTuning: the finger parameters one HandAnimation shares with both of its hands (and so
// with all ten fingers). Fingers keep a pointer to it, so a designer change applies at once.
#include "engine/math/Vec3.h"
#include "engine/scene/FieldVisitor.h"
#include "player/PlayerLayers.h"

struct FingerTuning {
  engine::Vec3 axis{1, 0, 0};         // bend axis in the bones' local frames ("Finger Flex Axis")
  float depenetrationVelocity = 100;  // deg/s: how fast a finger whose tip is inside opens again
  float proportional = 100;           // PD gain
  float derivative = 50;              // PD damping
  float angleFactor = 60;             // deg: full bend for an input of 1
  float minAngle = 0;                 // deg: lowest bend allowed
  // Layers the fingertip probes sense. Designer-set per avatar; the default leaves out the
  // player's own body and hands, which would otherwise stop every finger at once.
  int layerMask = ~((1 << kPlayerBodyLayer) | (1 << kPlayerHandLayer));

  void visit(engine::FieldVisitor& v) {
    v.field("axis", axis);
    v.field("depenetrationVelocity", depenetrationVelocity);
    v.field("proportional", proportional);
    v.field("derivative", derivative);
    v.field("angleFactor", angleFactor);
    v.field("minAngle", minAngle);
    v.field("layerMask", layerMask);
  }
};
