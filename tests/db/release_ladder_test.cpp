// The release ladder on real databases: a copy of the delivered base database (version 1.00)
// brought up step by step to 4.50 / 5.40.
#include "db/session.hpp"
#include "release/ladder.hpp"
#include "schema/support_indexes.hpp"
#include "support/scratch.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace zav;

// Collects every line the ladder reports, in order, so a test can compare the whole sequence
// against an expected vector or pick single lines by position.
struct Memo : LineSink {
    std::vector<std::string> lines;
    void line(const std::string& text) override { lines.push_back(text); }
};

using util::rtrim;

// Returns the first column of the first row as an integer. A query that yields no row fails the
// expectation, and the SQL is printed with the failure.
std::int64_t count(db::Session& s, const std::string& sql) {
    auto rs = s.query(sql);
    EXPECT_TRUE(rs.next()) << sql;
    return rs.integer(0);
}

// Like count, but returns text with rtrim applied, so the padding of fixed-width columns does not
// enter comparisons. Padding inside a concatenation is kept, because only the end is trimmed.
std::string text(db::Session& s, const std::string& sql) {
    auto rs = s.query(sql);
    EXPECT_TRUE(rs.next()) << sql;
    return rtrim(rs.text(0));
}

// The pair read from TB_CONTROLE. The defaulted == lets EXPECT_EQ compare both numbers at once,
// and the operator below prints them as program/database, e.g. 450/540, when a check fails.
struct Versions {
    std::int64_t program, database;
    bool operator==(const Versions&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Versions& v) {
    return os << v.program << "/" << v.database;
}

// Opens a fresh copy of the delivered base database inside the scratch directory, so each fixture
// or case changes its own file. Only the database path is set; the other connection parameters
// keep their defaults.
db::ConnectParams baseCopy(const test::ScratchDir& dir) {
    db::ConnectParams p;
    p.database = test::copyBaseDatabase(dir.path());
    return p;
}

// Reads the program version (CTR_VERSAO_ZAVD) and the database version (CTR_VERSAO_BDZAV) from the
// first row of TB_CONTROLE.
Versions recorded(db::Session& s) {
    auto rs = s.query("select CTR_VERSAO_ZAVD, CTR_VERSAO_BDZAV from TB_CONTROLE");
    EXPECT_TRUE(rs.next());
    return {rs.integer(0), rs.integer(1)};
}

// Primary-key columns of a table in key order.
std::vector<std::string> primaryKey(db::Session& s, const std::string& table) {
    // Joins the table's PRIMARY KEY constraint to the segments of its index and orders them by
    // field position, so the result follows key order. The table name must be given as stored in
    // the system tables, e.g. "TB_LA".
    auto rs = s.query("select s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS c "
                      "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                      "where c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and c.RDB$RELATION_NAME = :pT "
                      "order by s.RDB$FIELD_POSITION",
                      {{"pT", table}});
    // A table without a primary key yields an empty vector, which then fails the comparison with
    // the expected columns.
    std::vector<std::string> out;
    while (rs.next()) out.push_back(rtrim(rs.text(0)));
    return out;
}

// The memo lines of one step as the installer shows them. Kinds: '-' no progress line,
// 'C' "Concluindo...", 'B' also "Atualizando o Banco de Dados...", 'A' the five waiting lines
// of the daily-count recomputation and "Concluindo...".
void addStepLines(std::vector<std::string>& memo, const std::string& version, char kind) {
    // Every step opens with a blank line and its heading. Kind 'C' for "1.41" gives five lines:
    // "", the heading, "", "Concluindo...", "Versão 1.41 instalada".
    memo.insert(memo.end(), {"", "Instalando Versão " + version + " do Sistema"});
    // Kind 'B' adds two lines, for seven in all.
    if (kind == 'B') memo.insert(memo.end(), {"", "Atualizando o Banco de Dados..."});
    // Kind 'A' adds five pairs of blank and waiting lines, for fifteen lines in all.
    if (kind == 'A')
        for (int i = 0; i < 5; ++i)
            memo.insert(memo.end(), {"", "Aguarde... Este processamento poderá ser demorado."});
    // Kinds 'A', 'B' and 'C' all end with "Concluindo..."; kind '-' skips it and gives three
    // lines.
    if (kind != '-') memo.insert(memo.end(), {"", "Concluindo..."});
    // Every kind closes with the installed line, including kind '-'.
    memo.push_back("Versão " + version + " instalada");
}

// number is the program version times 100 (110 is "1.10"). dbVersion is the database version
// expected in the program's step table, and version is the text the memo shows.
struct StepRow {
    int number;
    int dbVersion;
    const char* version;
    char kind;
};

// Thirty-six steps from 1.10 to 4.50. dbVersion never decreases, but consecutive steps may share
// it (1.20 to 1.60 all stay at 260). The last row, 450/540, is what a completed ladder records.
const std::vector<StepRow> kLadder = {
    {110, 250, "1.10", '-'}, {120, 260, "1.20", '-'}, {130, 260, "1.30", '-'}, {140, 260, "1.40", 'A'},
    {141, 260, "1.41", 'C'}, {150, 260, "1.50", 'C'}, {160, 260, "1.60", 'C'}, {170, 270, "1.70", 'B'},
    {180, 320, "1.80", 'B'}, {190, 320, "1.90", 'C'}, {200, 340, "2.00", 'B'}, {210, 350, "2.10", 'B'},
    {220, 360, "2.20", 'B'}, {230, 370, "2.30", 'B'}, {240, 370, "2.40", 'C'}, {250, 390, "2.50", 'B'},
    {260, 390, "2.60", 'C'}, {270, 390, "2.70", 'C'}, {280, 390, "2.80", 'C'}, {290, 430, "2.90", 'B'},
    {300, 440, "3.00", 'B'}, {310, 440, "3.10", 'C'}, {320, 440, "3.20", 'C'}, {330, 440, "3.30", 'C'},
    {340, 440, "3.40", 'C'}, {350, 440, "3.50", 'C'}, {360, 500, "3.60", 'B'}, {370, 500, "3.70", 'B'},
    {380, 500, "3.80", 'C'}, {390, 500, "3.90", 'C'}, {400, 540, "4.00", 'B'}, {410, 540, "4.10", 'C'},
    {420, 540, "4.20", 'C'}, {430, 540, "4.30", 'C'}, {440, 540, "4.40", 'C'}, {450, 540, "4.50", 'C'},
};

// Members are initialised in declaration order, so dir exists before s opens the copy inside it.
// The session is also destroyed before dir, so swapping the two members would open a database in a
// directory not yet made.
class ReleaseLadder : public ::testing::Test {
protected:
    test::ScratchDir dir;
    db::Session s{baseCopy(dir)};
    Memo memo;
};

// Compares the program's step table position by position with kLadder, so a step inserted, dropped
// or renumbered shows up here with its index.
TEST_F(ReleaseLadder, StepTableInLadderOrder) {
    const auto& steps = release::ladderSteps();
    // ASSERT stops the test on a size mismatch, before the loop could index past the end of
    // kLadder.
    ASSERT_EQ(steps.size(), kLadder.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].number, kLadder[i].number) << i;
        EXPECT_EQ(steps[i].dbVersion, kLadder[i].dbVersion) << kLadder[i].number;
    }
}

