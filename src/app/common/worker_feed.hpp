#pragma once
// What long work on a worker thread tells the window that started it, and what the window
// tells the work back. The work sees a LineSink and a Progress; the window receives, on its
// own thread and in the order they were sent, each status line and the progress so far (when
// a stage starts or finishes and at most once every `step` items), reads the counts whenever
// it likes, asks the work to stop, and answers the questions the work asks.
#include "line_sink.hpp"
#include "progress.hpp"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zav::app {

class WorkerFeed : public LineSink, public Progress {
public:
    struct State {
        std::string stage;
        std::int64_t stageTotal = 0;  // as the stage announced it (0: not known)
        std::int64_t stageDone = 0;   // items of the stage so far
        std::int64_t done = 0;        // items of every stage so far
        std::int64_t pages = -1;      // pages a report has prepared so far (-1: none told)
    };

    // `receiver` is the window: what the feed hands over runs on its thread. The window cancels
    // the work and waits for its thread before it goes; what is still on its way to it then is
    // dropped.
    explicit WorkerFeed(QObject* receiver, std::int64_t step = 1);

    // Set before the work starts; called on the window's thread.
    std::function<void(const QString&)> onLine;
    std::function<void(const State&)> onProgress;

    // The work's side.
    void line(const std::string& text) override;
    void start(const std::string& stage, std::int64_t total) override;
    void advance(std::int64_t items = 1) override;
    void finish() override;
    void pages(std::int64_t prepared) override;  // sent with the next progress
    bool cancelled() override { return cancel_.load(); }
    // Runs `question` on the window's thread and waits for its answer; false without asking
    // once the work was cancelled, and false when cancelled while waiting.
    bool ask(std::function<bool()> question);

    // The window's side (any thread).
    void cancel();
    State state() const;

private:
    struct Answer;
    void publish();

    QObject* receiver_;
    std::int64_t step_;
    std::atomic<bool> cancel_{false};
    mutable std::mutex m_;
    State state_;                  // under m_
    std::int64_t published_ = 0;   // stageDone when last published (work's thread only)
    std::shared_ptr<Answer> waiting_;  // under m_: the question waiting for its answer
};

} // namespace zav::app
