#pragma once
// A report as a definition: what it reads, what it offers the front ends, how its rows group and
// total, and the bands it prints. The engine (report_engine.hpp) runs every definition the same
// way: it opens the statement of the chosen level over the current or history tables, answers an
// empty result with the catalogue's message, sets up the pages (orientation, header, the
// "FILTRO : " footer), detects group changes, keeps the totals, places the bands, fills the rows
// for spreadsheets and reports progress. A report's own code is its bands and whatever is truly
// its own (a custom run such as the AIH mirror's sections).
#include "db/value.hpp"
#include "reports/framework/band.hpp"
#include "reports/framework/data_table.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/framework/selection.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zav::db {
class Statement;
} // namespace zav::db

namespace zav::reports {

struct RunContext;
struct EmptyResult;
struct PreparedReport;
class NameCache;
using RunResult = std::variant<PreparedReport, EmptyResult>;

// ---------------------------------------------------------------------------------------------
// Rows

// The column names of a statement's rows, shared by all its rows.
class RowColumns {
public:
    explicit RowColumns(std::vector<std::string> names);
    // Index of a column (any case); raises zav::Error naming the column when the statement has
    // none of that name, so a definition's typo fails on its first row.
    int index(std::string_view name) const;
    // The same, -1 when absent.
    int find(std::string_view name) const;
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
    std::vector<std::string> upper_;  // the names in capitals, compared without copying the asked name
    std::vector<std::uint32_t> hashes_;
};

// One row of a report's statement, its columns by name.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const RowColumns> columns, std::vector<db::Value> values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    const db::Value& value(std::string_view column) const;
    bool isNull(std::string_view column) const;
    // Text without trailing blanks (CHAR columns come padded); numbers as digits; "" for null.
    std::string text(std::string_view column) const;
    // The same by the column's position (RowColumns::index), for a report that reads many
    // columns of every row.
    std::string text(std::size_t index) const;
    // Text without leading or trailing blanks.
    std::string trimmed(std::string_view column) const;
    std::int64_t integer(std::string_view column) const;  // 0 for null
    double real(std::string_view column) const;           // 0 for null

    const std::vector<db::Value>& values() const { return values_; }
    // The values to fill again for the next row of the same columns: what they hold is written
    // over, so their texts keep their room from row to row.
    std::vector<db::Value>& refill(const std::shared_ptr<const RowColumns>& columns) {
        columns_ = columns;
        return values_;
    }
    const RowColumns& columns() const { return *columns_; }
    bool has(std::string_view column) const { return columns_ && columns_->find(column) >= 0; }
    bool empty() const { return !columns_; }

private:
    std::shared_ptr<const RowColumns> columns_;
    std::vector<db::Value> values_;
};

// ---------------------------------------------------------------------------------------------
// What a report offers besides the standard selection (competência, lists, levels, filter)

enum class OptionKind {
    Flag,  // a tick box; `--key` on the command line
    Text,  // a text box; `--key VALUE`
    List,  // values marked in a grid; `--key V1,V2,...`
    Choice,  // one of a few values, as radio buttons; `--key VALUE`, the first value by default
};

struct ReportOption {
    std::string key{};         // the command line's `--key` and the key of its value
    OptionKind kind = OptionKind::Flag;
    std::string label{};       // the window's caption of its control
    std::string objectName{};  // the window control's object name
    std::string help{};        // one line of the command's help
    std::size_t maxLength = 0;  // Text: the most characters the box takes (0: no limit)
    // Flag answering the run's question (RunContext::ask) on the command line; the window asks
    // the user instead and shows no control for it.
    bool answersQuestion = false;
    // Another option this one is valid only with, and options it cannot be given with.
    std::string needs{};
    std::vector<std::string> excludes{};
    // Not valid together with the advanced filter.
    bool excludesFilter = false;
    // Choice: the values with their captions, the default first.
    std::vector<std::pair<std::string, std::string>> choices{};
};

// The values the front end gathered for a report's options.
class OptionValues {
public:
    void set(const std::string& key, std::string value) { values_[key] = std::move(value); }
    void setFlag(const std::string& key, bool on) {
        if (on) values_[key] = "1";
        else values_.erase(key);
    }
    void setList(const std::string& key, const std::vector<std::string>& values);
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    bool flag(const std::string& key) const { return has(key); }
    std::string text(const std::string& key) const;
    std::vector<std::string> list(const std::string& key) const;
    const std::map<std::string, std::string>& all() const { return values_; }

private:
    std::map<std::string, std::string> values_;
};

