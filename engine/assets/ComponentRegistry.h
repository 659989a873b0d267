#pragma once
// Maps component type names (as written in scene and template files) to factories.
// Each library registers its components in one function, e.g. registerPhysicsComponents().
#include "engine/scene/GameObject.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ComponentRegistry {
 public:
  using Factory = Component& (*)(GameObject&);

  // Registers T under T::kTypeName (declared by ZOV_COMPONENT).
  template <class T>
  void add() {
    factories_[T::kTypeName] = [](GameObject& g) -> Component& { return g.addComponent<T>(); };
  }
  bool has(std::string_view type) const { return factories_.find(std::string(type)) != factories_.end(); }
  // Adds a new component of the named type to g, or returns null for an unknown type.
  Component* create(std::string_view type, GameObject& g) const {
    auto it = factories_.find(std::string(type));
    return it == factories_.end() ? nullptr : &it->second(g);
  }
  std::vector<std::string> typeNames() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : factories_) out.push_back(k);
    return out;
  }

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace engine
