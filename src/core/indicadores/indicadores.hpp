#pragma once
// The indicators of what a control-and-evaluation team watches, per hospital (manager + CNES),
// municipality of the hospitals (under its manager) and manager, for every month loaded and the
// selection of the report windows; and the admissions for conditions sensitive to primary care
// per municipality of residence. Each figure of a month stands beside its references (the same
// unit's median in the months before it, the figure of its manager in the month) and a mark from
// the band of faixa.hpp.
//
// The figures, all of the history tables:
// - approved admissions (AH_SITUACAO '0');
// - average stay: days of stay by schema::stayDays over approved admissions;
// - in-hospital mortality: approved admissions whose exit is a death (schema::saidaPorObito),
//   per 100 approved admissions;
// - caesarean share: caesareans per 100 approved births (the caesarean report's procedures);
// - average approved value: the approved value the processing recorded for the hospital in the
//   month (TB_HLA) over its approved admissions;
// - rejection rate: admissions not approved per 100 presented;
// - intensive-care days: AH_DIARIAS_UTI per 100 days of stay;
// - ICSAP: approved clinical admissions (any speciality but surgery, births excluded) of the
//   residents of a municipality (AH_PACIENTE_LOGR_MUNICIPIO) whose principal diagnosis is in the
//   national list, per 100 of them, in all and per group.
#include "db/session.hpp"
#include "indicadores/faixa.hpp"
#include "reports/framework/selection.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zav::indicadores {

enum class Nivel { Gestor, Municipio, Hospital, Residencia };

// "Gestor", "Município", "Hospital", "Residência".
const char* textoDoNivel(Nivel n);

struct Unidade {
    Nivel nivel = Nivel::Gestor;
    std::string gestor;  // the manager (empty for a municipality of residence)
    std::string codigo;  // the manager's code, the municipality's, the CNES
    std::string nome;    // its name (a hospital's in the last month it appears)
    // "E355030000", "E355030000 / 355030", "E355030000 / 2000000", "355030".
    std::string chave() const;
};

// The indicators in the order they are shown: the seven of the hospitals, ICSAP in all, then
// ICSAP of each of the 19 groups.
enum class Codigo {
    Aprovadas,
    PermanenciaMedia,
    Mortalidade,
    Cesareas,
    ValorMedio,
    Rejeicao,
    DiariasUti,
    Icsap,
    IcsapGrupo,  // with its group number
};

struct Indicador {
    Codigo codigo = Codigo::Aprovadas;
    int grupo = 0;  // IcsapGrupo: 1 to 19
    // "Internações aprovadas", "Permanência média (dias)", ..., "ICSAP 6 (%) - Pneumonias bacterianas".
    std::string nome() const;
    // Decimals the figure is shown with (0 for counts, 2 otherwise).
    int casas() const;
    bool operator==(const Indicador&) const = default;
};

struct Figura {
    std::string cmpt;           // AAAAMM
    double valor = 0;
    std::int64_t casos = 0;     // admissions the figure is made of (births, presented, clinical of residents)
    Faixa faixa;                // of the unit's own figures in the months loaded before
    std::optional<double> gestor;  // the manager's figure in the month (the selection's for residents)
    Marca marca = Marca::SemHistoria;
};

// One unit's figures of one indicator, oldest month first; only months where the figure exists
// (a hospital with no births in a month has no caesarean share for it).
struct Serie {
    Unidade unidade;
    Indicador indicador;
    std::vector<Figura> figuras;
};

struct Indicadores {
    std::string selecao;             // as the panel's title says it
    std::vector<std::string> meses;  // every month loaded, oldest first
    Regra regra;
    // Managers, their municipalities and hospitals (each followed by the units under it), then the
    // municipalities of residence; within a unit, the indicators in their order.
    std::vector<Serie> series;
    // Figures with the given mark.
    std::size_t marcadas(Marca m) const;
};

// The statements the indicators are read with, for the selection (aggregates of the history
// tables, grouped by month and hospital; their parameters are the selection's codes).
struct Consultas {
    std::string aihs;         // presented and approved admissions, births, caesareans, intensive-care days
    std::string permanencia;  // approved admissions by what the stay rule and the deaths read
    std::string valores;      // approved values per hospital, with its registry municipality of the month
    std::string residentes;   // clinical admissions of residents by principal diagnosis
    db::Params params;
};
Consultas consultas(const reports::Selection& selecao);

// The bands and marks again under another rule, from the figures already read (no statement).
void reaplica(Indicadores& ind, const Regra& regra);

// Reads the indicators of the selection (its competência is not used: every loaded month counts).
Indicadores leIndicadores(db::Session& session, const reports::Selection& selecao, const Regra& regra = {});

} // namespace zav::indicadores