// Runs the whole ladder from version 1.00 on a base copy, then checks keys, columns, data and
// reports the steps leave behind.
TEST_F(ReleaseLadder, FromBaseRunsEveryStepAndLeavesTheFullLayout) {
    // Rows the data-fixing steps act on.
    s.exec("insert into TB_HVPRV (VPRV_OE_GESTOR, VPRV_SEQ_PRINC, VPRV_CMPT) values ('E350000000', 1, "
           "'201001')");
    // The TB_VPRV twin of the TB_HVPRV row above. It is expected to keep its three added columns
    // null, while the history row gets filled.
    s.exec(
        "insert into TB_VPRV (VPRV_OE_GESTOR, VPRV_SEQ_PRINC, VPRV_CMPT) values ('E350000000', 1, '201001')");
    // Read back after the ladder, where AH_PACIENTE_ETNIA is expected as "0000".
    s.exec("insert into TB_HAIH (AH_CMPT, AH_OE_GESTOR, AH_SEQ) values ('201001', 'E350000000', 1)");
    // Read back after the ladder, where HA_CAPTACAO is expected as "1".
    s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM) "
           "values ('E350000000', '2077396', '201001', '201001')");
    // Its description and file name are expected to reappear in TB_PRESTADOR as
    // "CLINICA|E3500002010010001.DTS".
    s.exec(
        "insert into TB_TC (TC_OE_GESTOR, TC_IDENT, TC_DOC, TC_CMPT_INI, TC_CMPT_FIM, TC_DESCRICAO, TC_TIPO, "
        "TC_NO_ARQ_REMESSA) values ('E350000000', '3', '12345678000199', '201001', '201001', 'CLINICA', '3', "
        "'E3500002010010001.DTS')");
    // Every key column is filled, LA_CONTRATO included, because that column is expected to end as
    // NOT NULL and part of TB_HLA's key.
    s.exec(
        "insert into TB_HLA (LA_CMPT, LA_OE_GESTOR, LA_CNES, LA_IDENT, LA_DOC, LA_IND_TIPO_VALOR, "
        "LA_IND_PRESTADOR, LA_IND_RATEIO, LA_GRUPO, LA_SUBGRUPO, LA_FO, LA_COMPLEXIDADE, LA_FINANCIAMENTO, "
        "LA_TIPO_FAEC, LA_CONTRATO) values ('201001', 'E350000000', '2077396', '3', '12345678000199', '1', "
        "'1', '1', '03', '01', '01', '02', '06', '000000', '0000')");

    // runLadder fills this only when it fails, and the message is printed with the assertion.
    std::string failure;
    // ASSERT keeps the later checks from running on a half-updated database.
    ASSERT_TRUE(release::runLadder(s, 100, memo, &failure)) << failure;

    // The expected memo is every step's lines in ladder order, then a blank line and the success
    // line.
    std::vector<std::string> expected;
    for (const auto& step : kLadder) addStepLines(expected, step.version, step.kind);
    expected.insert(expected.end(), {"", "Instalação concluída com sucesso"});
    EXPECT_EQ(memo.lines, expected);
    // A full run records the last kLadder row.
    EXPECT_EQ(recorded(s), (Versions{450, 540}));

    // Keys, including the ones rebuilt through a dropped primary key.
    const std::vector<std::string> laKey = {
        "LA_CMPT",          "LA_OE_GESTOR",  "LA_CNES",    "LA_IDENT",    "LA_DOC", "LA_IND_TIPO_VALOR",
        "LA_IND_PRESTADOR", "LA_IND_RATEIO", "LA_GRUPO",   "LA_SUBGRUPO", "LA_FO",  "LA_COMPLEXIDADE",
        "LA_FINANCIAMENTO", "LA_TIPO_FAEC",  "LA_CONTRATO"};
    // Tables whose keys the steps create or rebuild, with the columns in key order.
    const std::vector<std::pair<std::string, std::vector<std::string>>> keys = {
        {"TB_RELATORIO", {"REL_COD", "REL_TITULO"}},
        {"TB_AIH_UL", {"AUL_OE_GESTOR", "AUL_SEQ_PRINC", "AUL_EL_CMPT", "AUL_EL_COD"}},
        {"TB_HAIH_UL", {"AUL_CMPT", "AUL_OE_GESTOR", "AUL_SEQ_PRINC", "AUL_EL_CMPT", "AUL_EL_COD"}},
        {"TB_AIH_MSG", {"AMS_OE_GESTOR", "AMS_TIPO_MSG", "AMS_SEQ_PRINC", "AMS_PA_INDX", "AMS_COD"}},
        {"TB_HAIH_MSG",
         {"AMS_CMPT", "AMS_OE_GESTOR", "AMS_TIPO_MSG", "AMS_SEQ_PRINC", "AMS_PA_INDX", "AMS_COD"}},
        {"TB_AIH_STATUS", {"AIH_ST_OE_GESTOR", "AIH_ST_NUM_AIH", "AIH_ST_PARCELA"}},
        {"TB_AIH_STATUS_FINAL", {"AIH_STF_OE_GESTOR", "AIH_STF_NUM_AIH", "AIH_STF_PARCELA"}},
        {"TB_HAIH_STATUS",
         {"AIH_ST_OE_GESTOR", "AIH_ST_NUM_AIH", "AIH_ST_PARCELA", "AIH_ST_CMPT_PROCESSAMENTO"}},
        {"TB_HA_SUBTP",
         {"HA_STP_OE_GESTOR", "HA_STP_CNES", "HA_STP_CMPT_INI", "HA_STP_CMPT_FIM", "HA_STP_TIPO",
          "HA_STP_SUB_TIPO"}},
        {"TB_PRESTADOR", {"PREST_OE_GESTOR", "PREST_IDENT", "PREST_DOC", "PREST_CMPT_INI", "PREST_CMPT_FIM"}},
        {"TB_LA", laKey},
        {"TB_HLA", laKey},
    };
    // Each table's key is compared in order, so the same columns in another sequence also fail.
    for (const auto& [table, columns] : keys) EXPECT_EQ(primaryKey(s, table), columns) << table;
    // RDB$NULL_FLAG = 1 marks a NOT NULL column. The count of 2 means LA_CONTRATO is NOT NULL in
    // both TB_LA and TB_HLA.
    EXPECT_EQ(count(s, "select count(*) from RDB$RELATION_FIELDS where RDB$FIELD_NAME = 'LA_CONTRATO' "
                       "and RDB$RELATION_NAME in ('TB_LA', 'TB_HLA') and RDB$NULL_FLAG = 1"),
              2);
    // All three named indices must exist; a count below 3 means one is missing.
    EXPECT_EQ(count(s, "select count(*) from RDB$INDICES where RDB$INDEX_NAME in "
                       "('TB_HAIH_INDEX_1', 'TB_HAIH_UL_ALT1', 'TB_HAIH_MSG_ALT1')"),
              3);

    // Columns the steps add.
    const std::vector<std::pair<std::string, std::string>> added = {
        {"TB_AIH", "AH_STATUS_PR"},      {"TB_HAIH", "AH_STATUS_PR"},   {"TB_HAIH_MSG", "AMS_COMPL"},
        {"TB_RC", "RC_MATRICULA"},       {"TB_HRC", "RC_MATRICULA"},    {"TB_AIH", "AH_CRC"},
        {"TB_HAIH", "AH_CRC"},           {"TB_VPRV", "VPRV_TIPO_FAEC"}, {"TB_HVPRV", "VPRV_COMPLEXIDADE"},
        {"TB_AIH", "AH_PACIENTE_ETNIA"}, {"TB_HA", "HA_CAPTACAO"},      {"TB_LAIH28", "LAIH28_CID"},
        {"TB_LAIH29", "LAIH29_VALOR"},
    };
    // Each added column is looked up in the table's column list, and a miss names table.column.
    for (const auto& [table, column] : added) {
        const auto cols = db::listColumns(s.transaction(), table);
        EXPECT_NE(std::find(cols.begin(), cols.end(), column), cols.end()) << table << "." << column;
    }
    // The column's length after the steps is expected to be 32 characters.
    EXPECT_EQ(count(s, "select f.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS r join RDB$FIELDS f "
                       "on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE where r.RDB$RELATION_NAME = 'TB_HAIH' "
                       "and r.RDB$FIELD_NAME = 'AH_PACIENTE_NUMERO_DOC'"),
              32);

    // Data the steps write.
    EXPECT_EQ(text(s, "select VPRV_COMPLEXIDADE || '|' || VPRV_FINANCIAMENTO || '|' || VPRV_TIPO_FAEC || '|' "
                      "from TB_HVPRV"),
              "00|00|      |");
    // Unlike its history twin, the TB_VPRV row keeps all three columns null.
    EXPECT_EQ(count(s, "select count(*) from TB_VPRV where VPRV_COMPLEXIDADE is null and VPRV_FINANCIAMENTO "
                       "is null and VPRV_TIPO_FAEC is null"),
              1);
    EXPECT_EQ(text(s, "select AH_PACIENTE_ETNIA from TB_HAIH"), "0000");
    EXPECT_EQ(text(s, "select HA_CAPTACAO from TB_HA"), "1");
    // A single lookup row for table 0034, item 0000, valid from 200801 to 201009.
    EXPECT_EQ(text(s, "select C_D_DESCRICAO from TB_C_D where C_D_COD_TAB = '0034' and C_D_COD_ITEM = '0000' "
                      "and C_D_CMPT_INI = '200801' and C_D_CMPT_FIM = '201009'"),
              "NAO SE APLICA");
    EXPECT_EQ(text(s, "select PREST_DESCRICAO || '|' || PREST_NO_ARQ_REMESSA from TB_PRESTADOR"),
              "CLINICA|E3500002010010001.DTS");

    // Report definitions: the elective-surgery list as replaced in 1.20 and the ward-day list.
    {
        // Ordered by REL_COD, exactly two reports are expected: LAIH24, then LAIH26, and no third
        // row.
        auto rs =
            s.query("select REL_COD, REL_TITULO, REL_QUERY, REL_ORIGEM from TB_RELATORIO order by REL_COD");
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rtrim(rs.text(0)), "LAIH24");
        EXPECT_EQ(rs.text(1), "PROCEDIMENTOS DE CIRURGIA ELETIVA");
        const std::string elective = rs.text(2);
        // 87 quoted codes of 12 characters, each followed by a comma except the last: 87 × 13 − 1
        // = 1130 characters.
        EXPECT_EQ(elective.size(), 87u * 13 - 1);
        // The first two codes, with the separating commas.
        EXPECT_EQ(elective.substr(0, 26), "'0401020088','0404010016',");
        // The last code has no trailing comma, and its 12 characters include the quotes.
        EXPECT_EQ(elective.substr(elective.size() - 12), "'0410010120'");
        EXPECT_EQ(rs.text(3), "0");
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rtrim(rs.text(0)), "LAIH26");
        EXPECT_EQ(rs.text(1), "DIARIAS DE UTI / UI");
        EXPECT_EQ(rs.text(2),
                  "'0802010075','0802010083','0802010091','0802010105','0802010113','0802010121',"
                  "'0802010130','0802010148','0802010156','0802010164','0503040045','0802010067'");
        EXPECT_FALSE(rs.next());
    }

    // The 57 restriction rows, all of code 3 from 201011 on.
    EXPECT_EQ(count(s, "select count(*) from TB_RSTR"), 57);
    // Counting distinct CNES values with the same code and bounds also gives 57, so each of the 57
    // rows is a different CNES with identical bounds.
    EXPECT_EQ(count(s, "select count(distinct RSTR_CNES) from TB_RSTR where RSTR_COD = 3 and RSTR_CMPT_INI = "
                       "'201011' and RSTR_CMPT_FIM = '999999' and RSTR_UF = '00' and RSTR_MUN = '000000' and "
                       "RSTR_AIH_FIM = '000000'"),
              57);
    // A sample of the per-CNES values of RSTR_AIH_INI.
    const std::vector<std::pair<std::string, std::string>> limits = {
        {"0003808", "000000"}, {"2077396", "000010"}, {"2080575", "000031"},
        {"2237253", "000014"}, {"2479214", "000017"}, {"2727005", "000009"},
    };
    // text takes the first row, which is enough because each CNES appears once, as the distinct
    // count above shows.
    for (const auto& [cnes, limit] : limits)
        EXPECT_EQ(text(s, "select RSTR_AIH_INI from TB_RSTR where RSTR_CNES = '" + cnes + "'"), limit)
            << cnes;
}

