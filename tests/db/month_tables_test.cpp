// Where a month's data is read from, the history copies of the current tables, and hospitals
// told apart by manager, on a real consolidated database.
#include "db/session.hpp"
#include "reports/framework/name_cache.hpp"
#include "schema/month_tables.hpp"
#include "support/db_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using namespace zav;

class MonthTables : public test::FullDatabaseTest {};

TEST_F(MonthTables, CurrentTablesOnlyForTheOpenMonthNotConcluded) {
    const struct {
        const char* name;
        std::optional<std::string> concluido;  // PR_CONCLUIDO of the chosen month; nothing: no TB_PR row
        const char* cmpt;
        const char* cmptAberta;
        const char* situacao;
        bool concluida;
        bool historico;
    } cases[] = {
        {"open month in processing", "N", "201202", "201202", "N", false, false},
        {"open month concluded", "S", "201202", "201202", "S", true, true},
        {"open month without a TB_PR row", std::nullopt, "201202", "201202", "", false, false},
        {"open month, blank situation", " ", "201202", "201202", "", false, false},
        {"earlier month in processing", "N", "201201", "201202", "N", false, true},
        {"earlier month concluded", "S", "201201", "201202", "S", true, true},
        {"later month without a row", std::nullopt, "201203", "201202", "", false, true},
        {"blanks around the open month", "N", "201202", " 201202 ", "N", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.exec("delete from TB_PR");
        // The other months' rows must not answer for the chosen one.
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO) values ('201112', 'S')");
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO) values ('201204', 'N')");
        if (c.concluido)
            s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO) values (:c, :s)",
                   {{"c", std::string(c.cmpt)}, {"s", *c.concluido}});
        EXPECT_EQ(schema::situacaoConclusao(s.transaction(), c.cmpt), c.situacao);
        EXPECT_EQ(schema::competenciaConcluida(s.transaction(), c.cmpt), c.concluida);
        EXPECT_EQ(schema::usaHistorico(s.transaction(), c.cmpt, c.cmptAberta), c.historico);
    }
}

// A statement written for the current tables runs on their history copies: each copy exists
// and has every column of its current table.
TEST_F(MonthTables, HistoryCopiesHoldTheCurrentColumns) {
    for (const char* current : {"TB_AIH", "TB_PA", "TB_ERR", "TB_ADV", "TB_LA", "TB_OPM", "TB_RC", "TB_VPRV",
                                "TB_AIH_UL", "TB_AIH_MSG"}) {
        const auto currentColumns = db::listColumns(s.transaction(), current);
        const auto historyColumns = db::listColumns(s.transaction(), schema::nomeHistorico(current));
        ASSERT_FALSE(currentColumns.empty()) << current;
        for (const auto& column : currentColumns)
            EXPECT_NE(std::find(historyColumns.begin(), historyColumns.end(), column), historyColumns.end())
                << schema::nomeHistorico(current) << " lacks " << column;
    }
    // One statement on both: the same count of rows put into each.
    s.exec("insert into TB_AIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH) values ('E355030000', 1, '201202', '1')");
    s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH) values ('E355030000', 1, '201201', '2')");
    s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH) values ('M355030000', 1, '201201', '2')");
    const std::string sql = "select count(*) from TB_AIH where AH_CMPT > '201112'";
    for (const auto& [history, expected] : {std::pair{false, 1}, std::pair{true, 2}}) {
        auto rs = s.query(schema::trocaTabelas(sql, {"tb_aih"}, history));
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.integer(0), expected) << history;
        rs.close();
    }
}

// The name cache of a report run: the same CNES under two managers is two hospitals, each with
// its own name, whichever is asked first.
TEST_F(MonthTables, NameCacheKeepsHospitalsOfTwoManagersApart) {
    for (const auto& [gestor, razao] : {std::pair{"E355030000", "HOSPITAL ESTADUAL"},
                                        std::pair{"M355030000", "HOSPITAL MUNICIPAL"}})
        s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD) "
               "values (:g, '2000001', '201101', '999999', :r, '355030', '35')",
               {{"g", std::string(gestor)}, {"r", std::string(razao)}});
    reports::NameCache names(s.transaction(), "201202");
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(names.hospital("M355030000", "2000001"), "HOSPITAL MUNICIPAL") << pass;
        EXPECT_EQ(names.hospital("E355030000", "2000001"), "HOSPITAL ESTADUAL") << pass;
        EXPECT_EQ(names.hospital("E355030000  ", "2000001"), "HOSPITAL ESTADUAL") << pass;
    }
}

} // namespace
