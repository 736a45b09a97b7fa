#pragma once
// "Resumo dos Valores Aprovados por CNES" (LAIH33): one line per hospital with its presented and
// approved AIHs, the rejection percentage and the approved values of hospital and professional
// services, own and third party; totals per municipality and manager.
#include "reports/framework/report_definition.hpp"

namespace zav::reports::laih33 {

ReportDefinition definicao();

} // namespace zav::reports::laih33