// The version passed to runLadder decides which steps run. With 450 or 460 nothing runs, and
// TB_CONTROLE keeps the base copy's 100/100.
TEST_F(ReleaseLadder, RecordedVersionDecidesWhatRuns) {
    struct Case {
        int recordedVersion;
        std::vector<std::string> memo;
        Versions after;
    };
    const std::vector<Case> cases = {
        {440,
         {"", "Instalando Versão 4.50 do Sistema", "", "Concluindo...", "Versão 4.50 instalada", "",
          "Instalação concluída com sucesso"},
         {450, 540}},
        // Nothing to install: the database is current, or belongs to a newer program.
        {450, {"", "Instalação concluída com sucesso"}, {100, 100}},
        {460, {"", "Instalação concluída com sucesso"}, {100, 100}},
    };
    // Each case gets its own scratch copy, so one case's run cannot change what the next one
    // finds.
    for (const auto& c : cases) {
        test::ScratchDir d;
        db::Session session{baseCopy(d)};
        Memo m;
        // Called without a failure pointer, since none of these cases should fail.
        EXPECT_TRUE(release::runLadder(session, c.recordedVersion, m)) << c.recordedVersion;
        EXPECT_EQ(m.lines, c.memo) << c.recordedVersion;
        EXPECT_EQ(recorded(session), c.after) << c.recordedVersion;
    }
}

