/*
 * Each tick lowers the count; at zero it either restarts the count and reports the dialog due, or,
 * when the program is inactive, holds the check pending until activated().
 */
#include "access/idle_countdown.hpp"

namespace zav::access {

bool IdleCountdown::tick(bool programActive) {
    // While a check is pending, or when the idle time is zero, the count stays where it is.
    if (pending_ || start_ <= 0) return false;
    if (count_ > 0) --count_;
    if (count_ > 0) return false;
    if (programActive) {
        count_ = start_;
        return true;
    }
    pending_ = true;
    return false;
}

bool IdleCountdown::activated() {
    if (!pending_) return false;
    pending_ = false;
    count_ = start_;
    return true;
}

} // namespace zav::access
