/*
 * Answers the release window's questions from this release's version constants: its caption,
 * whether anything is left to install, and the line naming a database's recorded version.
 */
#include "release/release_program.hpp"

#include "release/ladder.hpp"
#include "shell/controle.hpp"

namespace zav::release {

std::string captionRelease() { return "Release " + shell::TextoVersao(kVersaoPrograma, kVersaoBeta); }

bool nadaAInstalar(const shell::TControle& controle) {
    // When VersoesOk is false, a database at exactly 450 still gets the install button. Only a
    // higher recorded version, say 460, means nothing to install.
    return controle.VersoesOk ||
           (controle.VersaoProgramaBD != kVersaoPrograma && controle.VersaoProgramaBD >= kVersaoPrograma);
}

std::optional<std::string> linhaVersaoInstalada(int versaoRegistrada) {
    if (versaoRegistrada <= 0) return std::nullopt;
    return "Versão " + shell::TextoVersao(versaoRegistrada, 0) + " instalada";
}

} // namespace zav::release