// ---------------------------------------------------------------------------------------------
// Bands and totals

enum class Aggregate { Sum, Count };
enum class ValueFormat { Integer, Money };

// A running total, kept for every group level and for the whole report.
struct TotalDef {
    std::string name{};    // how bands ask for it
    std::string column{};  // the column summed (Sum) or counted when not null (Count; empty: rows)
    Aggregate aggregate = Aggregate::Sum;
    ValueFormat format = ValueFormat::Money;
    // The rows it takes (a class of value, a kind of row); empty: every row.
    std::function<bool(const Row&)> when{};
    // Sum: the value added for a row when it is not a column of its own (a count that depends
    // on several columns); money in reais.
    std::function<double(const Row&)> value{};
};

// The totals of one group (or of the report) so far. Money is kept in whole cents, so a sum
// of many lines is exact.
class Totals {
public:
    double sum(const std::string& name) const;          // money in reais, integers as they are
    std::int64_t count(const std::string& name) const;  // integer totals
    // As printed: money "1.234,56", integers "1.234".
    std::string text(const std::string& name) const;
    std::int64_t rows() const { return rows_; }

    void declare(const std::vector<TotalDef>& defs);
    void reset();
    void add(const std::vector<TotalDef>& defs, const Row& row);
    // What a row adds to each total, in the order of the definitions (cents for money), written
    // over `out`: worked out once per row and added to every group's totals and the report's.
    static void amounts(const std::vector<TotalDef>& defs, const Row& row, std::vector<std::int64_t>& out);
    void add(const std::vector<std::int64_t>& amounts);

private:
    struct Acc {
        std::int64_t value = 0;  // cents for money
        ValueFormat format = ValueFormat::Money;
    };
    const Acc& acc(const std::string& name) const;
    std::vector<Acc> accs_;  // in the order of the definitions
    std::map<std::string, std::size_t, std::less<>> byName_;
    std::int64_t rows_ = 0;
};

// What a band's code reads while it fills a band: the run, the page width, the names of the
// month, the report's options and, in footers and the summary, the totals.
struct Print {
    const RunContext& ctx;
    NameCache& names;
    double width;
    const OptionValues& options;
    Nivel nivel;                      // the level the report runs at (Gestor when it has none)
    const Totals* totals = nullptr;   // footers and summary: the totals of what they close
    int level = 0;                    // the group being printed (0 the outermost); -1 the summary
    // A statement of the report's own (a band's count) made ready as the main one is: the
    // advanced filter in place of {FILTRO}, the history tables when the run reads them.
    std::function<std::string(const std::string&)> forRun{};
};

using BandFill = std::function<void(Band&, const Row&, Print&)>;

// The headings of the manager's and the municipality's groups: "Gestor : " + code + " - " + name,
// "Município : " + name.
std::string tituloGestor(const std::string& code, NameCache& names);
std::string tituloMunicipio(const std::string& code, NameCache& names);

struct GroupDef {
    std::string name{};
    // The columns of this group's own key; a group changes when its key or any outer group's
    // key changes. Compared as right-trimmed text.
    std::vector<std::string> keys{};
    // Whether this group is in force at the report's level (a hospital group only at the
    // establishment level); groups out of force are skipped.
    std::function<bool(Nivel)> when{};
    bool newPage = false;          // the header starts a page
    double headerHeight = 0;       // 0: no header band
    double keepWithNext = 0;       // room the header keeps below it on its page
    BandFill header{};             // receives the group's first row
    double footerHeight = 0;       // 0: no footer band
    BandFill footer{};             // receives the group's last row; Print::totals are the group's
};

// Columns of the spreadsheet rows: a title, a type, and where the value comes from (a column of
// the row, or computed).
struct DataColumnDef {
    std::string title{};
    ColumnType type = ColumnType::Text;
    std::string column{};  // the row's column, as it is (empty where the level's statement lacks it)
    std::function<db::Value(const Row&, Print&)> value{};  // or computed
    // or a computed text that stays where it is until the next row (copied into the cell)
    std::function<std::string_view(const Row&, Print&)> text{};
};

// ---------------------------------------------------------------------------------------------
// The definition

// The token a statement holds where the advanced filter's predicate goes (a condition ending
// with " and ", from the filter window's validated choices) when the filter is in force.
inline constexpr const char* kFiltroToken = "{FILTRO}";

