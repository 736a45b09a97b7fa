#pragma once
// Signals never end a program inside the database engine.
//
// A process ended by SIGTERM or Ctrl+C in the middle of an engine call can die holding one of
// the engine's shared mutexes, and every other process on that lock folder then waits forever.
// With the handling installed, the signals are taken by a thread of their own: the work of every
// live attachment is cancelled through the engine's cancel call, the program's own flow unwinds
// (rolling back and detaching as on any failure) and exits. A second signal, or a flow that has
// not ended some seconds later, ends the process at once.
#include <functional>

namespace Firebird {
class IAttachment;
}

namespace zav::db {

// Call first thing in main(), before any thread is started (threads inherit the blocked
// signals; the engine's and the toolkit's threads among them). Safe to call more than once.
void installInterruptHandling();

// Whether SIGINT, SIGTERM or SIGHUP came, and which (0 when none).
bool interruptRequested();
int interruptSignal();
// "SIGTERM", "SIGINT", "SIGHUP".
const char* interruptSignalName();

// Runs on the signal thread after the attachments were cancelled (a window program quits its
// event loop from here; the hook must only do what is safe from another thread).
void onInterrupt(std::function<void()> hook);

// Cancels the running statement of every live attachment (used by the signal thread and by a
// window's Cancel button for the work of its own).
void cancelAllAttachments();

// Cancels the running statement of one attachment (a time limit, a window's Cancel button);
// the call in hand on it fails with the engine's "operation was cancelled".
void cancelAttachment(Firebird::IAttachment* attachment);

namespace detail {
// Kept by Connection: the attachments a signal cancels.
void registerAttachment(Firebird::IAttachment* attachment);
void unregisterAttachment(Firebird::IAttachment* attachment);
} // namespace detail

} // namespace zav::db
