/*
 * Gives each test a fresh scratch folder holding empty home and in folders and a password file.
 * env() points every CLI run at those, so the program logs on as admin with that password.
 * newDatabase makes a database with init-db, and generate writes an archive with dtsgen. cli runs
 * a command against a given database, and rows reads a table directly so the results can be
 * compared.
 */
#pragma once
// Shared set-up of the command-line tests on DTS archives: a scratch folder with a settings
// folder and an application administrator, new databases made by init-db, archives written by
// dtsgen, and the rows of a table read back.
#include "db/session.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace zav::test {

class CliArchives : public ::testing::Test {
protected:
    inline static const std::string kCli = ZAV_CLI_PATH;
    inline static const std::string kDtsgen = ZAV_DTSGEN_PATH;

    ScratchDir dir;
    // These are initialised from dir, so dir must stay declared above them; members are built in
    // declaration order.
    std::filesystem::path home = dir / "home";
    std::filesystem::path in = dir / "in";

    void SetUp() override {
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(in);
        std::ofstream(dir / "admin.pw") << "segredo\n";
    }

    std::map<std::string, std::string> env() const {
        // TMPDIR sends the programs' temporary files into the scratch folder.
        return {{"ZAVDTS_HOME", home.string()}, {"ZAVDTS_USER", "admin"},
                {"ZAVDTS_PASSWORD_FILE", (dir / "admin.pw").string()}, {"TMPDIR", dir.path().string()}};
    }

    std::string newDatabase(const std::string& name) {
        const std::string db = (dir / name).string();
        const RunResult r = runProgram(kCli, {"init-db", db, "--admin", "admin", "--admin-password-file",
                                              (dir / "admin.pw").string()}, env());
        // EXPECT rather than ASSERT, so a failed init-db is recorded but the path is still
        // returned.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return db;
    }

    std::filesystem::path generate(std::vector<std::string> args) {
        args.insert(args.begin(), {"--out", in.string()});
        const RunResult r = runProgram(kDtsgen, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // dtsgen prints the archive's path on stdout; trailing newlines are stripped so the text
        // is usable as a path.
        std::string path = r.out;
        while (!path.empty() && path.back() == '\n') path.pop_back();
        return path;
    }

    RunResult cli(const std::string& db, std::vector<std::string> args) const {
        args.insert(args.begin(), {"--db", db});
        return runProgram(kCli, args, env());
    }

    // Each row becomes its column texts, each followed by "|", with NULL shown as "<null>":
    // columns 1 and NULL give "1|<null>|". The list is sorted so two databases compare regardless
    // of row order.
    static std::vector<std::string> rows(const std::string& db, const std::string& table) {
        db::ConnectParams p;
        p.database = db;
        db::Session s(p);
        std::vector<std::string> out;
        auto rs = s.query("select * from " + table);
        while (rs.next()) {
            std::string r;
            for (int i = 0; i < rs.columnCount(); ++i) r += (rs.isNull(i) ? std::string("<null>") : rs.text(i)) + "|";
            out.push_back(r);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace zav::test
