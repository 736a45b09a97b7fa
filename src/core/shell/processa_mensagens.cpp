/*
 * Throttles a pump call by an injected clock: it runs only when more than kInterval has passed
 * since the last run, since construction or since reset().
 */
#include "shell/processa_mensagens.hpp"

namespace zav::shell {

// clock_ is declared before last_, so it is set first and last_ can read it. A call within five
// seconds of construction therefore does not pump.
ProcessaMensagens::ProcessaMensagens(std::function<void()> pump, Clock clock)
    : pump_(std::move(pump)), clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      last_(clock_()) {}

bool ProcessaMensagens::operator()() {
    const auto now = clock_();
    // Exactly five seconds is not enough; the time must exceed it. A missing pump still moves
    // last_ and answers true.
    if (now - last_ <= kInterval) return false;
    last_ = now;
    if (pump_) pump_();
    return true;
}

void ProcessaMensagens::reset() { last_ = clock_(); }

} // namespace zav::shell
