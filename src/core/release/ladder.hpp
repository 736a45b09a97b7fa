#pragma once
// The release ladder: every change the consolidated database went through, version by version,
// as numbered steps (110 = version 1.10 ... 450 = version 4.50), and the runner that applies
// the steps a database still lacks.
#include "line_sink.hpp"

#include <string>
#include <vector>

namespace zav::db {
class Session;
}

namespace zav::release {

// Program version and database version this release brings a database to.
inline constexpr int kVersaoPrograma = 450;
inline constexpr int kVersaoBeta = 0;
inline constexpr int kVersaoBanco = 540;

// What every program prints for --version: "NAME (ZAVDTS) 4.50, banco de dados 5.40", NAME being
// the name the program was started by (the last part of argv[0]).
std::string textoVersaoPrograma(const char* argv0);

struct StepInfo {
    int number;     // the step's program version (110 ... 450, and 141)
    int dbVersion;  // the database version it records with it
};

// Every step in the order the ladder runs them (36 steps).
const std::vector<StepInfo>& ladderSteps();

// Progress lines of the release memo.
// An empty line and "Instalando Versão x.yy do Sistema".
void MostraInicioVersao(LineSink& out, int versao);
// An empty line and the text.
void MostraMensagem(LineSink& out, const std::string& texto);
// "Versão x.yy instalada".
void MostraVersaoInstalada(LineSink& out, int versao);

// Runs one step: its progress lines, its statements in order (each committed at once), the
// update of TB_CONTROLE to the step's version pair and the closing line. Raises on the first
// failure; statements committed before the failure stay committed. An unknown number raises.
void runStep(db::Session& session, int number, LineSink& out);

// Runs, in ladder order, every step above the recorded program version (141 only when the
// recorded version is 140 or less). On success the memo ends with "Instalação concluída com
// sucesso" and the answer is true. On the first failing step the remaining ones are skipped,
// the memo ends with "Não foi possível completar a Instalação" and the answer is false; the
// failure's own text goes to *failure (when given), for callers that show or log it.
bool runLadder(db::Session& session, int recordedVersion, LineSink& out, std::string* failure = nullptr);

} // namespace zav::release
