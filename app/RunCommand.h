#pragma once
// `zov run`: loads a scene, drives it headless with a fixed frame time, prints the log as it
// goes and optionally writes the report.
#include <iosfwd>
#include <string>
#include <vector>

namespace zovapp {

// args: what follows "run". Returns the process exit code (0 ok, 2 usage or load error).
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zovapp
