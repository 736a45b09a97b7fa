#pragma once
// "OPM por Fornecedor" (LAIH67): the material lines (group 07) of the approved AIHs of a month,
// a page per supplier, then hospital and AIH, with totals at every level.
#include "reports/framework/report_definition.hpp"

namespace zav::reports::laih67 {

ReportDefinition definicao();

} // namespace zav::reports::laih67
