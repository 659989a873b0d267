#include "weapons/Prefabs.h"

#include "engine/runtime/Random.h"

engine::GameObject* Prefabs::ReturnRandom(engine::Random& random) const {
  if (prefabs.empty()) return nullptr;
  // range() excludes its upper bound; an empty range (one entry) gives 0.
  return at(random.range(0, static_cast<int>(prefabs.size()) - 1));
}

engine::GameObject* Prefabs::at(int index) const {
  if (index < 0 || index >= static_cast<int>(prefabs.size())) return nullptr;
  return prefabs[static_cast<size_t>(index)].get();
}
