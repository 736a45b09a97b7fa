#pragma once
// Test support: private scratch folders and databases that vanish with the test.
#include "db/connection.hpp"
#include "db/session.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace zav::test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// An empty dialect-1 WIN1252 database in a scratch folder.
class ScratchDatabase {
public:
    ScratchDatabase();
    std::string path() const { return (dir_ / "scratch.fdb").string(); }
    db::ConnectParams params() const;
    std::unique_ptr<db::Session> open() const;

private:
    ScratchDir dir_;
};

// The consolidated database built once per test program run at the base layout (version
// 1.00, before the release ladder) and at the full layout (4.50 / 5.40); each call copies the
// template into the caller's folder, so tests never share state.
std::string copyBaseDatabase(const std::filesystem::path& folder);
std::string copyFullDatabase(const std::filesystem::path& folder);

// A copy of the full database whose application has the administrator "admin" with the given
// password: what the command-line tests log on with.
std::string copyFullDatabaseWithAdmin(const std::filesystem::path& folder, const std::string& password);

// Connection to the network server started by scripts/test, when one is configured
// (ZAVDTS_TEST_SERVER=host, ZAVDTS_TEST_SERVER_DIR=a folder the server may write,
// ZAVDTS_TEST_SERVER_PASSWORD=its SYSDBA password). Empty host when not configured.
struct TestServer {
    std::string host;
    std::string dir;
    std::string password;
    bool configured() const { return !host.empty(); }
};
TestServer testServer();

// Whether this run requires the server (ZAVDTS_REQUIRE_SERVER=1, as scripts/test sets): then its
// absence fails a test instead of skipping it.
bool testServerRequired();

} // namespace zav::test

// In a test or its SetUp: skips it when no server is configured, fails it where the run requires
// one.
#define ZAV_NEED_TEST_SERVER(server)                                                               \
    do {                                                                                           \
        if (!(server).configured()) {                                                              \
            if (::zav::test::testServerRequired()) FAIL() << "ZAVDTS_TEST_SERVER is not set";      \
            GTEST_SKIP() << "no test server configured (scripts/test starts one)";                 \
        }                                                                                          \
    } while (false)
