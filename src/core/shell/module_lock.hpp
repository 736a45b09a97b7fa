#pragma once
// The module lock of the control row, held by one module at a time across programs and
// stations: the REDUZIDA generation and the import exclude each other.
#include "error.hpp"

#include <string>

namespace zav::shell {

// Another module holds the lock; the text is the "Sistema ocupado." notice.
class SistemaOcupado : public zav::Error {
public:
    using zav::Error::Error;
};

class TControle;

// Module names the lock carries while it is held (shown in the "Sistema ocupado." notice).
inline constexpr const char* kModuloImportandoDTS = "Importando DTS";
inline constexpr const char* kModuloGerandoReduzida = "Gerando Reduzida";

// Takes the lock for `module` when nobody holds it; when another module holds it nothing is
// taken and busy() is true (busyText() is the "Sistema ocupado." notice). The lock goes back
// by release() or, at the latest, by the destructor, and only while this module still holds
// it: a lock of another module is never cleared here.
class ModuleLock {
public:
    ModuleLock(TControle& controle, std::string module);
    ~ModuleLock();
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

    bool busy() const { return busy_; }
    bool held() const { return held_; }
    std::string busyText() const;
    // The module that holds the lock when busy() (as last read).
    std::string holder() const;
    // Tries once more to take the lock; answers held().
    bool retry();
    // Releases now; a database failure propagates (the destructor does not try again).
    void release();

private:
    TControle& controle_;
    std::string module_;
    bool busy_ = false;
    bool held_ = false;
};

} // namespace zav::shell
