#include "db/lock_folder.hpp"

#include "db/engine.hpp"

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace zav::db::locks {

namespace {

// Our own files in a lock folder, beside the engine's (whose names begin with "fb").
constexpr const char* kUseFile = "zavdts-uso";        // shared lock of every process whose engine uses the folder
constexpr const char* kRecordFile = "zavdts-banco";   // the engine folder in use on this database
constexpr const char* kMutexFile = "zavdts-mutex";    // guards reading and writing the record

std::mutex mtx;
fs::path engine;          // the engine folder of this process, once chosen
bool engineIsOwnFolder = false;
int useFd = -1;           // held (shared) for the life of the process
std::string mainDatabase;
std::set<std::string> privateFiles;
struct Held {
    int fd = -1;
    int refs = 0;
};
std::map<std::string, Held> held;

std::string ownerName(uid_t uid) {
    if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
    return std::to_string(uid);
}

std::string quoted(const fs::path& p) { return p.string(); }

// The folder's owner and group: what the files of the folder are given back to.
bool folderOwner(const fs::path& folder, uid_t& uid, gid_t& gid) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    uid = st.st_uid;
    gid = st.st_gid;
    return true;
}

// Makes the folder when it is missing: owned like the database file (or its folder, before the
// file exists), shared with the file's group when the file is group-writable (the group's other
// accounts may use the database), private to its owner otherwise. An existing folder must let
// this process create and open files in it.
void ensureFolder(const fs::path& folder, const fs::path& reference) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                throw LockFolderError("A pasta de travas do banco de dados não é uma pasta: " + quoted(folder));
            if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
                throw LockFolderError("Sem permissão na pasta de travas do banco de dados " + quoted(folder) +
                                      " (dono: " + ownerName(st.st_uid) +
                                      "). Todos os programas deste banco devem usar a mesma conta, ou contas "
                                      "do mesmo grupo do arquivo do banco.");
            return;
        }
        struct stat ref {};
        bool haveRef = ::stat(reference.c_str(), &ref) == 0;
        if (!haveRef) haveRef = ::stat(reference.parent_path().c_str(), &ref) == 0;
        const bool groupShared = haveRef && (ref.st_mode & S_IWGRP);
        if (::mkdir(folder.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;  // made by another process meanwhile
            throw LockFolderError("Não foi possível criar a pasta de travas do banco de dados " + quoted(folder) +
                                  ": " + std::strerror(errno) +
                                  ". A conta que usa o banco precisa poder escrever na pasta do arquivo.");
        }
        if (haveRef) {
            if (::geteuid() == 0) {
                [[maybe_unused]] int r = ::chown(folder.c_str(), ref.st_uid, ref.st_gid);
            } else if (groupShared) {
                [[maybe_unused]] int r = ::chown(folder.c_str(), static_cast<uid_t>(-1), ref.st_gid);
            }
        }
        // Set-group-ID: every file made in the folder, by any account, belongs to the folder's
        // group (the database's), so the owner can always open what the super-user made.
        ::chmod(folder.c_str(), groupShared ? 02770 : 02700);
        return;
    }
}

// Opens (creating) one of our files in the folder, readable and writable by the folder's owner
// and group whoever made it.
int openOwnFile(const fs::path& folder, const char* name) {
    const fs::path file = folder / name;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
    if (fd < 0)
        throw LockFolderError("Não foi possível abrir " + quoted(file) + ": " + std::strerror(errno) +
                              ". Todos os programas deste banco devem usar a mesma conta, ou contas do mesmo "
                              "grupo do arquivo do banco.");
    struct stat st {};
    uid_t uid;
    gid_t gid;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && folderOwner(folder, uid, gid)) {
        if (::geteuid() == 0 && (st.st_uid != uid || st.st_gid != gid)) {
            [[maybe_unused]] int r = ::fchown(fd, uid, gid);
        }
        if ((st.st_mode & 0777) != 0660) ::fchmod(fd, 0660);
    }
    return fd;
}

// Takes a lock with a bound: `what` says in the message what was awaited.
void lockWithin(int fd, int op, const fs::path& folder, const char* what) {
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    while (::flock(fd, op | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            throw LockFolderError(std::string("Erro na pasta de travas ") + quoted(folder) + ": " + std::strerror(errno));
        const auto waited = std::chrono::steady_clock::now() - start;
        if (!told && waited > 5s) {
            std::fprintf(stderr, "Aguardando %s (pasta de travas %s)...\n", what, folder.c_str());
            told = true;
        }
        if (waited > 60s)
            throw LockFolderError(std::string("Tempo esgotado aguardando ") + what + " (pasta de travas " +
                                  quoted(folder) + ").");
        std::this_thread::sleep_for(20ms);
    }
}

// The engine names its files fb_... and fb12_... (the engine's version).
bool isEngineFile(const fs::path& p) { return p.filename().string().rfind("fb", 0) == 0; }

// Nobody uses the folder: whatever the engine left there (lock tables, shared mutexes of a
// process that died inside the engine) is stale and is removed, so it can never block the
// next program.
void removeStaleEngineFiles(const fs::path& folder) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (isEngineFile(e.path())) fs::remove(e.path(), ec);
}

