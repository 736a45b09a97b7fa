// SIGTERM at a random moment never leaves a program inside the engine: the program ends by
// itself (cancelling and detaching), the database stays whole, and the next program attaches to
// it at once (a process that died holding one of the engine's shared mutexes would make every
// later attachment wait forever).
#include "cli_archive_fixture.hpp"

#include <chrono>
#include <fcntl.h>
#include <random>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;
using zav::test::RunResult;
using zav::test::runProgram;

namespace {

class Signals : public zav::test::CliArchives {
protected:
    // The programs follow their own rule (the lock folder beside the database), not the test
    // run's shared folder.
    std::string runFolder;
    void SetUp() override {
        CliArchives::SetUp();
        if (const char* f = std::getenv("ZAVDTS_ENGINE_LOCKS")) runFolder = f;
        ::unsetenv("ZAVDTS_ENGINE_LOCKS");
    }
    void TearDown() override {
        if (!runFolder.empty()) ::setenv("ZAVDTS_ENGINE_LOCKS", runFolder.c_str(), 1);
    }

    // Starts a program with output to files; returns its pid.
    pid_t start(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> store{program};
        store.insert(store.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : store) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore;
        const auto extra = env();
        for (char** e = environ; *e; ++e) {
            const std::string kv(*e);
            if (!extra.count(kv.substr(0, kv.find('=')))) envStore.push_back(kv);
        }
        for (const auto& [k, v] : extra) envStore.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        EXPECT_EQ(rc, 0);
        return pid;
    }

    // Waits for the program's end up to `limit`; -1 when it had not ended (it is then killed).
    static int waitEnd(pid_t pid, std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }

    std::string read(const char* name) const {
        std::ifstream f(dir / name);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
};

TEST_F(Signals, TerminatedAtAnyMomentTheProgramEndsAndTheNextOneAttaches) {
    const std::string db = newDatabase("bddts.fdb");
    const std::string big = generate({"--month", "201201", "--admissions", "3000", "--seed", "5"}).string();
    // The archive the import case loads again and again (removed after a round that finished).
    const fs::path other = generate({"--month", "201202", "--admissions", "3000", "--seed", "6"});
    const int rounds = std::getenv("ZAVDTS_ROUNDS") ? std::atoi(std::getenv("ZAVDTS_ROUNDS")) : 4;
    std::mt19937 rng(12345);
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"import", kCli, {"--db", db, "import", other.string()}},
        {"report", kCli, {"--db", db, "report", "LAIH25A", "--cmpt", "201201", "--out", (dir / "r.txt").string()}},
        {"dtsgen", kDtsgen, {"--out", (dir / "gen").string(), "--month", "201203", "--admissions", "20000"}},
    };
    fs::create_directories(dir / "gen");
    // The report needs the month loaded.
    ASSERT_EQ(cli(db, {"import", big}).exitCode, 0);
    for (const auto& c : cases) {
        double slowestAttach = 0;
        std::map<int, int> endings;
        for (int i = 0; i < rounds; ++i) {
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(i));
            const pid_t pid = start(c.program, c.args);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 2500)(rng)));
            ::kill(pid, SIGTERM);
            const int code = waitEnd(pid, std::chrono::seconds(20));
            ++endings[code];
            // Ended by itself: finished before the signal (0) or interrupted (143); never killed
            // by the signal inside the engine nor still running.
            EXPECT_TRUE(code == 0 || code == 128 + SIGTERM) << "exit " << code << "\n" << read("err.txt");
            if (code == 128 + SIGTERM) {
                EXPECT_NE(read("err.txt").find("interrompid"), std::string::npos) << read("err.txt");
            }
            const auto t = std::chrono::steady_clock::now();
            const RunResult next = cli(db, {"months"});
            slowestAttach = std::max(slowestAttach, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
            EXPECT_EQ(next.exitCode, 0) << next.err;
            EXPECT_NE(next.out.find("201201"), std::string::npos) << next.out;
            if (c.name == std::string("import") && code == 0) {
                EXPECT_EQ(cli(db, {"remove", other.filename().string()}).exitCode, 0);
            }
        }
        std::cout << c.name << ": " << rounds << " SIGTERMs, endings";
        for (const auto& [code, n] : endings) std::cout << " exit " << code << " x" << n;
        std::cout << "; slowest next attachment " << slowestAttach << " s\n";
    }
    // An interrupted import kept nothing of its archive: only the month loaded first is there,
    // and the file passes the engine's full validation.
    const RunResult r = cli(db, {"remessas"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Total de arquivos DTS carregados: 1\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(other.filename().string()), std::string::npos) << r.out;
    const fs::path lock = dir / "gfix-lock";
    fs::create_directories(lock);
    const RunResult v = runProgram("/usr/bin/gfix", {"-v", "-full", "-user", "SYSDBA", db},
                                   {{"FIREBIRD_LOCK", lock.string()}, {"FIREBIRD", "<unset>"}});
    EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
    EXPECT_EQ(v.out + v.err, "");
}

} // namespace
