#pragma once
// "Percentuais de Cesarianas" (LAIH11): the births of a month per manager, municipality and
// establishment, normal and caesarean, with the caesarean percentage beside the percentage
// programmed for the establishment.
#include "reports/framework/report_definition.hpp"

#include <cstdint>
#include <string>

namespace zav::reports::laih11 {

// Performed procedures that are births.
inline constexpr const char* kPartosNormais = "'0310010039', '0310010047'";
inline constexpr const char* kCesarianas = "'0411010034', '0411010026', '0411010042'";

// Caesareans over births as printed, "33,33%"; a single blank without births.
std::string percentual(std::int64_t cesarianas, std::int64_t partos);

ReportDefinition definicao();

} // namespace zav::reports::laih11
