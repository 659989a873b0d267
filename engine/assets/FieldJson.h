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
// skipped) to c. Only settings may be given: a value for a field listed with v.state() (or
// nested in one) fails like an unknown field. Returns false with `error` set to
// "<path>: <problem>" for an unknown field, a state field, a value of the wrong type, or a
// reference that cannot be resolved. `where` prefixes paths.
bool applyFieldsJson(Component& c, const std::string& fieldsJson, const RefLookup& lookup,
                     const std::string& where, std::string& error);

// Which fields a dump holds: the settings (what a file may set, so the text loads back with
// applyFieldsJson), or settings and run-time state (reports and debugging).
enum class FieldSet { Settings, All };

// The component's fields as a JSON object text (pretty when indent >= 0), with "type" and,
// when the component is disabled, "enabled": false. Values are written as scene files write
// them: numbers, booleans, strings, arrays, enum names, references as reference text (null
// when unset or not nameable), event lists as their designer bindings.
std::string fieldsToJson(Component& c, const RefNamer& namer, int indent = -1, FieldSet which = FieldSet::Settings);

}  // namespace engine
