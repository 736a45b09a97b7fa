#pragma once
// Spreadsheet files of a report's rows. The workbook (.xlsx) has two sheets: what the report was
// run for (label / value) and the rows, under a frozen header row with an autofilter, columns
// fitted to their contents, money as numbers in a R$ format with two decimals, counts as
// integers, dates as dates and codes as text. The text file (.csv) holds the rows alone, as
// spreadsheets set up for Portuguese read them: UTF-8 with a byte-order mark, ";" between
// fields, "," before decimals, dates dd/mm/yyyy. Both are written under a temporary name and
// renamed when complete; the rows are read from the table once, so memory stays flat.
#include "reports/framework/data_table.hpp"

#include <filesystem>
#include <ostream>

namespace zav::exporting {

// Names of the workbook's two sheets.
inline constexpr const char* kSheetAbout = "Relatório";
inline constexpr const char* kSheetRows = "Dados";

void writeXlsx(const reports::DataTable& table, const std::filesystem::path& file);
void writeCsv(const reports::DataTable& table, const std::filesystem::path& file);
void writeCsv(const reports::DataTable& table, std::ostream& out);

// Whether the file's extension (.xlsx or .csv, any case) names a spreadsheet.
bool isSpreadsheetFile(const std::filesystem::path& file);
// Writes the one its extension names; zav::Error for any other extension.
void writeSpreadsheet(const reports::DataTable& table, const std::filesystem::path& file);

} // namespace zav::exporting