TEST_F(ReleaseLadder, FailingStepKeepsEarlierWorkAndResumesThere) {
    // A table of that name already there makes the creation in step 3.00 fail half-way.
    s.execRaw("CREATE TABLE TB_RSTR (RSTR_COD INTEGER)");
    // Gives step 3.00's earlier statement a row to fill, so its committed work can be seen after
    // the failure.
    s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM) "
           "values ('E350000000', '2077396', '201001', '201001')");

    std::string failure;
    // The run reports failure and leaves a non-empty message.
    EXPECT_FALSE(release::runLadder(s, 100, memo, &failure));
    EXPECT_FALSE(failure.empty());
    // Guards the tail check below, which would otherwise step before begin() on a short memo.
    ASSERT_GE(memo.lines.size(), 7u);
    // Step 2.90 completed and 3.00 started with its 'B' banner. Neither "Concluindo..." nor
    // "Versão 3.00 instalada" appears; a blank line and the failure line follow.
    EXPECT_EQ(std::vector<std::string>(memo.lines.end() - 7, memo.lines.end()),
              (std::vector<std::string>{"Versão 2.90 instalada", "", "Instalando Versão 3.00 do Sistema", "",
                                        "Atualizando o Banco de Dados...", "",
                                        "Não foi possível completar a Instalação"}));
    // The versions stay at the 2.90 row of kLadder, 290/430.
    EXPECT_EQ(recorded(s), (Versions{290, 430}));
    // The statements of step 3.00 before the failing one stay committed.
    EXPECT_EQ(text(s, "select HA_CAPTACAO from TB_HA"), "1");

    // Run again as it is: the step starts over, finds the column it added and the table of
    // its name, which it did not make, and stops there again.
    Memo again;
    // Resumes from the recorded program version, 290, so step 3.00 runs again.
    EXPECT_FALSE(release::runLadder(s, static_cast<int>(recorded(s).program), again));
    EXPECT_EQ(again.lines.back(), "Não foi possível completar a Instalação");
    EXPECT_EQ(recorded(s), (Versions{290, 430}));

    // With the obstacle and the partial work removed, the next run resumes at 3.00 and completes.
    s.execRaw("DROP TABLE TB_RSTR");
    s.execRaw("ALTER TABLE TB_HA DROP HA_CAPTACAO");
    Memo resumed;
    failure.clear();
    // lines[1] is the 3.00 heading, after the leading blank, so no step before 3.00 is repeated.
    ASSERT_TRUE(release::runLadder(s, static_cast<int>(recorded(s).program), resumed, &failure)) << failure;
    ASSERT_GE(resumed.lines.size(), 2u);
    EXPECT_EQ(resumed.lines[1], "Instalando Versão 3.00 do Sistema");
    EXPECT_EQ(resumed.lines.back(), "Instalação concluída com sucesso");
    // The restriction rows now exist, as in the full run.
    EXPECT_EQ(count(s, "select count(*) from TB_RSTR"), 57);
    EXPECT_EQ(recorded(s), (Versions{450, 540}));
}

