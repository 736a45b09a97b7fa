#pragma once
// "Demonstrativo de Procedência Analítico" (LAIH29): per manager and executing municipality,
// every approved AIH of each municipality of origin with its procedure, complexity, financing and
// value, the origin's subtotals by complexity and financing, a summary table of all
// municipalities of origin and totals per executing municipality and manager. The figures are
// worked out in the work table TB_LAIH29 under the run's own key (execucao.hpp) and printed from
// there.
#include "reports/framework/report_definition.hpp"

#include <functional>
#include <memory>

namespace zav::reports::laih29 {

class MemoriaDaEstacao;

// The definition; `memoria` gives the file where the station remembers its runs (the cache
// folder's unless a test names another).
ReportDefinition definicao();
ReportDefinition definicao(std::function<MemoriaDaEstacao()> memoria);

// The statements that fill the work table, in the order a run executes them (over the current
// tables, the advanced filter's place marked): what a benchmark or a plan check runs on its own.
const std::vector<std::string>& statementsDeTrabalho();

} // namespace zav::reports::laih29
