#include "export/spreadsheet_writer.hpp"

#include "error.hpp"
#include "shell/format.hpp"
#include "shell/money.hpp"
#include "util/files.hpp"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace zav::exporting {

using reports::ColumnType;
using reports::DataTable;

namespace {

std::string lowerExtension(const fs::path& file) {
    std::string e = file.extension().string();
    for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// A date column's value as a date: a timestamp, or "AAAAMMDD" text naming a valid day.
std::optional<db::Timestamp> asDate(const db::Value& v) {
    if (const auto* t = std::get_if<db::Timestamp>(&v)) return *t;
    const auto* s = std::get_if<std::string>(&v);
    if (!s || s->size() != 8 || s->find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    db::Timestamp t;
    t.year = std::stoi(s->substr(0, 4));
    t.month = std::stoi(s->substr(4, 2));
    t.day = std::stoi(s->substr(6, 2));
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1900 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1]) return std::nullopt;
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    if (t.month == 2 && t.day == 29 && !leap) return std::nullopt;
    return t;
}

// A money column's value in cents (rounded half away from zero), when it is a number.
std::optional<std::int64_t> asCents(const db::Value& v) {
    if (const auto* d = std::get_if<double>(&v)) return shell::Money::fromDouble(*d).cents();
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i * 100;
    return std::nullopt;
}

std::optional<double> asNumber(const db::Value& v) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    return std::nullopt;
}

// The shortest decimal text that reads back as the same double, with `decimal` as separator.
std::string plainNumber(double d, char decimal) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    std::replace(s.begin(), s.end(), '.', decimal);
    return s;
}

std::string centsText(std::int64_t cents) {
    const std::int64_t a = cents < 0 ? -cents : cents;
    std::string frac = std::to_string(a % 100);
    if (frac.size() < 2) frac.insert(0, 1, '0');
    return (cents < 0 ? "-" : "") + std::to_string(a / 100) + "," + frac;
}

// Any value as text: what a text cell holds, and what a cell of another type falls back to
// when its value is not of that type.
std::string asText(const db::Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return plainNumber(*d, ',');
    if (const auto* t = std::get_if<db::Timestamp>(&v)) return shell::fmt::date(*t);
    return {};
}

// Characters (not bytes) of UTF-8 text.
std::size_t displayLength(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// How a value is shown, for fitting the column's width.
std::size_t shownLength(ColumnType type, const db::Value& v) {
    switch (type) {
    case ColumnType::Money:
        if (auto c = asCents(v)) return shell::fmt::money(shell::Money::fromUnits(*c * 100)).size();
        break;
    case ColumnType::Integer:
        if (const auto* i = std::get_if<std::int64_t>(&v)) return shell::fmt::integer(*i).size();
        break;
    case ColumnType::Number:
        if (auto d = asNumber(v)) return shell::fmt::number(*d, 4).size();
        break;
    case ColumnType::Date:
        if (asDate(v)) return 10;
        break;
    case ColumnType::Text: break;
    }
    return displayLength(asText(v));
}

constexpr double kMaxWidth = 60;

double fittedWidth(std::size_t chars) { return std::min(kMaxWidth, static_cast<double>(chars) + 2); }

// Raises the library's failure as ours.
void check(lxw_error e, const fs::path& file) {
    if (e != LXW_NO_ERROR) throw Error("Não foi possível gravar a planilha " + file.string() + ": " + lxw_strerror(e));
}

struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const { workbook_close(wb); }
};

