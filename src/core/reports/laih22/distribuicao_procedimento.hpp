#pragma once
// "Distribuição por Procedimento Realizado" (LAIH22): the AIHs of a month counted by performed
// procedure and speciality, per manager, municipality or establishment, each line with its share
// of its group. The shares of a municipality or establishment are taken of all its AIHs, under
// every manager.
#include "reports/framework/report_definition.hpp"

#include <string>

namespace zav::reports::laih22 {

// A share as printed: rounded down to two decimals, in its shortest form ("12,5", "100").
std::string percentual(double parte, double todo);

ReportDefinition definicao();

} // namespace zav::reports::laih22
