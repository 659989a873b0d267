/*
 * Turns a save container into one byte stream, built front to back in a single growing buffer. Out
 * appends plain values, classRecord lays down a class's metadata, and refMember writes each link
 * to a sub-record as a null object or an id. NrbfWriter::write drives them and patches nothing
 * afterwards, so an id is handed out by a reference before the record carrying it is written. The
 * values of a class must follow its metadata directly, in the order of its member list.
 */
#include "game/NrbfWriter.h"

#include "game/NrbfFormat.h"

#include <bit>
#include <cstring>
#include <string>

namespace {

using nrbf::BinaryType;
using nrbf::PrimitiveType;
using nrbf::RecordType;

constexpr int32_t kRootId = 1;
constexpr int32_t kLibraryId = 2;

class Out {
 public:
  std::vector<uint8_t> bytes;

  void u8(uint8_t v) { bytes.push_back(v); }
  void record(RecordType t) { u8(static_cast<uint8_t>(t)); }
  // Shifting an unsigned copy puts the low byte first on any host: 3 becomes 03 00 00 00, and -1
  // becomes FF FF FF FF.
  void i32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(u >> (8 * i)));
  }
  void f32(float v) { i32(static_cast<int32_t>(std::bit_cast<uint32_t>(v))); }
  void boolean(bool v) { u8(v ? 1 : 0); }
  // LengthPrefixedString: byte count as 7-bit groups, low group first, then UTF-8 bytes.
  void str(std::string_view s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    // The test comes last so that an empty string still gets its length byte, 00. A length of 300
    // gives AC 02: the low seven bits (44) with the continue bit set, then 300 >> 7 = 2.
    do {
      uint8_t b = n & 0x7Fu;
      n >>= 7;
      if (n) b |= 0x80u;
      u8(b);
    } while (n);
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
};

// Member description for a ClassWithMembersAndTypes record.
struct Member {
  const char* name;
  BinaryType type;
  PrimitiveType primitive;   // for Primitive members
  const char* className;     // for Class members
};

void classRecord(Out& o, int32_t id, const char* name, std::initializer_list<Member> members) {
  o.record(RecordType::ClassWithMembersAndTypes);
  o.i32(id);
  o.str(name);
  o.i32(static_cast<int32_t>(members.size()));
  // Names, type bytes and type details are three separate runs over the members; merging the loops
  // would change the layout.
  for (const Member& m : members) o.str(m.name);
  for (const Member& m : members) o.u8(static_cast<uint8_t>(m.type));
  for (const Member& m : members) {
    if (m.type == BinaryType::Primitive) {
      o.u8(static_cast<uint8_t>(m.primitive));
    } else {
      // Reached for every type but Primitive, so such members need a non-null className.
      o.str(m.className);
      o.i32(kLibraryId);
    }
  }
  o.i32(kLibraryId);
}

// A reference member: the null object, or a reference to the next id (the object is written
// later, in the order of first reference).
template <class T>
void refMember(Out& o, const T* target, int32_t& nextId, int32_t& assigned) {
  if (!target) {
    o.record(RecordType::ObjectNull);
    return;
  }
  // A null target uses up no id and leaves assigned alone, so the ids stay without gaps.
  assigned = nextId++;
  o.record(RecordType::MemberReference);
  o.i32(assigned);
}

}  // namespace

std::vector<uint8_t> NrbfWriter::write(const SaveDataContainer& container, std::string_view libraryName) {
  Out o;
  o.bytes.reserve(512 + libraryName.size());

  o.record(RecordType::SerializedStreamHeader);
  o.i32(kRootId);
  o.i32(nrbf::kHeaderId);
  o.i32(nrbf::kMajorVersion);
  o.i32(nrbf::kMinorVersion);

  o.record(RecordType::BinaryLibrary);
  o.i32(kLibraryId);
  o.str(libraryName);

  // Ids follow the root (1) and the library (2) in order of first reference.
  int32_t nextId = 3;
  int32_t infoId = 0, progressId = 0, inventoryId = 0;
  const PlayerInformation* info = container.playerInformation.get();
  const GameProgress* progress = container.progress.get();
  const Inventory* inventory = info ? info->inventory.get() : nullptr;

  classRecord(o, kRootId, "SaveDataContainer",
              {{"playerInformation", BinaryType::Class, PrimitiveType::Null, "PlayerInformation"},
               {"progress", BinaryType::Class, PrimitiveType::Null, "GameProgress"}});
  // With all records present the ids are 3 for the player information, 4 for progress and 5 for
  // the inventory, whose reference is only met while the player record is written. Without player
  // information, progress takes 3.
  refMember(o, info, nextId, infoId);
  refMember(o, progress, nextId, progressId);

  if (info) {
    classRecord(o, infoId, "PlayerInformation",
                {{"playerHeight", BinaryType::Primitive, PrimitiveType::Single, nullptr},
                 {"snapTurn", BinaryType::Primitive, PrimitiveType::Boolean, nullptr},
                 {"rotationSpeed", BinaryType::Primitive, PrimitiveType::Single, nullptr},
                 {"inventory", BinaryType::Class, PrimitiveType::Null, "Inventory"}});
    o.f32(info->playerHeight);
    o.boolean(info->snapTurn);
    o.f32(info->rotationSpeed);
    refMember(o, inventory, nextId, inventoryId);
  }
  if (progress) {
    classRecord(o, progressId, "GameProgress",
                {{"level", BinaryType::Primitive, PrimitiveType::Int32, nullptr},
                 {"levelCount", BinaryType::Primitive, PrimitiveType::Int32, nullptr}});
    o.i32(progress->level);
    o.i32(progress->levelCount);
  }
  // A non-null inventory implies a non-null info, so inventoryId has been set by then.
  if (inventory) {
    classRecord(o, inventoryId, "Inventory",
                {{"secondaryID", BinaryType::Primitive, PrimitiveType::Int32, nullptr},
                 {"primary1ID", BinaryType::Primitive, PrimitiveType::Int32, nullptr},
                 {"primary2ID", BinaryType::Primitive, PrimitiveType::Int32, nullptr}});
    o.i32(inventory->secondaryID);
    o.i32(inventory->primary1ID);
    o.i32(inventory->primary2ID);
  }

  o.record(RecordType::MessageEnd);
  // A member of a local is not moved implicitly; without std::move the buffer would be copied.
  return std::move(o.bytes);
}
