// Two programs of two accounts on one database file at the same moment: the super-user (as an
// unattended monthly load from its crontab) and the ordinary account that owns the database.
// Each round either completes both loads, or has one of them refused with a clear message (and
// then loaded again) — the file always passes the engine's full validation. Needs to run as
// root with an ordinary account for the tests (scripts/test makes "zavdtsteste" and names it in
// ZAVDTS_TEST_ACCOUNT).
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using zav::test::RunResult;
using zav::test::runProgram;

namespace {

const std::string kCliBuilt = ZAV_CLI_PATH;
const std::string kDtsgen = ZAV_DTSGEN_PATH;

class TwoAccounts : public ::testing::Test {
protected:
    std::string account;
    uid_t uid = 0;
    gid_t gid = 0;
    fs::path base;  // a folder both accounts reach (the build tree may sit in root's home)
    fs::path cli;

    void SetUp() override {
        const char* a = std::getenv("ZAVDTS_TEST_ACCOUNT");
        if (::geteuid() != 0 || !a || !*a) {
            if (std::getenv("ZAVDTS_REQUIRE_ACCOUNT")) FAIL() << "ZAVDTS_TEST_ACCOUNT is not usable";
            GTEST_SKIP() << "needs root and an ordinary account (scripts/test makes one)";
        }
        account = a;
        const passwd* pw = ::getpwnam(a);
        ASSERT_NE(pw, nullptr) << "no account " << a;
        uid = pw->pw_uid;
        gid = pw->pw_gid;
        char tmpl[] = "/tmp/zavdts-contas-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base = tmpl;
        ::chmod(base.c_str(), 0755);
        // The program itself, where the ordinary account can run it.
        cli = base / "zavdts-cli";
        fs::copy_file(kCliBuilt, cli);
        ::chmod(cli.c_str(), 0755);
        for (const char* who : {"root", "conta"}) {
            const fs::path home = base / who;
            for (const char* sub : {"", "/cache", "/settings", "/tmp"}) fs::create_directories(home.string() + sub);
            std::ofstream(home / "admin.pw") << "segredo\n";
            if (std::string(who) == "conta") {
                for (const auto& e : fs::recursive_directory_iterator(home)) std::ignore = ::chown(e.path().c_str(), uid, gid);
                std::ignore = ::chown(home.c_str(), uid, gid);
            }
            ::chmod(home.c_str(), 0700);
        }
        fs::create_directories(base / "in");
        fs::create_directories(base / "dados");
        std::ignore = ::chown((base / "dados").c_str(), uid, gid);
    }

    void TearDown() override {
        std::error_code ec;
        if (!base.empty()) fs::remove_all(base, ec);
    }

    std::map<std::string, std::string> envOf(const std::string& who) const {
        const fs::path home = base / who;
        return {{"HOME", home.string()},
                {"XDG_CACHE_HOME", (home / "cache").string()},
                {"ZAVDTS_HOME", (home / "settings").string()},
                {"TMPDIR", (home / "tmp").string()},
                {"ZAVDTS_USER", "admin"},
                {"ZAVDTS_PASSWORD_FILE", (home / "admin.pw").string()},
                {"ZAVDTS_ENGINE_LOCKS", "<unset>"},
                {"FIREBIRD_LOCK", "<unset>"}};
    }

    // Runs the command line as the super-user or as the ordinary account.
    RunResult run(const std::string& who, std::vector<std::string> args) const {
        if (who == "root") return runProgram(cli.string(), args, envOf(who));
        std::vector<std::string> full = {"--reuid=" + account, "--regid=" + std::to_string(gid), "--clear-groups", "--",
                                         cli.string()};
        full.insert(full.end(), args.begin(), args.end());
        return runProgram("/usr/bin/setpriv", full, envOf(who));
    }

    std::string archive(const std::string& month, const std::string& seed) {
        const fs::path out = base / "in" / month;
        fs::create_directories(out);
        const RunResult r = runProgram(kDtsgen, {"--out", out.string(), "--month", month, "--admissions", "300",
                                                 "--seed", seed},
                                       {{"ZAVDTS_ENGINE_LOCKS", "<unset>"}});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string path = r.out;
        while (!path.empty() && path.back() == '\n') path.pop_back();
        for (fs::path p = out; p != base; p = p.parent_path()) ::chmod(p.c_str(), 0755);
        ::chmod(path.c_str(), 0644);
        return path;
    }

    // The engine's full validation of the file, with no program on it: empty output when clean.
    static std::string validate(const std::string& db) {
        const fs::path lock = fs::path(db).parent_path() / "gfix-lock";
        fs::create_directories(lock);
        const RunResult r = runProgram("/usr/bin/gfix", {"-v", "-full", "-user", "SYSDBA", db},
                                       {{"FIREBIRD_LOCK", lock.string()}, {"FIREBIRD", "<unset>"}});
        fs::remove_all(lock);
        return r.out + r.err + (r.exitCode == 0 ? "" : "exit " + std::to_string(r.exitCode));
    }