// ---------------------------------------------------------------------------------------------
// Recomputation of the daily counts in step 1.40, on a database brought to 1.30 and filled
// with admissions of 200905 and 200906.

struct Admission {
    // AH_SEQ of the admission. Its last digit also ends the AIH number built in SetUp.
    int seq;
    const char* cmpt;
    const char* ident;
    const char* admitted;
    const char* discharged;
    const char* motive;
    const char* situation;
    const char* mainProcedure;
    int diarias; // expected after the step
    // Expected AH_DIARIAS_UI after the step; 99 means left as inserted.
    int ui;
};

// Before the step every admission holds 99 / 99.
const std::vector<Admission> kAdmissions = {
    // Five units of the intermediate-care procedure over a nine-day stay.
    {1, "200905", "1", "20090501", "20090510", "12", "0", "0303010010", 4, 5},
    // Admitted and discharged the same day, no units: one day.
    {2, "200905", "1", "20090515", "20090515", "12", "0", "0303010010", 1, 0},
    // Type 5 counts from the first day of the discharge month; listed ICU procedures subtract.
    {3, "200905", "5", "20090410", "20090520", "12", "0", "0303010010", 15, 0},
    // Lines with index 500 and above, and unlisted procedures, do not subtract.
    {4, "200905", "1", "20090501", "20090503", "12", "0", "0303010010", 2, 0},
    // Discharge on 20071231 with motive 51 gets one more day; another motive does not.
    {5, "200905", "1", "20071201", "20071231", "51", "0", "0303010010", 31, 0},
    {6, "200905", "1", "20071201", "20071231", "12", "0", "0303010010", 30, 0},
    // More units than days: no negative count.
    {7, "200906", "1", "20090601", "20090603", "12", "0", "0303010010", 0, 5},
    // Rejected admission: only the ward-day counts apply.
    {8, "200906", "1", "20090601", "20090620", "12", "1", "0303010010", 6, 7},
    // Excluded main procedure: the ward-day count for the days applies, the UI count stays.
    {9, "200905", "1", "20090501", "20090520", "12", "0", "0503010022", 8, 99},
    // Another month: untouched.
    {10, "200907", "1", "20090701", "20090720", "12", "0", "0303010010", 99, 99},
};

