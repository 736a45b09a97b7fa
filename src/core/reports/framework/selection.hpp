#pragma once
// What a report run reads from the selection: the chosen competência and, for the manager,
// municipality and hospital lists, the current row's code and whether a real choice was made
// (the list is not on its "all" row). The filter model produces it for the windows; the
// command line builds it from its options.
#include <string>

namespace zav::reports {

struct Choice {
    std::string code;    // GE_COD_OE, MUN_COD, HA_CNES or AH_NUM_AIH of the current row
    bool chosen = false; // the list stands on a row after its "all" row
};

// Grouping radio buttons of the totals windows.
enum class Nivel { Gestor, Municipio, Estabelecimento };

struct Selection {
    std::string cmpt;    // PR_CMPT of the current competência row; empty when none is processed
    Choice gestor;
    Choice municipio;
    Choice hospital;
    Choice aih;
    Nivel nivel = Nivel::Gestor;
};

// Result of the advanced filter window, in force until cleared.
struct AdvancedFilter {
    bool ativo = false;     // FiltroAtivo
    std::string sql;        // FiltroSQL: a predicate on the current tables ending with " and "
    std::string texto;      // FiltroTexto: its description, printed after "FILTRO : "
    bool usaPA = false;     // FiltroUsaPA: the predicate reads the procedure lines
};

} // namespace zav::reports
