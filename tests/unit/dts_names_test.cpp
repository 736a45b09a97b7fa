// Reading an archive's name, the accepted producer versions and the stay rule.
#include "importdts/dts_archive.hpp"
#include "importdts/incoming_upgrade.hpp"
#include "importdts/table_transfer.hpp"
#include "schema/permanencia.hpp"

#include <gtest/gtest.h>

using namespace zav::importdts;

// Positions count characters, not bytes: the month is up to six characters from the twelfth and
// the municipality six from the third, so "AB123456XYZ2007" yields only "2007" and "SHORT.DTS"
// yields no month.
TEST(DtsName, MonthAndMunicipalityByPosition) {
    struct Case {
        const char* name;
        const char* month;
        const char* municipality;
        // Whether storableRemessaName accepts the name; names over 21 characters, with a character
        // outside Windows-1252 or with a control character are refused.
        bool storable;
    };
    const Case cases[] = {
        {"AB123456XYZ200712.DTS", "200712", "123456", true},
        {"DT355030M00201202.DTS", "201202", "355030", true},
        {"DÉ355030M00201202.DTS", "201202", "355030", true},   // one character, one position
        {"SHORT.DTS", "", "ORT.DT", true},                      // no month: older than any
        {"AB123456XYZ2007", "2007", "123456", true},
        {"DT355030M00201202XX.DTS", "201202", "355030", false}, // longer than 21
        {"Dł355030M00201202.DTS", "201202", "?35503", false},   // outside Windows-1252
        {"D\x1b" "355030M00201202.DTS", "201202", "\x1b" "35503", false}, // a control character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(archiveMonth(c.name), c.month);
        if (c.storable) {
            EXPECT_EQ(archiveMunicipality(c.name), c.municipality);
        }
        EXPECT_EQ(storableRemessaName(c.name), c.storable);
    }
    // remessaName keeps only the last path component; memberName does the same and replaces the
    // .DTS extension with .GDB.
    EXPECT_EQ(remessaName("/media/cd/DT355030M00201202.DTS"), "DT355030M00201202.DTS");
    EXPECT_EQ(memberName("/media/cd/DT355030M00201202.DTS"), "DT355030M00201202.GDB");
}

// The settings text decodes two hex digits per byte; an odd digit count or a non-hex digit throws
// zav::Error instead of giving a partial password.
TEST(DtsName, PasswordFromSettingsHex) {
    EXPECT_EQ(passwordFromHex("7e0f7a195b2da1ad6cd016f433130e"), "~\xd1P@H319* 72kq\xe9");
    EXPECT_THROW(passwordFromHex("7ed"), zav::Error);
    EXPECT_THROW(passwordFromHex("zz"), zav::Error);
}

TEST(DtsVersion, AcceptedList) {
    // Values are checked on both sides of listed ones, so 101 passes while 100 and 107 are
    // refused, as are 0 and -1.
    for (int v : {101, 106, 116, 169 + 1, 445, 450, 592}) EXPECT_TRUE(isAcceptedVersion(v)) << v;
    for (int v : {100, 107, 169, 451, 591, 593, 0, -1}) EXPECT_FALSE(isAcceptedVersion(v)) << v;
    EXPECT_EQ(refusedVersionLine(169), "DTS GERADO COM VERSÃO INVÁLIDA DO ZAVD - VERSÃO 169");
}

TEST(DtsStay, Rules) {
    struct Case {
        const char* exit;
        const char* admission;
        int kind, reason, days;
    };
    const Case cases[] = {
        {"20090510", "20090420", 5, 12, 10},  // kind 5: from the first of the exit month
        {"20090510", "20090503", 1, 12, 7},   // otherwise the admission day does not count
        {"20090510", "20090510", 1, 12, 1},   // a stay of zero counts as one
        {"20071231", "20071230", 1, 51, 2},   // the one-day-longer branch
        {"20071231", "20071230", 3, 51, 1},
    };
    // Dates are yyyymmdd text; kind 5 counts 20090501 to 20090510 with both ends, ten days, while
    // kind 1 from 20090503 counts the seven days after admission.
    for (const Case& c : cases) EXPECT_EQ(zav::schema::stayDays(c.exit, c.admission, c.kind, c.reason), c.days) << c.exit << " " << c.kind;
}

// Queries are compared as exact text, including the double space before Where for TB_TETO and
// TB_HA; a rule also carries a TransferMode and, for TB_AIH, a target other than its own name.
TEST(DtsTransferMap, QueriesGatesAndModes) {
    const auto teto = transferRule("TB_TETO", "201202");
    ASSERT_TRUE(teto);
    EXPECT_EQ(teto->query, "select * from TB_TETO  Where te_cmpt_ini = '201202' and te_cmpt_fim = '201202'");
    EXPECT_EQ(teto->mode, TransferMode::Strict);
    const auto tc = transferRule("TB_TC", "201202");
    EXPECT_EQ(tc->query, "select distinct * from TB_TC Where tc_cmpt_ini = '201202' and tc_cmpt_fim = '201202'");
    EXPECT_EQ(tc->mode, TransferMode::Tolerant);
    EXPECT_EQ(transferRule("TB_AIH", "201202")->target, "TB_HAIH");
    EXPECT_EQ(transferRule("TB_AIH", "201202")->query, "select * from TB_AIH");
    // An empty result means transferRule gives no rule for that table and month.
    EXPECT_FALSE(transferRule("TB_C_D", "200902"));
    EXPECT_FALSE(transferRule("TU_PROCEDIMENTO", "200902"));
    EXPECT_TRUE(transferRule("TU_CID", "200902"));
    EXPECT_FALSE(transferRule("TB_CONTROLE", "201202"));
    EXPECT_FALSE(transferRule("TB_AIH_STATUS", "201202"));
    // A month is always a literal with its apostrophes doubled.
    EXPECT_EQ(transferRule("TB_HA", "20'202")->query,
              "select distinct * from TB_HA  Where ha_cmpt_ini = '20''202' and ha_cmpt_fim = '20''202'");
}
