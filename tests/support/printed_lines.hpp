#pragma once
// The body of a prepared report as printed lines, for tests that read figures by column: the
// texts of one page at one height, left to right, joined by " | ", without the standard page
// header. A right-aligned text that ends where a column head ends carries that column's number
// ("3:1.234,56"), so a figure is checked in its column and not only in its line.
#include "reports/framework/prepared_report.hpp"

#include <string>
#include <vector>

namespace zav::test {

// `heads`: a text of the line of column heads; its right-aligned texts are the columns, in order.
std::vector<std::string> printedLines(const reports::PreparedReport& r, const std::string& heads);

} // namespace zav::test
