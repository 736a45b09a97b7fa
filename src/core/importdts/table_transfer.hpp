#pragma once
// Copies the tables of an upgraded DTS database into the consolidated database: every admission
// row into the history tables, and the reference rows of the archive's month into the reference
// tables.
#include "error.hpp"
#include "progress.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zav::db {
class Transaction;
}

namespace zav::importdts {

// Raised between rows when the user asked to stop.
class Cancelled : public zav::Error {
public:
    Cancelled() : zav::Error("Importação cancelada pelo usuário.") {}
};

// A history table of the archive does not fit the consolidated history: it carries a column its
// target lacks, lacks a column its target keeps, or holds rows of another competência than the
// archive's. The archive is not loaded; the text names the table and the columns or months.
class ColumnMismatch : public zav::Error {
public:
    using zav::Error::Error;
};

// Strict tables end the run on a failing row; tolerant tables leave out a row that is already
// there (or that the target refuses) and go on.
enum class TransferMode { Strict, Tolerant };

struct TransferRule {
    std::string source;
    std::string target;
    std::string query;       // the source query, with the month already in place
    TransferMode mode;
    std::string targetWhere; // the same month restriction on the target ("" for the whole table)
    std::string monthColumn; // history tables: the column with each row's competência ("" otherwise)
    // Columns written with one value into every row (the text, in the database's character set
    // once sent); a column the source query does not give is left alone.
    std::vector<std::pair<std::string, std::string>> constants;
    // History tables: the competência every row must carry; a row of another one ends the copy
    // with OtherMonth. Empty: not looked at.
    std::string month;
};

// A row of a history table carries another competência than the archive's (raised by the copy,
// which the caller undoes; checkHistoryTables names the months).
class OtherMonth : public zav::Error {
public:
    using zav::Error::Error;
};

// The rule for one listed DTS table and the archive's month, or nothing when the table is not
// copied (not in the map, or its month gate is closed). The month is written into the query as
// an SQL literal with apostrophes doubled. With the remessa, the rule carries the columns the
// upgrade leaves to the copy (copiedConstants) and, for a history table, the month its rows
// must carry.
std::optional<TransferRule> transferRule(const std::string& sourceTable, const std::string& month,
                                         const std::string& remessa = {});

struct TableCounts {
    std::string source, target;
    std::int64_t read = 0;      // rows the source query gave
    std::int64_t inserted = 0;  // rows written
    std::int64_t present = 0;   // tolerant: rows already in the target, left alone
    std::int64_t refused = 0;   // tolerant: rows the target refused for another reason
    double seconds = 0;         // time spent on the table, from the query to the last row
    // tolerant: columns of the DTS table the target does not have, left out of the copy
    std::vector<std::string> leftOut;
};

// Copies one table: the source query's rows are read forward through `source` and written by
// column name through one prepared, parameterised insert reused for every row, on `target`
// (nothing is committed here: the caller owns the transaction). Tolerant rows already present
// (same primary key) are recognised by a keyed look-up instead of a failing insert; any other
// refusal of a tolerant row is undone by the engine for that row alone and counted.
// Columns of the source the target lacks: a tolerant table is copied without them (named in
// `leftOut`); a strict table raises ColumnMismatch before any row is written.
TableCounts transferTable(db::Transaction& source, db::Transaction& target, const TransferRule& rule,
                          Progress& progress);

// Checks, before any row is copied, every history table of the DTS database the map names: each
// column its target keeps must be there (older layouts got theirs from the incoming upgrade).
// Raises ColumnMismatch naming the table and the missing columns. Reference tables are not
// checked: they keep their tolerance. (The rows' months are checked by the copy.)
void checkHistoryTables(db::Transaction& source, db::Transaction& target, const std::string& month);

// Raises ColumnMismatch naming the competências other than `month` that the rows of a history
// table carry in `monthColumn` (nothing when there is none): the table is read whole.
void refuseOtherMonths(db::Transaction& source, const std::string& table, const std::string& monthColumn,
                       const std::string& month);

// Walks the DTS database's tables in name order, checks the history tables' columns (above) and
// copies the tables the map names, each row stamped with `remessa` where the upgrade leaves that
// to the copy. The months of the history rows are checked as they are copied: a row of another
// month ends the walk with ColumnMismatch naming the months (the caller undoes what was written).
std::vector<TableCounts> transferArchive(db::Transaction& source, db::Transaction& target, const std::string& month,
                                         const std::string& remessa, Progress& progress);

} // namespace zav::importdts
