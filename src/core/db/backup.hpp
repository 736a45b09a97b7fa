#pragma once
// A backup of a database through the backup service of the engine that holds it.
#include "db/connection.hpp"

#include <functional>
#include <string>

namespace zav::db {

// Writes a backup of `source` into `backupFile`. A plain path is backed up by the engine's
// backup tool (gbak) in a process of its own, with this process's engine set-up: the file is
// written under a name of its own beside the target and renamed when complete, readable by its
// owner only, and an existing file is never replaced.
// "server:path" is backed up by that server's own service: the backup file is then a path on
// that server, written by the server's account. Every line the service reports goes to
// `progress`; a failure raises with the service's text.
void backupDatabase(const ConnectParams& source, const std::string& backupFile,
                    const std::function<void(const std::string&)>& progress);

} // namespace zav::db