    // The months the database holds, as the command line lists them.
    std::string months(const std::string& db) const { return run("conta", {"--db", db, "months"}).out; }
};

// A refusal must say what is wrong and name the lock folder; anything else is a fault.
bool clearRefusal(const RunResult& r) {
    return (r.exitCode == 4 || r.exitCode == 1) && r.err.find(".lock") != std::string::npos;
}

TEST_F(TwoAccounts, ImportsAtTheSameMomentNeverDamageTheFile) {
    const std::string a = archive("201201", "11");
    const std::string b = archive("201202", "12");
    const int rounds = std::getenv("ZAVDTS_ROUNDS") ? std::atoi(std::getenv("ZAVDTS_ROUNDS")) : 4;
    int both = 0, refused = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string db = (base / "dados" / ("BDDTS" + std::to_string(round) + ".FDB")).string();
        // The ordinary account owns the database, as a user who made it for himself.
        RunResult made = run("conta", {"init-db", db, "--admin", "admin", "--admin-password-file",
                                       (base / "conta" / "admin.pw").string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // Alternate who starts first.
        auto first = std::async(std::launch::async, [&] { return run(round % 2 ? "root" : "conta", {"--db", db, "import", round % 2 ? b : a}); });
        auto second = std::async(std::launch::async, [&] { return run(round % 2 ? "conta" : "root", {"--db", db, "import", round % 2 ? a : b}); });
        const RunResult r1 = first.get(), r2 = second.get();
        for (const RunResult* r : {&r1, &r2}) {
            EXPECT_TRUE(r->exitCode == 0 || clearRefusal(*r)) << "exit " << r->exitCode << "\n" << r->out << r->err;
        }
        if (r1.exitCode == 0 && r2.exitCode == 0) ++both;
        else ++refused;
        for (const RunResult* r : {&r1, &r2})
            if (r->exitCode != 0) std::cout << "refused: " << r->err;
        // A refused load is run again alone: it must go through now.
        if (r1.exitCode != 0) { EXPECT_EQ(run(round % 2 ? "root" : "conta", {"--db", db, "import", round % 2 ? b : a}).exitCode, 0); }
        if (r2.exitCode != 0) { EXPECT_EQ(run(round % 2 ? "conta" : "root", {"--db", db, "import", round % 2 ? a : b}).exitCode, 0); }
        EXPECT_EQ(validate(db), "");
        const std::string m = months(db);
        EXPECT_NE(m.find("201201"), std::string::npos) << m;
        EXPECT_NE(m.find("201202"), std::string::npos) << m;
        // The ordinary account can still open its database after the super-user's program.
        struct stat st {};
        ASSERT_EQ(::stat(db.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, uid);
    }
    std::cout << "two accounts, " << rounds << " rounds: both loaded at once " << both << ", one refused and loaded after "
              << refused << "\n";
}

// Each account works the whole cycle (import, report, removal) on the same file at once.
TEST_F(TwoAccounts, ImportReportAndRemovalAtOnceNeverDamageTheFile) {
    const std::string a = archive("201201", "21");
    const std::string b = archive("201202", "22");
    const std::string db = (base / "dados" / "BDDTS.FDB").string();
    ASSERT_EQ(run("conta", {"init-db", db, "--admin", "admin", "--admin-password-file", (base / "conta" / "admin.pw").string()})
                  .exitCode,
              0);
    const int rounds = std::getenv("ZAVDTS_ROUNDS") ? std::atoi(std::getenv("ZAVDTS_ROUNDS")) : 2;
    auto cycle = [&](const std::string& who, const std::string& arc, const std::string& month) {
        std::vector<std::string> faults;
        for (int i = 0; i < rounds; ++i) {
            const fs::path out = base / who / "tmp" / ("r" + std::to_string(i) + ".txt");
            for (const std::vector<std::string>& step :
                 {std::vector<std::string>{"--db", db, "import", arc},
                  std::vector<std::string>{"--db", db, "report", "LAIH03R", "--cmpt", month, "--out", out.string()},
                  std::vector<std::string>{"--db", db, "remove", fs::path(arc).filename().string()}}) {
                const RunResult r = run(who, step);
                if (r.exitCode != 0 && !clearRefusal(r))
                    faults.push_back(who + " " + step[2] + ": exit " + std::to_string(r.exitCode) + " " + r.err);
            }
        }
        return faults;
    };
    auto f1 = std::async(std::launch::async, [&] { return cycle("conta", a, "201201"); });
    auto f2 = std::async(std::launch::async, [&] { return cycle("root", b, "201202"); });
    for (const auto& f : f1.get()) ADD_FAILURE() << f;
    for (const auto& f : f2.get()) ADD_FAILURE() << f;
    EXPECT_EQ(validate(db), "");
}

} // namespace
