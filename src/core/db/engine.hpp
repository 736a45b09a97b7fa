#pragma once
#include <filesystem>
#include <string>

namespace zav::db {

// Prepares the embedded engine before the client library is first used: unless the
// environment already names a Firebird root, a private root folder is made whose
// configuration runs the engine in a mode that lets several programs open one database file
// at the same time (the stock configuration locks a file for the first process).
// Returns the root in use. Safe to call more than once.
std::string prepareEmbeddedEngine();

// This user's cache folder of the programs on this computer ($XDG_CACHE_HOME/zavdts, by default
// ~/.cache/zavdts); not created here.
std::filesystem::path cacheFolder();

} // namespace zav::db
