#pragma once
// Reading and writing a component's reflected fields as JSON text, through visit().
// The scene loader, the template loader and the viewer's inspector all use these, so a field
// edited in the inspector round-trips exactly like one written in a scene file.
#include "engine/scene/Component.h"

#include <functional>
#include <string>

namespace engine {

class GameObject;

// Resolves a reference written in a file ("Path/To/Object", "/Root/Path", or
// {"template": "Name"} passed as "template:Name") to an object; null if it does not exist.
using RefLookup = std::function<GameObject*(const std::string& ref)>;
// Writes an object as reference text; empty for "cannot be referenced from here".
using RefNamer = std::function<std::string(const Object& target)>;

// Applies the JSON object text `fieldsJson` (keys = field names; "type" and "enabled" are
// skipped) to c. Returns false with `error` set to "<path>: <problem>" for an unknown field,
// a value of the wrong type, or a reference that cannot be resolved. `where` prefixes paths.
bool applyFieldsJson(Component& c, const std::string& fieldsJson, const RefLookup& lookup,
                     const std::string& where, std::string& error);

// The component's fields as a JSON object text (pretty when indent >= 0).
std::string fieldsToJson(Component& c, const RefNamer& namer, int indent = -1);

}  // namespace engine
