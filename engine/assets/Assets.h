#pragma once
// Assets: the world's content folder, its component registry and its object templates.
// Templates are prepared object trees kept inactive under a hidden root ("Templates", kept
// across scene loads); designer references to templates point at those roots and
// instantiate() spawns copies. Template names map to content/templates/<name>.json.
#include "engine/assets/ComponentRegistry.h"
#include "engine/runtime/WorldSystem.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class World;
class GameObject;

// Settings a scene file carries beside its objects.
struct SceneSettings {
  // World y (m) below which the player is put back at its start and other bodies are put to
  // sleep; unset: the loader's user picks a default under the scene's lowest collider.
  std::optional<float> lowerLimit;
};

class Assets final : public WorldSystem {
 public:
  Assets(World& world, std::filesystem::path contentDir);
  static Assets* get(World& w);

  World& world() const { return world_; }
  ComponentRegistry& registry() { return registry_; }
  const std::filesystem::path& contentDir() const { return contentDir_; }

  // The root of a template, loaded on first use. Null (and an error logged) when the name is
  // unsafe, the file is missing, or it fails to load.
  GameObject* templateObject(const std::string& name);
  // Name of the template whose root is g, or empty.
  std::string templateName(const GameObject& g) const;
  // True when g belongs to a template (lies under the hidden holder of templates).
  bool isTemplatePart(const GameObject& g) const;
  // Registers an object built in code as a template (reparented under the hidden root).
  void addTemplate(const std::string& name, GameObject& root);

  // A file path under the content folder for a relative name ("scenes/TestRoom.json"), or
  // empty when the name is absolute, contains "..", or has characters outside [A-Za-z0-9_./-].
  std::filesystem::path resolve(const std::string& relative) const;

  // Loads every root object of a scene or template file into the world (all onCreate and
  // onEnable run after every field of every object is set). On failure nothing stays in the
  // world and error reads "<file>: <field path>: <problem>". The file's root is a scene's
  // {"objects": [...]} (an empty list loads as an empty scene) or a template's {"root": {...}};
  // both keys, neither, or either of another JSON type is a bad file.
  // A scene file may also carry "lowerLimit" (world y in m, a finite number): see SceneSettings.
  bool loadObjectsFile(const std::filesystem::path& file, std::vector<GameObject*>& roots, std::string& error,
                       SceneSettings* settings = nullptr);

  // Largest scene or template file read (bytes).
  static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
  // Deepest object hierarchy a file (template copies included) may build, root at level 1:
  // the scene's tree walks recurse, so depth is bounded like any other count read.
  static constexpr int kMaxHierarchyDepth = 100;

 private:
  GameObject& templatesRoot();

  World& world_;
  std::filesystem::path contentDir_;
  ComponentRegistry registry_;
  std::map<std::string, Ref<GameObject>> templates_;
  Ref<GameObject> templatesRoot_;
  std::vector<std::string> loading_;  // template names being loaded (cycle guard)
};

}  // namespace engine
