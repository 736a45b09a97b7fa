// The release ladder on a database that already holds rows, as an installation kept for years
// does. One database climbs the ladder step by step; before every step, starting at 1.00, each
// table that exists at that version gets a few more rows made from the catalogue (types,
// lengths, nullability), including the rows that used to stop the ladder: status rows before
// 1.70, value lines without a contract before 3.60, providers of 201105 before 3.60 and 3.70.
// After every step every row written so far must still be there with its values.
#include "db/session.hpp"
#include "release/ladder.hpp"
#include "support/scratch.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zav;

struct CatalogueColumn {
    std::string name;
    int type;  // RDB$FIELD_TYPE
    int length;
    int scale;
    bool notNull;
};

using util::rtrim;

std::vector<CatalogueColumn> catalogueColumns(db::Session& s, const std::string& table) {
    auto rs = s.query("select r.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, coalesce(f.RDB$CHARACTER_LENGTH, "
                      "f.RDB$FIELD_LENGTH), coalesce(f.RDB$FIELD_SCALE, 0), "
                      "coalesce(r.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) "
                      "from RDB$RELATION_FIELDS r join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                      "where r.RDB$RELATION_NAME = :pT and f.RDB$COMPUTED_BLR is null "
                      "order by r.RDB$FIELD_POSITION",
                      {{"pT", table}});
    std::vector<CatalogueColumn> out;
    while (rs.next())
        out.push_back({rtrim(rs.text(0)), static_cast<int>(rs.integer(1)), static_cast<int>(rs.integer(2)),
                       static_cast<int>(rs.integer(3)), rs.integer(4) != 0});
    return out;
}

// A letter code of `width` characters unique for each n below 26^width.
std::string letters(int n, int width) {
    std::string out(static_cast<std::size_t>(width), 'A');
    for (int i = width - 1; i >= 0; --i, n /= 26) out[static_cast<std::size_t>(i)] = static_cast<char>('A' + n % 26);
    return out;
}

// The value of a column in generated row n. Letters never meet the digit codes the delivered
// rows use, so generated keys never collide with them; every row differs from every other in
// each column wider than one character, so every key stays unique.
db::Value generated(const CatalogueColumn& c, int n) {
    switch (c.type) {
    case 14:  // CHAR
    case 37:  // VARCHAR
        return letters(n, std::min(c.length, 3));
    case 7:  // SMALLINT, NUMERIC(4,2) in dialect 1
        return c.scale < 0 ? std::string(std::to_string(n % 90) + ".25") : std::to_string(1000 + n);
    case 8:   // INTEGER
    case 16:  // 64-bit
        return c.scale < 0 ? std::string(std::to_string(1000 + n) + ".25") : std::to_string(100000 + n);
    case 10:  // FLOAT
    case 27:  // DOUBLE PRECISION, NUMERIC(15,2) in dialect 1
        return std::to_string(1000 + n) + ".5";
    case 35:  // DATE in dialect 1 (date and time)
    case 12:
        return db::Timestamp{2001 + n % 20, 1 + n % 12, 1 + n % 28, n % 24, 0, 0, 0};
    case 261:  // BLOB
        return "texto " + std::to_string(n);
    default:
        ADD_FAILURE() << c.name << ": no generator for field type " << c.type;
        return db::Null{};
    }
}

// Every row of a table, each as the text of its values, in a stable order.
using Rows = std::vector<std::vector<std::string>>;

