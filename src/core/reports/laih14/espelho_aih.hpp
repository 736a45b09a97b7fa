#pragma once
// "Espelho de AIH" (LAIH14): everything the consolidated database holds about one or more AIHs,
// one AIH per page. The window TFoLAIH14 binds its controls to Opcoes and asks the history
// question through the callback; every decision it needs is here.
#include "reports/framework/report_definition.hpp"
#include "reports/framework/report_run.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zav::reports::laih14 {

// Texts of the window.
inline constexpr const char* kRotuloNumero = "ENTRE COM O NUMERO DA AIH :  ";
inline constexpr std::size_t kTamanhoNumero = 13;  // the number box takes at most 13 characters
inline constexpr const char* kTituloGradeAih = "Numero AIH";
inline constexpr const char* kTituloGradeMunicipio = "Municipio";
inline constexpr const char* kTituloGradeNome = "Nome";
inline constexpr const char* kSemIdentificar = "Emite sem identificar o Paciente";
inline constexpr const char* kEmiteOpm = "Emite dados de OPM";
inline constexpr const char* kEmiteRegistroCivil = "Emite dados de registro civil";
inline constexpr const char* kAguarde = "Gerando o Relatório ...";
inline constexpr const char* kImpressao = "Impressão";
// The advanced filter window's origin for this report (it then shows its "Outros" group).
inline constexpr const char* kOrigemFiltro = "laih14";

// The question asked before a look-up by number, in a Yes/No box with this title.
inline constexpr const char* kPerguntaHistorico = "DESEJA PESQUISAR O HISTÓRICO?";
inline constexpr const char* kTituloPergunta = "ZAVD";
inline constexpr const char* kSelecaoVazia = "SELEÇÃO EFETUADA NÃO ENCONTROU AIH";

// What the window holds besides the selection lists.
struct Opcoes {
    std::string numeroAih;                 // the AIH number box as typed; empty: look-up by selection
    std::vector<std::string> aihsMarcadas; // AIHs marked in the AIH grid (grid on a real AIH)
    bool semIdentificar = false;           // "Emite sem identificar o Paciente"
    bool dadosOpm = false;                 // "Emite dados de OPM"
    bool registroCivil = false;            // "Emite dados de registro civil"
};

// Answers the history question: true for Yes. Called once, only for a look-up by number.
using PerguntaHistorico = std::function<bool(const std::string& pergunta, const std::string& titulo)>;

// "Filtrar" is enabled only while the number box is empty and the AIH grid stands on its
// "all" row.
bool filtrarHabilitado(std::string_view numeroAih, bool gradeAihNoTodos);
// The number as the statement looks it up: left-padded with "0" to 13 characters.
std::string numeroCompleto(std::string_view numeroDigitado);
// "AIH  " + number as typed + " NÃO ENCONTRADA ".
std::string mensagemNaoEncontrada(std::string_view numeroDigitado);
// Number as printed: its first 12 digits, "-", the 13th.
std::string numeroFormatado(std::string_view numero);

// The run. A look-up by number asks `pergunta` (no callback counts as No); the empty answers are
// plain messages. The selection's AIH row (ctx.selection.aih) stands for a single marked AIH
// when the window passes no marked rows while the grid is on a real AIH.
RunResult run(RunContext& ctx, const Opcoes& opcoes, const PerguntaHistorico& pergunta);

// The report's definition: its options (number box, marked AIHs, the three tick boxes and, on
// the command line, the answer to the history question) and its own run, which reads them from
// the run's option values.
ReportDefinition definicao();

} // namespace zav::reports::laih14
