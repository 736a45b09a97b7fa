#pragma once
// Shared set-up of the command-line tests through a Firebird server: a folder of the test on the
// server, the server's SYSDBA password in a file only the administrator's commands are given,
// a settings folder of a station, and the programs run as the administrator (with SYSDBA) or as
// a station (with the settings init-db wrote, and nothing else).
#include "db/import_fixture.hpp"
#include "shell/settings.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zav::test {

class CliServer : public ::testing::Test {
protected:
    inline static const std::string kCli = ZAV_CLI_PATH;

    TestServer server;
    ScratchDir local;
    std::filesystem::path folder;    // on the server
    std::filesystem::path home;      // the station's settings folder
    std::filesystem::path sysdbaPw;  // the administrator's file
    std::filesystem::path adminPw;   // the application administrator's password
    std::string database;            // server:path

    void SetUp() override {
        server = testServer();
        ZAV_NEED_TEST_SERVER(server);
        std::mt19937_64 rng{std::random_device{}()};
        folder = std::filesystem::path(server.dir) / ("cli-" + std::to_string(rng() % 1000000000));
        std::filesystem::create_directories(folder);
        home = local / "home";
        std::filesystem::create_directories(home);
        sysdbaPw = local / "sysdba.pw";
        adminPw = local / "admin.pw";
        std::ofstream(sysdbaPw) << server.password << '\n';
        std::ofstream(adminPw) << "segredo\n";
        database = server.host + ":" + (folder / "BDDTS.FDB").string();
    }
    void TearDown() override {
        if (folder.empty()) return;
        try {
            db::Connection::attach(sysdba()).dropDatabase();
        } catch (...) {
        }
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    db::ConnectParams sysdba() const {
        db::ConnectParams p;
        p.database = database;
        p.password = server.password;
        return p;
    }
    // The connection a station makes from its settings file.
    db::ConnectParams station() const {
        const auto s = shell::readLocationSettings(home / shell::kLocationFileName);
        EXPECT_TRUE(s.has_value());
        db::ConnectParams p;
        if (!s) return p;
        p.database = s->connectionName();
        p.user = s->user;
        p.password = s->password;
        return p;
    }

    std::map<std::string, std::string> env() const {
        return {{"ZAVDTS_HOME", home.string()}, {"ZAVDTS_USER", "admin"}, {"ZAVDTS_PASSWORD_FILE", adminPw.string()},
                {"TMPDIR", local.path().string()}};
    }
    // A command of a station: the settings file alone says where and as whom.
    RunResult cli(std::vector<std::string> args) const { return runProgram(kCli, args, env()); }
    // A command of the administrator, with the server's SYSDBA.
    RunResult asSysdba(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--db-user", "SYSDBA", "--db-password-file", sysdbaPw.string()});
        return runProgram(kCli, args, env());
    }
    RunResult initDb() const {
        return asSysdba({"init-db", database, "--admin", "admin", "--admin-password-file", adminPw.string()});
    }

    std::int64_t count(const db::ConnectParams& p, const std::string& sql) const {
        db::Session s(p);
        auto rs = s.query(sql);
        return rs.next() ? rs.integer(0) : -1;
    }
    std::filesystem::path archive(const std::string& month, int admissions = 40) const {
        auto o = smallDts(month);
        o.admissions = admissions;
        return dtsArchive(local.path(), o);
    }
};

} // namespace zav::test
