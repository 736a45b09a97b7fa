#pragma once
// "Valores de Fornecedor de OPM por CNES" (LAIH68): per supplier of materials (group 07), one
// line per hospital with the values without contract, with contract and their total.
#include "reports/framework/report_definition.hpp"

namespace zav::reports::laih68 {

ReportDefinition definicao();

} // namespace zav::reports::laih68
