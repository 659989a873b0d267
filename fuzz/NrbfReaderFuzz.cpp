// Fuzz target for the save-file reader. Any input must end in a clean answer: either an error
// line, or a container that the writer turns into a stream the reader reads back to the same
// values and the same bytes.
#include "game/NrbfReader.h"
#include "game/NrbfWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SaveDataContainer c;
  std::string error;
  if (!NrbfReader::read(std::span<const uint8_t>(data, size), c, error)) {
    if (error.empty()) __builtin_trap();  // a failure always says why
    return 0;
  }
  const std::vector<uint8_t> bytes = NrbfWriter::write(c);
  SaveDataContainer again;
  if (!NrbfReader::read(bytes, again, error)) __builtin_trap();
  if (!sameValues(c, again)) __builtin_trap();
  if (NrbfWriter::write(again) != bytes) __builtin_trap();
  return 0;
}
