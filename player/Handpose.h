#pragma once
// Finger pose records. A zero quaternion marks an entry that holds no rotation yet (a new
// pose, or a finger the snapshotted hand does not have); such entries are never written into
// bones, and a blend keeps the other pose's rotation for them.
#include "engine/math/Quat.h"
#include "engine/scene/FieldVisitor.h"

#include <array>

// The three local rotations of one finger.
struct FingerLocalRotations {
  engine::Quat tip{0, 0, 0, 0};
  engine::Quat mid{0, 0, 0, 0};
  engine::Quat root{0, 0, 0, 0};

  void visit(engine::FieldVisitor& v) {
    v.field("tip", tip);
    v.field("mid", mid);
    v.field("root", root);
  }
};

// Five fingers in the order index, middle, ring, pinky, thumb.
struct Handpose {
  static constexpr int kFingerCount = 5;
  std::array<FingerLocalRotations, kFingerCount> fingers{};

  FingerLocalRotations& index() { return fingers[0]; }
  const FingerLocalRotations& index() const { return fingers[0]; }
  FingerLocalRotations& middle() { return fingers[1]; }
  const FingerLocalRotations& middle() const { return fingers[1]; }
  FingerLocalRotations& ring() { return fingers[2]; }
  const FingerLocalRotations& ring() const { return fingers[2]; }
  FingerLocalRotations& pinky() { return fingers[3]; }
  const FingerLocalRotations& pinky() const { return fingers[3]; }
  FingerLocalRotations& thumb() { return fingers[4]; }
  const FingerLocalRotations& thumb() const { return fingers[4]; }

  void visit(engine::FieldVisitor& v) {
    v.field("index", fingers[0]);
    v.field("middle", fingers[1]);
    v.field("ring", fingers[2]);
    v.field("pinky", fingers[3]);
    v.field("thumb", fingers[4]);
  }
};
