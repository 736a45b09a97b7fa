#pragma once
// Prepared reports on a printer: the desktop programs' part of the painting (Qt Print Support
// brings Qt Widgets with it, which the command line does without).
#include "reports/framework/prepared_report.hpp"

class QPrinter;

namespace zav::render {

// Sends pages [from, to] (1-based, inclusive; 0 means all) to a printer set up by the caller.
void printReport(const reports::PreparedReport& report, QPrinter& printer, int from = 0, int to = 0);

} // namespace zav::render
