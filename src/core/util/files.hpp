#pragma once
#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>

namespace zav::util {

// Writes a file under a temporary name beside it and renames it into place when complete, so a
// failure never leaves a half file under the real name. ownerOnly creates it readable and
// writable by its owner alone. Raises zav::Error with the reason on failure.
void writeFileAtomically(const std::filesystem::path& file, std::string_view contents, bool ownerOnly = false);
// The same for contents too large to hold in memory: `write` writes them to the stream.
void writeFileAtomically(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write,
                         bool ownerOnly = false);
// The same for writers that take a file name (libraries that open the file themselves): `write`
// writes the temporary file it is given, which is renamed into place when it returns. A
// temporary file left by a failure is removed.
void writeFileThroughTemporary(const std::filesystem::path& file,
                               const std::function<void(const std::filesystem::path& temporary)>& write);

// Reads a whole file; raises zav::Error when it cannot be read.
std::string readFile(const std::filesystem::path& file);

// Folder of the running program.
std::filesystem::path programFolder();

} // namespace zav::util