// One TB_HPA line of an admission. seq names the admission and index is PA_INDX.
struct ProcedureLine {
    int seq;
    const char* cmpt;
    int index;
    const char* procedure;
    int quantity;
};

// Admission 1 (1 to 10 May, 9 days) loses the 5 units of 0802010067, giving 4 with UI 5. Admission
// 4 keeps its 2 days because its lines are at index 500 or use an unlisted procedure.
const std::vector<ProcedureLine> kProcedureLines = {
    {1, "200905", 1, "0802010067", 5},   {3, "200905", 1, "0802010083", 3}, {3, "200905", 2, "0503040045", 2},
    {4, "200905", 500, "0802010075", 7}, {4, "200905", 2, "0802010016", 9}, {7, "200906", 1, "0802010067", 5},
};

// One TB_HAIH_UL row. For admission 8, the expectations take code 98 (6) as AH_DIARIAS and sum
// code 65 over both months (3 + 4 = 7) as AH_DIARIAS_UI.
struct WardCount {
    int seq;
    const char* cmpt;
    const char* elCmpt;
    int code;
    int quantity;
};

const std::vector<WardCount> kWardCounts = {
    {8, "200906", "200905", 65, 3}, {8, "200906", "200906", 65, 4},  {8, "200906", "200906", 98, 6},
    {9, "200905", "200905", 98, 8}, {10, "200907", "200907", 98, 5}, {10, "200907", "200907", 65, 5},
};

// Inherits the base copy and memo of ReleaseLadder. SetUp brings the database to 1.30, and the
// test below checks that it records 130/260.
class DailyCounts : public ReleaseLadder {
protected:
    // Steps 110 to 130 run one at a time, with their lines discarded. The history rows then start
    // at 99/99, so any value the recomputation writes stands out.
    void SetUp() override {
        NullLineSink quiet;
        for (int step : {110, 120, 130}) release::runStep(s, step, quiet);
        // The AIH number is "351000000000" plus the last digit of seq: seq 4 gives
        // "3510000000004", the number quoted in the failure messages below.
        for (const auto& a : kAdmissions)
            s.exec(
                "insert into TB_HAIH (AH_CMPT, AH_OE_GESTOR, AH_SEQ, AH_NO_ARQ_REMESSA, AH_NUM_AIH, "
                "AH_IDENT, AH_DT_INTERNACAO, AH_DT_SAIDA, AH_MOT_SAIDA, AH_SITUACAO, AH_PROC_REALIZADO, "
                "AH_DIARIAS, AH_DIARIAS_UI) values (:pCMPT, 'E350000000', :pSEQ, :pREM, :pAIH, :pIDENT, :pINT, :pSAIDA, "
                ":pMOT, :pSIT, :pPROC, 99, 99)",
                {{"pCMPT", std::string(a.cmpt)},
                 {"pSEQ", std::int64_t{a.seq}},
                 {"pREM", remessa(a.cmpt)},
                 {"pAIH", "351000000000" + std::to_string(a.seq % 10)},
                 {"pIDENT", std::string(a.ident)},
                 {"pINT", std::string(a.admitted)},
                 {"pSAIDA", std::string(a.discharged)},
                 {"pMOT", std::string(a.motive)},
                 {"pSIT", std::string(a.situation)},
                 {"pPROC", std::string(a.mainProcedure)}});
        // Linked to the admissions by PA_SEQ_PRINC and PA_CMPT.
        for (const auto& p : kProcedureLines)
            s.exec(
                "insert into TB_HPA (PA_CMPT, PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_NO_ARQ_REMESSA, "
                "PA_PROCEDIMENTO, PA_PROCEDIMENTO_QTD) values (:pCMPT, 'E350000000', :pSEQ, :pINDX, :pREM, "
                ":pPROC, :pQTD)",
                {{"pCMPT", std::string(p.cmpt)},
                 {"pSEQ", std::int64_t{p.seq}},
                 {"pINDX", std::int64_t{p.index}},
                 {"pREM", remessa(p.cmpt)},
                 {"pPROC", std::string(p.procedure)},
                 {"pQTD", std::int64_t{p.quantity}}});
        // All ward rows share one AIH number and are told apart by AUL_SEQ_PRINC and AUL_CMPT.
        for (const auto& w : kWardCounts)
            s.exec("insert into TB_HAIH_UL (AUL_OE_GESTOR, AUL_NUM_AIH, AUL_CNES, AUL_CMPT, AUL_SEQ_PRINC, "
                   "AUL_EL_CMPT, AUL_EL_COD, AUL_QTD, AUL_NO_ARQ_REMESSA) "
                   "values ('E350000000', '3510000000000', '2077396', :pCMPT, :pSEQ, :pEL, :pCOD, :pQTD, :pREM)",
                   {{"pCMPT", std::string(w.cmpt)},
                    {"pSEQ", std::int64_t{w.seq}},
                    {"pEL", std::string(w.elCmpt)},
                    {"pCOD", std::int64_t{w.code}},
                    {"pQTD", std::int64_t{w.quantity}},
                    {"pREM", remessa(w.cmpt)}});
    }

