#pragma once
// The rows behind a report's printed lines, for spreadsheets: typed columns (the group columns
// repeated on every row, then the line's own) and rows of values in print order, with what the
// report was run for (title, competência, selection, advanced filter) as label/value pairs.
// The report engine fills it while it places the detail bands. The rows are kept in a private
// temporary file (see page_file.hpp), not in memory, so a report of many lines keeps memory flat.
//
// Values by column type: Text takes text (an integer is written as its digits); Integer an
// integer; Money and Number a double or an integer, Money in reais; Date a db::Timestamp or
// "AAAAMMDD" text. Any column may hold Null (an empty cell).
#include "db/value.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zav::reports {

enum class ColumnType {
    Text,     // codes stay text so leading zeros survive
    Integer,  // counts
    Money,    // two decimals, R$
    Number,   // other decimals (percentages)
    Date,     // db::Timestamp, or "AAAAMMDD" text
};

struct DataColumn {
    std::string title;
    ColumnType type = ColumnType::Text;
    bool operator==(const DataColumn&) const = default;
};

class DataTable {
public:
    DataTable();
    ~DataTable();
    DataTable(const DataTable&) = delete;
    DataTable& operator=(const DataTable&) = delete;

    // What the report was run for, in order: ("Relatório", title), ("Competência", "MM/AAAA"), ...
    std::vector<std::pair<std::string, std::string>> about;

    void setColumns(std::vector<DataColumn> columns);
    const std::vector<DataColumn>& columns() const { return columns_; }

    // One row, as many values as columns.
    void append(const std::vector<db::Value>& row);
    // The same cell by cell, each written straight into the table's store: beginRow(), one
    // cell() or text() for each column, endRow(). endRow() raises when the cells do not match
    // the columns, and the row is left out; a row begun and not ended is dropped by the next.
    void beginRow();
    void cell(const db::Value& v);
    void text(std::string_view t);  // a text cell
    void endRow();
    std::size_t rowCount() const { return count_; }
    // The rows in the order they were appended.
    void forEach(const std::function<void(const std::vector<db::Value>&)>& visit) const;
    // The file holding the rows (empty before the first row is written to it).
    std::filesystem::path file() const;

private:
    struct Store;
    std::vector<DataColumn> columns_;
    std::size_t count_ = 0;
    std::size_t cells_ = 0;     // cells of the row being written
    std::size_t rowStart_ = 0;  // where it begins in the store's unwritten bytes
    bool rowOpen_ = false;
    Store* store_;
};

} // namespace zav::reports
