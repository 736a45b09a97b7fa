#pragma once
// "AIHs de Cirurgia Eletiva" (LAIH23): the approved AIHs of a month whose number has "5" as its
// fifth character, with their performed procedure and value, per manager, municipality and
// establishment, with value totals at each level.
#include "reports/framework/report_definition.hpp"

namespace zav::reports::laih23 {

ReportDefinition definicao();

} // namespace zav::reports::laih23
