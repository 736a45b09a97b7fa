#pragma once
// "Resumo dos Valores Aprovados por Complex. e Financ." (LAIH35): per manager, the approved values
// of each complexity by financing (FAEC by its type), without and with contract; the manager
// closes with basic care, FAEC and medium and high complexity.
#include "reports/framework/report_definition.hpp"

namespace zav::reports::laih35 {

ReportDefinition definicao();

} // namespace zav::reports::laih35
