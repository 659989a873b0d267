#pragma once
// The `zov save` tool: looks into and writes save files.
//
//   zov save show <file>                   prints the container as one line of JSON
//   zov save write <file> <json-file | ->  writes a container from that JSON ("-": stdin)
//
// JSON shape (null records print as null; on input a missing record or field takes its default,
// a missing inventory is none):
//   {"playerInformation": {"playerHeight": 1.8, "snapTurn": true, "rotationSpeed": 0.45,
//                          "inventory": null | {"secondaryID": -1, "primary1ID": -1, "primary2ID": -1}},
//    "progress": {"level": 0, "levelCount": 5}}
// Exit status 0 on success; 2 with one line on err for a usage error, a missing or invalid save
// file, or a malformed JSON or wrong field type (then no file is written).
#include "game/SaveRecords.h"

#include <iosfwd>
#include <string>
#include <vector>

// args: the words after "save".
int runSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same, reading "-" from in.
int runSaveCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

// The container as the tool prints it (no trailing newline).
std::string saveContainerToJson(const SaveDataContainer& c);
// Parses the tool's JSON shape; false with error naming the field and the problem.
bool saveContainerFromJson(const std::string& text, SaveDataContainer& out, std::string& error);
