// The adapter between work on a worker thread and its window: lines and progress handed over
// in order on the window's thread, the counts, the cancel request, and questions asked on the
// window's thread while the work waits.
#include "gui_support.hpp"

#include "common/worker_feed.hpp"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using zav::app::WorkerFeed;

// Runs `work` on a thread of its own and waits, with the event loop running, until it ends.
void runOnWorker(std::function<void()> work) {
    std::unique_ptr<QThread> t(QThread::create(std::move(work)));
    t->start();
    ASSERT_TRUE(zav::test::waitFor([&] { return t->isFinished(); }));
    t->wait();
}

TEST(WorkerFeed, LinesAndProgressReachTheWindowsThreadInOrder) {
    QObject window;
    struct Case {
        std::int64_t step;
        int items;
        std::vector<std::int64_t> published;  // stageDone of each publication
    };
    const Case cases[] = {
        // start, every `step` items, finish
        {1, 3, {0, 1, 2, 3, 3}},
        {500, 1200, {0, 500, 1000, 1200}},
        {50, 49, {0, 49}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        WorkerFeed feed(&window, c.step);
        std::vector<std::string> received;  // lines and publications, as they came
        std::vector<std::int64_t> published;
        bool allOnWindowThread = true;
        feed.onLine = [&](const QString& l) {
            allOnWindowThread = allOnWindowThread && QThread::currentThread() == window.thread();
            received.push_back(l.toStdString());
        };
        feed.onProgress = [&](const WorkerFeed::State& s) {
            allOnWindowThread = allOnWindowThread && QThread::currentThread() == window.thread();
            received.push_back(s.stage + ":" + std::to_string(s.stageDone));
            published.push_back(s.stageDone);
        };
        runOnWorker([&] {
            feed.line("first");
            feed.start("Etapa", c.items);
            for (int i = 0; i < c.items; ++i) feed.advance();
            feed.finish();
            feed.line("last");
        });
        // Nothing arrives while the window's thread is busy: everything waits for its loop.
        ASSERT_TRUE(zav::test::waitFor([&] { return !received.empty() && received.back() == "last"; }));
        EXPECT_TRUE(allOnWindowThread);
        EXPECT_EQ(received.front(), "first");
        EXPECT_EQ(received[1], "Etapa:0");
        EXPECT_EQ(published, c.published);
        const auto s = feed.state();
        EXPECT_EQ(s.stage, "Etapa");
        EXPECT_EQ(s.stageTotal, c.items);
        EXPECT_EQ(s.stageDone, c.items);
        EXPECT_EQ(s.done, c.items);
    }
}

TEST(WorkerFeed, CountsAcrossStagesAndStartsEachStageAtZero) {
    QObject window;
    WorkerFeed feed(&window);
    feed.start("A", 2);
    feed.advance(2);
    feed.start("B", 0);
    feed.advance(5);
    const auto s = feed.state();
    EXPECT_EQ(s.stage, "B");
    EXPECT_EQ(s.stageTotal, 0);
    EXPECT_EQ(s.stageDone, 5);
    EXPECT_EQ(s.done, 7);
}

TEST(WorkerFeed, QuestionsAreAskedOnTheWindowsThreadAndCancelAnswersNo) {
    QObject window;
    struct Case {
        const char* name;
        bool answer;          // the window's answer
        bool cancelBefore;    // cancelled before the question is asked
        bool cancelWaiting;   // cancelled while the question waits for the window
        bool expected;
        int asked;            // how often the window ran the question
    };
    const Case cases[] = {
        {"yes", true, false, false, true, 1},
        {"no", false, false, false, false, 1},
        {"after cancel", true, true, false, false, 0},
        {"cancel while waiting", true, false, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerFeed feed(&window);
        if (c.cancelBefore) feed.cancel();
        int asked = 0;
        bool onWindowThread = false;
        std::atomic<bool> waiting{false}, done{false};
        bool result = !c.expected;
        std::unique_ptr<QThread> t(QThread::create([&] {
            waiting = true;
            result = feed.ask([&] {
                ++asked;
                onWindowThread = QThread::currentThread() == window.thread();
                return c.answer;
            });
            done = true;
        }));
        t->start();
        if (c.cancelWaiting) {
            // The window's loop does not run here, so the question stays queued and the work
            // waits for it until the cancel answers. (Had the cancel come first, the work would
            // not ask at all: the same answer either way.)
            while (!waiting) QThread::yieldCurrentThread();
            QThread::msleep(20);
            feed.cancel();
            t->wait();
        } else {
            ASSERT_TRUE(zav::test::waitFor([&] { return done.load(); }));
            t->wait();
        }
        EXPECT_EQ(result, c.expected);
        EXPECT_TRUE(feed.cancelled() == (c.cancelBefore || c.cancelWaiting));
        // The queued question, if any, is dropped once the loop comes to it.
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, c.asked);
        if (c.asked) { EXPECT_TRUE(onWindowThread); }
    }
}

} // namespace
