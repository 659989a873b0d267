#pragma once
// Prefabs: a designer list of object templates with a random pick (a plain record, listed as a
// nested struct by the components that carry one).
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

#include <vector>

namespace engine {
class Random;
}

struct Prefabs {
  std::vector<engine::Ref<engine::GameObject>> prefabs;

  // The entry at a uniform index in [0, count - 2]: the last entry of a list of two or more is
  // never chosen, a one-entry list always gives its entry. Null for an empty list (or when the
  // chosen template is gone).
  engine::GameObject* ReturnRandom(engine::Random& random) const;
  // The entry at index, or null when out of range or gone.
  engine::GameObject* at(int index) const;

  void visit(engine::FieldVisitor& v) { v.field("prefabs", prefabs); }
};
