#pragma once
// "AIHs Rejeitadas por Motivo" (LAIH02E) and "AIHs com Advertencia por Motivo" (LAIH04E): the AIHs
// and lines of each code, per CNES, three findings to a printed line.
#include "reports/framework/report_definition.hpp"

namespace zav::reports::laih02e {

enum class Achado { Erros, Advertencias };

ReportDefinition definicao(Achado achado);

} // namespace zav::reports::laih02e
