#include "shell/module_lock.hpp"

#include "shell/controle.hpp"

namespace zav::shell {

ModuleLock::ModuleLock(TControle& controle, std::string module) : controle_(controle), module_(std::move(module)) {
    held_ = controle_.TentaBloquear(module_);
    busy_ = !held_;
}

ModuleLock::~ModuleLock() {
    if (!held_) return;
    try {
        release();
    } catch (const std::exception&) {
        // Already on the way out of a failure; the lock stays held and the hand release
        // ("Liberar Banco de Dados", zavdts-cli lock clear) frees it.
    }
}

std::string ModuleLock::busyText() const { return controle_.TextoOcupado(); }

std::string ModuleLock::holder() const { return busy_ ? controle_.ModuloAtivo : std::string(); }

bool ModuleLock::retry() {
    if (held_) return true;
    held_ = controle_.TentaBloquear(module_);
    busy_ = !held_;
    return held_;
}

void ModuleLock::release() {
    if (!held_) return;
    held_ = false;
    controle_.LiberaSeDono(module_);
}

} // namespace zav::shell
