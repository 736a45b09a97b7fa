// An old installation through the private test server: a backup on the server is restored by
// the server's own backup service.
#include "db/connection.hpp"
#include "db/db_error.hpp"
#include "db/session.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

using namespace zav;

// Each test gets the server that test::testServer() describes and goes past ZAV_NEED_TEST_SERVER
// only with it. It then works on files under one random stem in the server's directory.
class OldInstallationServer : public ::testing::Test {
protected:
    void SetUp() override {
        server = test::testServer();
        ZAV_NEED_TEST_SERVER(server);
        std::mt19937_64 rng{std::random_device{}()};
        // The random suffix keeps runs that share the server directory from using the same files.
        // Taking the remainder modulo 1000000000 keeps it to at most nine digits.
        stem = server.dir + "/old-" + std::to_string(rng() % 1000000000);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a missing file from throwing, for example when a test
        // stopped before gbak or the restore made it. The loop removes the backup, the restored
        // database and the local source.
        for (const char* ext : {".fbk", ".fdb", "-src.fdb"}) fs::remove(stem + ext, ec);
    }
    test::TestServer server;
    std::string stem;
};

TEST_F(OldInstallationServer, BackupOnTheServerIsRestoredThroughItsService) {
    const std::string source = stem + "-src.fdb";
    {
        db::ConnectParams p;
        p.database = source;
        p.forcedWrites = false;
        db::Session s(db::Connection::create(p));
        s.execRaw("create table TB_HAIH (AH_CMPT char(6), AH_SEQ integer)");
        s.exec("insert into TB_HAIH values ('200601', 1)");
        s.exec("insert into TB_HAIH values ('200701', 2)");
    }
    // gbak -b writes the local source into the .fbk backup. On failure both of its outputs are
    // shown.
    const auto b = test::runProgram("/usr/bin/gbak", {"-b", "-user", "SYSDBA", source, stem + ".fbk"});
    ASSERT_EQ(b.exitCode, 0) << b.err << b.out;

    db::ConnectParams target;
    // The "host:" prefix names a database on the server, so the restore goes through the server
    // rather than a local file.
    target.database = server.host + ":" + stem + ".fdb";
    target.password = server.password;
    std::vector<std::string> lines;
    // The callback collects each progress line. One of them must name TB_HAIH.
    db::restoreDatabase(stem + ".fbk", target, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("restoring table TB_HAIH") != std::string::npos; }),
              lines.end());
    {
        db::Session s(target);
        auto rs = s.query("select count(*) from TB_HAIH");
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.integer(0), 2);
    }
    // An existing database is never replaced.
    EXPECT_THROW(db::restoreDatabase(stem + ".fbk", target, nullptr), db::Error);
    db::Session s(target);
    auto rs = s.query("select count(*) from TB_HAIH");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer(0), 2);
}

} // namespace
