// A server lost in the middle of an import, through a server of this test's own (started by the
// test run's script on a port of its own, never the shared one): the program ends on its own,
// says that the connection to the server was lost and that nothing of the archive was kept,
// and once the server is back, nothing of the archive is there.
#include "network/cli_server_fixture.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace zav;
using test::RunResult;

// A free TCP port of the loopback address, as the system hands one out.
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// A Firebird server of this test: its root, security database and password made by the test
// run's script; ended (and its folder removed) at the end.
class OwnServer {
public:
    explicit OwnServer(const fs::path& base) : base_(base) {
        port_ = freePort();
        const RunResult r = test::runProgram(
            "/bin/bash",
            {"-c", "source \"$1\"; ZAVDTS_TEST_PORT=$2 zav_server_start \"$3\" >&2 && echo \"$ZAV_SERVER_PID $ZAVDTS_TEST_SERVER_PASSWORD\"",
             "zav", ZAV_TEST_SERVER_SCRIPT, std::to_string(port_), base.string()});
        std::istringstream in(r.out);
        in >> pid_ >> password_;
        if (r.exitCode != 0 || pid_ <= 0) failure_ = r.err + r.out;
    }
    ~OwnServer() {
        stop();
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    bool started() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }
    std::string host() const { return "127.0.0.1/" + std::to_string(port_); }
    fs::path dataDir() const { return base_ / "data"; }
    const std::string& password() const { return password_; }
    void signal(int sig) const { ::kill(pid_, sig); }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGKILL);
        pid_ = 0;
    }
    // The same server again on its root and data, after it was ended.
    bool restart() {
        const RunResult r = test::runProgram(
            "/bin/bash",
            {"-c", "FIREBIRD=\"$1/root\" FIREBIRD_LOCK=\"$1/lock\" /usr/sbin/firebird >> \"$1/server.log\" 2>&1 & echo $!; "
                   "for i in $(seq 1 50); do (exec 3<>/dev/tcp/127.0.0.1/$2) 2>/dev/null && exit 0; sleep 0.2; done; exit 1",
             "zav", base_.string(), std::to_string(port_)});
        pid_ = std::atoi(r.out.c_str());
        return r.exitCode == 0;
    }

private:
    fs::path base_;
    int port_ = 0;
    int pid_ = 0;
    std::string password_;
    std::string failure_;
};

class LostServer : public test::CliServer {
protected:
    void SetUp() override {
        CliServer::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        own = std::make_unique<OwnServer>(local / "servidor");
        ASSERT_TRUE(own->started()) << own->failure();
        // The fixture's names point at this test's own server from here on.
        server.host = own->host();
        server.dir = own->dataDir().string();
        server.password = own->password();
        folder = own->dataDir();
        database = server.host + ":" + (folder / "BDDTS.FDB").string();
        std::ofstream(sysdbaPw) << server.password << '\n';
    }
    void TearDown() override {
        own.reset();
        folder.clear();  // gone with the server's folder
    }
    std::unique_ptr<OwnServer> own;
};

TEST_F(LostServer, TheImportSaysTheConnectionWasLostAndKeepsNothing) {
    ASSERT_EQ(initDb().exitCode, 0);
    auto big = test::smallDts("201202");
    big.admissions = 6000;
    big.linesPerAdmission = 6;
    const fs::path archive = test::dtsArchive(local.path(), big);

    struct Case {
        const char* what;
        int signal;  // SIGKILL: the server ended; SIGSTOP: it hangs and answers nothing
    };
    for (const Case c : {Case{"server hung", SIGSTOP}, Case{"server ended", SIGKILL}}) {
        SCOPED_TRACE(c.what);
        const fs::path errFile = local / (std::string("import-") + std::to_string(c.signal) + ".err");
        auto env = this->env();
        auto run = std::async(std::launch::async, [&] {
            return test::runProgram("/bin/bash", {"-c", "exec \"$1\" import \"$2\" 2> \"$3\"", "zav", kCli, archive.string(), errFile.string()}, env);
        });
        // Half-way: the rows of the archive's tables are on their way to the server.
        bool copying = false;
        for (int i = 0; i < 1200 && !copying; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::ifstream in(errFile);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            copying = text.find("TB_AIH → TB_HAIH: ") != std::string::npos;
        }
        ASSERT_TRUE(copying) << "the import never reached its tables";
        own->signal(c.signal);
        const auto lostAt = std::chrono::steady_clock::now();
        // A program that never ends is the fault this test is about: it is not waited for ever.
        ASSERT_EQ(run.wait_for(std::chrono::seconds(90)), std::future_status::ready) << "the import still waits on the server";
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lostAt).count();
        std::cout << "[ info ] " << c.what << ": the import ended " << seconds << " s after the server was lost\n";
        const RunResult r = run.get();
        std::ifstream in(errFile);
        const std::string err((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(r.exitCode, 1) << err;
        EXPECT_NE(err.find("zavdts-cli: " + archive.filename().string() +
                           ": a conexão com o servidor do banco de dados foi perdida (erro ao copiar as tabelas do DTS); "
                           "nada do arquivo foi mantido no banco de dados; importe-o de novo quando o servidor voltar.\n"),
                  std::string::npos)
            << err;
        EXPECT_NE(r.out.find("Erro na importação\n"), std::string::npos) << r.out;

        // Back again: nothing of the archive is in the database, and it imports whole.
        if (c.signal == SIGSTOP) own->signal(SIGCONT);
        else ASSERT_TRUE(own->restart());
        EXPECT_EQ(count(sysdba(), "select count(*) from tb_estagio_remessa"), 0);
        EXPECT_EQ(count(sysdba(), "select count(*) from tb_haih"), 0);
        EXPECT_EQ(count(sysdba(), "select count(*) from tb_hpa"), 0);
    }
    const RunResult again = cli({"import", archive.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(count(sysdba(), "select count(*) from tb_haih"), 6000);
}

} // namespace