// The engine's files in the folder must all be open to this process; files another account's
// engine holds and this account cannot open mean the two accounts cannot share the database.
void checkEngineFiles(const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::string blocked;
        uid_t owner = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            if (!isEngineFile(e.path())) continue;
            if (::access(e.path().c_str(), R_OK | W_OK) != 0) {
                struct stat st {};
                ::stat(e.path().c_str(), &st);
                blocked = e.path().filename().string();
                owner = st.st_uid;
                break;
            }
        }
        if (blocked.empty()) return;
        // A process of the super-user gives the files back right after opening them: wait a moment.
        if (std::chrono::steady_clock::now() - start > 3s)
            throw LockFolderError("O banco de dados está em uso por um programa de outra conta (" + ownerName(owner) +
                                  ") cujos arquivos de trava esta conta não pode abrir (" + blocked +
                                  " na pasta " + quoted(folder) +
                                  "). Tente de novo quando ele terminar, ou use a mesma conta (ou contas do mesmo "
                                  "grupo do arquivo do banco) para todos os programas deste banco.");
        std::this_thread::sleep_for(100ms);
    }
}

constexpr const char* kAccountPrefix = "zavdts-conta-";  // one per account with a process on the folder

// Programs of two accounts never share one database's engine at the same moment: the engine of
// the super-user hands the files it opens to its own service account, and a process of the
// other account that opens such a file a moment later fails inside the engine (it ended one
// process with "system_call_failed"). A process waits while another account's process uses the
// folder (saying so after 5 s) and is refused, naming the folder, after two minutes.
void waitForOtherAccounts(const fs::path& folder) {
    const std::string mine = std::string(kAccountPrefix) + std::to_string(::geteuid());
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    for (;;) {
        // Looking and marking happen under the folder's mutex: two accounts never both pass.
        const int mutexFd = openOwnFile(folder, kMutexFile);
        lockWithin(mutexFd, LOCK_EX, folder, "outro programa que está abrindo o banco de dados");
        std::string busy;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(kAccountPrefix, 0) != 0 || name == mine) continue;
            const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0) continue;
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            if (held) {
                busy = ownerName(static_cast<uid_t>(std::stoul(name.substr(std::strlen(kAccountPrefix)))));
                break;
            }
        }
        if (busy.empty()) {
            // This account's mark, held like the folder's for the life of the process.
            const int accountFd = openOwnFile(folder, mine.c_str());
            ::flock(accountFd, LOCK_SH);
            ::close(mutexFd);
            return;
        }
        ::close(mutexFd);
        const auto waited = std::chrono::steady_clock::now() - start;
        if (!told && waited > 5s) {
            std::fprintf(stderr, "Aguardando o programa da conta %s que está usando o banco de dados (pasta de travas %s)...\n",
                         busy.c_str(), folder.c_str());
            told = true;
        }
        if (waited > 120s)
            throw LockFolderError("O banco de dados está em uso por um programa da conta " + busy +
                                  " (pasta de travas " + quoted(folder) +
                                  "); programas de contas diferentes não usam o banco ao mesmo tempo. Tente de "
                                  "novo quando ele terminar.");
        std::this_thread::sleep_for(200ms);
    }
}

fs::path cacheEngineFolder() {
    const fs::path f = cacheFolder() / "engine-locks";
    std::error_code ec;
    fs::create_directories(f, ec);
    ::chmod(f.c_str(), 0700);
    return f;
}

// Chooses the engine folder of the process (once), before the engine is first loaded.
void chooseEngine(const std::string& database, bool isPrivate) {
    if (!engine.empty()) return;
    fs::path folder;
    bool own = true;
    if (const char* o = std::getenv("ZAVDTS_ENGINE_LOCKS"); o && *o) {
        // One folder for every process of a test run or a benchmark (children inherit it); the
        // record beside each database still refuses a process with another folder.
        folder = fs::absolute(o);
        std::error_code ec;
        fs::create_directories(folder, ec);
        own = false;
    } else if (!mainDatabase.empty()) {
        folder = folderFor(mainDatabase);
        ensureFolder(folder, fs::absolute(mainDatabase));
    } else if (!isPrivate) {
        folder = folderFor(database);
        ensureFolder(folder, fs::absolute(database));
    } else {
        folder = cacheEngineFolder();
    }
    if (own) waitForOtherAccounts(folder);
    const int fd = openOwnFile(folder, kUseFile);
    try {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                if (own) removeStaleEngineFiles(folder);
                ::flock(fd, LOCK_SH);
                break;
            }
            if (::flock(fd, LOCK_SH | LOCK_NB) == 0) break;
            // Another process is clearing the folder right now.
            if (std::chrono::steady_clock::now() - start > 30s)
                throw LockFolderError("Tempo esgotado aguardando a pasta de travas " + quoted(folder) + ".");
            std::this_thread::sleep_for(20ms);
        }
        checkEngineFiles(folder);
    } catch (...) {
        ::close(fd);
        throw;
    }
    useFd = fd;
    engine = folder;
    engineIsOwnFolder = own;
    ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
}

