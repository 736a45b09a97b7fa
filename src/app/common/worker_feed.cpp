/*
 * Carries data between a worker thread and the window's thread. line and publish post copies of
 * the data through queued calls onto receiver_'s thread. The counters live in state_ under m_, so
 * either side can read them. ask blocks the worker on a shared Answer until the window's thread or
 * cancel fills it in.
 */
#include "common/worker_feed.hpp"

#include <QMetaObject>

#include <condition_variable>

namespace zav::app {

struct WorkerFeed::Answer {
    std::mutex m;
    std::condition_variable cv;
    bool given = false;
    bool value = false;
};

// A step below 1 is raised to 1, so 0 or a negative step publishes after every item.
WorkerFeed::WorkerFeed(QObject* receiver, std::int64_t step) : receiver_(receiver), step_(step < 1 ? 1 : step) {}

void WorkerFeed::line(const std::string& text) {
    if (!onLine) return;
    // The callback and the text are copied into the queued call, so nothing on the worker's side
    // is referenced once line returns.
    QMetaObject::invokeMethod(
        receiver_, [f = onLine, t = QString::fromStdString(text)] { f(t); }, Qt::QueuedConnection);
}

// A new stage resets its own counters and the page count, but keeps the running total done.
void WorkerFeed::start(const std::string& stage, std::int64_t total) {
    {
        std::lock_guard<std::mutex> lock(m_);
        state_.stage = stage;
        state_.stageTotal = total;
        state_.stageDone = 0;
        state_.pages = -1;
    }
    // Resetting published_ counts the next step from the start of the new stage.
    published_ = 0;
    publish();
}

void WorkerFeed::advance(std::int64_t items) {
    std::int64_t stageDone = 0;
    {
        std::lock_guard<std::mutex> lock(m_);
        state_.stageDone += items;
        state_.done += items;
        stageDone = state_.stageDone;
    }
    // With step 100, single advances publish at 100, 200 and so on. One advance of 250 publishes
    // once at 250, and the next publish comes at 350 or more.
    if (stageDone - published_ >= step_) {
        published_ = stageDone;
        publish();
    }
}

// Publishes whatever the step, so a count that ends between steps still reaches the window.
void WorkerFeed::finish() { publish(); }

void WorkerFeed::pages(std::int64_t prepared) {
    std::lock_guard<std::mutex> lock(m_);
    state_.pages = prepared;
}

WorkerFeed::State WorkerFeed::state() const {
    std::lock_guard<std::mutex> lock(m_);
    return state_;
}

void WorkerFeed::publish() {
    if (!onProgress) return;
    QMetaObject::invokeMethod(receiver_, [f = onProgress, s = state()] { f(s); }, Qt::QueuedConnection);
}

bool WorkerFeed::ask(std::function<bool()> question) {
    // Held by a shared pointer, so the Answer outlives ask when the queued call or cancel touches
    // it later.
    auto answer = std::make_shared<Answer>();
    {
        std::lock_guard<std::mutex> lock(m_);
        if (cancel_) return false;
        waiting_ = answer;
    }
    // Asked when the window's thread comes to it, unless the work was cancelled meanwhile.
    QMetaObject::invokeMethod(
        receiver_,
        [answer, question = std::move(question)] {
            {
                std::lock_guard<std::mutex> lock(answer->m);
                // cancel has already answered "no", so the question is not shown.
                if (answer->given) return;
            }
            const bool value = question();
            {
                std::lock_guard<std::mutex> lock(answer->m);
                // An answer that cancel gave while the question was on screen is kept.
                if (!answer->given) {
                    answer->value = value;
                    answer->given = true;
                }
            }
            answer->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(answer->m);
    answer->cv.wait(lock, [&] { return answer->given; });
    const bool value = answer->value;
    // answer->m is released before m_ is taken, and cancel never holds both locks at once, so the
    // two are never nested.
    lock.unlock();
    std::lock_guard<std::mutex> l(m_);
    waiting_.reset();
    return value;
}

void WorkerFeed::cancel() {
    std::shared_ptr<Answer> waiting;
    {
        std::lock_guard<std::mutex> lock(m_);
        cancel_ = true;
        waiting = waiting_;
    }
    // A question still waiting is answered "no": the work goes on to its next check and stops.
    if (waiting) {
        {
            std::lock_guard<std::mutex> lock(waiting->m);
            waiting->given = true;
            waiting->value = false;
        }
        waiting->cv.notify_all();
    }
}

} // namespace zav::app
