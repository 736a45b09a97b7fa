// Rules several parts of the program share: capitals of printed titles, blanks around texts, the history copies of the
// month tables, SQL literals and the identity of a hospital.
#include "db/sql_literal.hpp"
#include "error.hpp"
#include "schema/hospital_key.hpp"
#include "schema/month_tables.hpp"
#include "reports/framework/report_run.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zav;
using namespace std::string_literals;

// Capitals keep their accents: the printed title of every report (PDF, text, spreadsheet,
// preview) and the stored titles of definitions go through the same upper-casing.
TEST(SharedRules, CapitalsKeepTheirAccents) {
    const struct {
        std::string text, upper;
    } cases[] = {
        {"Demonstrativo de Procedência", "DEMONSTRATIVO DE PROCEDÊNCIA"},
        {"ação à vista: óbito, índice, ônus, útero, pôr, côco", "AÇÃO À VISTA: ÓBITO, ÍNDICE, ÔNUS, ÚTERO, PÔR, CÔCO"},
        {"ãõçéíúàèìòùäëïöüâêîôûñý", "ÃÕÇÉÍÚÀÈÌÒÙÄËÏÖÜÂÊÎÔÛÑÝ"},
        {"ÿ š œ ž ß þ ð ø æ å", "Ÿ Š Œ Ž ß Þ Ð Ø Æ Å"},  // ß has no single capital
        {"÷ × µ ª º 1,5 € – “x”", "÷ × µ ª º 1,5 € – “X”"},  // signs and symbols stay
        {"JÁ MAIÚSCULO 123", "JÁ MAIÚSCULO 123"},
        {"corte\xC3", "CORTE\xC3"},  // a cut sequence stays as it was
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util::upperCase(c.text), c.upper) << c.text;
        EXPECT_EQ(reports::tituloImpresso(c.text), c.upper) << c.text;
    }
}

TEST(SharedRules, BlanksAtTheEnds) {
    const struct {
        std::string text, rtrimmed, trimmed;
    } cases[] = {
        {"", "", ""},
        {"   ", "", ""},
        {"ABC", "ABC", "ABC"},
        {"  ABC  ", "  ABC", "ABC"},
        {"A B  C   ", "A B  C", "A B  C"},            // blanks inside stay
        {"E355030000\0\0 "s, "E355030000", "E355030000"}, // NUL padding of fixed-width data
        {"\tchave = valor\r\n", "\tchave = valor", "chave = valor"},
        // Bytes of UTF-8 letters are above the blank even where a signed char is negative:
        // "à" ends with 0xA0, "Á" with 0x81.
        {"JOSÉ D'ÁVILA à ", "JOSÉ D'ÁVILA à", "JOSÉ D'ÁVILA à"},
        {"\xC3\xA0", "\xC3\xA0", "\xC3\xA0"},
        {" Á", " Á", "Á"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util::rtrim(c.text), c.rtrimmed) << '[' << c.text << ']';
        EXPECT_EQ(util::trim(c.text), c.trimmed) << '[' << c.text << ']';
    }
}

// A name cut to its first characters keeps whole characters, accented ones included.
TEST(SharedRules, FirstCharactersOfAText) {
    const struct {
        std::string texto;
        std::size_t n;
        std::string esperado;
    } casos[] = {
        {"HOSPITAL ESTADUAL ALFA", 20, "HOSPITAL ESTADUAL AL"},
        {"SMS SÃO PAULO", 5, "SMS S"},
        {"SMS SÃO PAULO", 6, "SMS SÃ"},
        {"AÇÃO", 3, "AÇÃ"},
        {"CURTO", 30, "CURTO"},
        {"", 3, ""},
        {"ABC", 0, ""},
    };
    for (const auto& c : casos) EXPECT_EQ(util::firstCharacters(c.texto, c.n), c.esperado) << c.texto << " " << c.n;
}

// Characters of UTF-8 text, not bytes: accents of two and three bytes anywhere, also across the
// eight-byte blocks the count reads at a time.
TEST(SharedRules, CharactersOfAText) {
    const struct {
        std::string texto;
        std::size_t n;
    } casos[] = {
        {"", 0},
        {"ABC", 3},
        {"AÇÃO", 4},
        {"ABCDEFGÇ", 8},                       // a two-byte character across the first block
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26},
        {"ÇÇÇÇÇÇÇÇÇÇ", 10},                    // every block full of continuation bytes
        {"1234567€89", 10},                    // a three-byte character across a block
        {std::string(131, 'A').append("ÇÇ"), 133},
    };
    for (const auto& c : casos) EXPECT_EQ(util::characters(c.texto), c.n) << c.texto;
}

