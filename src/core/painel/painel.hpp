#pragma once
// The monthly panel: the figures of every month loaded for one selection (all managers, a
// manager, a municipality of his, a hospital of it), read as aggregates of the history tables:
// approved and rejected AIHs per month (TB_HAIH), approved value per month of hospital services
// (SH) and professional services (SP) and the ten hospitals with the highest approved value in
// the last month (TB_HLA, the approved values the processing recorded per hospital, which the
// approved-value reports print), and the rate of rejection by error code in the last month
// against the mean of the months before it (TB_HERR). A hospital is its manager and CNES: two
// managers' hospitals with one CNES are two hospitals, and a hospital's municipality is the one
// of its registry row valid in the month.
#include "db/session.hpp"
#include "reports/framework/selection.hpp"
#include "shell/money.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zav::shell {
class Lookups;
}

namespace zav::painel {

struct Mes {
    std::string cmpt;  // AAAAMM
    std::int64_t aprovadas = 0;
    std::int64_t rejeitadas = 0;
    shell::Money valorSH;  // approved values of value type 1 (hospital services)
    shell::Money valorSP;  // of value type 2 (professional services)
};

struct TaxaErro {
    std::string codigo;     // ER_COD
    std::string descricao;  // its description in the last month, "** NAO ENCONTRADO **" when none
    std::int64_t aihsUltimo = 0;     // AIHs of the last month with this error
    double taxaUltimo = 0;           // those AIHs per 100 AIHs presented in the last month
    double mediaAnteriores = 0;      // mean of the same rate over the months before the last
};

struct Hospital {
    std::string gestor;
    std::string cnes;
    std::string nome;  // HA_RAZAO valid in the last month
    shell::Money valor;  // approved value (SH + SP and any other type) of the last month
};

struct Painel {
    std::string selecao;           // "Todos os gestores", "Gestor: COD - NOME", with the municipality and hospital
    std::vector<Mes> meses;        // every month loaded, oldest first
    std::vector<TaxaErro> erros;   // at most kErros codes, highest rate of the last month first
    std::vector<Hospital> maiores; // at most kMaiores, highest value first
    std::string ultimo() const { return meses.empty() ? std::string() : meses.back().cmpt; }
};

inline constexpr std::size_t kErros = 10;
inline constexpr std::size_t kMaiores = 10;

// Reads the panel of the selection (its competência is not used: every loaded month counts).
// A month loaded with nothing of the selection has zeros.
Painel lePainel(db::Session& session, const reports::Selection& selecao);

// The selection's conditions, nested as in the report windows (a municipality only under a
// chosen manager, a hospital only under a chosen municipality), as equalities so that the keys
// beginning with the month and the manager serve them. Only fixed text goes into the statement;
// the codes are parameters.
struct Condicoes {
    std::string aih;  // on TB_HAIH, each beginning with " and "
    // on TB_HLA: the municipality is the hospital's (manager + CNES) in the month; a hospital its
    // manager has not registered for the month is in the municipality of its AIHs, where the
    // AIH figures count it.
    std::string la;
    db::Params params;
};
Condicoes condicoes(const reports::Selection& selecao);

// The selection as the panel and the alerts name it: "Todos os gestores", "Gestor: COD - NOME",
// then " / Município: COD - NOME" and " / CNES: COD - NOME" (the hospital's name of `cmpt`).
std::string textoDaSelecao(shell::Lookups& lookups, const reports::Selection& selecao, const std::string& cmpt);

// "MM/AAAA".
std::string mesAno(const std::string& cmpt);

} // namespace zav::painel
