#pragma once
// AeroSurfaceConfig: the shape and aerofoil data of a flat-plate surface. It is a shared asset:
// it sits on an object of its own and any number of AeroSurfaces refer to it.
//
// OnValidate runs on creation (after the fields are loaded) and whenever a designer edits the
// data: it keeps flapFraction in [0, 0.4], stallAngleHigh >= 0, stallAngleLow <= 0 and
// chord >= 0.001, then derives aspectRatio = span / chord when autoAspectRatio is set.
// A configuration whose lift curve cannot be evaluated (span <= 0, liftSlope 0, aspectRatio
// <= 0 or any value not finite) is refused: OnValidate logs "AeroSurfaceConfig is not usable"
// with the object's path, and surfaces using it produce no force until it is mended.
#include "engine/scene/Component.h"

class AeroSurfaceConfig final : public engine::Component {
  ZOV_COMPONENT(AeroSurfaceConfig)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onCreate() override { OnValidate(); }

  // Applies the limits above; returns usable().
  bool OnValidate();
  // True when the data gives finite forces (checked on every use, so a configuration edited in
  // code without OnValidate is still never divided by zero).
  bool usable() const;

  // --- settings, in declaration order ---
  float liftSlope = 6.28f;       // per radian, of the aerofoil section
  float skinFriction = 0.02f;    // skin friction coefficient
  float zeroLiftAoA = 0;         // degrees, without flap
  float stallAngleHigh = 15;     // degrees, >= 0
  float stallAngleLow = -15;     // degrees, <= 0
  float chord = 1;               // m, >= 0.001
  float flapFraction = 0;        // flap chord / chord, in [0, 0.4]
  float span = 1;                // m, > 0
  bool autoAspectRatio = true;   // aspectRatio follows span / chord
  float aspectRatio = 2;         // > 0

 private:
  void validateForDesigner();
};
