/*
 * Implements the save tool's two subcommands and the JSON conversion behind them. Showing reads a
 * container through SaveSystem and prints it as JSON; writing goes from text to a parsed JSON
 * value, to a container, to SaveSystem::writeFile, and a failure at any step ends the command
 * before the next. Each JSON object is walked by its own Fields, which remembers the first problem
 * and the names asked for, so the callers take all fields first and then let finish() give the
 * verdict. Results are built in fresh objects and handed to the caller only after that verdict.
 */
#include "game/SaveCommand.h"

#include "engine/math/MathUtil.h"
#include "engine/runtime/JsonText.h"
#include "game/SaveSystem.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <set>
#include <sstream>

namespace {

using nlohmann::json;

// Largest JSON input read (bytes).
constexpr size_t kMaxJsonBytes = 1u << 20;
constexpr const char* kUsage = "usage: zov save show <file> | zov save write <file> <json-file | ->";
constexpr const char* kShowHelp =
    "usage: zov save show <file>\n\n"
    "Prints a save file (container.zov) as one line of JSON:\n"
    "  {\"playerInformation\": {\"playerHeight\", \"snapTurn\", \"rotationSpeed\", \"inventory\"},\n"
    "   \"progress\": {\"level\", \"levelCount\"}}\n"
    "Exit status 0, or 2 with one line on stderr for a missing or invalid file.\n";
constexpr const char* kWriteHelp =
    "usage: zov save write <file> <json-file | ->\n\n"
    "Writes a save file from JSON of the shape `zov save show` prints (\"-\" reads standard\n"
    "input). A missing record or field takes its default; a misspelt field, a wrong type or a\n"
    "number out of range is an error and nothing is written. Exit status 0, or 2.\n";

const char* kindOf(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::discarded: return "nothing";
    // Signed, unsigned and floating numbers are separate kinds in the JSON library; all of them
    // land here.
    default: return "a number";
  }
}

// Walks one JSON object, taking known fields and reporting the first problem.
class Fields {
 public:
  // Keeps references to obj and error, so both must outlive this object. The path is only used to
  // prefix messages and is empty for the root.
  Fields(const json& obj, std::string path, std::string& error) : obj_(obj), path_(std::move(path)), error_(error) {}

  bool number(const char* name, float& v) {
    const json* j = find(name);
    // No value means either an absent field, where v keeps its default and the result is true, or
    // an earlier failure, where the result is false.
    if (!j) return ok_;
    if (!j->is_number()) return wrong(name, *j, "a number");
    const double d = j->get<double>();
    // Checked as a double before narrowing: 1e39 is a valid double but does not fit a float.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
      return fail(at(name) + ": " + j->dump() + " is out of range");
    v = static_cast<float>(d);
    return true;
  }
  bool boolean(const char* name, bool& v) {
    const json* j = find(name);
    if (!j) return ok_;
    if (!j->is_boolean()) return wrong(name, *j, "true or false");
    v = j->get<bool>();
    return true;
  }
  bool integer(const char* name, int& v) {
    const json* j = find(name);
    if (!j) return ok_;
    if (!j->is_number()) return wrong(name, *j, "an integer");
    const double d = j->get<double>();
    // A float without a fraction passes, so 5.0 is read as 5 while 2.5 is refused.
    if (j->is_number_float() && std::floor(d) != d) return wrong(name, *j, "an integer");
    // The library holds non-negative whole numbers as unsigned, and these are compared exactly:
    // 3000000000 exceeds 2147483647 and fails. Negative and floating values go through the double,
    // which represents both int limits exactly.
    if (j->is_number_unsigned() ? j->get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)
                                : (d < INT32_MIN || d > INT32_MAX))
      return fail(at(name) + ": " + j->dump() + " is out of range");
    v = j->is_number_integer() ? static_cast<int>(j->get<int64_t>()) : static_cast<int>(d);
    return true;
  }
  // A nested record: absent (keep), null, or an object. Sets present/isNull accordingly.
  const json* record(const char* name, bool& isNull) {
    // A null result has several causes: absent, JSON null, wrong type or an earlier failure. Only
    // JSON null sets isNull; the failures surface later in finish().
    isNull = false;
    const json* j = find(name);
    if (!j) return nullptr;
    if (j->is_null()) {
      isNull = true;
      return nullptr;
    }
    if (!j->is_object()) {
      wrong(name, *j, "an object or null");
      return nullptr;
    }
    return j;
  }
  // After all fields are taken: any other key is an error (a misspelt field is not ignored).
  bool finish() {
    if (!ok_) return false;
    for (auto it = obj_.begin(); it != obj_.end(); ++it)
      if (!used_.count(it.key())) return fail(at(it.key().c_str()) + ": unknown field");
    return true;
  }
  bool ok() const { return ok_; }
  std::string at(const char* name) const { return path_.empty() ? name : path_ + "." + name; }

 private:
  const json* find(const char* name) {
    // The name is noted even when the field is absent or a failure came before, so finish() must
    // run after every known field has been asked for.
    used_.insert(name);
    if (!ok_) return nullptr;
    auto it = obj_.find(name);
    return it == obj_.end() ? nullptr : &*it;
  }
  bool wrong(const char* name, const json& j, const char* expected) {
    return fail(at(name) + ": expected " + expected + ", got " + kindOf(j));
  }
  bool fail(std::string message) {
    // Only the first message is kept; later ones would hide the original problem.
    if (ok_) error_ = std::move(message);
    ok_ = false;
    return false;
  }

  const json& obj_;
  std::string path_;
  std::string& error_;
  std::set<std::string> used_;
  bool ok_ = true;
};

