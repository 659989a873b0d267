#pragma once
// EotechReticle: the dot of a holographic sight. Every frame the dot is put where the line
// through the eye parallel to the sight's axis crosses the glass (the head position in the
// glass's local x/y, each clamped to +-max), so it seems to lie at infinity; its colour is black
// with alpha 1 - r^2, r being the dot's distance from the centre over max: opaque when centred,
// fading as the eye leaves the axis (below zero at the clamped corners).
#include "engine/render/Renderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class EotechReticle final : public engine::Component {
  ZOV_COMPONENT(EotechReticle)
 public:
  static constexpr const char* kHeadTag = "MainCamera";

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // --- fields ---
  float max = 0.05f;  // m, largest dot offset per axis
  engine::Ref<engine::Transform> reticle;        // the dot, moved in the glass plane
  engine::Ref<engine::Transform> reticleParent;  // the glass; local x/y is its plane
  engine::Ref<engine::Transform> cam;            // the head (found by tag)
  engine::Ref<engine::Renderer> reticleRenderer; // its colour is written
};
