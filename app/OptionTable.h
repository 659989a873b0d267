#pragma once
// OptionTable: the options of one `zov` command, listed once, from which both parsing and the
// command's usage text come. Each option is "--name value", "--name=value" or a flag
// "--name"; integers are whole decimal numbers checked against an inclusive range, so a value
// that would wrap ("--scene 4294967296") is an error naming the option and its range.
// `--help` and `-h` are always understood.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zovapp {

class OptionTable {
 public:
  // command: the words before the options ("zov run"); synopsis: one usage line after them;
  // description: what the command does (printed under the synopsis).
  OptionTable(std::string command, std::string synopsis, std::string description);

  // A flag without a value.
  void flag(const char* name, bool& out, const char* help);
  // Free text; an empty value is an error.
  void text(const char* name, const char* metavar, std::string& out, const char* help);
  // One of the given words.
  void choice(const char* name, std::vector<std::string> words, std::string& out, const char* help);
  // A whole number in lo..hi (inclusive). The flag `given`, when passed, is set when it appears.
  void integer(const char* name, const char* metavar, int64_t& out, int64_t lo, int64_t hi, const char* help,
               bool* given = nullptr);
  void integer(const char* name, const char* metavar, uint64_t& out, uint64_t lo, uint64_t hi, const char* help,
               bool* given = nullptr);

  enum class Result { Ok, Help, Error };
  // Parses args (the words after the command). Error: `error` holds one line naming the
  // option and what it accepts ("--fps must be a whole number 1..1000, got \"0\"").
  Result parse(const std::vector<std::string>& args, std::string& error) const;

  // "usage: <command> <synopsis>", the description and one line per option.
  std::string usage() const;
  const std::string& command() const { return command_; }

 private:
  struct Option {
    std::string name;     // with the leading "--"
    std::string metavar;  // empty for a flag
    std::string help;
    // Takes the value (ignored for flags); false with error set when it is not accepted.
    std::function<bool(const std::string& value, std::string& error)> take;
  };
  void add(const char* name, const char* metavar, const char* help,
           std::function<bool(const std::string&, std::string&)> take);
  const Option* find(const std::string& name) const;

  std::string command_, synopsis_, description_;
  std::vector<Option> options_;
};

}  // namespace zovapp