std::string readRecord(int fd) {
    char buf[4096];
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    std::string s(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

} // namespace

fs::path folderFor(const std::string& database) {
    std::error_code ec;
    fs::path file = fs::absolute(database, ec);
    if (ec) file = database;
    // Every name of one file finds one folder: the file's own link and its folder's links are
    // resolved.
    if (fs::is_symlink(file, ec)) {
        const fs::path target = fs::canonical(file, ec);
        if (!ec) file = target;
    }
    fs::path dir = fs::weakly_canonical(file.parent_path(), ec);
    if (ec) dir = file.parent_path();
    return dir / ("." + file.filename().string() + ".lock");
}

void markPrivate(const std::string& database) {
    std::lock_guard lock(mtx);
    privateFiles.insert(database);
}

void declareMain(const std::string& database) {
    std::lock_guard lock(mtx);
    if (engine.empty()) mainDatabase = database;
}

fs::path engineFolder() {
    std::lock_guard lock(mtx);
    return engine;
}

void ensureEngineFolder() {
    std::lock_guard lock(mtx);
    if (!mainDatabase.empty()) chooseEngine(mainDatabase, false);
    else chooseEngine({}, true);
}

void enter(const std::string& database) {
    std::lock_guard lock(mtx);
    const bool isPrivate = privateFiles.count(database) > 0;
    chooseEngine(database, isPrivate);
    if (isPrivate) return;
    if (auto it = held.find(database); it != held.end()) {
        ++it->second.refs;
        return;
    }
    const fs::path folder = folderFor(database);
    if (folder != engine) ensureFolder(folder, fs::absolute(database));
    const int mutexFd = openOwnFile(folder, kMutexFile);
    int recordFd = -1;
    try {
        lockWithin(mutexFd, LOCK_EX, folder, "outro programa que está abrindo o banco de dados");
        recordFd = openOwnFile(folder, kRecordFile);
        const std::string mine = engine.string();
        if (::flock(recordFd, LOCK_EX | LOCK_NB) == 0) {
            // No process has the database open: this process's folder is the one in use now.
            if (::ftruncate(recordFd, 0) != 0 || ::pwrite(recordFd, (mine + "\n").data(), mine.size() + 1, 0) < 0)
                throw LockFolderError("Não foi possível gravar em " + quoted(folder / kRecordFile) + ": " +
                                      std::strerror(errno));
            ::flock(recordFd, LOCK_SH);
        } else {
            const std::string inUse = readRecord(recordFd);
            if (inUse != mine)
                throw LockFolderError("O banco de dados " + database +
                                      " está aberto por outro programa que usa outra pasta de travas (" + inUse +
                                      "; este programa usa " + mine +
                                      "). Tente de novo quando ele terminar.");
            lockWithin(recordFd, LOCK_SH, folder, "o registro da pasta de travas");
        }
    } catch (...) {
        if (recordFd >= 0) ::close(recordFd);
        ::close(mutexFd);
        throw;
    }
    ::close(mutexFd);
    held[database] = Held{recordFd, 1};
}

void leave(const std::string& database) {
    std::lock_guard lock(mtx);
    auto it = held.find(database);
    if (it == held.end()) return;
    if (--it->second.refs > 0) return;
    ::close(it->second.fd);
    held.erase(it);
}

void shareEngineFiles() {
    fs::path folder;
    {
        std::lock_guard lock(mtx);
        folder = engine;
    }
    if (folder.empty()) return;
    uid_t uid;
    gid_t gid;
    if (!folderOwner(folder, uid, gid)) return;
    const uid_t me = ::geteuid();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!isEngineFile(e.path())) continue;
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (me == 0) {
            if (st.st_uid != uid || st.st_gid != gid) {
                [[maybe_unused]] int r = ::chown(e.path().c_str(), uid, gid);
            }
        } else if (st.st_uid == me && st.st_gid != gid) {
            [[maybe_unused]] int r = ::chown(e.path().c_str(), static_cast<uid_t>(-1), gid);
        }
        if (st.st_uid == me || me == 0) ::chmod(e.path().c_str(), 0660);
    }
}

void pauseBeforeRetry() { std::this_thread::sleep_for(100ms); }

bool isEngineFileRefusal(const std::string& message) {
    const fs::path folder = engineFolder();
    return !folder.empty() && message.find(folder.string()) != std::string::npos &&
           message.find("Permission denied") != std::string::npos;
}

void throwEngineFileRefusal(const std::string& message) {
    throw LockFolderError("O banco de dados está em uso por um programa de outra conta cujos arquivos de trava "
                          "esta conta não pode abrir (pasta " + engineFolder().string() +
                          "). Tente de novo quando ele terminar, ou use a mesma conta (ou contas do mesmo grupo "
                          "do arquivo do banco) para todos os programas deste banco. (" + message + ")");
}

} // namespace zav::db::locks
