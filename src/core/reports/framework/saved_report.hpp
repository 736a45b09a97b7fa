#pragma once
#include "reports/framework/prepared_report.hpp"

#include <filesystem>
#include <istream>
#include <ostream>
#include <string>

namespace zav::reports {

// The saved-report file: a prepared report written as versioned UTF-8 text that loads back
// exactly. A damaged or foreign file raises zav::Error saying so.
std::string serializeReport(const PreparedReport& report);
PreparedReport parseReport(const std::string& contents);
// The same a line at a time, for files larger than memory.
void writeReport(const PreparedReport& report, std::ostream& out);
PreparedReport readReport(std::istream& in);

void saveReport(const PreparedReport& report, const std::filesystem::path& file);
PreparedReport loadReport(const std::filesystem::path& file);

inline constexpr const char* kSavedReportExtension = ".zrel";

} // namespace zav::reports
