#pragma once
// "Demonstrativo de Procedência" (LAIH21): the approved AIHs of a month by municipality of origin
// and speciality, per manager, executing municipality and establishment, with the count, value
// and average cost of each line and speciality summaries closing every establishment,
// municipality and manager.
#include "reports/framework/report_definition.hpp"

namespace zav::reports::laih21 {

// Specialities with a slot of their own; those above the last summarised one print as lines
// only.
inline constexpr int kSlots = 15;
inline constexpr int kUltimaResumida = 14;

ReportDefinition definicao();

} // namespace zav::reports::laih21
