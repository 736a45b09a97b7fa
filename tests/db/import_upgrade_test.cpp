// Archives of older producers and months: the incoming upgrade gives them the current layout
// and the fixed values of the columns they lacked, and the day counts of 200905/200906 are
// repaired.
#include "import_fixture.hpp"

#include "importdts/incoming_upgrade.hpp"
#include "schema/permanencia.hpp"

using namespace zav;
using namespace zav::test;

namespace {

struct OldArchive {
    const char* month;
    int version;
    // Checks on the consolidated database after the import: (statement, expected count).
    std::vector<std::pair<const char*, std::int64_t>> checks;
};

} // namespace

class ImportUpgradeTest : public ImportTest, public ::testing::WithParamInterface<OldArchive> {};

TEST_P(ImportUpgradeTest, OldArchiveImportsWithTheValuesItLacked) {
    const OldArchive& a = GetParam();
    auto o = smallDts(a.month);
    o.version = a.version;
    ASSERT_TRUE(import({archive(o)}));
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].outcome, importdts::ArchiveResult::Outcome::Imported);
    EXPECT_EQ(count("select count(*) from tb_haih"), 25);
    for (const auto& [sql, expected] : a.checks) EXPECT_EQ(count(sql), expected) << sql;
}

INSTANTIATE_TEST_SUITE_P(
    Months, ImportUpgradeTest,
    ::testing::Values(
        // Before 200903 the national tables and codes are not copied; no ward counts yet.
        OldArchive{"200902", 150,
                   {{"select count(*) from tu_procedimento", 0},
                    {"select count(*) from tb_c_d where c_d_cmpt_ini = '200902'", 0},
                    {"select count(*) from tb_haih_ul", 0},
                    {"select count(*) from tb_tc where tc_tipo is null", 0},
                    {"select count(*) from tb_tc where tc_ident = '5' and tc_ind_origem = '4' and tc_tipo <> '4'", 0},
                    {"select count(*) from tb_haih where ah_paciente_etnia <> '0000'", 0}}},
        OldArchive{"200903", 300, {{"select count(*) from tu_procedimento where dt_inicio_vigencia = '200903'", 20}}},
        // Ward counts from 200905 on, messages from 200910 on.
        OldArchive{"200906", 300, {{"select count(*) from tb_haih_ul where aul_no_arq_remessa is null", 0},
                                   {"select count(*) from tb_haih_msg", 0}}},
        OldArchive{"201005", 400, {{"select count(*) from tb_hvprv where vprv_complexidade <> '00' or vprv_tipo_faec <> '      '", 0},
                                   {"select count(*) from tb_haih_msg where ams_no_arq_remessa is null", 0}}},
        OldArchive{"201010", 450, {{"select count(*) from tb_haih where ah_paciente_etnia = '0000'", 0},
                                   {"select count(*) from tb_ha where ha_captacao <> '1'", 0}}},
        // Up to 201105 the providers come from the third parties.
        OldArchive{"201104", 500, {{"select count(*) from tb_prestador", 5}, {"select count(*) from tb_ha where ha_captacao = '1'", 0}}},
        OldArchive{"201105", 500, {{"select count(*) from tb_prestador", 5}}}),
    [](const ::testing::TestParamInfo<OldArchive>& info) {
        return std::string("m") + info.param.month + "_v" + std::to_string(info.param.version);
    });

TEST_F(ImportTest, DayCountsOfMay2009AreRecomputedFromTheStay) {
    ASSERT_TRUE(import({archive(smallDts("200905"))}));
    // Approved admissions of kind 1 get the stay minus the daily lines; none is left at zero
    // days by a stay of zero (it counts as one).
    auto rs = session->query("select ah_dt_internacao, ah_dt_saida, ah_diarias, ah_ident, ah_situacao, ah_proc_realizado "
                             "from tb_haih");
    int checked = 0;
    while (rs.next()) {
        if (rs.text(4) != "0" || rs.text(3).rfind("1", 0) != 0) continue;
        const int stay = schema::stayDays(rs.text(1), rs.text(0), 1, 12);
        EXPECT_LE(rs.integer(2), stay);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}
