#pragma once
// Decisions of the release program's window after each log-on and around the ladder.
#include <optional>
#include <string>

namespace zav::shell {
class TControle;
}

namespace zav::release {

inline constexpr const char* kBotaoInstalar = "Instalar";
inline constexpr const char* kBotaoSair = "Sair";

// "Release 4.50".
std::string captionRelease();

// Nothing to install: the versions are compatible, or the database belongs to a program
// that is not older than this one. The button then reads "Sair".
bool nadaAInstalar(const shell::TControle& controle);

// "Versão x.yy instalada" for a recorded program version above 0 (shown when the memo is
// still empty); nothing otherwise.
std::optional<std::string> linhaVersaoInstalada(int versaoRegistrada);

} // namespace zav::release
