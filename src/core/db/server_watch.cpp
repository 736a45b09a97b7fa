/*
 * Watches a remote database server from a background thread. Every `every_`, the thread asks the
 * server's service manager for its version through a separate fbsvcmgr process. When that process
 * gives no answer within `answer_`, or fails with a network-loss message, the thread sets lost_
 * and shuts down every socket of this process that is connected to the server's address. The
 * destructor sets stop_ under m_ and notifies cv_; both the interval wait and the probe's polling
 * loop wait on cv_, so shutdown waits out neither a full interval nor a hung probe.
 */
#include "db/server_watch.hpp"

#include "db/charset.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace zav::db {

namespace {

// "host", "host/port" or "host/service" of a connection name "host[/port]:path".
struct ServerAddress {
    std::string host;
    std::string port = "3050";
};

// "srv/3051:/data/a.fdb" gives host "srv" and port "3051"; "srv:/data/a.fdb" keeps the default
// 3050.
ServerAddress serverOf(const std::string& database) {
    ServerAddress a;
    std::string server = database.substr(0, database.find(':'));
    if (const auto slash = server.find('/'); slash != std::string::npos) {
        a.port = server.substr(slash + 1);
        server.resize(slash);
    }
    a.host = server;
    return a;
}

// Both the port and the address must match; families other than IPv4 and IPv6 never match.
bool sameEndpoint(const sockaddr_storage& peer, const addrinfo* ai) {
    if (peer.ss_family != ai->ai_family) return false;
    if (peer.ss_family == AF_INET) {
        const auto* p = reinterpret_cast<const sockaddr_in*>(&peer);
        const auto* q = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
        return p->sin_port == q->sin_port && p->sin_addr.s_addr == q->sin_addr.s_addr;
    }
    if (peer.ss_family == AF_INET6) {
        const auto* p = reinterpret_cast<const sockaddr_in6*>(&peer);
        const auto* q = reinterpret_cast<const sockaddr_in6*>(ai->ai_addr);
        return p->sin6_port == q->sin6_port && std::memcmp(&p->sin6_addr, &q->sin6_addr, sizeof p->sin6_addr) == 0;
    }
    return false;
}

} // namespace

int cutConnectionsTo(const std::string& database) {
    const ServerAddress a = serverOf(database);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // hints leaves the family open, so both IPv4 and IPv6 results are compared. A name that does
    // not resolve cuts nothing.
    if (::getaddrinfo(a.host.c_str(), a.port.c_str(), &hints, &list) != 0) return 0;
    int cut = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(d)) {
            char* end = nullptr;
            const long fd = std::strtol(e->d_name, &end, 10);
            // Skips "." and "..", which parse as no number, and the descriptor of the directory
            // stream itself.
            if (end == e->d_name || *end || fd == ::dirfd(d)) continue;
            struct stat st {};
            if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
            sockaddr_storage peer{};
            socklen_t len = sizeof peer;
            // Only connected sockets have a peer; listening or unconnected ones fail here and are
            // skipped.
            if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
            for (const addrinfo* ai = list; ai; ai = ai->ai_next)
                if (sameEndpoint(peer, ai)) {
                    ::shutdown(static_cast<int>(fd), SHUT_RDWR);
                    ++cut;
                    break;
                }
        }
        ::closedir(d);
    }
    ::freeaddrinfo(list);
    return cut;
}

ServerWatch::ServerWatch(const ConnectParams& params, std::chrono::milliseconds every, std::chrono::milliseconds answer)
    : params_(params), every_(every), answer_(answer) {
    // A local database gets no thread, so the destructor returns at its joinable check.
    if (!isRemoteName(params_.database)) return;
    thread_ = std::thread([this] { run(); });
}

ServerWatch::~ServerWatch() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(m_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void ServerWatch::run() {
    for (;;) {
        {
            std::unique_lock lock(m_);
            // With the predicate, this returns true only once stop_ is set; a spurious wake-up
            // just waits again.
            if (cv_.wait_for(lock, every_, [this] { return stop_; })) return;
        }
        const Answer a = probe();
        if (a == Answer::Lost) {
            lost_ = true;
            // After a loss the watch ends; there is nothing left to cut on the next round.
            cutConnectionsTo(params_.database);
            return;
        }
        // A server that refuses the question itself (a login the services do not take)
        // cannot be watched this way: the watch ends, the work goes on as without it.
        if (a == Answer::Unknown) return;
    }
}

// The question goes through the engine's service tool in a process of its own: a question
// that gets no answer is given up by ending that process, which a call inside this process
// could not be. The login travels in the tool's environment, never on its command line.
ServerWatch::Answer ServerWatch::probe() {
    const std::string service = params_.database.substr(0, params_.database.find(':')) + ":service_mgr";
    std::vector<std::string> env;
    // Drops any inherited login variables, so the two pushed below are the only ones the tool
    // sees.
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("ISC_USER=", 0) != 0 && v.rfind("ISC_PASSWORD=", 0) != 0) env.push_back(v);
    }
    env.push_back("ISC_USER=" + (params_.user.empty() ? std::string("SYSDBA") : params_.user));
    env.push_back("ISC_PASSWORD=" + utf8ToCp1252(params_.password));
    std::vector<char*> envp;
    // envp points into the strings of env, so env must stay alive until the spawn is done.
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string tool = "fbsvcmgr", svc = service, item = "info_server_version";
    char* argv[] = {tool.data(), svc.data(), item.data(), nullptr};

    int err[2];
    // Both ends are close-on-exec. The dup2 onto descriptor 2 gives the child a copy without that
    // flag, so the child keeps only its stderr.
    if (::pipe2(err, O_CLOEXEC) != 0) return Answer::Unknown;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, tool.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(err[1]);
    if (rc != 0) {
        ::close(err[0]);
        return Answer::Unknown;
    }
    const auto deadline = std::chrono::steady_clock::now() + answer_;
    int status = 0;
    bool ended = false;
    // Polls waitpid about every 100 ms, waiting on cv_ in between so the destructor's notify ends
    // the wait early.
    while (!ended) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            // Any other waitpid error also breaks out, with ended false, and takes the kill path
            // below.
            ended = r == pid;
            break;
        }
        {
            std::unique_lock lock(m_);
            if (stop_ || std::chrono::steady_clock::now() >= deadline) break;
            cv_.wait_for(lock, std::chrono::milliseconds(100));
        }
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ::close(err[0]);
        std::lock_guard lock(m_);
        // A killed probe counts as Lost only when the watch is not stopping; during shutdown it
        // gives Unknown, so run returns without cutting anything.
        return stop_ ? Answer::Unknown : Answer::Lost;
    }
    std::string text;
    char buf[1024];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(err[0]);
    // A zero exit means the server answered; otherwise the captured stderr decides between Lost
    // and Unknown.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Answer::Alive;
    // The server cannot be reached (refused, gone) or ended the question half-way.
    for (const char* lost : {"Unable to complete network request", "Connection refused", "connection lost",
                             "Connection lost", "Error reading data", "Error writing data", "connection shutdown"})
        if (text.find(lost) != std::string::npos) return Answer::Lost;
    // Any other failure, such as a rejected login, gives Unknown and ends the watch in run.
    return Answer::Unknown;
}

} // namespace zav::db
