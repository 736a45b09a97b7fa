#pragma once
// Watches the server behind a connection while long work runs through it. The client library
// waits on a server that stopped answering (its process hung, its machine or the network gone)
// without end; a server process that ended is noticed at once by the next call. The watch asks
// the server for its version on a connection of its own at regular intervals; when no answer
// comes in time, or the server cannot be reached, it counts the server as lost and cuts this
// process's connections to it, so that the call waiting on it fails at once with the client
// library's network error.
#include "db/connection.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zav::db {

class ServerWatch {
public:
    // Does nothing for a database opened by the embedded engine.
    explicit ServerWatch(const ConnectParams& params, std::chrono::milliseconds every = std::chrono::seconds(8),
                         std::chrono::milliseconds answer = std::chrono::seconds(10));
    ~ServerWatch();
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // Whether the watch found the server lost (and cut the connections to it).
    bool lost() const { return lost_; }

private:
    enum class Answer { Alive, Lost, Unknown };
    Answer probe();
    void run();

    ConnectParams params_;
    std::chrono::milliseconds every_, answer_;
    std::atomic<bool> lost_{false};
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

// Shuts down every socket of this process connected to the server of a connection name
// ("host", "host/port", "host:path"); answers how many.
int cutConnectionsTo(const std::string& database);

} // namespace zav::db
