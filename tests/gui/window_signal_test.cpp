// The desktop program ends by itself on SIGTERM whatever window is open: for every item of the
// main window's menu, a program with that item's window open is sent SIGTERM and must end with
// 143 (the engine's work cancelled, the windows closed, the attachments detached), never keep
// running in the engine.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kHolder = ZAV_WINDOW_HOLDER_PATH;

struct Started {
    pid_t pid = -1;
    FILE* out = nullptr;
};

Started start(const std::string& item) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    Started s;
    s.pid = fork();
    if (s.pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execl(kHolder.c_str(), kHolder.c_str(), item.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    s.out = fdopen(fds[0], "r");
    return s;
}

std::string line(FILE* f) {
    char buf[512] = {};
    if (!fgets(buf, sizeof buf, f)) return "<eof>";
    std::string s(buf);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Waits for the end up to `limit`; -1 when it had not ended (it is then killed).
int waitEnd(pid_t pid, std::chrono::seconds limit, double& seconds) {
    const auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    while (std::chrono::steady_clock::now() - t0 < limit) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

TEST(WindowSignals, EveryWindowEndsOnSigterm) {
    const auto list = zav::test::runProgram(kHolder, {"--list"});
    ASSERT_EQ(list.exitCode, 0) << list.out << list.err;
    std::vector<std::string> items{""};  // the main window alone first
    std::istringstream in(list.out);
    for (std::string item; std::getline(in, item);)
        if (!item.empty()) items.push_back(item);
    ASSERT_GT(items.size(), 10u) << list.out;
    double slowest = 0;
    std::string slowestItem;
    for (const auto& item : items) {
        SCOPED_TRACE("menu item \"" + item + "\"");
        Started s = start(item);
        const std::string ready = line(s.out);
        ASSERT_EQ(ready, "ready");
        kill(s.pid, SIGTERM);
        double seconds = 0;
        const int code = waitEnd(s.pid, std::chrono::seconds(30), seconds);
        fclose(s.out);
        EXPECT_EQ(code, 143) << "ended with " << code << " after " << seconds << " s";
        if (seconds > slowest) {
            slowest = seconds;
            slowestItem = item;
        }
    }
    std::printf("%zu windows sent SIGTERM; the slowest ended in %.2f s (\"%s\")\n", items.size(), slowest,
                slowestItem.c_str());
}

} // namespace
