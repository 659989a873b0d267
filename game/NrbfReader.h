#pragma once
// Reads a SaveDataContainer from one MS-NRBF object graph.
//
// Accepted: the stream the platform's standard binary formatter writes for the save records,
// and the other record kinds a conforming writer may use for the same graph: class records
// with or without member type information (also the system-class forms), class records that
// reuse an earlier class's metadata, library records anywhere before their first use, member
// references (forward or backward), inline class records as member values, the null object
// and its multiple forms, string objects, and primitive values with their own type tag.
// Classes are matched by bare name (any namespace prefix and the library name are ignored);
// members are matched by name, and members the save records do not know are skipped.
//
// Defensive: every length, count and id is bounded and checked against the bytes left before
// anything is allocated; unknown record kinds, wrong member types, missing members, reference
// cycles, references to missing objects, a missing message end and trailing bytes all end the
// read with one line naming the problem and its byte offset. The reader never reads past the
// buffer and never throws.
#include "game/SaveRecords.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class NrbfReader {
 public:
  // Largest stream accepted (bytes). A save is a few hundred bytes.
  static constexpr size_t kMaxStreamBytes = 4u << 20;
  // Most members one class record may declare.
  static constexpr int32_t kMaxMembers = 4096;
  // Most objects (class and string records) in one stream.
  static constexpr size_t kMaxObjects = 65536;
  // Most member values over all class records.
  static constexpr size_t kMaxValues = 1u << 18;
  // Deepest nesting of inline records inside member values.
  static constexpr int kMaxDepth = 64;

  // On success fills out and returns true; otherwise returns false, leaves out untouched and
  // sets error. Null sub-records stay null (the caller decides what to do about them).
  static bool read(std::span<const uint8_t> bytes, SaveDataContainer& out, std::string& error);
};
