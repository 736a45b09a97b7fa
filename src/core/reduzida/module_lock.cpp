#include "reduzida/module_lock.hpp"

#include "reduzida/gera_reduzida.hpp"
#include "shell/controle.hpp"

namespace zav::reduzida {

ReduzidaLock::ReduzidaLock(shell::TControle& controle) : controle_(controle) {
    if (controle_.LeControle(true) && controle_.EmAtualizacao) {
        busy_ = true;
        return;
    }
    controle_.BloqueiaModulo(kModuloGerandoReduzida);
    held_ = true;
}

ReduzidaLock::~ReduzidaLock() {
    if (!held_) return;
    try {
        release();
    } catch (const std::exception&) {
        // Already on the way out of a failure; the lock stays held and the hand release
        // ("Liberar Banco de Dados") frees it.
    }
}

std::string ReduzidaLock::busyText() const { return controle_.TextoOcupado(); }

void ReduzidaLock::release() {
    if (!held_) return;
    held_ = false;
    controle_.LiberaBloqueio();
}

} // namespace zav::reduzida