// The results of the single field calls can be ignored because a failure sticks in f and finish()
// returns it. On failure out is not touched.
bool readInventory(const json& j, std::shared_ptr<Inventory>& out, std::string& error) {
  auto inv = std::make_shared<Inventory>();
  Fields f(j, "playerInformation.inventory", error);
  f.integer("secondaryID", inv->secondaryID);
  f.integer("primary1ID", inv->primary1ID);
  f.integer("primary2ID", inv->primary2ID);
  if (!f.finish()) return false;
  out = std::move(inv);
  return true;
}

bool readInfo(const json& j, std::shared_ptr<PlayerInformation>& out, std::string& error) {
  auto info = std::make_shared<PlayerInformation>();
  Fields f(j, "playerInformation", error);
  f.number("playerHeight", info->playerHeight);
  f.boolean("snapTurn", info->snapTurn);
  f.number("rotationSpeed", info->rotationSpeed);
  bool isNull = false;
  if (const json* inv = f.record("inventory", isNull))
    if (!readInventory(*inv, info->inventory, error)) return false;
  if (!f.finish()) return false;
  out = std::move(info);
  return true;
}

bool readProgress(const json& j, std::shared_ptr<GameProgress>& out, std::string& error) {
  auto p = std::make_shared<GameProgress>();
  Fields f(j, "progress", error);
  f.integer("level", p->level);
  f.integer("levelCount", p->levelCount);
  if (!f.finish()) return false;
  out = std::move(p);
  return true;
}

bool readText(const std::string& source, std::istream& in, std::string& text, std::string& error) {
  std::ifstream file;
  std::istream* s = &in;
  if (source != "-") {
    file.open(source, std::ios::binary);
    if (!file) {
      error = source + ": cannot open";
      return false;
    }
    s = &file;
  }
  // One byte more than the limit tells a file of exactly 1048576 bytes, which is accepted, from a
  // longer one, without reading the rest.
  std::string buf(kMaxJsonBytes + 1, '\0');
  s->read(buf.data(), static_cast<std::streamsize>(buf.size()));
  // Input shorter than the buffer sets the end and fail flags, which is the normal case here; only
  // bad() means a real read error.
  if (s->bad()) {
    error = (source == "-" ? std::string("stdin") : source) + ": read error";
    return false;
  }
  const auto n = static_cast<size_t>(s->gcount());
  if (n > kMaxJsonBytes) {
    error = (source == "-" ? std::string("stdin") : source) + ": larger than " + std::to_string(kMaxJsonBytes) + " bytes";
    return false;
  }
  buf.resize(n);
  text = std::move(buf);
  return true;
}

}  // namespace

