// Rows written several per round trip give exactly the result of the row-by-row rule: rows
// already present are left alone, a row refused by the target is undone alone and counted,
// a row whose key waits in the same batch is judged after that row, and a strict table stops
// at its first refused row. Each case runs with batching off and on.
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
        BatchSetting batching(GetParam());
        db::Session source(params());
        db::Session target(params());
        importdts::TransferRule rule;
        rule.source = "SRC_T";
        rule.target = "TGT_T";
        rule.query = "select * from SRC_T order by K, W";
        rule.mode = mode;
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

INSTANTIATE_TEST_SUITE_P(RowByRowAndBatched, TransferBatch, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Batched" : "RowByRow"; });

} // namespace
