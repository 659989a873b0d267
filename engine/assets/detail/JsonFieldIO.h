#pragma once
// Private to engine/assets: the visitor-based JSON field reader and writer on nlohmann::json.
#include "engine/assets/FieldJson.h"

#include <nlohmann/json.hpp>

#include <string>

namespace engine::detail {

// Applies fields from obj to c; see applyFieldsJson.
bool readFields(Component& c, const nlohmann::json& obj, const RefLookup& lookup,
                const std::string& where, std::string& error);
// The component's fields with "type" (and "enabled" when false); see fieldsToJson.
nlohmann::json writeFields(Component& c, const RefNamer& namer, FieldSet which = FieldSet::Settings);

// A number that fits a 32-bit float (finite, magnitude at most FLT_MAX); false otherwise.
bool jsonFloat(const nlohmann::json& v, float& out);
// A whole number that fits an int (integer, or a float with no fraction); false otherwise.
bool jsonInt(const nlohmann::json& v, int& out);

// Reference text in files: a path string, or {"template": "Name"} -> "template:Name".
bool refText(const nlohmann::json& v, std::string& out);

}  // namespace engine::detail
