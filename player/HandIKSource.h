#pragma once
// HandIKSource: what the body rig needs to know of a physical hand's grab, declared here so
// the rig (this folder) need not see the hand interactor (a folder above). The interactor is
// the one implementation: it answers where the avatar's hand is fixed while it holds.
#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

class HandIKSource : public engine::Component {
 public:
  // Named after the one implementation, for load errors on fields of this type.
  static constexpr const char* kTypeName = "ZovInteractor";
  // Where the avatar's hand is fixed while the hand holds (the grabbable's animation point for
  // this hand); null while it holds nothing.
  virtual engine::Transform* ikTarget() const = 0;
};