// Null records are printed as null rather than left out, because saveContainerFromJson would fill
// a missing top-level record with defaults.
std::string saveContainerToJson(const SaveDataContainer& c) {
  std::ostringstream o;
  o << "{\"playerInformation\": ";
  if (const PlayerInformation* p = c.playerInformation.get()) {
    o << "{\"playerHeight\": " << engine::formatFloat(p->playerHeight)
      << ", \"snapTurn\": " << (p->snapTurn ? "true" : "false")
      << ", \"rotationSpeed\": " << engine::formatFloat(p->rotationSpeed) << ", \"inventory\": ";
    if (const Inventory* inv = p->inventory.get())
      o << "{\"secondaryID\": " << inv->secondaryID << ", \"primary1ID\": " << inv->primary1ID
        << ", \"primary2ID\": " << inv->primary2ID << "}";
    else
      o << "null";
    o << "}";
  } else {
    o << "null";
  }
  o << ", \"progress\": ";
  if (const GameProgress* g = c.progress.get())
    o << "{\"level\": " << g->level << ", \"levelCount\": " << g->levelCount << "}";
  else
    o << "null";
  o << "}";
  return o.str();
}

bool saveContainerFromJson(const std::string& text, SaveDataContainer& out, std::string& error) {
  json root;
  if (!engine::parseJsonText(text, root, error)) {
    error = "malformed JSON: " + error;
    return false;
  }
  if (!root.is_object()) {
    error = std::string("expected a JSON object, got ") + kindOf(root);
    return false;
  }
  // Starting from the defaults is what gives a missing record its values; an explicit null has to
  // remove the default record again.
  SaveDataContainer c = SaveDataContainer::withDefaults();
  Fields f(root, "", error);
  bool isNull = false;
  if (const json* j = f.record("playerInformation", isNull)) {
    if (!readInfo(*j, c.playerInformation, error)) return false;
  } else if (isNull) {
    c.playerInformation.reset();
  }
  if (const json* j = f.record("progress", isNull)) {
    if (!readProgress(*j, c.progress, error)) return false;
  } else if (isNull) {
    c.progress.reset();
  }
  // Also catches a top-level record of the wrong type, for which both branches above were skipped.
  if (!f.finish()) return false;
  out = std::move(c);
  return true;
}

int runSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return runSaveCommand(args, std::cin, out, err);
}

int runSaveCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // Help wins wherever it stands and before the argument count is checked, so "write a.zov -h"
  // prints the write help and writes nothing. Without a known subcommand in first place both texts
  // are printed.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      const std::string sub = args.empty() ? "" : args[0];
      out << (sub == "show" ? std::string(kShowHelp)
              : sub == "write" ? std::string(kWriteHelp)
                               : std::string(kShowHelp) + "\n" + kWriteHelp);
      return 0;
    }
  if (args.size() == 2 && args[0] == "show" && !args[1].empty()) {
    SaveDataContainer c;
    std::string error;
    if (SaveSystem::readFile(args[1], c, error) != SaveSystem::ReadStatus::Ok) {
      err << "zov save show: " << args[1] << ": " << error << "\n";
      return 2;
    }
    out << saveContainerToJson(c) << "\n";
    return 0;
  }
  if (args.size() == 3 && args[0] == "write" && !args[1].empty() && !args[2].empty()) {
    std::string text, error;
    SaveDataContainer c;
    if (!readText(args[2], in, text, error)) {
      // readText already names its source in the message; the JSON errors below do not, so the
      // source is added there.
      err << "zov save write: " << error << "\n";
      return 2;
    }
    if (!saveContainerFromJson(text, c, error)) {
      err << "zov save write: " << (args[2] == "-" ? std::string("stdin") : args[2]) << ": " << error << "\n";
      return 2;
    }
    // The target is first touched here, once the whole input has been parsed and checked.
    if (!SaveSystem::writeFile(args[1], c, error)) {
      err << "zov save write: " << error << "\n";
      return 2;
    }
    return 0;
  }
  // Unknown subcommands, wrong argument counts and empty file names all end up here.
  err << kUsage << "\n";
  return 2;
}