    // One file name per month: "200905" gives "E3500002009050001.DTS".
    static std::string remessa(const std::string& cmpt) { return "E350000" + cmpt + "0001.DTS"; }

    // Returns (AH_DIARIAS, AH_DIARIAS_UI) of the admission; seq is unique across all months in the
    // data.
    std::pair<std::int64_t, std::int64_t> counts(int seq) {
        auto rs = s.query("select AH_DIARIAS, AH_DIARIAS_UI from TB_HAIH where AH_SEQ = :pSEQ",
                          {{"pSEQ", std::int64_t{seq}}});
        EXPECT_TRUE(rs.next()) << seq;
        return {rs.integer(0), rs.integer(1)};
    }
};

// Starting from 130 makes 1.40 the first step, so the memo must begin with its fifteen 'A' lines,
// followed by the five lines of 1.41.
TEST_F(DailyCounts, RecomputedFromStayAndUnits) {
    EXPECT_EQ(recorded(s), (Versions{130, 260}));
    std::string failure;
    ASSERT_TRUE(release::runLadder(s, 130, memo, &failure)) << failure;

    for (const auto& a : kAdmissions)
        EXPECT_EQ(counts(a.seq), std::make_pair(std::int64_t{a.diarias}, std::int64_t{a.ui}))
            << "admission " << a.seq;

    std::vector<std::string> expected;
    addStepLines(expected, "1.40", 'A');
    addStepLines(expected, "1.41", 'C');
    ASSERT_GE(memo.lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(memo.lines.begin(), memo.lines.begin() + expected.size()), expected);
    EXPECT_EQ(recorded(s), (Versions{450, 540}));
}

// Passing 140 makes 1.41 the first step: the counts stay 99/99 and the 1.40 heading never appears.
TEST_F(DailyCounts, RecordedAt140SkipsTheRecomputation) {
    ASSERT_TRUE(release::runLadder(s, 140, memo));
    for (const auto& a : kAdmissions)
        EXPECT_EQ(counts(a.seq), std::make_pair(std::int64_t{99}, std::int64_t{99}));
    ASSERT_GE(memo.lines.size(), 2u);
    EXPECT_EQ(memo.lines[1], "Instalando Versão 1.41 do Sistema");
    EXPECT_EQ(std::count(memo.lines.begin(), memo.lines.end(), "Instalando Versão 1.40 do Sistema"), 0);
    EXPECT_EQ(recorded(s), (Versions{450, 540}));
}

TEST_F(DailyCounts, NonNumericIdentificationStopsTheLadder) {
    // Admission 4 comes after admissions 1 and 3 in reading order, so part of the work is done
    // before it stops.
    s.exec("update TB_HAIH set AH_IDENT = 'X' where AH_SEQ = 4");
    std::string failure;
    EXPECT_FALSE(release::runLadder(s, 130, memo, &failure));
    EXPECT_NE(failure.find("X"), std::string::npos) << failure;
    // The admission is named with its key, and what to do.
    EXPECT_EQ(failure, "TB_HAIH, internação AH_CMPT=200905, AH_OE_GESTOR=E350000000, AH_SEQ=4 (AIH 3510000000004): "
                       "'X' não é um valor inteiro válido. Corrija AH_IDENT, AH_MOT_SAIDA, AH_DT_INTERNACAO ou "
                       "AH_DT_SAIDA dessa internação e execute a instalação novamente.");
    // A failed run ends with a blank line and the failure line, with no "Concluindo...".
    ASSERT_GE(memo.lines.size(), 2u);
    EXPECT_EQ(memo.lines[memo.lines.size() - 2], "");
    EXPECT_EQ(memo.lines.back(), "Não foi possível completar a Instalação");
    // The database version stays at 260 and 1.40 is not recorded, so the next run repeats the
    // step.
    EXPECT_EQ(recorded(s), (Versions{130, 260}));
    // Admissions before the faulty one in reading order were updated and committed one by one.
    EXPECT_EQ(counts(1), std::make_pair(std::int64_t{4}, std::int64_t{5}));
    EXPECT_EQ(counts(3), std::make_pair(std::int64_t{15}, std::int64_t{0}));
    // Admission 5 still holds 99/99: nothing after the faulty row was written.
    EXPECT_EQ(counts(5), std::make_pair(std::int64_t{99}, std::int64_t{99}));
}

