/*
 * Starts a program with posix_spawn, with standard input and output on pipes and standard error on
 * a pipe or a pseudo-terminal. It feeds the program its input, collects both outputs until each is
 * closed, and then reaps it. The three public entry points differ in the error channel and in
 * whether standard input stays open. They also differ in the optional time limit, after which the
 * program is killed and reported with exit code -2.
 */
#include "support/run_program.hpp"

#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace zav::test {

namespace {

// Runs the program with standard error on `err` (the read end first, the write end second):
// a pipe, or a pseudo-terminal's master and slave.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& extraEnv, const std::string& input, bool keepInputOpen,
              int limit, int err[2]) {
    int in[2], out[2];
    if (pipe(in) || pipe(out)) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    // After the dup2 steps the child closes every original descriptor, so only 0, 1 and 2 stay
    // open. A stray write end left in the child would keep the parent's reads from seeing end of
    // file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&fa, fd);

    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    // The parent's environment is copied, except for keys named in extraEnv. Those get the new
    // value, or are dropped when the value is <unset>, so HOME=<unset> removes HOME.
    for (char** e = environ; *e; ++e) {
        const std::string kv(*e);
        const std::string key = kv.substr(0, kv.find('='));
        if (!extraEnv.count(key)) envStore.push_back(kv);
    }
    for (const auto& [k, v] : extraEnv)
        if (v != "<unset>") envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid;
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The parent closes the child's ends so that its reads end once the program and its children
    // close theirs.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    if (!input.empty()) {
        const ssize_t w = write(in[1], input.data(), input.size());
        (void)w;
    }
    // Closing the write end gives the program end of file on standard input.
    if (!keepInputOpen) close(in[1]);

    RunResult r;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buf[4096];
    bool killed = false;
    // The deadline is in whole seconds, and poll wakes every second to check it. A limit of 5
    // kills the program at the first check once the clock passes five seconds after the start.
    const auto deadline = limit > 0 ? std::time(nullptr) + limit : 0;
    while (open > 0) {
        const int ready = poll(fds, 2, limit > 0 ? 1000 : -1);
        if (ready < 0) break;
        if (limit > 0 && !killed && std::time(nullptr) > deadline) {
            kill(pid, SIGKILL);
            killed = true;
            // Whatever it started and left waiting for the input gets its end too.
            close(in[1]);
            keepInputOpen = false;
        }
        if (ready == 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too, so a closed stream is read once, returns 0 and is dropped.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            // A terminal's master answers EIO once the program and its children closed it.
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (keepInputOpen) close(in[1]);
    // Death by a signal maps to 128 plus the signal number, so SIGTERM (15) gives 143.
    r.exitCode = killed ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

} // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& extraEnv, const std::string& input) {
    int err[2];
    if (pipe(err)) throw std::runtime_error("pipe failed");
    return run(program, args, extraEnv, input, false, 0, err);
}

RunResult runProgramWithOpenInput(const std::string& program, const std::vector<std::string>& args,
                                  const std::map<std::string, std::string>& extraEnv, int limit) {
    int err[2];
    if (pipe(err)) throw std::runtime_error("pipe failed");
    return run(program, args, extraEnv, {}, true, limit, err);
}

RunResult runOnTerminal(const std::string& program, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& extraEnv, unsigned short columns) {
    int err[2];
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    // Standard error goes to a pseudo-terminal of 24 rows and the given width. The parent reads
    // the master, and the program gets the slave.
    if (openpty(&err[0], &err[1], nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    // The bytes as the program writes them: no line-ending translation.
    termios raw{};
    tcgetattr(err[1], &raw);
    cfmakeraw(&raw);
    tcsetattr(err[1], TCSANOW, &raw);
    return run(program, args, extraEnv, {}, false, 0, err);
}

} // namespace zav::test
