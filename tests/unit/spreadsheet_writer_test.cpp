#include "export/spreadsheet_writer.hpp"
#include "reports/framework/data_table.hpp"

#include <gtest/gtest.h>

#include "error.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"
#include "util/files.hpp"

#include <cmath>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace zav;
using reports::ColumnType;
using reports::DataTable;

// A table with every column type, and values that go wrong in typical ways: codes with leading
// zeros, money that rounds, a negative amount, text with the separator, quotes and a line break,
// text that looks like a formula, dates as timestamps and as AAAAMMDD text (a valid leap day and
// an invalid date), integers in a text column, empty cells.
void fill(DataTable& t) {
    t.about = {{"Relatório", "AIHs por Hospital"}, {"Competência", "03/2024"}, {"Seleção", "Gestor: 00123 - SÃO JOSÉ"},
               {"Filtro", "AH_CNES = '0012345'"}};
    t.setColumns({{"Gestor", ColumnType::Text},
                  {"CNES", ColumnType::Text},
                  {"Hospital", ColumnType::Text},
                  {"AIHs", ColumnType::Integer},
                  {"Valor SH", ColumnType::Money},
                  {"Taxa", ColumnType::Number},
                  {"Internação", ColumnType::Date}});
    using V = std::vector<db::Value>;
    t.append(V{std::string("00123"), std::string("0012345"), std::string("HOSPITAL SÃO JOSÉ; \"A\""), std::int64_t{12},
               1234.565, 12.5, db::Timestamp{2024, 3, 5, 0, 0, 0, 0}});
    t.append(V{std::string("00123"), std::string("0000002"), std::string("=1+2"), std::int64_t{0}, -1500.5, 0.1,
               std::string("20240229")});
    t.append(V{db::Null{}, db::Null{}, db::Null{}, db::Null{}, db::Null{}, db::Null{}, db::Null{}});
    t.append(V{std::int64_t{7}, std::string("0000003"), std::string("LINHA 1\nLINHA 2"), std::int64_t{1234567},
               std::int64_t{5}, std::int64_t{3}, std::string("20230229")});
}

struct Cell {
    std::string dataType, pyType, value, format;
};

struct Workbook {
    std::vector<std::string> sheets;
    std::map<std::string, std::string> freeze, filter;
    std::map<std::string, double> width;  // "sheet!A"
    std::map<std::string, Cell> cells;    // "sheet!A1"
};

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> f;
    std::size_t from = 0;
    for (;;) {
        const auto tab = line.find('\t', from);
        f.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) return f;
        from = tab + 1;
    }
}