// Odd values of old installations: a blank identification is neither type 5 nor 1, so the
// general rule decides the stay (noted in the memo); a date that is no date stops the step
// naming the admission, and once it is corrected the ladder resumes at 1.40 and completes.
TEST_F(DailyCounts, BlankIdentificationIsDecidedAndABadDateStopsUntilCorrected) {
    // A blank identification is noted in the memo but does not stop the step.
    s.exec("update TB_HAIH set AH_IDENT = '' where AH_SEQ = 1");
    // A letter in place of a digit makes the discharge date invalid, and that does stop the step.
    s.exec("update TB_HAIH set AH_DT_SAIDA = '2009O530' where AH_SEQ = 2");
    std::string failure;
    ASSERT_FALSE(release::runLadder(s, 130, memo, &failure));
    EXPECT_EQ(failure, "TB_HAIH, internação AH_CMPT=200905, AH_OE_GESTOR=E350000000, AH_SEQ=2 (AIH 3510000000002): "
                       "'2009O530' não é uma data válida. Corrija AH_IDENT, AH_MOT_SAIDA, AH_DT_INTERNACAO ou "
                       "AH_DT_SAIDA dessa internação e execute a instalação novamente.");
    // The failure leaves the recorded versions at 1.30.
    EXPECT_EQ(recorded(s), (Versions{130, 260}));

    s.exec("update TB_HAIH set AH_DT_SAIDA = '20090515' where AH_SEQ = 2");
    Memo resumed;
    // Still 130, because the failed run recorded nothing, so 1.40 runs again in full.
    ASSERT_TRUE(release::runLadder(s, 130, resumed, &failure)) << failure;
    // The note appears exactly once, in the run that completes.
    EXPECT_EQ(std::count(resumed.lines.begin(), resumed.lines.end(),
                         "TB_HAIH, internação AH_CMPT=200905, AH_OE_GESTOR=E350000000, AH_SEQ=1 (AIH 3510000000001): "
                         "AH_IDENT vazio; diárias calculadas pela regra geral (da internação à saída)"),
              1);
    // With the general rule, admission 1 still gets 4/5, and admission 2, now a same-day stay,
    // gets 1/0.
    for (const auto& a : kAdmissions)
        EXPECT_EQ(counts(a.seq), std::make_pair(std::int64_t{a.diarias}, std::int64_t{a.ui})) << "admission " << a.seq;
    EXPECT_EQ(recorded(s), (Versions{450, 540}));
}

} // namespace

namespace {

// Counts rows in rdb$indices with exactly this name, which is spliced into the SQL and must match
// the stored upper-case name.
bool indexExists(db::Session& s, const std::string& name) {
    return count(s, "select count(*) from rdb$indices where rdb$index_name = '" + name + "'") == 1;
}

// A database brought up from the base layout has every index of ours, also those on the tables
// the steps create (the message tables), made without a line of their own: they belong to the
// layout being made, as the base layout's do.
TEST_F(ReleaseLadder, IndexesOnTheTablesTheStepsCreateAreMadeQuietly) {
    // A full run from 1.00 is expected to leave every support index in place.
    ASSERT_TRUE(release::runLadder(s, 100, memo));
    for (const auto& ix : schema::supportIndexes()) EXPECT_TRUE(indexExists(s, ix.name)) << ix.name;
}

// A database made before an index of ours existed (or by the earlier program) gains it when it
// is brought up to date, and its recorded versions stay as they were.
TEST(SupportIndexes, AddedToAnUpToDateDatabaseWithoutTouchingItsVersions) {
    // Starts from the full database copy, which is already current, not from the base copy.
    test::ScratchDir d;
    db::ConnectParams p;
    p.database = test::copyFullDatabase(d.path());
    db::Session s{p};
    const Versions before = recorded(s);
    // Two support indexes are dropped so the run has something to create.
    for (const char* ix : {"IX_HA_CNES", "IX_HPA_REMESSA"}) s.exec(std::string("drop index ") + ix);
    ASSERT_FALSE(indexExists(s, "IX_HA_CNES"));

    Memo m;
    // Passing the database's own program version means no step runs, and only the missing indexes
    // are made.
    ASSERT_TRUE(release::runLadder(s, static_cast<int>(before.program), m));
    // Each created index gets one line, before the closing blank and success lines. IX_HPA_REMESSA
    // comes first, though it was dropped second.
    EXPECT_EQ(m.lines, (std::vector<std::string>{"Criando o índice IX_HPA_REMESSA de TB_HPA",
                                                 "Criando o índice IX_HA_CNES de TB_HA", "",
                                                 "Instalação concluída com sucesso"}));
    for (const auto& ix : schema::supportIndexes()) EXPECT_TRUE(indexExists(s, ix.name)) << ix.name;
    // Creating indexes changes neither recorded version.
    EXPECT_EQ(recorded(s), before);

    // Nothing is created twice.
    Memo again;
    // A second run finds every index present and prints only the closing lines.
    ASSERT_TRUE(release::runLadder(s, static_cast<int>(before.program), again));
    EXPECT_EQ(again.lines, (std::vector<std::string>{"", "Instalação concluída com sucesso"}));
}

} // namespace
