#pragma once
// The module lock held while the REDUZIDA generation runs ("Gerando Reduzida").
#include <string>

namespace zav::shell {
class TControle;
}

namespace zav::reduzida {

// Reads the lock state; when another station holds the lock nothing is taken and busy() is
// true (busyText() is the "Sistema ocupado." notice); otherwise takes the lock. The lock is
// released by release() or, at the latest, by the destructor, so it goes back in every case
// once taken.
class ReduzidaLock {
public:
    explicit ReduzidaLock(shell::TControle& controle);
    ~ReduzidaLock();
    ReduzidaLock(const ReduzidaLock&) = delete;
    ReduzidaLock& operator=(const ReduzidaLock&) = delete;

    bool busy() const { return busy_; }
    bool held() const { return held_; }
    std::string busyText() const;
    // Releases now; a database failure propagates (the destructor does not try again).
    void release();

private:
    shell::TControle& controle_;
    bool busy_ = false;
    bool held_ = false;
};

} // namespace zav::reduzida