Rows readRows(db::Session& s, const std::string& table, const std::vector<std::string>& columns) {
    std::string sql = "select ";
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
    sql += " from " + table;
    Rows rows;
    auto rs = s.query(sql);
    while (rs.next()) {
        std::vector<std::string> row;
        for (int i = 0; i < rs.columnCount(); ++i) row.push_back(rs.isNull(i) ? "<null>" : rtrim(rs.text(i)));
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Rows written into one table at one version, with the columns the table had then.
struct Batch {
    std::vector<std::string> columns;
    Rows rows;
};

// Rows of `all` that are not in `before` (both sorted).
Rows added(const Rows& before, const Rows& all) {
    Rows out;
    std::set_difference(all.begin(), all.end(), before.begin(), before.end(), std::back_inserter(out));
    return out;
}

// Values the ladder gives to nullable columns that it makes part of a key.
const std::map<std::string, std::string> kFilledByLadder = {
    {"TB_LA.LA_CONTRATO", "0000"},
    {"TB_HLA.LA_CONTRATO", "0000"},
};

class ReleasePopulated : public ::testing::Test {
protected:
    test::ScratchDir dir;
    db::Session s{[this] {
        db::ConnectParams p;
        p.database = test::copyBaseDatabase(dir.path());
        return p;
    }()};
    std::map<std::string, std::vector<Batch>> written;  // by table
    int next = 1;                             // number of the next generated row
    std::int64_t thirdPartiesAt360 = 0;       // rows of TB_TC when step 3.60 ran
    std::map<std::string, std::int64_t> statusAt170;  // rows of each status table when 1.70 ran
    std::string filledLayout;                 // tables and columns at the last fill
    int providers201105 = 0;                  // providers of 201105 written

    // Writes `count` rows into every user table but the control row's; the first of each
    // batch leaves every nullable column null.
    void fill(int count) {
        filledLayout = layout();
        for (const auto& table : db::listUserTables(s.transaction())) {
            if (table == "TB_CONTROLE") continue;  // one row: the recorded versions
            const auto columns = catalogueColumns(s, table);
            std::string names, marks;
            for (const auto& c : columns) {
                names += (names.empty() ? "" : ", ") + c.name;
                marks += (marks.empty() ? ":p" : ", :p") + c.name;
            }
            const std::string sql = "insert into " + table + " (" + names + ") values (" + marks + ")";
            std::vector<std::string> now;
            for (const auto& c : columns) now.push_back(c.name);
            const Rows before = readRows(s, table, now);
            auto st = s.prepare(sql);
            for (int i = 0; i < count; ++i, ++next) {
                for (const auto& c : columns)
                    st.set("p" + c.name, (i == 0 && !c.notNull) ? db::Value{db::Null{}} : generated(c, next));
                st.execute();
            }
            s.commit();
            // What was written, as the engine gives it back.
            written[table].push_back({now, added(before, readRows(s, table, now))});
        }
    }

    // Every column of every user table with its type and nullability, as one text.
    std::string layout() {
        auto rs = s.query("select r.RDB$RELATION_NAME, r.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, f.RDB$FIELD_LENGTH, "
                          "coalesce(r.RDB$NULL_FLAG, 0) from RDB$RELATION_FIELDS r "
                          "join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                          "join RDB$RELATIONS t on t.RDB$RELATION_NAME = r.RDB$RELATION_NAME "
                          "where coalesce(t.RDB$SYSTEM_FLAG, 0) = 0 order by 1, 2");
        std::string out;
        while (rs.next())
            for (int i = 0; i < 5; ++i) out += rtrim(rs.text(i)) + (i == 4 ? "\n" : "|");
        return out;
    }

    std::int64_t rowCount(const std::string& table) {
        auto rs = s.query("select count(*) from " + table);
        EXPECT_TRUE(rs.next());
        return rs.integer(0);
    }

    // Providers of 201105, the month step 3.70 copies again.
    void addProvider201105() {
        s.exec("insert into TB_TC (TC_OE_GESTOR, TC_IDENT, TC_DOC, TC_CMPT_INI, TC_CMPT_FIM, TC_DESCRICAO, "
               "TC_TIPO, TC_NO_ARQ_REMESSA) values (:pG, '3', '12345678000199', '201105', '201105', 'CLINICA', "
               "'3', :pR)",
               {{"pG", "E35" + std::to_string(next++)}, {"pR", std::string("E3500002011050001.DTS")}});
        ++providers201105;
    }

    // Every row written so far is there with its values (a null the ladder fills shows the
    // ladder's value); the ladder may add rows of its own.
    void expectEveryRowKept(int afterStep) {
        for (const auto& [table, batches] : written) {
            // The ladder only adds columns, so the newest batch's columns cover every batch.
            const auto& all = batches.back().columns;
            const Rows now = readRows(s, table, all);
            for (const auto& b : batches) {
                std::vector<std::size_t> at;
                for (const auto& c : b.columns)
                    at.push_back(static_cast<std::size_t>(std::find(all.begin(), all.end(), c) - all.begin()));
                Rows seen;
                for (const auto& row : now) {
                    std::vector<std::string> part;
                    for (const auto i : at) part.push_back(i < row.size() ? row[i] : "<no column>");
                    seen.push_back(std::move(part));
                }
                std::sort(seen.begin(), seen.end());
                Rows expected = b.rows;
                for (std::size_t i = 0; i < b.columns.size(); ++i) {
                    const auto f = kFilledByLadder.find(table + "." + b.columns[i]);
                    if (f == kFilledByLadder.end() || afterStep < 360) continue;
                    for (auto& row : expected)
                        if (row[i] == "<null>") row[i] = f->second;
                }
                std::sort(expected.begin(), expected.end());
                const Rows missing = added(seen, expected);
                EXPECT_TRUE(missing.empty()) << table << " after step " << afterStep << ": " << missing.size()
                                             << " of the rows written are gone or changed";
            }
        }
    }
};

TEST_F(ReleasePopulated, EveryStepKeepsTheRowsOfEveryEarlierVersion) {
    NullLineSink quiet;
    fill(3);
    addProvider201105();
    for (const auto& step : release::ladderSteps()) {
        if (step.number == 170)
            for (const char* t : {"TB_AIH_STATUS", "TB_AIH_STATUS_FINAL", "TB_HAIH_STATUS"}) statusAt170[t] = rowCount(t);
        if (step.number == 360) thirdPartiesAt360 = rowCount("TB_TC");
        try {
            release::runStep(s, step.number, quiet);
        } catch (const std::exception& e) {
            FAIL() << "step " << step.number << " stopped on the rows present: " << e.what();
        }
        expectEveryRowKept(step.number);
        // Rows of the version just reached, for the steps that follow. A version that left
        // every table and column as they were adds no case of its own.
        if (layout() != filledLayout) fill(2);
        if (step.number < 370) addProvider201105();
    }
    {
        auto rs = s.query("select CTR_VERSAO_ZAVD, CTR_VERSAO_BDZAV from TB_CONTROLE");
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.integer(0), 450);
        EXPECT_EQ(rs.integer(1), 540);
    }
    // Every table of every version received rows (status tables at 1.00, value lines, ...).
    for (const auto& table : {"TB_AIH_STATUS", "TB_AIH_STATUS_FINAL", "TB_HAIH_STATUS", "TB_LA", "TB_HLA",
                              "TB_TC", "TB_PRESTADOR", "TB_AIH_MSG", "TB_HA_SUBTP", "TB_RSTR"})
    {
        std::size_t rows = 0;
        for (const auto& b : written[table]) rows += b.rows.size();
        EXPECT_GE(rows, 2u) << table;
    }

    auto number = [&](const std::string& sql) {
        auto rs = s.query(sql);
        EXPECT_TRUE(rs.next());
        return rs.integer(0);
    };
    // Status rows from before 1.70 stand for the first instalment; later rows keep their own.
    auto firstInstalment = [&](const std::string& table, const std::string& column) {
        auto rs = s.query("select count(*) from " + table + " where " + column + " = '000001'");
        rs.next();
        return rs.integer(0);
    };
    EXPECT_GT(statusAt170["TB_AIH_STATUS"], 0);
    EXPECT_EQ(firstInstalment("TB_AIH_STATUS", "AIH_ST_PARCELA"), statusAt170["TB_AIH_STATUS"]);
    EXPECT_EQ(firstInstalment("TB_HAIH_STATUS", "AIH_ST_PARCELA"), statusAt170["TB_HAIH_STATUS"]);
    EXPECT_EQ(firstInstalment("TB_AIH_STATUS_FINAL", "AIH_STF_PARCELA"), statusAt170["TB_AIH_STATUS_FINAL"]);
    // Value lines written without a contract before 3.60 read "0000".
    EXPECT_GT(number("select count(*) from TB_HLA where LA_CONTRATO = '0000'"), 0);

    // The provider table holds every third party present when 3.60 ran and every provider
    // of 201105 written before 3.70, each once (its key), besides its own generated rows.
    const std::string copied = "select count(*) from TB_TC t where exists (select 1 from TB_PRESTADOR p where "
                               "p.PREST_OE_GESTOR = t.TC_OE_GESTOR and p.PREST_IDENT = t.TC_IDENT and p.PREST_DOC = "
                               "t.TC_DOC and p.PREST_CMPT_INI = t.TC_CMPT_INI and p.PREST_CMPT_FIM = t.TC_CMPT_FIM)";
    EXPECT_EQ(number(copied), thirdPartiesAt360 + 1);  // the provider of 201105 written at 3.60
    EXPECT_EQ(number(copied + " and t.TC_CMPT_INI = '201105'"), number("select count(*) from TB_TC where TC_CMPT_INI = '201105'"));
    EXPECT_EQ(number("select count(*) from TB_PRESTADOR where PREST_CMPT_INI = '201105'"), providers201105);
}

} // namespace
