#pragma once
// "AIHs Rejeitadas" (LAIH02R) and "AIHs com Advertencia" (LAIH04R): every finding of each AIH,
// grouped by manager, municipality, CNES and lot.
#include "reports/framework/report_definition.hpp"

namespace zav::reports::laih02r {

enum class Achado { Erros, Advertencias };

ReportDefinition definicao(Achado achado);

} // namespace zav::reports::laih02r