TEST(SharedRules, HistoryNameOfACurrentTable) {
    const struct {
        const char* current;
        const char* history;
    } cases[] = {
        {"tb_err", "tb_herr"},
        {"TB_AIH", "TB_HAIH"},
        {"TB_AIH_MSG", "TB_HAIH_MSG"},
        {"tb_vprv", "tb_hvprv"},
    };
    for (const auto& c : cases) EXPECT_EQ(schema::nomeHistorico(c.current), c.history) << c.current;
    // Reference tables and anything else have no history copy.
    for (const char* name : {"tu_cid", "tb_", "aih", ""}) EXPECT_THROW(schema::nomeHistorico(name), Error) << name;
}

TEST(SharedRules, StatementsTurnToTheHistoryTablesAndBack) {
    const std::vector<std::string> aihErr{"tb_aih", "tb_err"};
    const struct {
        const char* name;
        std::string sql;
        std::vector<std::string> tables;
        bool history;
        std::string expected;
    } cases[] = {
        {"any case", "select * from TB_AIH a join Tb_Err e on e.er_seq_princ = a.ah_seq", aihErr, true,
         "select * from tb_haih a join tb_herr e on e.er_seq_princ = a.ah_seq"},
        {"start of a longer name", "select * from tb_aih_msg m, tb_aih a", {"tb_aih"}, true,
         "select * from tb_haih_msg m, tb_haih a"},
        {"longer name listed too", "select * from tb_aih_msg m, tb_aih a", {"tb_aih", "tb_aih_msg"}, true,
         "select * from tb_haih_msg m, tb_haih a"},
        {"tables not listed stay", "select * from tb_pa, tb_aih", {"tb_aih"}, true, "select * from tb_pa, tb_haih"},
        {"history names left alone", "select * from tb_haih, tb_herr", aihErr, true,
         "select * from tb_haih, tb_herr"},
        {"back to the current tables", "select * from TB_HAIH a, tb_herr e, tb_haih_msg m", aihErr, false,
         "select * from tb_aih a, tb_err e, tb_aih_msg m"},
        {"current names left alone", "select * from tb_aih, tb_err", aihErr, false, "select * from tb_aih, tb_err"},
        {"literals and comments kept", "select 'tb_aih' from tb_aih -- tb_aih\nwhere x = \"tb_err\" /* tb_err */",
         aihErr, true, "select 'tb_aih' from tb_haih -- tb_aih\nwhere x = \"tb_err\" /* tb_err */"},
        {"quote doubled in a literal", "where ah_nome = 'D''TB_AIH' and tb_aih.ah_seq = 1", {"tb_aih"}, true,
         "where ah_nome = 'D''TB_AIH' and tb_haih.ah_seq = 1"},
        {"no tables", "select * from tb_aih", {}, true, "select * from tb_aih"},
    };
    for (const auto& c : cases) EXPECT_EQ(schema::trocaTabelas(c.sql, c.tables, c.history), c.expected) << c.name;

    // A statement turned to history and back is the statement again (names in lower case).
    const std::string sql = "select count(*) from tb_aih a, tb_err e where e.er_cmpt = :pcmpt and 'tb_err' <> ''";
    EXPECT_EQ(schema::trocaTabelas(schema::trocaTabelas(sql, aihErr, true), aihErr, false), sql);
}

TEST(SharedRules, SqlLiteralsStayLiterals) {
    const struct {
        std::string value, literal;
    } cases[] = {
        {"", "''"},
        {"201202", "'201202'"},
        {"D'ÁVILA", "'D''ÁVILA'"},
        {"'; drop table tb_aih; --", "'''; drop table tb_aih; --'"},
        {"''", "''''''"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db::sqlLiteral(c.value), c.literal) << c.value;
        // Whatever the value holds, the statement keeps it whole: no table name inside it is
        // treated as code.
        const std::string sql = "select * from tb_aih where ah_nome = " + db::sqlLiteral(c.value);
        EXPECT_EQ(schema::trocaTabelas(sql, {"tb_aih"}, true),
                  "select * from tb_haih where ah_nome = " + db::sqlLiteral(c.value))
            << c.value;
    }
}

TEST(SharedRules, AHospitalIsAManagersCnes) {
    // Two managers hold the same CNES number: two hospitals. Trailing blanks of a fixed-width
    // column do not make another hospital.
    const std::string estadual = schema::chaveHospital("E355030000", "2000001");
    const std::string municipal = schema::chaveHospital("M355030000", "2000001");
    EXPECT_NE(estadual, municipal);
    EXPECT_EQ(schema::chaveHospital("E355030000  ", "2000001   "), estadual);
    EXPECT_NE(schema::chaveHospital("E355030000", "2000002"), estadual);
    // Codes cannot run into each other: ("E1", "23") and ("E12", "3") are two hospitals.
    EXPECT_NE(schema::chaveHospital("E1", "23"), schema::chaveHospital("E12", "3"));
}

} // namespace
