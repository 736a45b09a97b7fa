#pragma once
// The embedded engine's lock folder follows the database file.
//
// Every process that opens a database file with the embedded engine (in the mode where several
// processes share the file) coordinates with the others through the lock files the engine keeps
// in its lock folder. Two processes on one file with two different folders each think they are
// alone on it, and the file is damaged. The folder is therefore a function of the file, never of
// the user or the machine: `.NAME.lock` beside the database file NAME, so every account that
// opens the file finds the same folder, and a fault in one database's programs freezes nothing
// else.
//
// The engine reads its lock folder once per process. A process takes the folder of the first
// database it opens (or of the one it declares first); a later database that maps to another
// folder is still opened safely: the folder in use on each database is recorded beside it, and a
// process that would use a different one while the database is open elsewhere is refused.
#include "error.hpp"

#include <filesystem>
#include <string>

namespace zav::db::locks {

// A process that cannot use a database's lock folder (permissions, a folder in use by
// another account's engine files, another folder in use on the database) is refused with one
// of these; the text names the folder.
class LockFolderError : public zav::Error {
public:
    using zav::Error::Error;
};

// `.NAME.lock` beside the database file (the folder's path made absolute, links resolved).
std::filesystem::path folderFor(const std::string& database);

// A database file no other process ever opens (an archive's extracted copy, a generated
// archive being written): opened under the process's folder with no record beside it.
void markPrivate(const std::string& database);

// Declares the database the process works on, so its folder is the process's one even when a
// private file is opened first. Does nothing once the engine's folder is chosen.
void declareMain(const std::string& database);

// Chooses the process's engine folder, when none is chosen yet, for work that opens no
// database of its own (the embedded engine's services).
void ensureEngineFolder();

// Called before a local database is attached or created (and before a tool of the engine
// runs on it): chooses the process's engine folder when none is chosen yet, checks that this
// process may use it, and records the folder on the database while the process has it open.
// Throws LockFolderError when the process must not open the file.
void enter(const std::string& database);
// The matching call when the process's last attachment to that database ends.
void leave(const std::string& database);

// The folder this process's engine uses (empty before the first local database).
std::filesystem::path engineFolder();

// After the engine created or opened its files in the folder: a process of the super-user
// gives them back to the folder's owner and group (the engine hands them to its own service
// account), any other process to the folder's group, so the database's other accounts can
// still open them.
void shareEngineFiles();

// 100 ms.
void pauseBeforeRetry();

// Runs an attachment; when it fails because a file of the engine's lock folder cannot be
// opened (another account's program made it a moment ago and has not given it back yet), tries
// again for a few seconds, then gives a LockFolderError that says what to do.
template <class Fn>
auto retryWhileEngineFilesBusy(const std::string& database, Fn&& attach);

bool isEngineFileRefusal(const std::string& message);
[[noreturn]] void throwEngineFileRefusal(const std::string& message);

template <class Fn>
auto retryWhileEngineFilesBusy(const std::string& database, Fn&& attach) {
    for (int attempt = 0;; ++attempt) {
        try {
            return attach();
        } catch (const zav::Error& e) {
            if (database.empty() || !isEngineFileRefusal(e.what())) throw;
            if (attempt >= 30) throwEngineFileRefusal(e.what());
        }
        shareEngineFiles();
        pauseBeforeRetry();
    }
}

} // namespace zav::db::locks
