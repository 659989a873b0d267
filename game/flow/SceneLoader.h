#pragma once
// SceneLoader: loads scene `index` once `counter` (frame time summed every frame, s) has passed
// timeUntilLoad; the scene replaces the current one at the end of that frame. Once only (done).
#include "engine/scene/Component.h"

class SceneLoader final : public engine::Component {
  ZOV_COMPONENT(SceneLoader)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onUpdate() override;

  // --- designer-set ---
  int index = 0;              // build index of the scene to load
  float timeUntilLoad = 5;    // s

  // --- run-time state ---
  float counter = 0;          // s
  bool done = false;          // the load was asked for
};