void writeXlsxFile(const DataTable& table, const fs::path& file, const fs::path& shownName) {
    const auto& columns = table.columns();
    if (table.rowCount() + 1 > LXW_ROW_MAX)
        throw Error("A planilha teria " + std::to_string(table.rowCount()) + " linhas; o formato .xlsx aceita até " +
                    std::to_string(LXW_ROW_MAX - 1) + ". Use .csv.");
    if (columns.empty() || columns.size() > LXW_COL_MAX) throw Error("Relatório sem colunas para a planilha.");

    // Rows go to the file as they are written (constant memory): they are never all in memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookCloser> owner(workbook_new_opt(file.c_str(), &options));
    lxw_workbook* wb = owner.get();
    if (!wb) throw Error("Não foi possível criar a planilha " + shownName.string() + ".");

    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_bottom(header, LXW_BORDER_THIN);
    lxw_format* text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    lxw_format* integer = workbook_add_format(wb);
    format_set_num_format(integer, "#,##0");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "\"R$ \"#,##0.00;(\"R$ \"#,##0.00)");
    lxw_format* number = workbook_add_format(wb);
    format_set_num_format(number, "#,##0.00##");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");

    // Sheet 1: what the report was run for.
    lxw_worksheet* about = workbook_add_worksheet(wb, kSheetAbout);
    if (!about) throw Error("Não foi possível criar a planilha " + shownName.string() + ".");
    std::size_t labelWidth = 0, valueWidth = 0;
    lxw_row_t r = 0;
    for (const auto& [label, value] : table.about) {
        check(worksheet_write_string(about, r, 0, label.c_str(), bold), shownName);
        check(worksheet_write_string(about, r, 1, value.c_str(), text), shownName);
        labelWidth = std::max(labelWidth, displayLength(label));
        valueWidth = std::max(valueWidth, displayLength(value));
        ++r;
    }
    worksheet_set_column(about, 0, 0, fittedWidth(labelWidth), nullptr);
    worksheet_set_column(about, 1, 1, std::max(fittedWidth(valueWidth), 10.0), nullptr);

    // Sheet 2: the rows under their header.
    lxw_worksheet* rows = workbook_add_worksheet(wb, kSheetRows);
    if (!rows) throw Error("Não foi possível criar a planilha " + shownName.string() + ".");
    std::vector<std::size_t> widths(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        check(worksheet_write_string(rows, 0, static_cast<lxw_col_t>(c), columns[c].title.c_str(), header), shownName);
        widths[c] = displayLength(columns[c].title) + 2;  // room for the filter's button
    }
    lxw_row_t row = 1;
    table.forEach([&](const std::vector<db::Value>& values) {
        for (std::size_t c = 0; c < values.size(); ++c) {
            const db::Value& v = values[c];
            const auto col = static_cast<lxw_col_t>(c);
            widths[c] = std::max(widths[c], shownLength(columns[c].type, v));
            if (std::holds_alternative<db::Null>(v)) continue;
            lxw_error e = LXW_NO_ERROR;
            bool done = true;
            switch (columns[c].type) {
            case ColumnType::Text: done = false; break;
            case ColumnType::Integer:
            case ColumnType::Number:
                if (auto d = asNumber(v)) e = worksheet_write_number(rows, row, col, *d, columns[c].type == ColumnType::Integer ? integer : number);
                else done = false;
                break;
            case ColumnType::Money:
                if (auto cents = asCents(v)) e = worksheet_write_number(rows, row, col, static_cast<double>(*cents) / 100.0, money);
                else done = false;
                break;
            case ColumnType::Date:
                if (auto t = asDate(v)) {
                    lxw_datetime dt{t->year, t->month, t->day, t->hour, t->minute, t->second + t->fraction / 10000.0};
                    e = worksheet_write_datetime(rows, row, col, &dt, date);
                } else {
                    done = false;
                }
                break;
            }
            if (!done) e = worksheet_write_string(rows, row, col, asText(v).c_str(), text);
            check(e, shownName);
        }
        ++row;
    });
    for (std::size_t c = 0; c < columns.size(); ++c)
        worksheet_set_column(rows, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), fittedWidth(widths[c]), nullptr);
    worksheet_freeze_panes(rows, 1, 0);
    check(worksheet_autofilter(rows, 0, 0, row - 1, static_cast<lxw_col_t>(columns.size() - 1)), shownName);
    worksheet_activate(rows);  // the workbook opens on the rows
    check(workbook_close(owner.release()), shownName);
}

// A field of the text file, quoted when it holds the separator, a quote or a line break.
void putField(std::ostream& out, const std::string& s) {
    if (s.find_first_of(";\"\r\n") == std::string::npos) {
        out << s;
        return;
    }
    out << '"';
    for (char c : s) {
        if (c == '"') out << '"';
        out << c;
    }
    out << '"';
}

// A text a spreadsheet would take for a formula (or, after a tab or carriage return it drops,
// for one) is written behind an apostrophe, which spreadsheets read as "this is text". Names and
// free texts come from outside: a cell "=HYPERLINK(...)" must stay the text it was.
std::string inertText(std::string s) {
    if (!s.empty() && std::string_view("=+-@\t\r").find(s.front()) != std::string_view::npos) s.insert(0, 1, '\'');
    return s;
}

std::string csvField(ColumnType type, const db::Value& v) {
    switch (type) {
    case ColumnType::Money:
        if (auto c = asCents(v)) return centsText(*c);
        break;
    case ColumnType::Number:
        if (auto d = asNumber(v)) return plainNumber(*d, ',');
        break;
    case ColumnType::Date:
        if (auto t = asDate(v)) return shell::fmt::date(*t);
        break;
    case ColumnType::Integer:
    case ColumnType::Text: break;
    }
    // Texts come from outside; the numbers written as text are the program's own.
    if (const auto* s = std::get_if<std::string>(&v)) return inertText(*s);
    return asText(v);
}

} // namespace

void writeXlsx(const DataTable& table, const fs::path& file) {
    util::writeFileThroughTemporary(file, [&](const fs::path& tmp) { writeXlsxFile(table, tmp, file); });
}

void writeCsv(const DataTable& table, std::ostream& out) {
    out << "\xEF\xBB\xBF";
    const auto& columns = table.columns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c) out << ';';
        putField(out, columns[c].title);
    }
    out << "\r\n";
    table.forEach([&](const std::vector<db::Value>& values) {
        for (std::size_t c = 0; c < values.size(); ++c) {
            if (c) out << ';';
            putField(out, csvField(columns[c].type, values[c]));
        }
        out << "\r\n";
    });
}

void writeCsv(const DataTable& table, const fs::path& file) {
    util::writeFileAtomically(file, [&](std::ostream& out) { writeCsv(table, out); });
}

bool isSpreadsheetFile(const fs::path& file) {
    const std::string e = lowerExtension(file);
    return e == ".xlsx" || e == ".csv";
}

void writeSpreadsheet(const DataTable& table, const fs::path& file) {
    const std::string e = lowerExtension(file);
    if (e == ".xlsx") writeXlsx(table, file);
    else if (e == ".csv") writeCsv(table, file);
    else throw Error("Formato de planilha desconhecido: " + file.string() + " (use .xlsx ou .csv)");
}

} // namespace zav::exporting