struct QueryDef {
    // Over the current tables; the engine puts the history tables the catalogue names in their
    // place when the month is concluded (or runs `historySql` when the report has its own), and
    // the advanced filter's predicate in place of {FILTRO}.
    std::string sql;
    std::string historySql;
    // Parameters set from the selection: "%" unless chosen. Nested: a municipality counts only
    // under a chosen manager and a hospital only under a chosen municipality; independent: each
    // list on its own.
    std::string gestorParam, munParam, cnesParam;
    bool independentSelection = false;
};

struct ReportDefinition {
    std::string code;  // the catalogue's code: caption, title, tables, empty message, orientation

    // The statement, or one per level for reports that offer the grouping buttons.
    QueryDef query;
    std::map<Nivel, QueryDef> levels;
    // The level the report runs at, from the selection (the buttons, or a list chosen below the
    // level); the default runs at the level of the buttons.
    std::function<Nivel(const Selection&)> effectiveLevel;

    std::vector<ReportOption> options;

    // Rows kept or left out after the statement (in-memory narrowing), and an in-memory order:
    // both read every row before the first page.
    std::function<bool(const Row&, const RunContext&, Nivel)> accept;
    std::function<bool(const Row&, const Row&, Nivel)> orderBefore;

    // The report's own lines under the standard page header, on every page: they receive the
    // row whose band opened the page (a page that shows what its rows belong to).
    double pageHeaderHeight = 0;
    BandFill pageHeader;

    std::vector<GroupDef> groups;  // outermost first
    std::vector<TotalDef> totals;
    double detailHeight = 0;
    BandFill detail;               // a band per row; an invisible band takes no room
    double summaryHeight = 0;
    BandFill summary;              // after the last row, with the report's totals

    // Spreadsheet rows: one per detail row, or per row `dataWhen` takes when the statement's rows
    // are of several kinds (lines, subtotals, summaries) and only some are the report's lines.
    std::vector<DataColumnDef> data;
    std::function<bool(const Row&)> dataWhen;
    // Or one row where a group closes, when the report's line is a group's footer made of several
    // statement rows (an AIH's complexities and financings): the group's name. The columns read
    // the group's last row and, in Print::totals, the group's totals.
    std::string dataGroup;

    // The page footer "FILTRO : " of reports that honour the advanced filter, on every page.
    bool filterFooter = false;
    // The report's own band at the foot of every page (notes on its columns), then a fixed note,
    // above the "FILTRO : " line when there is one. Print::totals is null in it.
    double pageFooterHeight = 0;
    BandFill pageFooter;  // receives an empty row
    std::string pageNote;

    // A report whose statement and groups follow its own options (a choice of grouping): the
    // engine runs a copy of the definition changed by this for the run's option values.
    std::function<void(ReportDefinition&, const OptionValues&)> byOptions;
    // A report whose statement is made at the start of each run from what the run reads then (a
    // stored definition named by an option): the engine runs a copy of the definition changed by
    // this, after byOptions. It may also set the run's caption. Raising an error stops the run
    // before any statement of the report is opened.
    std::function<void(ReportDefinition&, RunContext&)> byRun;

    // The selection window's kind (lists, grouping buttons, the AIH list), the advanced filter
    // window's origin (empty: the common one), whether closing the window clears the advanced
    // filter, and the wait panel's text while the preview opens.
    FilterWindow selectionWindow = FilterWindow::Report;
    std::string filterOrigin;
    bool clearsFilterOnClose = false;
    std::string printingText = "Impressao";

    // Called as every run starts, before the statement: resets what the bands keep between rows
    // (a window runs its definition many times), and does the work the statement reads (a work
    // table filled by statements made ready with statementForRun, report_engine.hpp).
    std::function<void(RunContext&)> beforeRun;
    // Parameters of the report's own set on its statement after the selection's (the key of what
    // beforeRun wrote for this run).
    std::function<void(db::Statement&)> bindParams;
    // Called when a run that called beforeRun ends, however it ends (pages made, empty answer,
    // error, cancel): removes what beforeRun left in the database for the run.
    std::function<void(RunContext&)> afterRun;

    // A report whose run is its own (the AIH mirror): the engine leaves everything to it but
    // the empty answer and the page set-up helpers it calls.
    std::function<RunResult(RunContext&)> customRun;
};

} // namespace zav::reports
