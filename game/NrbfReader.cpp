/*
 * Reads a serialised save stream in two passes and fills the caller's container only when both
 * succeed. Parser walks the bytes once from front to back, checks their structure and builds a
 * table of objects by id; members that are objects are kept as ids, so a record may refer to one
 * that comes later. NrbfReader::read then checks that each collected reference has a target, and
 * Binder follows the ids from the root, matching classes and members by name, to build the save
 * records. Malformed input throws Failure in either pass, and read turns it into the error text.
 */
#include "game/NrbfReader.h"

#include "game/NrbfFormat.h"

#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace {

using nrbf::BinaryType;
using nrbf::PrimitiveType;
using nrbf::RecordType;

// Parse failures unwind to NrbfReader::read, which turns them into the error line; nothing
// escapes this file.
struct Failure {
  std::string message;
};

// Printable, bounded form of a name read from the stream, for error messages.
std::string shown(std::string_view s) {
  std::string out;
  for (char c : s) {
    // The length is tested before a character is added, so a name of exactly 40 characters is
    // shown whole and only a 41st brings the dots.
    if (out.size() >= 40) {
      out += "...";
      break;
    }
    // Each byte of a multi-byte UTF-8 character becomes its own question mark, and control
    // characters cannot reach the message.
    out += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return "\"" + out + "\"";
}

// The class name without any namespace prefix.
std::string_view bareName(std::string_view s) {
  const size_t dot = s.rfind('.');
  // "A.B.Inventory" gives "Inventory". The result is a view into s and must not outlive it.
  return dot == std::string_view::npos ? s : s.substr(dot + 1);
}

// Returns null for a byte that names no record kind: such a value matches no case and falls out of
// the switch.
const char* recordName(uint8_t t) {
  switch (static_cast<RecordType>(t)) {
    case RecordType::SerializedStreamHeader: return "SerializationHeader";
    case RecordType::ClassWithId: return "ClassWithId";
    case RecordType::SystemClassWithMembers: return "SystemClassWithMembers";
    case RecordType::ClassWithMembers: return "ClassWithMembers";
    case RecordType::SystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
    case RecordType::ClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
    case RecordType::BinaryObjectString: return "BinaryObjectString";
    case RecordType::BinaryArray: return "BinaryArray";
    case RecordType::MemberPrimitiveTyped: return "MemberPrimitiveTyped";
    case RecordType::MemberReference: return "MemberReference";
    case RecordType::ObjectNull: return "ObjectNull";
    case RecordType::MessageEnd: return "MessageEnd";
    case RecordType::BinaryLibrary: return "BinaryLibrary";
    case RecordType::ObjectNullMultiple256: return "ObjectNullMultiple256";
    case RecordType::ObjectNullMultiple: return "ObjectNullMultiple";
    case RecordType::ArraySinglePrimitive: return "ArraySinglePrimitive";
    case RecordType::ArraySingleObject: return "ArraySingleObject";
    case RecordType::ArraySingleString: return "ArraySingleString";
    case RecordType::MethodCall: return "MethodCall";
    case RecordType::MethodReturn: return "MethodReturn";
  }
  return nullptr;
}

std::string recordText(uint8_t t) {
  const char* n = recordName(t);
  return n ? std::string(n) + " (" + std::to_string(t) + ")" : "unknown (" + std::to_string(t) + ")";
}

struct MemberInfo {
  std::string name;
  BinaryType type = BinaryType::Object;  // Object for class records without type information
  // Set only for Primitive and PrimitiveArray members. Null can mean "not set" because
  // readMemberTypes refuses it as a type in the stream.
  PrimitiveType primitive = PrimitiveType::Null;
  std::string className;  // Class and SystemClass members
};

// The layout of a class, shared by the objects that have it: a ClassWithId record points at the
// same instance instead of listing the names again.
struct ClassMeta {
  std::string name;
  // False for records that carry member names only; each value then states its own kind through
  // the record that holds it.
  bool hasTypes = false;
  std::vector<MemberInfo> members;
};

// One member value.
struct Value {
  enum class Kind { Null, Primitive, Reference } kind = Kind::Null;
  PrimitiveType primitive = PrimitiveType::Null;
  // Stays 0 for Char and Decimal, whose bytes are consumed but not kept.
  uint64_t bits = 0;  // little-endian payload of fixed-size primitives
  int32_t id = 0;     // Reference
};

// For a string only its id and position are kept: meta is null and values is empty, so isString
// must be tested before meta is used.
struct ObjectRecord {
  size_t offset = 0;  // where the record starts, for messages
  bool isString = false;
  std::shared_ptr<const ClassMeta> meta;
  // Runs parallel to meta->members: values[i] belongs to members[i].
  std::vector<Value> values;
};

// Moves a single cursor, pos_, through a buffer it does not own, so the bytes must outlive the
// parser. Each reader expects the cursor on the start of its item and leaves it just behind. The
// accessors are meaningful only after parse has returned without throwing.
class Parser {
 public:
  explicit Parser(std::span<const uint8_t> b) : b_(b) {}

  void parse() {
    readHeader();
    for (;;) {
      if (pos_ >= b_.size()) fail("stream ends without a message end");
      if (b_[pos_] == static_cast<uint8_t>(RecordType::MessageEnd)) {
        ++pos_;
        break;
      }
      readTopLevel();
    }
    if (pos_ != b_.size())
      fail(std::to_string(b_.size() - pos_) + " trailing bytes after the message end");
    // This check waits for the end of the stream because a member type may name a library that is
    // defined later. A class's own library has to come first, which checkLibrary enforces.
    for (const auto& [id, where] : classTypeLibraries_)
      if (!libraries_.count(id))
        failAt(where, "member type refers to library id " + std::to_string(id) + ", which is never defined");
  }

  int32_t rootId() const { return rootId_; }
  const std::map<int32_t, ObjectRecord>& objects() const { return objects_; }
  [[noreturn]] void failAt(size_t offset, const std::string& what) const {
    throw Failure{what + " (at byte " + std::to_string(offset) + ")"};
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { failAt(pos_, what); }

  size_t left() const { return b_.size() - pos_; }
  // Compares n with the bytes left instead of adding it to pos_, so a huge n cannot wrap round and
  // pass.
  void need(size_t n, const char* what) const {
    if (n > left())
      fail(std::string("truncated stream: ") + what + " needs " + std::to_string(n) + " bytes, " +
           std::to_string(left()) + " left");
  }
  uint8_t u8(const char* what) {
    need(1, what);
    return b_[pos_++];
  }
  uint64_t le(size_t n, const char* what) {
    need(n, what);
    uint64_t v = 0;
    // The least significant byte comes first: the bytes 2C 01 give 0x2C + (0x01 << 8) = 300. The
    // result has 64 bits, so n may be at most 8.
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(b_[pos_ + i]) << (8 * i);
    pos_ += n;
    return v;
  }
  // The detour through uint32_t keeps the bit pattern, so FF FF FF FF becomes -1.
  int32_t i32(const char* what) { return static_cast<int32_t>(static_cast<uint32_t>(le(4, what))); }

  // LengthPrefixedString: the byte count in 7-bit groups (at most 5 bytes, below 2^31).
  std::string str(const char* what) {
    const size_t start = pos_;
    uint32_t n = 0;
    for (int i = 0;; ++i) {
      const uint8_t byte = u8(what);
      // The fifth group starts at bit 28, so only its low three bits fit below 2^31. The mask also
      // covers the continuation bit, which means the loop cannot reach a sixth byte.
      if (i == 4 && (byte & 0xF8u)) failAt(start, std::string("length of ") + what + " is out of range");
      // Low groups come first: the bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300.
      n |= static_cast<uint32_t>(byte & 0x7Fu) << (7 * i);
      if (!(byte & 0x80u)) break;
    }
    // Must precede the construction of the string, or a false length would read past the buffer
    // and allocate up to 2 GB.
    if (n > left())
      failAt(start, std::string("length of ") + what + " (" + std::to_string(n) + ") exceeds the " +
                        std::to_string(left()) + " bytes left");
    std::string s(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    return s;
  }

  void readHeader() {
    if (b_.empty()) fail("empty stream");
    if (b_[0] != static_cast<uint8_t>(RecordType::SerializedStreamHeader))
      fail("not a serialisation stream: first record is " + recordText(b_[0]));
    ++pos_;
    rootId_ = i32("header");
    i32("header");  // header id: -1 from the usual writer, not used by readers
    const int32_t major = i32("header");
    const int32_t minor = i32("header");
    // Both version numbers have been read by now, so eight bytes back is where the major number
    // starts.
    if (major != nrbf::kMajorVersion || minor != nrbf::kMinorVersion)
      failAt(pos_ - 8, "unsupported stream version " + std::to_string(major) + "." + std::to_string(minor));
    // newObject refuses id 0, so a root with that id could not be found later. The id sits at byte
    // 1, right behind the record type.
    if (rootId_ == 0) failAt(1, "root object id is 0");
  }

  void readLibrary() {
    // Keeps the offset of the type byte for messages and steps past it in one go.
    const size_t start = pos_++;
    const int32_t id = i32("library record");
    str("library name");  // any library: the save classes are matched by name
    if (!libraries_.insert(id).second) failAt(start, "library id " + std::to_string(id) + " defined twice");
  }

  void readTopLevel() {
    const size_t start = pos_;
    // Needs no bounds check, as parse has just looked at this byte. The cursor stays on it because
    // readLibrary, readClass and readString each consume their own type byte.
    const uint8_t t = b_[pos_];
    switch (static_cast<RecordType>(t)) {
      case RecordType::BinaryLibrary: readLibrary(); return;
      case RecordType::ClassWithId:
      case RecordType::SystemClassWithMembers:
      case RecordType::ClassWithMembers:
      case RecordType::SystemClassWithMembersAndTypes:
      case RecordType::ClassWithMembersAndTypes: readClass(0); return;
      case RecordType::BinaryObjectString: readString(); return;
      // Nulls, references and boxed primitives are legal only as member values. Array records end
      // here as well, and readValueRecord refuses them too.
      default: failAt(start, "unexpected record " + recordText(t) + " between objects");
    }
  }

  // Enters a record in the table under its id. Ids may be negative, but 0 is refused and each may
  // be used once; start becomes the offset that later messages quote.
  int32_t newObject(int32_t id, size_t start, ObjectRecord rec) {
    if (id == 0) failAt(start, "object id 0 is invalid");
    if (objects_.size() >= NrbfReader::kMaxObjects) failAt(start, "too many objects");
    rec.offset = start;
    // emplace leaves an existing entry alone and reports it, so one lookup both inserts and
    // detects a duplicate.
    if (!objects_.emplace(id, std::move(rec)).second)
      failAt(start, "object id " + std::to_string(id) + " defined twice");
    return id;
  }

  int32_t readString() {
    const size_t start = pos_++;
    const int32_t id = i32("string record");
    // The text is stepped over and dropped, since no save record binds a string; the id is still
    // needed so that references to it resolve.
    str("string value");
    ObjectRecord rec;
    rec.isString = true;
    return newObject(id, start, std::move(rec));
  }

  // Reads ClassInfo: object id, name, member count and names.
  std::shared_ptr<ClassMeta> readClassInfo(int32_t& id) {
    id = i32("class record");
    auto meta = std::make_shared<ClassMeta>();
    meta->name = str("class name");
    const size_t countAt = pos_;
    const int32_t count = i32("member count");
    // Each member name takes at least one byte.
    if (count < 0 || count > NrbfReader::kMaxMembers || static_cast<size_t>(count) > left())
      failAt(countAt, "member count " + std::to_string(count) + " of class " + shown(meta->name) + " is out of range");
    // The count was checked against the bytes left and kMaxMembers first, so a tiny stream cannot
    // ask for a huge member list here.
    meta->members.resize(static_cast<size_t>(count));
    std::set<std::string> seen;
    for (MemberInfo& m : meta->members) {
      const size_t at = pos_;
      m.name = str("member name");
      // Binder looks members up by name and takes the first match, so a second member of the same
      // name would be silently ignored.
      if (!seen.insert(m.name).second)
        failAt(at, "class " + shown(meta->name) + " declares member " + shown(m.name) + " twice");
    }
    return meta;
  }

  // Takes two passes because the stream lists the kinds of all members first and only then the
  // extra details that some kinds carry. Reading both in one loop would take the next member's
  // kind for a detail.
  void readMemberTypes(ClassMeta& meta) {
    meta.hasTypes = true;
    need(meta.members.size(), "member types");
    for (MemberInfo& m : meta.members) {
      const uint8_t t = u8("member type");
      if (t > static_cast<uint8_t>(BinaryType::PrimitiveArray))
        failAt(pos_ - 1, "member " + shown(m.name) + " has unknown member type " + std::to_string(t));
      m.type = static_cast<BinaryType>(t);
    }
    for (MemberInfo& m : meta.members) {
      switch (m.type) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: {
          const uint8_t p = u8("primitive type");
          if (!validPrimitive(p) || p == static_cast<uint8_t>(PrimitiveType::Null) ||
              p == static_cast<uint8_t>(PrimitiveType::String))
            failAt(pos_ - 1, "member " + shown(m.name) + " has invalid primitive type " + std::to_string(p));
          m.primitive = static_cast<PrimitiveType>(p);
          break;
        }
        case BinaryType::SystemClass: m.className = str("member class name"); break;
        case BinaryType::Class: {
          m.className = str("member class name");
          const size_t at = pos_;
          // emplace keeps the first offset stored for an id, so the error in parse points at the
          // first member type that named the library.
          classTypeLibraries_.emplace(i32("member library id"), at);
          break;
        }
        // The other kinds, such as String and Object, have no details in the stream, so nothing is
        // read for them.
        default: break;
      }
    }
  }

  void checkLibrary(const ClassMeta& meta) {
    const size_t at = pos_;
    const int32_t lib = i32("library id");
    if (!libraries_.count(lib))
      failAt(at, "class " + shown(meta.name) + " refers to library id " + std::to_string(lib) + ", which is not defined before it");
  }

  // Any class record; returns its object id.
  int32_t readClass(int depth) {
    const size_t start = pos_;
    const auto t = static_cast<RecordType>(b_[pos_++]);
    int32_t id = 0;
    std::shared_ptr<const ClassMeta> meta;
    // A ClassWithId record holds just its own id and the id of an earlier object whose layout it
    // shares; the values follow at once, with no names or types.
    if (t == RecordType::ClassWithId) {
      id = i32("class record");
      const size_t at = pos_;
      const int32_t metaId = i32("metadata id");
      auto it = metaOf_.find(metaId);
      if (it == metaOf_.end())
        failAt(at, "class record reuses the metadata of object " + std::to_string(metaId) + ", which is not an earlier class record");
      meta = it->second;
    } else {
      std::shared_ptr<ClassMeta> m = readClassInfo(id);
      if (t == RecordType::ClassWithMembersAndTypes || t == RecordType::SystemClassWithMembersAndTypes) readMemberTypes(*m);
      if (t == RecordType::ClassWithMembersAndTypes || t == RecordType::ClassWithMembers) checkLibrary(*m);
      meta = m;
    }
    // The id is claimed before the values so that inline records cannot reuse it.
    ObjectRecord rec;
    rec.meta = meta;
    newObject(id, start, std::move(rec));
    // Entered before the values are read, so an object nested in this one can already reuse its
    // layout. Objects from ClassWithId records are not entered, so their ids cannot serve as
    // metadata ids.
    if (t != RecordType::ClassWithId) metaOf_.emplace(id, meta);

    // Null runs let a few bytes stand for many members, so the values are budgeted as a whole.
    totalValues_ += meta->members.size();
    // The total runs over the whole stream and is tested before the vector below is allocated;
    // many small records that reuse one large layout would otherwise add up without limit.
    if (totalValues_ > NrbfReader::kMaxValues) failAt(start, "too many member values");
    std::vector<Value> values(meta->members.size());
    size_t nullRun = 0;
    for (size_t i = 0; i < meta->members.size(); ++i) {
      const MemberInfo& m = meta->members[i];
      // Such a member is stored as a bare value with no record byte in front, so it must be read
      // by its declared type.
      const bool typedPrimitive = meta->hasTypes && m.type == BinaryType::Primitive;
      if (nullRun > 0) {
        // A primitive has no null form, so a run that reaches one does not fit the layout.
        if (typedPrimitive) fail("a run of null objects covers the primitive member " + shown(m.name));
        --nullRun;
        continue;  // stays Null
      }
      if (typedPrimitive) {
        values[i] = readPrimitive(m.primitive, m.name);
      } else {
        // nullRun is 0 here, because a pending run was handled above, and it becomes positive only
        // if a null record is read. A boxed primitive is allowed only where the declared type is
        // Object or there are no types.
        values[i] = readValueRecord(depth + 1, m.name, nullRun, !meta->hasTypes || m.type == BinaryType::Object);
        // The members left include this one: with five members and i = 2, a run of three fits and
        // a run of four is refused.
        if (nullRun > meta->members.size() - i)
          fail("a run of " + std::to_string(nullRun) + " null objects exceeds the members left in class " + shown(meta->name));
        // Continuing that example, a run of three at i = 2 leaves two, which the branch above uses
        // up at i = 3 and i = 4.
        if (nullRun > 0) --nullRun;  // this member is the first of the run
      }
    }
    // The table entry has held no values until now. That goes unseen, since binding starts only
    // after the whole parse has succeeded.
    objects_.at(id).values = std::move(values);
    return id;
  }

  // The primitive kinds run from 1 to 18 with a gap at 4. Null and String pass this test, so
  // callers that take a type from the stream exclude those two themselves.
  static bool validPrimitive(uint8_t p) { return p >= 1 && p <= 18 && p != 4; }

  Value readPrimitive(PrimitiveType p, const std::string& member) {
    Value v;
    v.kind = Value::Kind::Primitive;
    v.primitive = p;
    switch (p) {
      case PrimitiveType::Boolean:
      case PrimitiveType::Byte:
      case PrimitiveType::SByte: v.bits = le(1, "primitive value"); break;
      case PrimitiveType::Int16:
      case PrimitiveType::UInt16: v.bits = le(2, "primitive value"); break;
      case PrimitiveType::Int32:
      case PrimitiveType::UInt32:
      case PrimitiveType::Single: v.bits = le(4, "primitive value"); break;
      case PrimitiveType::Int64:
      case PrimitiveType::UInt64:
      case PrimitiveType::Double:
      case PrimitiveType::TimeSpan:
      case PrimitiveType::DateTime: v.bits = le(8, "primitive value"); break;
      // A decimal is stored as length-prefixed text, not as a fixed number of bytes, so str is
      // what moves the cursor past it.
      case PrimitiveType::Decimal: str("decimal value"); break;
      case PrimitiveType::Char: {
        // One UTF-8 encoded character.
        const uint8_t lead = u8("char value");
        // The lead byte tells how many bytes follow: 0x41 has none, and 0xE2 has two because 0xE2
        // >> 4 is 0xE. The value 4 marks a byte that cannot start a character, such as 0x80 or
        // 0xF8.
        const size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 4;
        if (extra == 4) fail("member " + shown(member) + " holds an invalid char");
        need(extra, "char value");
        pos_ += extra;
        break;
      }
      default: fail("member " + shown(member) + " has invalid primitive type " + std::to_string(static_cast<int>(p)));
    }
    return v;
  }

  // The record that gives a non-primitive member its value. nullRun receives the length of a
  // run of nulls (1 for a single null object, 0 otherwise).
  Value readValueRecord(int depth, const std::string& member, size_t& nullRun, bool allowTypedPrimitive) {
    // Objects written inline make readClass and this function call each other, so the depth limit
    // is what bounds the use of the stack.
    if (depth > NrbfReader::kMaxDepth) fail("records nested too deeply");
    for (;;) {
      if (pos_ >= b_.size()) fail("truncated stream: value of member " + shown(member) + " is missing");
      const size_t start = pos_;
      const uint8_t t = b_[pos_];
      Value v;
      switch (static_cast<RecordType>(t)) {
        // A library record is not a value: the loop goes on to the next record, which may be
        // another library or the value itself.
        case RecordType::BinaryLibrary: readLibrary(); continue;  // a library may precede its first use
        case RecordType::ObjectNull:
          ++pos_;
          nullRun = 1;
          return v;
        case RecordType::ObjectNullMultiple256:
          ++pos_;
          nullRun = u8("null count");
          if (nullRun == 0) failAt(start, "run of zero null objects");
          return v;
        case RecordType::ObjectNullMultiple: {
          ++pos_;
          const int32_t n = i32("null count");
          // The count is signed in the stream, so it is checked before the cast, which would turn
          // -1 into an enormous run.
          if (n <= 0) failAt(start, "run of " + std::to_string(n) + " null objects");
          nullRun = static_cast<size_t>(n);
          return v;
        }
        case RecordType::MemberReference:
          ++pos_;
          v.kind = Value::Kind::Reference;
          v.id = i32("member reference");
          if (v.id == 0) failAt(start, "reference to object id 0");
          // The target may still lie ahead, so only the id and its place are noted;
          // NrbfReader::read resolves them after the parse. Inline strings and objects need no
          // entry, as they are in the table once they have been read.
          references_.emplace_back(v.id, start);
          return v;
        case RecordType::BinaryObjectString:
          v.kind = Value::Kind::Reference;
          v.id = readString();
          return v;
        case RecordType::ClassWithId:
        case RecordType::SystemClassWithMembers:
        case RecordType::ClassWithMembers:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes:
          v.kind = Value::Kind::Reference;
          // The depth is passed on unchanged, because readClass adds one for its own members.
          v.id = readClass(depth);
          return v;
        case RecordType::MemberPrimitiveTyped: {
          if (!allowTypedPrimitive) failAt(start, "member " + shown(member) + " holds a primitive value where an object belongs");
          ++pos_;
          const uint8_t p = u8("primitive type");
          if (!validPrimitive(p) || p == static_cast<uint8_t>(PrimitiveType::Null) ||
              p == static_cast<uint8_t>(PrimitiveType::String))
            failAt(pos_ - 1, "member " + shown(member) + " has invalid primitive type " + std::to_string(p));
          return readPrimitive(static_cast<PrimitiveType>(p), member);
        }
        default:
          failAt(start, "unexpected record " + recordText(t) + " as the value of member " + shown(member));
      }
    }
  }

 public:
  const std::vector<std::pair<int32_t, size_t>>& references() const { return references_; }

 private:
  std::span<const uint8_t> b_;
  size_t pos_ = 0;
  int32_t rootId_ = 0;
  std::set<int32_t> libraries_;
  std::map<int32_t, size_t> classTypeLibraries_;  // library ids named by member types -> offset
  // Keyed by the id of the object whose record spelled the layout out.
  std::map<int32_t, std::shared_ptr<const ClassMeta>> metaOf_;
  std::map<int32_t, ObjectRecord> objects_;
  std::vector<std::pair<int32_t, size_t>> references_;  // (id, offset) of every member reference
  // Member values claimed so far by all class records, null ones included.
  size_t totalValues_ = 0;
};

// Turns the parsed object table into the save records.
class Binder {
 public:
  explicit Binder(const Parser& p) : p_(p) {}

  SaveDataContainer container() {
    // There is no referring record to blame for a missing root, so the message gives offset 0.
    const ObjectRecord& root = object(p_.rootId(), "root object", 0);
    // isString comes first because meta is null for a string.
    if (root.isString || bareName(root.meta->name) != "SaveDataContainer")
      p_.failAt(root.offset, "root object is " + (root.isString ? std::string("a string") : "a " + shown(root.meta->name)) +
                                 ", not a SaveDataContainer");
    // Keeps the root marked while its children are bound, so that a child pointing back at it is
    // reported as a cycle.
    Guard g(*this, p_.rootId());
    SaveDataContainer c;
    int32_t id = 0;
    // A null member leaves the container's field as constructed. The id is handed on because info
    // follows a further reference and must mark its own object.
    if (const ObjectRecord* o = child(root, "playerInformation", "PlayerInformation", id)) c.playerInformation = info(*o, id);
    if (const ObjectRecord* o = child(root, "progress", "GameProgress", id)) c.progress = progress(*o);
    return c;
  }

 private:
  // Marks an object as being bound, so that a reference back to it is found as a cycle.
  struct Guard {
    Guard(Binder& b, int32_t id) : b_(b), id_(id) { b_.open_.insert(id); }
    // Runs during unwinding too. child refuses ids that are already open, so the entry removed
    // here is the one this guard added.
    ~Guard() { b_.open_.erase(id_); }
    Binder& b_;
    int32_t id_;
  };

  // The parameter at is the offset quoted when the object is missing, normally that of the record
  // that refers to it.
  const ObjectRecord& object(int32_t id, const std::string& what, size_t at) const {
    auto it = p_.objects().find(id);
    if (it == p_.objects().end()) p_.failAt(at, what + " refers to object " + std::to_string(id) + ", which is missing");
    return it->second;
  }

  // index is written only when a member is found, so it must not be used after a null result.
  static const MemberInfo* findMember(const ObjectRecord& o, std::string_view name, size_t& index) {
    for (size_t i = 0; i < o.meta->members.size(); ++i)
      if (o.meta->members[i].name == name) {
        index = i;
        return &o.meta->members[i];
      }
    return nullptr;
  }

  // A member that the save records need must be present, while extra members in the stream are
  // ignored because no one asks for them.
  const Value& member(const ObjectRecord& o, std::string_view name, size_t& index) const {
    const MemberInfo* m = findMember(o, name, index);
    if (!m) p_.failAt(o.offset, std::string(bareName(o.meta->name)) + " has no member \"" + std::string(name) + "\"");
    return o.values[index];
  }

  std::string where(const ObjectRecord& o, std::string_view name) const {
    return std::string(bareName(o.meta->name)) + "." + std::string(name);
  }

  uint64_t primitive(const ObjectRecord& o, std::string_view name, PrimitiveType expected) const {
    size_t i = 0;
    const Value& v = member(o, name, i);
    const MemberInfo& m = o.meta->members[i];
    // The last condition refuses a boxed value in a typed class: an Int32 held by an Object member
    // has the right kind and type, yet the declared member is not a primitive.
    if (v.kind != Value::Kind::Primitive || v.primitive != expected ||
        (o.meta->hasTypes && m.type != BinaryType::Primitive))
      p_.failAt(o.offset, where(o, name) + " has the wrong member type");
    return v.bits;
  }

  int32_t int32Of(const ObjectRecord& o, std::string_view name) const {
    return static_cast<int32_t>(static_cast<uint32_t>(primitive(o, name, PrimitiveType::Int32)));
  }
  float singleOf(const ObjectRecord& o, std::string_view name) const {
    // Reinterprets the bits instead of converting the number: 0x3F800000 becomes 1.0f, not
    // 1065353216.
    const float f = std::bit_cast<float>(static_cast<uint32_t>(primitive(o, name, PrimitiveType::Single)));
    if (!std::isfinite(f)) p_.failAt(o.offset, where(o, name) + " is not a finite number");
    return f;
  }

  // The object a reference member points at (null for the null object), of class cls.
  const ObjectRecord* child(const ObjectRecord& o, std::string_view name, std::string_view cls, int32_t& id) {
    size_t i = 0;
    const Value& v = member(o, name, i);
    const MemberInfo& m = o.meta->members[i];
    // Without type information the declared type cannot be checked, so the target's own class
    // name, tested below, decides alone. An Object member is treated the same way.
    const bool refType = !o.meta->hasTypes || m.type == BinaryType::Object ||
                         ((m.type == BinaryType::Class || m.type == BinaryType::SystemClass) && bareName(m.className) == cls);
    if (!refType || v.kind == Value::Kind::Primitive) p_.failAt(o.offset, where(o, name) + " has the wrong member type");
    if (v.kind == Value::Kind::Null) return nullptr;
    // Only objects still being bound count, so an id met again after its guard has ended is not
    // taken for a cycle.
    if (open_.count(v.id)) p_.failAt(o.offset, where(o, name) + " refers back to object " + std::to_string(v.id) + " (a reference cycle)");
    const ObjectRecord& target = object(v.id, where(o, name), o.offset);
    if (target.isString || bareName(target.meta->name) != cls)
      p_.failAt(o.offset, where(o, name) + " refers to " + (target.isString ? std::string("a string") : "a " + shown(target.meta->name)) +
                              ", not a " + std::string(cls));
    id = v.id;
    // Points into the parser's table, which no longer changes during binding, so it stays valid as
    // long as the parser does.
    return &target;
  }

  std::shared_ptr<PlayerInformation> info(const ObjectRecord& o, int32_t id) {
    Guard g(*this, id);
    auto r = std::make_shared<PlayerInformation>();
    r->playerHeight = singleOf(o, "playerHeight");
    // Any non-zero byte counts as true.
    r->snapTurn = primitive(o, "snapTurn", PrimitiveType::Boolean) != 0;
    r->rotationSpeed = singleOf(o, "rotationSpeed");
    int32_t invId = 0;
    if (const ObjectRecord* inv = child(o, "inventory", "Inventory", invId)) r->inventory = inventory(*inv);
    return r;
  }

  // Takes no id and sets no guard, as it reads only plain numbers and follows no reference; the
  // same goes for inventory.
  std::shared_ptr<GameProgress> progress(const ObjectRecord& o) {
    auto r = std::make_shared<GameProgress>();
    r->level = int32Of(o, "level");
    r->levelCount = int32Of(o, "levelCount");
    return r;
  }

  std::shared_ptr<Inventory> inventory(const ObjectRecord& o) {
    auto r = std::make_shared<Inventory>();
    r->secondaryID = int32Of(o, "secondaryID");
    r->primary1ID = int32Of(o, "primary1ID");
    r->primary2ID = int32Of(o, "primary2ID");
    return r;
  }

  const Parser& p_;
  // The ids on the path from the root to the object being bound, kept up to date by Guard.
  std::set<int32_t> open_;
};

}  // namespace

// Returns true with out replaced, or false with error set. On failure out keeps its old contents,
// and on success error is left as it was.
bool NrbfReader::read(std::span<const uint8_t> bytes, SaveDataContainer& out, std::string& error) {
  if (bytes.size() > kMaxStreamBytes) {
    error = "stream of " + std::to_string(bytes.size()) + " bytes exceeds the limit of " + std::to_string(kMaxStreamBytes);
    return false;
  }
  try {
    Parser p(bytes);
    p.parse();
    // Every reference must land on an object of the stream, used by the save records or not.
    for (const auto& [id, at] : p.references())
      if (!p.objects().count(id)) p.failAt(at, "reference to object " + std::to_string(id) + ", which is missing");
    // Holds a reference to p, so the parser has to stay alive until the container is built.
    Binder b(p);
    // Built in a local so that a failure halfway through binding cannot leave out partly filled.
    SaveDataContainer c = b.container();
    out = std::move(c);
    return true;
  } catch (const Failure& f) {
    error = f.message;
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  return false;
}
