#pragma once
// "Totais de Erros" (LAIH03R) and "Totais de Advertencias" (LAIH05R): the count of findings per
// code at the grouping level chosen.
#include "reports/framework/report_definition.hpp"

namespace zav::reports::laih03r {

enum class Achado { Erros, Advertencias };

// The grouping level a run uses: establishment when a hospital is chosen or asked for, else
// municipality when one is chosen or asked for, else manager.
Nivel nivelEfetivo(const Selection& sel);

ReportDefinition definicao(Achado achado);

} // namespace zav::reports::laih03r
