#pragma once
// Audit alerts of one month: what a control team looks for by hand in the admissions billed, found
// by statements over the history tables, each alert with the admissions that make it.
//
// - Sobreposição: the same patient (the CNS; without one on either side, the document with its
//   kind and the birth date) in two admissions whose stays share more than one day (touching
//   stays and a one-day overlap are ordinary transfers), in one hospital or across hospitals and
//   managers. The month's admissions are paired with those of the same and earlier months, so a
//   pair is found in the month its later admission was presented. Two rows of one AIH number are
//   one admission presented in parts (long stays), never an overlap.
// - AIH duplicada: one AIH number presented by two managers (the other in the same or an earlier
//   month), or twice by one manager in the month with different contents (hospital, patient,
//   dates, principal procedure).
// - Permanência longa: a stay more than K times the median stay of its principal procedure over
//   every month loaded, when that median comes from enough admissions.
// - Salto: a hospital's approved value per approved admission, or its count of approved
//   admissions of one principal procedure, above the band of its own earlier months
//   (indicadores/faixa.hpp).
//
// A hospital is its manager and CNES; its name is that of its registry row valid in the month.
// Patients are shown by their initials only. Admissions whose dates are no calendar dates cannot
// be paired or measured: they are counted, not judged.
#include "indicadores/faixa.hpp"
#include "reports/framework/selection.hpp"
#include "shell/money.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zav::db {
class Session;
}
namespace zav::reports {
class DataTable;
struct PreparedReport;
} // namespace zav::reports

namespace zav::alertas {

enum class Tipo { Sobreposicao, AihDuplicada, PermanenciaLonga, Salto };

// "Sobreposição de internações", "AIH duplicada", "Permanência longa", "Salto sobre o histórico".
const char* nomeDoTipo(Tipo t);

struct Internacao {
    std::string cmpt;          // AAAAMM of the month it was presented in
    std::string gestor;
    std::int64_t seq = 0;      // AH_SEQ
    std::string cnes;
    std::string hospital;      // HA_RAZAO valid in its month
    std::string numeroAih;
    std::string iniciais;      // of the patient's name: "M.S.S."
    std::string internacao;    // AAAAMMDD
    std::string saida;         // AAAAMMDD
    std::string procedimento;  // principal procedure performed
    shell::Money valor;        // its procedure lines' values
};

struct Alerta {
    Tipo tipo = Tipo::Sobreposicao;
    std::string gestor, cnes, hospital;  // the hospital of the month's admission it was found on
    std::string descricao;               // what stands out, with its figures
    std::vector<Internacao> internacoes; // the evidence; the month's admission first
    std::int64_t outras = 0;             // Salto: admissions of the month not listed
};

struct Opcoes {
    double k = 3.0;                      // Permanência longa: times the median
    std::int64_t minimoMediana = 30;     // admissions the procedure's median must come from
    indicadores::Regra regra;            // Salto: the band and its guards
    std::size_t evidenciasSalto = 20;    // Salto: admissions listed (highest value first)
};

struct Resultado {
    std::string cmpt;
    std::string selecao;  // "Todos os gestores", "Gestor: COD - NOME" ... as the panel names it
    Opcoes opcoes;
    std::vector<Alerta> alertas;  // by kind, then hospital
    std::int64_t internacoesDoMes = 0;  // admissions of the month in the selection
    std::int64_t semDatas = 0;          // of those, without valid admission and exit dates
};

// The alerts of the selection's month (sel.cmpt) for its manager, municipality and hospital
// (nested as in the report windows). Raises zav::Error for a month not loaded.
Resultado leAlertas(db::Session& session, const reports::Selection& sel, const Opcoes& opcoes = {});

// The statements the alerts of a selection's month read (the pairings of patients and AIH numbers,
// the stays of every month, the hospitals' figures per month), with their parameters, as
// leAlertas() runs them: what a benchmark compares the alerts' work with.
struct Instrucao {
    std::string nome;
    std::string sql;
    std::vector<std::pair<std::string, std::string>> params;
};
std::vector<Instrucao> instrucoes(const reports::Selection& sel);

// Initials of a name, each followed by a dot; the particles "DA", "DE", "DI", "DO", "DU", "DAS",
// "DOS" and "E" are left out ("MARIA DA SILVA SANTOS" -> "M.S.S.").
std::string iniciais(const std::string& nome);

// One row per admission of each alert (the alert's number, kind and description repeated), for
// the spreadsheet.
std::shared_ptr<reports::DataTable> tabela(const Resultado& r);

// The alerts printed (landscape): a heading per alert and a line per admission; the rows of
// tabela() behind it.
reports::PreparedReport relatorio(const Resultado& r);

} // namespace zav::alertas
