// Rows written several per round trip give exactly the result of the row-by-row rule: rows
// already present are left alone, a row refused by the target is undone alone and counted,
// a row whose key waits in the same batch is judged after that row, and a strict table stops
// at its first refused row; constant columns and the month of history rows are handled the same
// way. Each case runs with batching off and on.
#include "db/db_error.hpp"
#include "db/session.hpp"
#include "db/transaction.hpp"
#include "importdts/table_transfer.hpp"
#include "support/db_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace zav;

class BatchSetting {
public:
    explicit BatchSetting(bool on) { ::setenv("ZAVDTS_IMPORT_BATCH", on ? "1" : "0", 1); }
    ~BatchSetting() { ::unsetenv("ZAVDTS_IMPORT_BATCH"); }
};

class TransferBatch : public test::FullDatabaseTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        s.execRaw("create table SRC_T (K integer, V varchar(10), W numeric(9,2))");
        s.execRaw("create table TGT_T (K integer not null primary key, V varchar(10) not null, W numeric(9,2))");
        s.commit();
        // Present before the run; the source's row of the same key must not replace it.
        s.exec("insert into TGT_T values (5, 'antigo', 1)");
        const char* rows[] = {"1, 'a', 1.5", "2, 'b', 2",   "2, 'b2', 3",    // same key twice in one batch
                              "3, null, 4",  "3, 'c', 5",                     // refused, then its key again
                              "4, 'd', null", "5, 'novo', 6"};
        for (const char* r : rows) s.exec(std::string("insert into SRC_T values (") + r + ")");
        // Enough rows to fill several batches, with a refused one among them.
        for (int k = 10; k < 400; ++k)
            s.exec("insert into SRC_T values (:k, :v, :w)",
                   {{"k", std::int64_t{k}}, {"v", k == 250 ? db::Value{db::Null{}} : db::Value{"x" + std::to_string(k)}},
                    {"w", std::int64_t{k}}});
    }

    importdts::TableCounts run(importdts::TransferMode mode) {
        importdts::TransferRule rule;
        rule.source = "SRC_T";
        rule.target = "TGT_T";
        rule.query = "select * from SRC_T order by K, W";
        rule.mode = mode;
        return run(rule);
    }

    importdts::TableCounts run(const importdts::TransferRule& rule) {
        BatchSetting batching(GetParam());
        db::Session source(params());
        db::Session target(params());
        NullProgress progress;
        const auto counts = importdts::transferTable(source.transaction(), target.transaction(), rule, progress);
        target.commit();
        return counts;
    }

    std::vector<std::string> target() {
        std::vector<std::string> out;
        auto rs = s.query("select K, V, W from TGT_T where K < 10 or K in (249, 250, 251, 399) order by K");
        while (rs.next()) out.push_back(rs.text(0) + "|" + rs.text(1) + "|" + rs.text(2));
        rs.close();
        s.commit();
        return out;
    }
};

TEST_P(TransferBatch, TolerantTableGivesTheRowByRowResult) {
    const auto c = run(importdts::TransferMode::Tolerant);
    EXPECT_EQ(c.read, 7 + 390);
    EXPECT_EQ(c.inserted, 4 + 389);  // 1, 2, 3 ('c'), 4 and all of 10..399 but 250
    EXPECT_EQ(c.present, 2);         // the second 2 and the 5
    EXPECT_EQ(c.refused, 2);         // 3 without V and 250 without V
    const std::vector<std::string> expected = {"1|a|1.50",      "2|b|2.00",         "3|c|5.00",
                                               "4|d|",          "5|antigo|1.00",    "249|x249|249.00",
                                               "251|x251|251.00", "399|x399|399.00"};
    EXPECT_EQ(target(), expected);
}

TEST_P(TransferBatch, StrictTableStopsAtTheFirstRefusedRow) {
    s.exec("delete from SRC_T where K = 2 or K = 5");
    EXPECT_THROW(run(importdts::TransferMode::Strict), db::Error);
}

// The values the copy writes into every row (the remessa name of an archive): a row whose own
// value is missing gets it too, and one that does not fit the column is refused before any row.
TEST_P(TransferBatch, ConstantColumnsAreWrittenIntoEveryRow) {
    s.exec("delete from SRC_T where K in (2, 5) or (K = 3 and V = 'c')");
    s.commit();
    importdts::TransferRule rule;
    rule.source = "SRC_T";
    rule.target = "TGT_T";
    rule.query = "select * from SRC_T order by K";
    rule.mode = importdts::TransferMode::Strict;
    rule.constants = {{"V", "fixo ção"}};  // 8 characters, 8 bytes in the database's character set
    const auto c = run(rule);
    EXPECT_EQ(c.inserted, 3 + 390);  // 3 without V and 250 without V are taken too
    auto rs = s.query("select count(*), count(distinct V), min(V), max(W) from TGT_T where K <> 5");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer(0), 3 + 390);
    EXPECT_EQ(rs.integer(1), 1);
    EXPECT_EQ(rs.text(2), "fixo ção");
    EXPECT_EQ(rs.text(3), "399.00");  // the other columns as they came
    rs.close();
    s.commit();

    rule.constants = {{"V", "mais de dez letras"}};
    s.exec("delete from TGT_T where K <> 5");
    s.commit();
    EXPECT_THROW(run(rule), zav::Error);
    EXPECT_EQ(target(), std::vector<std::string>{"5|antigo|1.00"});
}

// A history table whose rows must all carry the archive's month: a row of another month (or of
// none) ends the copy, and the months found are named. Blank-padded and varying columns alike.
TEST_P(TransferBatch, RowOfAnotherMonthEndsTheCopy) {
    s.execRaw("create table SRC_M (K integer, M char(6), MV varchar(8))");
    s.execRaw("create table TGT_M (K integer, M char(6), MV varchar(8))");
    s.commit();
    for (int k = 0; k < 300; ++k)
        s.exec("insert into SRC_M values (:k, '201202', '201202 ')", {{"k", std::int64_t{k}}});
    s.commit();
    auto copy = [&](const std::string& column) {
        importdts::TransferRule rule;
        rule.source = "SRC_M";
        rule.target = "TGT_M";
        rule.query = "select * from SRC_M order by K";
        rule.mode = importdts::TransferMode::Strict;
        rule.monthColumn = column;
        rule.month = "201202";
        return run(rule);
    };
    EXPECT_EQ(copy("M").inserted, 300);
    EXPECT_EQ(copy("MV").inserted, 300);

    struct Case {
        const char* change;
        const char* column;
        const char* named;
    };
    const Case cases[] = {
        {"update SRC_M set M = '201203' where K = 150", "M", "da competência 201203 (coluna M)"},
        {"update SRC_M set M = null where K = 299", "M", "da competência vazia (coluna M)"},
        {"update SRC_M set MV = '20120' where K = 0", "MV", "da competência 20120 (coluna MV)"},
        {"update SRC_M set M = iif(K = 1, '201201', '201203') where K in (1, 2)", "M",
         "das competências 201201, 201203 (coluna M)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        s.exec("update SRC_M set M = '201202', MV = '201202 '");
        s.exec(c.change);
        s.commit();
        EXPECT_THROW(copy(c.column), importdts::OtherMonth);
        try {
            db::Session source(params());
            importdts::refuseOtherMonths(source.transaction(), "SRC_M", c.column, "201202");
            ADD_FAILURE() << "no months named";
        } catch (const importdts::ColumnMismatch& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RowByRowAndBatched, TransferBatch, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Batched" : "RowByRow"; });

} // namespace
