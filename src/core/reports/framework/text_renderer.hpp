#pragma once
#include "reports/framework/prepared_report.hpp"

#include <ostream>
#include <string>

namespace zav::reports {

// The report as plain text: every page starts with a form feed (but the first), the texts that
// share a line are put on one text line at columns proportional to their position, in the
// alignment of their box. Used by the command line and by tests.
std::string renderText(const PreparedReport& report, int columns = 0);
// The same written to a stream a page at a time.
void renderText(const PreparedReport& report, std::ostream& out, int columns = 0);

} // namespace zav::reports
