#pragma once
// "Totais de Erros" (LAIH03R) and "Totais de Advertencias" (LAIH05R): the count of findings per
// code at the grouping level chosen.
#include "reports/framework/report_definition.hpp"

namespace zav::reports::laih03r {

enum class Achado { Erros, Advertencias };

ReportDefinition definicao(Achado achado);

} // namespace zav::reports::laih03r
