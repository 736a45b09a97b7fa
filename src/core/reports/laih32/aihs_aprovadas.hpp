#pragma once
// "Demonstrativo de AIHs Aprovadas" (LAIH32): one line per approved AIH with its value, its value
// by complexity (medium, high, not applicable) and by financing (MAC and others, FAEC), totals per
// CNES, municipality and manager.
#include "reports/framework/report_definition.hpp"

namespace zav::reports::laih32 {

ReportDefinition definicao();

} // namespace zav::reports::laih32
