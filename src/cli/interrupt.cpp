#include "interrupt.hpp"

#include <csignal>

namespace zav::cli {

namespace {
volatile std::sig_atomic_t requested = 0;
void onInterrupt(int) { requested = 1; }
} // namespace

void catchInterrupt() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool interruptRequested() { return requested != 0; }

} // namespace zav::cli
