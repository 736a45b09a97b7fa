#include "common/quit_on_signal.hpp"

#include "db/interrupt.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

namespace zav::app {

namespace {
int fds[2] = {-1, -1};
} // namespace

void quitOnSignals() {
    if (fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    // The signal thread cancels the engine's work (a worker in the middle of a statement gets
    // its failure and ends) and wakes the event loop through the socket, which quits it: the
    // windows close and detach as on any ending.
    auto* notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char b;
        [[maybe_unused]] auto n = ::read(fds[1], &b, 1);
        QCoreApplication::exit(128 + db::interruptSignal());
    });
    db::installInterruptHandling();
    db::onInterrupt([] {
        const char b = 1;
        [[maybe_unused]] auto n = ::write(fds[0], &b, 1);
    });
}

} // namespace zav::app