Workbook readBack(const fs::path& file) {
    const auto r = test::runProgram("/usr/bin/python3", {ZAV_XLSX_READER, file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Workbook wb;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        const auto f = split(line);
        if (f[0] == "sheet") wb.sheets.push_back(f[2]);
        else if (f[0] == "freeze") wb.freeze[f[1]] = f[2];
        else if (f[0] == "filter") wb.filter[f[1]] = f[2];
        else if (f[0] == "width") wb.width[f[1] + "!" + f[2]] = std::stod(f[3]);
        else if (f[0] == "cell") wb.cells[f[1] + "!" + f[2]] = Cell{f[3], f[4], f[5], f[6]};
    }
    return wb;
}

constexpr const char* kMoneyFormat = "\"R$ \"#,##0.00;(\"R$ \"#,##0.00)";

TEST(SpreadsheetWriter, WorkbookReadBackByAnIndependentReaderHoldsEveryValueWithItsType) {
    test::ScratchDir dir;
    DataTable t;
    fill(t);
    const fs::path file = dir / "relatorio.xlsx";
    exporting::writeXlsx(t, file);
    const Workbook wb = readBack(file);

    ASSERT_EQ(wb.sheets, (std::vector<std::string>{"Relatório", "Dados"}));
    // The first sheet: what the report was run for, label and value.
    const std::vector<std::pair<std::string, std::string>> about = {
        {"A1", "Relatório"}, {"B1", "AIHs por Hospital"}, {"A2", "Competência"}, {"B2", "03/2024"},
        {"A3", "Seleção"},   {"B3", "Gestor: 00123 - SÃO JOSÉ"}, {"A4", "Filtro"}, {"B4", "AH_CNES = '0012345'"}};
    for (const auto& [cell, value] : about) {
        ASSERT_TRUE(wb.cells.count("Relatório!" + cell)) << cell;
        EXPECT_EQ(wb.cells.at("Relatório!" + cell).value, value) << cell;
    }

    // The rows: header on top, frozen, with the autofilter over every row and column.
    EXPECT_EQ(wb.freeze.at("Dados"), "A2");
    EXPECT_EQ(wb.filter.at("Dados"), "A1:G5");
    EXPECT_EQ(wb.freeze.at("Relatório"), "None");
    const std::vector<std::string> header = {"Gestor", "CNES", "Hospital", "AIHs", "Valor SH", "Taxa", "Internação"};
    for (std::size_t c = 0; c < header.size(); ++c)
        EXPECT_EQ(wb.cells.at("Dados!" + std::string(1, char('A' + c)) + "1").value, header[c]);

    struct Expected {
        const char* cell;
        const char* pyType;  // str, int/float for numbers, datetime for dates
        const char* value;
        const char* format;
    };
    const Expected expected[] = {
        // Codes stay text with their leading zeros.
        {"A2", "str", "00123", "@"},
        {"B2", "str", "0012345", "@"},
        {"C2", "str", "HOSPITAL SÃO JOSÉ; \"A\"", "@"},
        {"D2", "int", "12", "#,##0"},
        // Money rounded half away from zero to two decimals, in the R$ format.
        {"E2", "float", "1234.57", kMoneyFormat},
        {"F2", "float", "12.5", "#,##0.00##"},
        {"G2", "datetime", "2024-03-05T00:00:00", "dd/mm/yyyy"},
        {"B3", "str", "0000002", "@"},
        // Text that looks like a formula is text, not a formula.
        {"C3", "str", "=1+2", "@"},
        {"D3", "int", "0", "#,##0"},
        {"E3", "float", "-1500.5", kMoneyFormat},
        {"F3", "float", "0.1", "#,##0.00##"},
        {"G3", "datetime", "2024-02-29T00:00:00", "dd/mm/yyyy"},
        {"A5", "str", "7", "@"},
        {"C5", "str", "LINHA 1\\nLINHA 2", "@"},
        {"D5", "int", "1234567", "#,##0"},
        {"E5", "int", "5", kMoneyFormat},
        {"F5", "int", "3", "#,##0.00##"},
        // Not a date (2023 is not a leap year): kept as the text it was.
        {"G5", "str", "20230229", "@"},
    };
    for (const auto& e : expected) {
        const std::string key = std::string("Dados!") + e.cell;
        ASSERT_TRUE(wb.cells.count(key)) << e.cell;
        const Cell& c = wb.cells.at(key);
        EXPECT_EQ(c.pyType, e.pyType) << e.cell;
        EXPECT_EQ(c.value, e.value) << e.cell;
        EXPECT_EQ(c.format, e.format) << e.cell;
    }
    // The empty row is there (the next row is on row 5) and has no cells.
    for (char col = 'A'; col <= 'G'; ++col) EXPECT_FALSE(wb.cells.count("Dados!" + std::string(1, col) + "4")) << col;
    EXPECT_FALSE(wb.cells.count("Dados!A6"));

    // Widths fit the widest shown value or the header (with room for the filter's button),
    // plus two; the file keeps them with the padding spreadsheets add to a width in characters.
    const std::pair<const char*, double> widths[] = {
        {"Dados!A", 10},      // "Gestor" + 2 + 2
        {"Dados!C", 24},      // "HOSPITAL SÃO JOSÉ; \"A\"" is 22 characters
        {"Dados!D", 11},      // "1.234.567" is 9
        {"Dados!E", 15},      // "(R$ 1.500,50)" is 13, more than "Valor SH" + 2
        {"Dados!G", 14},      // "Internação" + 2 + 2
        {"Relatório!A", 13},  // "Competência" is 11
        {"Relatório!B", 26},  // "Gestor: 00123 - SÃO JOSÉ" is 24
    };
    for (const auto& [column, width] : widths) {
        ASSERT_TRUE(wb.width.count(column)) << column;
        EXPECT_EQ(std::floor(wb.width.at(column)), width) << column;
    }
}

TEST(SpreadsheetWriter, CsvBytesAreUtf8WithBomSemicolonsAndDecimalCommas) {
    DataTable t;
    fill(t);
    std::ostringstream out;
    exporting::writeCsv(t, out);
    const std::string expected =
        "\xEF\xBB\xBF"
        "Gestor;CNES;Hospital;AIHs;Valor SH;Taxa;Internação\r\n"
        "00123;0012345;\"HOSPITAL SÃO JOSÉ; \"\"A\"\"\";12;1234,57;12,5;05/03/2024\r\n"
        "00123;0000002;'=1+2;0;-1500,50;0,1;29/02/2024\r\n"
        ";;;;;;\r\n"
        "7;0000003;\"LINHA 1\nLINHA 2\";1234567;5,00;3;20230229\r\n";
    EXPECT_EQ(out.str(), expected);

    // The file written by name holds the same bytes; no temporary file is left beside it.
    test::ScratchDir dir;
    exporting::writeSpreadsheet(t, dir / "dados.CSV");
    EXPECT_EQ(util::readFile(dir / "dados.CSV"), expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST(SpreadsheetWriter, MoneyColumnSumsEqualTheSumOfTheRoundedAmounts) {
    // Amounts whose doubles do not add up exactly: the sheet's sum equals the sum in cents.
    test::ScratchDir dir;
    DataTable t;
    t.setColumns({{"CNES", ColumnType::Text}, {"Valor", ColumnType::Money}});
    std::int64_t cents = 0;
    for (int i = 0; i < 1000; ++i) {
        const double v = 0.1 * i + 0.005;  // half a cent: rounds up to 10 * i + 1 cents
        t.append({std::string("0000") + std::to_string(100 + i % 900), v});
        cents += 10 * i + 1;
    }
    exporting::writeXlsx(t, dir / "soma.xlsx");
    const auto r = test::runProgram(
        "/usr/bin/python3",
        {"-c",
         "import sys, openpyxl\n"
         "ws = openpyxl.load_workbook(sys.argv[1])['Dados']\n"
         "print(round(sum(c.value for c in ws['B'][1:]) * 100), ws.max_row)",
         (dir / "soma.xlsx").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(cents) + " 1001\n");
}

// Texts from outside (patient names, free texts) that a spreadsheet would run as a formula: in
// the text file behind an apostrophe, in the workbook as strings; the same characters inside a
// text, and numbers of any sign, are written as they are.
TEST(SpreadsheetWriter, TextThatLooksLikeAFormulaIsNeverAFormula) {
    const struct {
        db::Value value;
        ColumnType type;
        const char* csv;  // the field as the text file holds it
    } cases[] = {
        {std::string("=HYPERLINK(\"http://x\";\"y\")"), ColumnType::Text, "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {std::string("+55 11 5555"), ColumnType::Text, "'+55 11 5555"},
        {std::string("-2+3"), ColumnType::Text, "'-2+3"},
        {std::string("@SUM(A1)"), ColumnType::Text, "'@SUM(A1)"},
        {std::string("\t=1+1"), ColumnType::Text, "'\t=1+1"},
        {std::string("\r=1+1"), ColumnType::Text, "\"'\r=1+1\""},
        {std::string("MARIA = JOSE"), ColumnType::Text, "MARIA = JOSE"},
        {std::string("'JA COM APOSTROFO"), ColumnType::Text, "'JA COM APOSTROFO"},
        {std::string(""), ColumnType::Text, ""},
        {std::int64_t{-3}, ColumnType::Text, "-3"},
        {std::int64_t{-3}, ColumnType::Integer, "-3"},
        {-1500.5, ColumnType::Money, "-1500,50"},
        {-0.25, ColumnType::Number, "-0,25"},
        // A text where a number was expected is still a text.
        {std::string("=1+2"), ColumnType::Money, "'=1+2"},
        {std::string("-=1"), ColumnType::Integer, "'-=1"},
    };
    test::ScratchDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        DataTable t;
        t.setColumns({{"Nome", c.type}});
        t.append({c.value});
        std::ostringstream out;
        exporting::writeCsv(t, out);
        EXPECT_EQ(out.str(), std::string("\xEF\xBB\xBFNome\r\n") + c.csv + "\r\n");
        if (const auto* text = std::get_if<std::string>(&c.value); text && !text->empty()) {
            const fs::path file = dir / ("f" + std::to_string(++n) + ".xlsx");
            exporting::writeXlsx(t, file);
            const Workbook wb = readBack(file);
            ASSERT_TRUE(wb.cells.count("Dados!A2"));
            EXPECT_EQ(wb.cells.at("Dados!A2").dataType, "s");
            EXPECT_EQ(wb.cells.at("Dados!A2").pyType, "str");
        }
    }
}

// Money goes to both files as its cents, whatever binary fraction the amount arrived as (a sum
// of doubles): 8354277.089999993 is written 8354277,09 and read back as 8354277.09.
TEST(SpreadsheetWriter, MoneyIsWrittenAsItsCents) {
    const struct {
        double value;
        const char* csv;
        const char* xlsx;  // the value openpyxl reads
    } cases[] = {
        {8354277.089999993, "8354277,09", "8354277.09"},
        {0.1 + 0.2, "0,30", "0.3"},
        {-1234.565, "-1234,57", "-1234.57"},
        {99999999999.994, "99999999999,99", "99999999999.99"},
    };
    test::ScratchDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        DataTable t;
        t.setColumns({{"Valor", ColumnType::Money}});
        t.append({c.value});
        std::ostringstream out;
        exporting::writeCsv(t, out);
        EXPECT_EQ(out.str(), std::string("\xEF\xBB\xBFValor\r\n") + c.csv + "\r\n");
        const fs::path file = dir / ("v" + std::to_string(++n) + ".xlsx");
        exporting::writeXlsx(t, file);
        EXPECT_EQ(readBack(file).cells.at("Dados!A2").value, c.xlsx);
    }
}

TEST(SpreadsheetWriter, RefusesWhatItCannotWriteAndLeavesNoFileBehind) {
    test::ScratchDir dir;
    DataTable t;
    fill(t);
    EXPECT_TRUE(exporting::isSpreadsheetFile("a.XLSX"));
    EXPECT_TRUE(exporting::isSpreadsheetFile("a.csv"));
    EXPECT_FALSE(exporting::isSpreadsheetFile("a.pdf"));
    EXPECT_FALSE(exporting::isSpreadsheetFile("xlsx"));
    EXPECT_THROW(exporting::writeSpreadsheet(t, dir / "a.ods"), Error);
    // A folder that does not exist: an error naming the file, nothing written.
    for (const char* name : {"nao-existe/a.xlsx", "nao-existe/a.csv"}) {
        try {
            exporting::writeSpreadsheet(t, dir / name);
            ADD_FAILURE() << name << " was written";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 0);
    // An existing file is replaced whole.
    util::writeFileAtomically(dir / "a.xlsx", std::string(100000, 'x'));
    exporting::writeXlsx(t, dir / "a.xlsx");
    EXPECT_EQ(readBack(dir / "a.xlsx").cells.at("Dados!B2").value, "0012345");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST(DataTable, RowsGoToAPrivateFileAndComeBackInOrderAndEqual) {
    DataTable t;
    t.setColumns({{"a", ColumnType::Text}, {"b", ColumnType::Integer}, {"c", ColumnType::Number},
                  {"d", ColumnType::Date}, {"e", ColumnType::Money}});
    auto row = [](int i) {
        return std::vector<db::Value>{
            i % 7 == 0 ? db::Value{db::Null{}} : db::Value{std::string(static_cast<std::size_t>(i % 300), 'x') + "ç" + std::to_string(i)},
            std::int64_t{i} * 1000003, i / 3.0, db::Timestamp{2000 + i % 30, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, i % 10000},
            i % 5 == 0 ? db::Value{std::int64_t{-i}} : db::Value{i * 0.01}};
    };
    EXPECT_EQ(t.file(), fs::path());  // nothing written yet
    const int n = 20000;  // well past one block of the file, with a partial block left in memory
    for (int i = 0; i < n; ++i) t.append(row(i));
    EXPECT_EQ(t.rowCount(), static_cast<std::size_t>(n));

    const fs::path file = t.file();
    ASSERT_FALSE(file.empty());
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(::lstat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_GT(fs::file_size(file), 1000000u);  // the rows are in the file, not in memory

    for (int pass = 0; pass < 2; ++pass) {  // reading does not consume
        int i = 0;
        t.forEach([&](const std::vector<db::Value>& r) {
            ASSERT_EQ(r, row(i)) << i;
            ++i;
        });
        EXPECT_EQ(i, n);
    }
    // Rows added after a read come after the earlier ones.
    t.append(row(n));
    int i = 0;
    t.forEach([&](const std::vector<db::Value>& r) { EXPECT_EQ(r, row(i++)); });
    EXPECT_EQ(i, n + 1);

    EXPECT_THROW(t.append({std::string("só uma")}), Error);
    EXPECT_THROW(t.setColumns({}), Error);
}

TEST(DataTable, FileGoesWithTheTable) {
    fs::path file;
    {
        DataTable t;
        t.setColumns({{"a", ColumnType::Text}});
        for (int i = 0; i < 100000; ++i) t.append({std::string(20, 'a')});  // past a write to the file
        file = t.file();
        ASSERT_TRUE(fs::exists(file));
    }
    EXPECT_FALSE(fs::exists(file));
    // A small table never touches the disk and reads back from memory.
    DataTable small;
    small.setColumns({{"a", ColumnType::Text}});
    small.append({std::string("x")});
    std::vector<db::Value> seen;
    small.forEach([&](const std::vector<db::Value>& r) { seen.push_back(r[0]); });
    EXPECT_EQ(seen, std::vector<db::Value>{std::string("x")});
    EXPECT_EQ(small.file(), fs::path());
}

TEST(DataTable, RowsWrittenCellByCellEqualWholeRowsAndAWrongRowIsLeftOut) {
    DataTable t;
    t.setColumns({{"a", ColumnType::Text}, {"b", ColumnType::Integer}});
    const std::string longa(300, 'z');  // past the one-byte length of short texts
    t.beginRow();
    t.text("  um");
    t.cell(std::int64_t{1});
    t.endRow();
    t.append({std::string(longa), db::Null{}});
    // Too few and too many cells: refused, and nothing of them stays.
    t.beginRow();
    t.text("sozinho");
    EXPECT_THROW(t.endRow(), Error);
    t.beginRow();
    for (int i = 0; i < 3; ++i) t.cell(std::int64_t{i});
    EXPECT_THROW(t.endRow(), Error);
    // A row begun and never ended is dropped by the next one, and never read.
    t.beginRow();
    t.text("aberta");
    std::vector<std::vector<db::Value>> seen;
    t.forEach([&](const std::vector<db::Value>& r) { seen.push_back(r); });
    EXPECT_EQ(seen.size(), 2u);
    t.beginRow();
    t.text("tres");
    t.cell(std::int64_t{3});
    t.endRow();
    seen.clear();
    t.forEach([&](const std::vector<db::Value>& r) { seen.push_back(r); });
    const std::vector<std::vector<db::Value>> expected = {{std::string("  um"), std::int64_t{1}},
                                                          {longa, db::Null{}},
                                                          {std::string("tres"), std::int64_t{3}}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(t.rowCount(), 3u);
}

} // namespace
