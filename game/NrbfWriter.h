#pragma once
// Writes a SaveDataContainer as one MS-NRBF object graph, byte for byte as the platform's
// standard binary formatter lays it down: header (root id 1), the library record (id 2), the
// root class record, then each referenced record in the order it was first referenced
// (PlayerInformation, GameProgress, Inventory), each class with its full member type
// information, null members as the null object, and the message end.
#include "game/SaveRecords.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Library name recorded for the four save classes: name, version, culture and key token, as
// the format's usual reader expects. Readers accept any library name.
inline constexpr std::string_view kSaveLibraryName = "Zov, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

class NrbfWriter {
 public:
  // The stream for container. libraryName is stored as given (any length).
  static std::vector<uint8_t> write(const SaveDataContainer& container,
                                    std::string_view libraryName = kSaveLibraryName);
};
