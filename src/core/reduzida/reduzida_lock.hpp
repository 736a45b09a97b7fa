#pragma once
// The module lock held while the REDUZIDA generation runs ("Gerando Reduzida").
#include "reduzida/gera_reduzida.hpp"
#include "shell/module_lock.hpp"

namespace zav::reduzida {

class ReduzidaLock : public shell::ModuleLock {
public:
    explicit ReduzidaLock(shell::TControle& controle) : shell::ModuleLock(controle, kModuloGerandoReduzida) {}
};

} // namespace zav::reduzida
