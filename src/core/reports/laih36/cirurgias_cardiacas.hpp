#pragma once
// "Acompanhamento de Cirurgias Cardiacas Pediatricas" (LAIH36): for six fixed months, per
// establishment, the paediatric cardiac surgery AIHs that stayed within the establishment's
// average and those that exceeded it, from the messages the criticism attached to the AIHs,
// with municipality and manager totals.
#include "reports/framework/report_definition.hpp"

#include <array>
#include <string>

namespace zav::reports::laih36 {

struct Mes {
    const char* cmpt;
    const char* titulo;
};
inline constexpr std::array<Mes, 6> kMeses = {{{"201011", "NOVEMBRO 2010"},
                                               {"201012", "DEZEMBRO 2010"},
                                               {"201101", "JANEIRO 2011"},
                                               {"201102", "FEVEREIRO 2011"},
                                               {"201103", "MARÇO 2011"},
                                               {"201104", "ABRIL 2011"}}};

// The statement: the messages of the current and the history tables together.
std::string consulta();

ReportDefinition definicao();

} // namespace zav::reports::laih36
