#pragma once
// Hand assembly of MS-NRBF streams for the save-file tests, straight from the record layouts
// (written independently of the game's writer, so that the two check each other).
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace nrbftest {

using Bytes = std::vector<uint8_t>;

// Bytes from hex text; spaces are ignored ("05 01000000").
inline Bytes hex(std::string_view text) {
  Bytes out;
  int hi = -1;
  for (char c : text) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) continue;
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<uint8_t>(hi * 16 + v));
      hi = -1;
    }
  }
  return out;
}

inline Bytes i32(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
}

// LengthPrefixedString: 7-bit length groups, low first, then the bytes.
inline Bytes lps(std::string_view s) {
  Bytes out;
  uint32_t n = static_cast<uint32_t>(s.size());
  do {
    uint8_t b = n & 0x7F;
    n >>= 7;
    if (n) b |= 0x80;
    out.push_back(b);
  } while (n);
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline const Bytes& kHeader() {
  static const Bytes h = hex("00 01000000 FFFFFFFF 01000000 00000000");
  return h;
}

inline Bytes library(int32_t id, std::string_view name) { return cat({hex("0C"), i32(id), lps(name)}); }

// ClassInfo: object id, name, member count, member names.
inline Bytes classInfo(int32_t id, std::string_view name, std::initializer_list<std::string_view> members) {
  Bytes out = cat({i32(id), lps(name), i32(static_cast<int32_t>(members.size()))});
  for (std::string_view m : members) {
    Bytes b = lps(m);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// ClassTypeInfo for a member of class type.
inline Bytes classType(std::string_view name, int32_t library) { return cat({lps(name), i32(library)}); }

inline Bytes ref(int32_t id) { return cat({hex("09"), i32(id)}); }
inline Bytes null() { return hex("0A"); }
inline Bytes f32(float v) {
  uint32_t u;
  static_assert(sizeof u == sizeof v);
  std::memcpy(&u, &v, 4);
  return i32(static_cast<int32_t>(u));
}

// The four classes as the usual writer lays them down (ClassWithMembersAndTypes, library lib).
inline Bytes containerRecord(int32_t id, const Bytes& infoValue, const Bytes& progressValue, int32_t lib = 2) {
  return cat({hex("05"), classInfo(id, "SaveDataContainer", {"playerInformation", "progress"}), hex("04 04"),
              classType("PlayerInformation", lib), classType("GameProgress", lib), i32(lib), infoValue, progressValue});
}
inline Bytes infoRecord(int32_t id, float height, bool snap, float speed, const Bytes& inventoryValue, int32_t lib = 2) {
  return cat({hex("05"), classInfo(id, "PlayerInformation", {"playerHeight", "snapTurn", "rotationSpeed", "inventory"}),
              hex("00 00 00 04"), hex("0B 01 0B"), classType("Inventory", lib), i32(lib), f32(height),
              Bytes{static_cast<uint8_t>(snap ? 1 : 0)}, f32(speed), inventoryValue});
}
inline Bytes progressRecord(int32_t id, int32_t level, int32_t count, int32_t lib = 2) {
  return cat({hex("05"), classInfo(id, "GameProgress", {"level", "levelCount"}), hex("00 00 08 08"), i32(lib), i32(level), i32(count)});
}
inline Bytes inventoryRecord(int32_t id, int32_t s, int32_t p1, int32_t p2, int32_t lib = 2) {
  return cat({hex("05"), classInfo(id, "Inventory", {"secondaryID", "primary1ID", "primary2ID"}), hex("00 00 00 08 08 08"),
              i32(lib), i32(s), i32(p1), i32(p2)});
}
inline Bytes end() { return hex("0B"); }

}  // namespace nrbftest
