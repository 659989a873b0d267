#include "engine/scene/Component.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

Component::~Component() = default;

Scene& Component::scene() const { return gameObject_->scene(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && gameObject_->activeInHierarchy();
}

void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  Scene& s = scene();
  // Not created yet (inactive, or added inside a build scope): the flag is read when it starts.
  if (!created_ || destroyed_ || !gameObject_->activeInHierarchy()) return;
  if (e && !enableCalled_)
    s.enableComponent(*this);
  else if (!e && enableCalled_)
    s.disableComponent(*this);
}

}  // namespace engine
