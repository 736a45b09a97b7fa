#pragma once
// The reports that are built, by catalogue code, as definitions the engine runs.
#include "reports/framework/report_engine.hpp"

#include <memory>
#include <string>

namespace zav::reports {

// A fresh definition of the report (any case), or null when the report is not built yet. Each
// call makes its own, so runs never share the state a definition's bands keep.
std::shared_ptr<const ReportDefinition> findDefinition(const std::string& code);

// Runs a built report; raises zav::Error for a code that is not built.
RunResult runReport(const std::string& code, RunContext& ctx);

} // namespace zav::reports
