#pragma once
// The reports that are built, by catalogue code.
#include "reports/framework/report_run.hpp"

#include <string>

namespace zav::reports {

using ReportFunction = RunResult (*)(RunContext&);

// The function that builds a report, or nullptr when the report is not available yet.
ReportFunction findImplementation(const std::string& code);

} // namespace zav::reports
