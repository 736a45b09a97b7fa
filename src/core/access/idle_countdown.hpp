#pragma once
// The idle check of access control: a count that a 2-second tick lowers from IdleTime x 30
// and every keyboard or mouse input restarts. At zero the password is asked again, or, when
// the program is not active, the check waits until it is.
namespace zav::access {

class IdleCountdown {
public:
    static constexpr int kTickMs = 2000;

    explicit IdleCountdown(int idleMinutes = 5) { setIdleTime(idleMinutes); }
    void setIdleTime(int minutes) { start_ = minutes * 30; count_ = start_; }
    // Keyboard or mouse input.
    void restart() { count_ = start_; pending_ = false; }
    // One tick; answers whether the password dialog is due now (the program is active).
    bool tick(bool programActive);
    // A check postponed while the program was inactive; answers whether it is due on activation.
    bool activated();
    int remaining() const { return count_; }

private:
    int start_ = 150;
    int count_ = 150;
    bool pending_ = false;
};

} // namespace zav::access
