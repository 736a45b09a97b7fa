#pragma once
// The two procedure-list reports a user defines and stores (reports/definicoes):
// "Totais por Procedimento Principal" (LAIH24A): the approved admissions whose principal
// procedure is on the list, counted and valued (every procedure line of the admission) as FAEC or
// MAC per procedure, hospital, municipality and manager;
// "Procedimentos Realizados" (LAIH26A): the procedure lines of approved admissions whose procedure
// is on the list, quantity and value by the line's own financing, same groups, with the advanced
// filter.
#include "reports/definicoes/definicoes.hpp"
#include "reports/framework/report_definition.hpp"

namespace zav::reports::laih24 {

// `familia` is Laih24 or Laih26.
ReportDefinition definicao(definicoes::Familia familia);

// The statement of a run for a list of checked codes (over the current tables).
std::string consulta(definicoes::Familia familia, const std::vector<std::string>& codigos);

} // namespace zav::reports::laih24
