/*
 * Turns a command's words into typed variables through one closure per option. The public
 * registration methods build closures that check a text value and store it, and add keeps them in
 * options_; parse then looks up the option for each word and calls its closure, while usage prints
 * the same list in registration order. The closures hold references to the caller's variables,
 * which must outlive the last parse. A variable keeps its default until its option is accepted.
 */
#include "app/OptionTable.h"

#include <charconv>

namespace zovapp {

namespace {

// Overflow gives a range error from std::from_chars, and an unsigned T accepts no minus sign, so
// "-1" fails for a seed instead of wrapping.
template <class T>
bool wholeNumber(const std::string& s, T& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return !s.empty() && ec == std::errc() && p == end;
}

// Writes out and sets given only after both bounds pass. For --fps with 1..1000, "0" parses but is
// below lo, so the old value stays.
template <class T>
auto rangeTaker(const std::string& name, T& out, T lo, T hi, bool* given) {
  return [name, &out, lo, hi, given](const std::string& v, std::string& error) {
    T n{};
    if (!wholeNumber(v, n) || n < lo || n > hi) {
      error = name + " must be a whole number " + std::to_string(lo) + ".." + std::to_string(hi) + ", got \"" + v +
              "\"";
      return false;
    }
    out = n;
    if (given) *given = true;
    return true;
  };
}

}  // namespace

OptionTable::OptionTable(std::string command, std::string synopsis, std::string description)
    : command_(std::move(command)), synopsis_(std::move(synopsis)), description_(std::move(description)) {}

void OptionTable::add(const char* name, const char* metavar, const char* help,
                      std::function<bool(const std::string&, std::string&)> take) {
  options_.push_back(Option{std::string("--") + name, metavar ? metavar : "", help, std::move(take)});
}

void OptionTable::flag(const char* name, bool& out, const char* help) {
  add(name, nullptr, help, [&out](const std::string&, std::string&) { return out = true; });
}

void OptionTable::text(const char* name, const char* metavar, std::string& out, const char* help) {
  const std::string n = std::string("--") + name;
  add(name, metavar, help, [n, &out](const std::string& v, std::string& error) {
    if (v.empty()) {
      error = n + " needs a non-empty value";
      return false;
    }
    out = v;
    return true;
  });
}

void OptionTable::choice(const char* name, std::vector<std::string> words, std::string& out, const char* help) {
  const std::string n = std::string("--") + name;
  std::string meta;
  // Gives "head|overview" for {"head", "overview"}, used both as the metavar and in the error
  // text.
  for (const std::string& w : words) meta += (meta.empty() ? "" : "|") + w;
  add(name, meta.c_str(), help, [n, words, meta, &out](const std::string& v, std::string& error) {
    for (const std::string& w : words)
      if (v == w) {
        out = v;
        return true;
      }
    error = n + " must be one of " + meta + ", got \"" + v + "\"";
    return false;
  });
}

void OptionTable::integer(const char* name, const char* metavar, int64_t& out, int64_t lo, int64_t hi,
                          const char* help, bool* given) {
  add(name, metavar, help, rangeTaker(std::string("--") + name, out, lo, hi, given));
}

void OptionTable::integer(const char* name, const char* metavar, uint64_t& out, uint64_t lo, uint64_t hi,
                          const char* help, bool* given) {
  add(name, metavar, help, rangeTaker(std::string("--") + name, out, lo, hi, given));
}

const OptionTable::Option* OptionTable::find(const std::string& name) const {
  for (const Option& o : options_)
    if (o.name == name) return &o;
  return nullptr;
}

// Help is looked for in all words first, so it wins over a mistake elsewhere in the line.
// Otherwise words are handled left to right: a repeated option overwrites the earlier value, and
// values stored before an error stay stored.
OptionTable::Result OptionTable::parse(const std::vector<std::string>& args, std::string& error) const {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return Result::Help;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      error = "unexpected argument \"" + a + "\" (see " + command_ + " --help)";
      return Result::Error;
    }
    // Only the first '=' splits, so a value may contain more of them. Without one, eq is npos and
    // substr returns the whole word.
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    const Option* o = find(name);
    if (!o) {
      error = "unknown option \"" + name + "\" (see " + command_ + " --help)";
      return Result::Error;
    }
    std::string value;
    if (o->metavar.empty()) {
      if (eq != std::string::npos) {
        error = name + " takes no value";
        return Result::Error;
      }
    } else if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // The next word is consumed whatever it looks like, even with leading dashes.
      value = args[++i];
    } else {
      error = name + " needs a value (" + name + " " + o->metavar + ")";
      return Result::Error;
    }
    if (!o->take(value, error)) return Result::Error;
  }
  return Result::Ok;
}

std::string OptionTable::usage() const {
  std::string s = "usage: " + command_ + " " + synopsis_ + "\n\n" + description_ + "\n";
  if (!options_.empty()) s += "\noptions:\n";
  for (const Option& o : options_) {
    std::string left = "  " + o.name + (o.metavar.empty() ? "" : " " + o.metavar);
    // Help text starts after 26 characters. "  --fps N" has 9 and is padded; "  --report-fields
    // Type[,Type...]" has 32, so its help moves to the next line.
    if (left.size() < 26)
      left.resize(26, ' ');
    else
      left += "\n" + std::string(26, ' ');
    // Continuation lines of a help text line up under its first line.
    std::string help;
    for (char c : o.help) help += c == '\n' ? std::string("\n") + std::string(26, ' ') : std::string(1, c);
    s += left + help + "\n";
  }
  s += "  --help, -h              this text\n";
  return s;
}

}  // namespace zovapp
