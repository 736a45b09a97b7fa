#include "support/scratch.hpp"

#include "access/users.hpp"
#include "consulta/usuario_consulta.hpp"
#include "release/ladder.hpp"
#include "schema/create_database.hpp"

#include <cstdlib>
#include <mutex>
#include <random>
#include <unistd.h>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zav::test {

namespace {
fs::path scratchRoot() {
    if (const char* t = std::getenv("ZAVDTS_TEST_TMP"); t && *t) return t;
    return fs::temp_directory_path() / "zavdts-tests";
}

fs::path uniqueDir(const std::string& stem) {
    static std::mt19937_64 rng{std::random_device{}()};
    fs::create_directories(scratchRoot());
    for (;;) {
        fs::path p = scratchRoot() / (stem + "-" + std::to_string(rng() % 100000000));
        if (fs::create_directory(p)) return p;
    }
}
// A test program's databases live in folders that vanish with each test: its engine keeps its
// lock files in one folder of the run instead of beside the first database it happens to open,
// and the programs the tests start share it (they inherit the variable), so a test may hold a
// database open while a program it started works on it. Tests of the rule itself (two accounts,
// signals) start their programs without it. The record beside each database still refuses any
// process with another folder while the file is open.
[[maybe_unused]] const bool engineFolderChosen = [] {
    if (!std::getenv("ZAVDTS_ENGINE_LOCKS")) {
        // One folder per test program (its children share it): a program of an earlier group
        // that ended inside the engine can leave the engine's shared state there locked, and
        // the folder is never cleared while anyone uses it.
        const fs::path folder = scratchRoot() / ("engine-locks-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(folder, ec);
        ::setenv("ZAVDTS_ENGINE_LOCKS", folder.c_str(), 1);
    }
    return true;
}();

} // namespace

ScratchDir::ScratchDir() : path_(uniqueDir("t")) {}

ScratchDir::~ScratchDir() {
    // ZAVDTS_TEST_KEEP=1 keeps the folders of a run for a look at what the tests wrote.
    if (const char* k = std::getenv("ZAVDTS_TEST_KEEP"); k && std::string(k) == "1") return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ScratchDatabase::ScratchDatabase() { db::Connection::create(params()).detach(); }

db::ConnectParams ScratchDatabase::params() const {
    db::ConnectParams p;
    p.database = path();
    p.forcedWrites = false;  // scratch data: nothing to keep after a crash
    return p;
}

std::unique_ptr<db::Session> ScratchDatabase::open() const { return std::make_unique<db::Session>(params()); }

namespace {

// Templates live for the whole test program in a folder of their own.
struct Templates {
    fs::path dir = uniqueDir("templates");
    std::once_flag baseOnce, fullOnce;
    fs::path base, full;
    ~Templates() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Templates& templates() {
    static Templates t;
    return t;
}

std::string copyTo(const fs::path& from, const fs::path& folder, const std::string& name) {
    const fs::path to = folder / name;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to.string();
}

} // namespace

std::string copyBaseDatabase(const fs::path& folder) {
    auto& t = templates();
    std::call_once(t.baseOnce, [&] {
        t.base = t.dir / "bddts-base.fdb";
        db::ConnectParams p;
        p.database = t.base.string();
        p.forcedWrites = false;  // test copies only
        schema::createBaseDatabase(p).detach();
    });
    return copyTo(t.base, folder, "bddts.fdb");
}

std::string copyFullDatabase(const fs::path& folder) {
    auto& t = templates();
    std::call_once(t.fullOnce, [&] {
        t.full = t.dir / "bddts-full.fdb";
        db::ConnectParams p;
        p.database = t.full.string();
        p.forcedWrites = false;  // test copies only
        schema::createBaseDatabase(p).detach();
        db::Session s(p);
        NullLineSink sink;
        if (!release::runLadder(s, 100, sink)) throw std::runtime_error("release ladder failed on the template");
        consulta::instalaUsuarioConsulta(s, consulta::UsuarioConsulta{});  // as init-db leaves it
    });
    return copyTo(t.full, folder, "bddts.fdb");
}

std::string copyFullDatabaseWithAdmin(const fs::path& folder, const std::string& password) {
    const std::string file = copyFullDatabase(folder);
    db::ConnectParams p;
    p.database = file;
    db::Session s(p);
    access::createAdministrator(s, access::kAppName, "admin", password);
    return file;
}

TestServer testServer() {
    TestServer s;
    if (const char* h = std::getenv("ZAVDTS_TEST_SERVER")) s.host = h;
    if (const char* d = std::getenv("ZAVDTS_TEST_SERVER_DIR")) s.dir = d;
    if (const char* p = std::getenv("ZAVDTS_TEST_SERVER_PASSWORD")) s.password = p;
    return s;
}

bool testServerRequired() {
    const char* r = std::getenv("ZAVDTS_REQUIRE_SERVER");
    return r && std::string(r) == "1";
}

} // namespace zav::test
