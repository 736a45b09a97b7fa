#include "db/interrupt.hpp"

#include "db/fb_internal.hpp"
#include <ibase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace zav::db {

namespace {

std::mutex attachmentsMutex;
std::vector<Firebird::IAttachment*> attachments;

std::mutex hooksMutex;
std::vector<std::function<void()>> hooks;

std::atomic<int> received{0};
std::once_flag installed;

// How long the program's flow has to unwind after the first signal (rolling back a large
// import on a loaded machine takes seconds).
constexpr auto kGrace = std::chrono::seconds(20);

sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void watch() {
    const sigset_t set = handledSignals();
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        if (received.exchange(sig) != 0) {
            // A second signal: the user insists.
            std::fprintf(stderr, "interrompido (%s)\n", interruptSignalName());
            ::_exit(128 + sig);
        }
        cancelAllAttachments();
        std::vector<std::function<void()>> run;
        {
            std::lock_guard lock(hooksMutex);
            run = hooks;
        }
        for (auto& h : run) h();
        // The flow normally ends well within this; one that does not (busy outside the engine,
        // or waiting on something else) is ended here. The lock folder's state of this process
        // is then cleared by the next program to open the database.
        std::thread([sig] {
            const auto until = std::chrono::steady_clock::now() + kGrace;
            while (std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::seconds(2));
                cancelAllAttachments();  // a statement the flow started after the first cancel
            }
            std::fprintf(stderr, "interrompido (%s): o programa não terminou a tempo e foi encerrado\n",
                         interruptSignalName());
            ::_exit(128 + sig);
        }).detach();
    }
}

} // namespace

void installInterruptHandling() {
    std::call_once(installed, [] {
        const sigset_t set = handledSignals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread(watch).detach();
    });
}

bool interruptRequested() { return received.load() != 0; }
int interruptSignal() { return received.load(); }

const char* interruptSignalName() {
    switch (received.load()) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "";
    }
}

void onInterrupt(std::function<void()> hook) {
    std::lock_guard lock(hooksMutex);
    hooks.push_back(std::move(hook));
}

void cancelAllAttachments() {
    std::lock_guard lock(attachmentsMutex);
    if (attachments.empty()) return;
    Firebird::CheckStatusWrapper status(detail::master()->getStatus());
    for (Firebird::IAttachment* a : attachments) {
        status.init();
        a->cancelOperation(&status, fb_cancel_raise);
    }
    status.dispose();
}

void cancelAttachment(Firebird::IAttachment* attachment) {
    if (!attachment) return;
    std::lock_guard lock(attachmentsMutex);
    // Only an attachment still live: a detached one is no longer in the list.
    if (std::find(attachments.begin(), attachments.end(), attachment) == attachments.end()) return;
    Firebird::CheckStatusWrapper status(detail::master()->getStatus());
    attachment->cancelOperation(&status, fb_cancel_raise);
    status.dispose();
}

namespace detail {

void registerAttachment(Firebird::IAttachment* attachment) {
    std::lock_guard lock(attachmentsMutex);
    attachments.push_back(attachment);
}

void unregisterAttachment(Firebird::IAttachment* attachment) {
    std::lock_guard lock(attachmentsMutex);
    attachments.erase(std::remove(attachments.begin(), attachments.end(), attachment), attachments.end());
}

} // namespace detail

} // namespace zav::db
