// The release ladder on databases of old installations, made here from the delivered base
// database (version 1.00) with what installations kept for years hold: access-control columns
// narrower than a password of ours, rows an old layout let through (status rows of several
// processing months, third parties sharing a key or without a document kind), and ladders
// stopped half-way and run again.
#include "access/passwords.hpp"
#include "access/users.hpp"
#include "db/session.hpp"
#include "release/ladder.hpp"
#include "support/scratch.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace zav;
using util::rtrim;

// Runs the release ladder on copies of the base database altered to look like old installations,
// then checks the memo lines the ladder wrote, its failure text, the version left in TB_CONTROLE
// and the resulting tables. Each test gets its own scratch copy and session from OldInstallation,
// and its ladder() helper starts from whatever version the copy records, so a rerun resumes where
// a stop left off. Memo gathers the ladder's output lines for exact matching. The resume test
// seeds two copies alike, stops one at planned statements through triggers, and compares both with
// outcome().
struct Memo : LineSink {
    std::vector<std::string> lines;
    void line(const std::string& text) override { lines.push_back(text); }
    // Matches whole lines only; a line that merely contains the text does not count.
    bool has(const std::string& text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }
    // Joins every line with a newline, so a failed expectation can print the memo in full.
    std::string all() const {
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }
};

// Each call copies the base database into the given directory, so sessions opened on copies in
// different directories never share a file.
db::ConnectParams baseCopy(const test::ScratchDir& dir) {
    db::ConnectParams p;
    p.database = test::copyBaseDatabase(dir.path());
    return p;
}

// Reads the first column of the first row as an integer; an empty result is reported as a test
// failure that names the SQL.
std::int64_t number(db::Session& s, const std::string& sql) {
    auto rs = s.query(sql);
    EXPECT_TRUE(rs.next()) << sql;
    return rs.integer(0);
}

// The ladder's position is the program version kept in TB_CONTROLE.CTR_VERSAO_ZAVD; tests compare
// it with step numbers such as 160 or 350 to see where a stopped ladder left off.
std::int64_t recordedProgram(db::Session& s) { return number(s, "select CTR_VERSAO_ZAVD from TB_CONTROLE"); }

// Every row of a query as text lines, in the query's order.
std::vector<std::string> rows(db::Session& s, const std::string& sql) {
    std::vector<std::string> out;
    auto rs = s.query(sql);
    while (rs.next()) {
        std::string line;
        // Columns are joined with "|", NULL is written "<null>", and text is right-trimmed so CHAR
        // padding does not show; a row ('3', NULL) gives "3|<null>".
        for (int i = 0; i < rs.columnCount(); ++i) line += (i ? "|" : "") + (rs.isNull(i) ? "<null>" : rtrim(rs.text(i)));
        out.push_back(line);
    }
    return out;
}

std::string columnType(db::Session& s, const std::string& table, const std::string& column) {
    auto rs = s.query("select f.RDB$FIELD_TYPE, f.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS r join RDB$FIELDS f "
                      "on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE where r.RDB$RELATION_NAME = :pT and r.RDB$FIELD_NAME = :pC",
                      {{"pT", table}, {"pC", column}});
    if (!rs.next()) return "<none>";
    return (rs.integer(0) == 37 ? "VARCHAR(" : "CHAR(") + std::to_string(rs.integer(1)) + ")";
}

// Members are built in declaration order, so the scratch directory exists before the session opens
// the copy made inside it.
class OldInstallation : public ::testing::Test {
protected:
    test::ScratchDir dir;
    db::Session s{baseCopy(dir)};
    Memo memo;
    std::string failure;

    // Clears the previous run's memo and failure so each run's output stands alone, then runs from
    // the recorded version; after a stop, the next call goes on from the step that failed.
    bool ladder() {
        memo.lines.clear();
        failure.clear();
        return release::runLadder(s, static_cast<int>(recordedProgram(s)), memo, &failure);
    }
};

// ---------------------------------------------------------------------------------------------
// Item: columns narrower than what the programs write.

// The access-control tables as an old installation made them, with the given column types.
void remakeAccessControl(db::Session& s, const std::string& nameType, const std::string& passType) {
    // Both tables are dropped and made again with the given column type texts, such as "CHAR(20)",
    // and with the same unique index on NAME and index on USRK.
    s.execRaw("drop table TB_CA_AUSR");
    s.execRaw("drop table TB_CA_USR");
    s.execRaw("create table TB_CA_USR (IDNT integer not null, NAME " + nameType +
              ", FULLNAME varchar(100), CPF char(11), constraint PKUSR primary key (IDNT))");
    s.execRaw("create unique index ixUserName on TB_CA_USR (NAME)");
    s.execRaw("create table TB_CA_AUSR (APPK integer not null, USRK integer not null, PRNT integer, TIPO char(1), "
              "PASS " + passType + ", ENAB char(1), CRBY integer, constraint PKAUSR primary key (APPK, USRK))");
    s.execRaw("create index ixUser on TB_CA_AUSR (USRK)");
}

// Each case uses its own fresh copy, so columns widened in one case cannot hide what the next case
// checks.
TEST_F(OldInstallation, NarrowAccessControlColumnsAreWidenedBeforeAnythingIsWritten) {
    const struct {
        const char* name;
        std::string nameType, passType;
        // Only these leading lines are compared, which proves the widening is reported before any
        // other step writes.
        std::vector<std::string> lines;  // the memo's first lines
    } cases[] = {
        {"senha VARCHAR(30)", "VARCHAR(60)", "VARCHAR(30)",
         {"Coluna TB_CA_AUSR.PASS passa de VARCHAR(30) para VARCHAR(128)"}},
        // Wide enough, but the blanks of a CHAR would spoil every hash read back.
        {"senha CHAR(128)", "VARCHAR(60)", "CHAR(128)", {"Coluna TB_CA_AUSR.PASS passa de CHAR(128) para VARCHAR(128)"}},
        {"nome e senha", "CHAR(20)", "VARCHAR(40)",
         {"Coluna TB_CA_USR.NAME passa de CHAR(20) para VARCHAR(60)",
          "Coluna TB_CA_AUSR.PASS passa de VARCHAR(40) para VARCHAR(128)"}},
    };
    // Longer than the CHAR(20) of the third case, so storing it later only works once NAME has
    // been widened to VARCHAR(60).
    const std::string longName = "administrador.secretaria";  // 24 characters
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchDir d;
        db::Session old{baseCopy(d)};
        remakeAccessControl(old, c.nameType, c.passType);
        // The earlier program's administrator, his password in its own form.
        old.exec("insert into TB_CA_USR (IDNT, NAME, FULLNAME) values (7, 'velho', 'Velho')");
        // Gives user 7 one row per application in TB_CA_APP, each holding the same five-character
        // password.
        old.exec("insert into TB_CA_AUSR (APPK, USRK, PRNT, TIPO, PASS, ENAB, CRBY) "
                 "select IDNT, 7, -1, 'A', 'w#4Pq', 'T', -1 from TB_CA_APP");
        // A CHAR(128) column already takes a full password, so the reset is expected to throw only
        // for the narrower columns.
        if (c.passType != "CHAR(128)") {
            // As it is, a password of ours does not fit.
            EXPECT_THROW(access::resetOldFormAdministratorPassword(old, access::kAppName, "velho", "nova"), Error);
        }

        Memo m;
        std::string why;
        // Starts at 100 because the copy still records the base version.
        ASSERT_TRUE(release::runLadder(old, 100, m, &why)) << why;
        ASSERT_GE(m.lines.size(), c.lines.size());
        // The slice takes as many memo lines as the case lists, so extra lines the ladder writes
        // afterwards do not matter.
        EXPECT_EQ(std::vector<std::string>(m.lines.begin(), m.lines.begin() + static_cast<long>(c.lines.size())), c.lines);
        EXPECT_EQ(columnType(old, "TB_CA_AUSR", "PASS"), "VARCHAR(128)");
        EXPECT_EQ(columnType(old, "TB_CA_USR", "NAME"), "VARCHAR(60)");
        // The old password kept its text, without padding; the new one is stored whole.
        EXPECT_EQ(rows(old, "select '[' || PASS || ']' from TB_CA_AUSR"), std::vector<std::string>{"[w#4Pq]"});
        access::resetOldFormAdministratorPassword(old, access::kAppName, "velho", "nova-senha");
        auto rs = old.query("select PASS from TB_CA_AUSR");
        ASSERT_TRUE(rs.next());
        // Verification reads back the whole stored text, so it fails if the hash was cut short or
        // padded.
        EXPECT_TRUE(access::verifyPassword(rs.text(0), "nova-senha"));
        old.exec("update TB_CA_USR set NAME = :pN", {{"pN", longName}});
        EXPECT_EQ(rows(old, "select NAME from TB_CA_USR"), std::vector<std::string>{longName});

        // A second run has nothing more to widen.
        Memo again;
        // Runs again from 450, the version a finished ladder records, and expects only a blank
        // line and the success message, so nothing is widened twice.
        ASSERT_TRUE(release::runLadder(old, 450, again));
        EXPECT_EQ(again.lines, (std::vector<std::string>{"", "Instalação concluída com sucesso"}));
    }
}

// ---------------------------------------------------------------------------------------------
// Item: every step can be resumed.

// Rows the data steps act on, the same in every database compared.
void seed(db::Session& s) {
    // The same function seeds the stopped database and the clean one, so differences in outcome()
    // can only come from how the ladders ran.
    s.exec("insert into TB_HVPRV (VPRV_OE_GESTOR, VPRV_SEQ_PRINC, VPRV_CMPT) values ('E350000000', 1, '201001')");
    s.exec("insert into TB_HAIH (AH_CMPT, AH_OE_GESTOR, AH_SEQ, AH_NUM_AIH, AH_IDENT, AH_DT_INTERNACAO, AH_DT_SAIDA, "
           "AH_MOT_SAIDA, AH_SITUACAO, AH_PROC_REALIZADO) values ('200905', 'E350000000', 1, '3510000000001', '1', "
           "'20090501', '20090510', '12', '0', '0303010010')");
    s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM) "
           "values ('E350000000', '2077396', '201001', '201001')");
    s.exec("insert into TB_TC (TC_OE_GESTOR, TC_IDENT, TC_DOC, TC_CMPT_INI, TC_CMPT_FIM, TC_DESCRICAO, TC_TIPO, "
           "TC_NO_ARQ_REMESSA) values ('E350000000', '3', '12345678000199', '201001', '201001', 'CLINICA', '3', "
           "'E3500002010010001.DTS')");
    s.exec("insert into TB_TC (TC_OE_GESTOR, TC_IDENT, TC_DOC, TC_CMPT_INI, TC_CMPT_FIM, TC_DESCRICAO, TC_TIPO, "
           "TC_NO_ARQ_REMESSA) values ('E350000000', '1', '12345678901', '201105', '201105', 'MEDICO', '1', "
           "'E3500002011050001.DTS')");
    s.exec("insert into TB_HLA (LA_CMPT, LA_OE_GESTOR, LA_CNES, LA_IDENT, LA_DOC, LA_IND_TIPO_VALOR, "
           "LA_IND_PRESTADOR, LA_IND_RATEIO, LA_GRUPO, LA_SUBGRUPO, LA_FO, LA_COMPLEXIDADE, LA_FINANCIAMENTO, "
           "LA_TIPO_FAEC) values ('201001', 'E350000000', '2077396', '3', '12345678000199', '1', "
           "'1', '1', '03', '01', '01', '02', '06', '000000')");
    // Both status rows use the admission number and month of the TB_HAIH row above.
    s.exec("insert into TB_AIH_STATUS (AIH_ST_OE_GESTOR, AIH_ST_NUM_AIH, AIH_ST_CMPT_PROCESSAMENTO) "
           "values ('E350000000', '3510000000001', '200905')");
    s.exec("insert into TB_HAIH_STATUS (AIH_ST_OE_GESTOR, AIH_ST_NUM_AIH, AIH_ST_CMPT_PROCESSAMENTO) "
           "values ('E350000000', '3510000000001', '200905')");
}

// What a ladder leaves: every user table with its columns, types and nullability, its primary
// key, the indexes, the number of rows of every table and the rows the steps write themselves.
std::vector<std::string> outcome(db::Session& s) {
    // Appends one query's lines to the running list.
    auto add = [](std::vector<std::string>& to, const std::vector<std::string>& more) {
        to.insert(to.end(), more.begin(), more.end());
    };
    std::vector<std::string> out;
    // Column rows for user tables only; the TESTE_ tables exist only in the stopped database, so
    // they are left out for the two outcomes to compare equal.
    add(out, rows(s, "select r.RDB$RELATION_NAME, r.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, f.RDB$FIELD_LENGTH, "
                     "coalesce(r.RDB$NULL_FLAG, 0) from RDB$RELATION_FIELDS r "
                     "join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                     "join RDB$RELATIONS t on t.RDB$RELATION_NAME = r.RDB$RELATION_NAME "
                     "where coalesce(t.RDB$SYSTEM_FLAG, 0) = 0 and r.RDB$RELATION_NAME not starting 'TESTE_' "
                     "order by 1, 2"));
    // Primary key columns of every non-system table, in key order.
    add(out, rows(s, "select c.RDB$RELATION_NAME, s.RDB$FIELD_NAME, s.RDB$FIELD_POSITION from RDB$RELATION_CONSTRAINTS c "
                     "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                     "where c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and c.RDB$RELATION_NAME not starting 'RDB$' "
                     "and c.RDB$RELATION_NAME not starting 'MON$' and c.RDB$RELATION_NAME not starting 'SEC$' "
                     "order by 1, 3"));
    // User indexes by name, skipping the engine's own RDB$ indexes.
    add(out, rows(s, "select RDB$INDEX_NAME, RDB$RELATION_NAME from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                     "and RDB$INDEX_NAME not starting 'RDB$' order by 1"));
    // Row counts of every user table except the test's TESTE_ tables.
    for (const auto& table : db::listUserTables(s.transaction()))
        if (table.rfind("TESTE_", 0) != 0)
            out.push_back(table + " " + std::to_string(number(s, "select count(*) from " + table)));
    // Rows the steps write themselves are compared in full, not just counted.
    add(out, rows(s, "select REL_COD, REL_TITULO, REL_QUERY from TB_RELATORIO order by 1"));
    add(out, rows(s, "select * from TB_RSTR order by RSTR_CNES"));
    add(out, rows(s, "select * from TB_PRESTADOR order by PREST_DOC"));
    add(out, rows(s, "select * from TB_HAIH_STATUS"));
    add(out, rows(s, "select AH_DIARIAS, AH_DIARIAS_UI, AH_PACIENTE_ETNIA from TB_HAIH"));
    add(out, rows(s, "select LA_CONTRATO from TB_HLA"));
    add(out, rows(s, "select CTR_VERSAO_ZAVD, CTR_VERSAO_BDZAV from TB_CONTROLE"));
    return out;
}

// A place where the test's bad data stops the ladder: the statement that changes the named
// object (event "ALTER TABLE", "CREATE INDEX", ...) while the database records the version
// `before`, or with event "VERSAO" the recording of the next version (every statement of the
// step committed, the version not yet).
struct Stop {
    // The version TB_CONTROLE must record for the stop to apply.
    int before;
    // For a statement, the engine's event type and object type joined by a space, as in "ALTER
    // TABLE"; otherwise "VERSAO".
    std::string event;
    // The object's name; empty for a "VERSAO" stop.
    std::string object;
};

// Bad data of the test: a row of TESTE_PARADA makes the engine refuse the statement it names,
// as a value the step cannot take would.
void installStops(db::Session& s, const std::vector<Stop>& stops) {
    // The table and the exception share a name; the triggers read the table and raise the
    // exception.
    s.execRaw("create table TESTE_PARADA (ANTES integer, EVENTO varchar(40), OBJETO varchar(31))");
    s.execRaw("create exception TESTE_PARADA 'dado ruim do teste'");
    // Refuses the update of TB_CONTROLE while the old version equals a VERSAO stop's ANTES, so the
    // step's statements stay committed but the version does not move.
    s.execRaw("create trigger TESTE_PARADA_VERSAO for TB_CONTROLE before update as begin "
              "if (exists(select 1 from TESTE_PARADA where EVENTO = 'VERSAO' "
              "and ANTES = cast(old.CTR_VERSAO_ZAVD as integer))) then exception TESTE_PARADA; end");
    // Fires after a DDL statement and fails it when event type, object type, object name and the
    // version now recorded all match a row; the version check lets the same statement pass at
    // other steps, such as ALTER TABLE TB_HAIH with 210, 220 or 280 recorded.
    s.execRaw("create trigger TESTE_PARADA_DDL after any ddl statement as begin "
              "if (exists(select 1 from TESTE_PARADA where "
              "EVENTO = rdb$get_context('DDL_TRIGGER', 'EVENT_TYPE') || ' ' || rdb$get_context('DDL_TRIGGER', 'OBJECT_TYPE') "
              "and OBJETO = rdb$get_context('DDL_TRIGGER', 'OBJECT_NAME') "
              "and ANTES = (select cast(CTR_VERSAO_ZAVD as integer) from TB_CONTROLE))) then exception TESTE_PARADA; end");
    // VERSAO stops are stored with an empty OBJETO, which the later delete matches through
    // coalesce.
    for (const auto& st : stops)
        s.exec("insert into TESTE_PARADA values (:pA, :pE, :pO)",
               {{"pA", std::int64_t{st.before}}, {"pE", st.event}, {"pO", st.object}});
}

TEST_F(OldInstallation, EveryStepStoppedOnceByBadDataResumesAfterTheFixAndReachesTheTop) {
    // Every step stopped once after its last statement, and the steps of several statements
    // once more in the middle (after the first of them was committed).
    std::vector<Stop> stops;
    // Keyed by step number; each value stops a statement of that step other than its last, with
    // the previous step's version recorded, so step 110 stops at ALTER TABLE TB_RELATORIO while
    // 100 is recorded.
    const std::map<int, Stop> middle = {
        {110, {100, "ALTER TABLE", "TB_RELATORIO"}}, {120, {110, "CREATE TABLE", "TB_HAIH_UL"}},
        {170, {160, "ALTER TABLE", "TB_HAIH_STATUS"}}, {200, {190, "ALTER TABLE", "TB_HRC"}},
        {210, {200, "ALTER TABLE", "TB_HA_SUBTP"}},  {220, {210, "ALTER TABLE", "TB_HAIH"}},
        {230, {220, "ALTER TABLE", "TB_HAIH"}},      {250, {240, "CREATE TABLE", "TB_LAIH28"}},
        {290, {280, "ALTER TABLE", "TB_HAIH"}},      {300, {290, "CREATE TABLE", "TB_RSTR"}},
        {360, {350, "ALTER TABLE", "TB_HLA"}},
    };
    // Version recorded while the current step runs, starting at the base 100.
    int before = 100;
    for (const auto& step : release::ladderSteps()) {
        // A step's middle stop goes in before its VERSAO stop, in the order the ladder meets them,
        // so stops[next] is always the one expected to fire.
        if (const auto m = middle.find(step.number); m != middle.end()) stops.push_back(m->second);
        stops.push_back({before, "VERSAO", ""});
        before = step.number;
    }

    seed(s);
    installStops(s, stops);
    // Index of the stop expected to fire on the next failed run.
    std::size_t next = 0;
    // Capped at 100 runs so a ladder that keeps failing cannot loop forever.
    for (int run = 0; run < 100; ++run) {
        if (ladder()) break;
        ASSERT_LT(next, stops.size()) << "stopped with no bad data left: " << failure;
        const Stop& st = stops[next];
        SCOPED_TRACE(std::to_string(st.before) + " " + st.event + " " + st.object);
        // The exception's text in the failure shows the planted data, not something else, stopped
        // the ladder.
        EXPECT_NE(failure.find("dado ruim do teste"), std::string::npos) << failure;
        EXPECT_EQ(memo.lines.back(), "Não foi possível completar a Instalação");
        // The version stays at the previous step's number, even when some of the step's statements
        // were already committed.
        EXPECT_EQ(recordedProgram(s), st.before);
        // The data fixed.
        s.exec("delete from TESTE_PARADA where ANTES = :pA and EVENTO = :pE and coalesce(OBJETO, '') = :pO",
               {{"pA", std::int64_t{st.before}}, {"pE", st.event}, {"pO", st.object}});
        ++next;
    }
    // Every planned stop has to fire once, in order, before the ladder reaches the top.
    EXPECT_EQ(next, stops.size()) << "stops that never happened";
    EXPECT_EQ(memo.lines.back(), "Instalação concluída com sucesso");

    // The same as a ladder that never stopped.
    test::ScratchDir d;
    // An untouched copy, seeded alike and run once from the base version.
    db::Session clean{baseCopy(d)};
    seed(clean);
    Memo m;
    ASSERT_TRUE(release::runLadder(clean, 100, m));
    // Equal outcomes mean resuming left the same schema, counts and written rows as a run that
    // never stopped.
    EXPECT_EQ(outcome(s), outcome(clean));
}

// A table of a step's name already there but not made by the step stops it, naming it.
TEST_F(OldInstallation, ATableOfTheStepsNameMadeElsewhereStopsTheStepNamingIt) {
    // A table with the step's name but without its columns, as a user might have made.
    s.execRaw("CREATE TABLE TB_RSTR (RSTR_COD INTEGER)");
    ASSERT_FALSE(ladder());
    EXPECT_EQ(failure, "A tabela TB_RSTR já existe, mas sem a(s) coluna(s) RSTR_CMPT_INI, RSTR_CMPT_FIM, RSTR_UF, "
                       "RSTR_MUN, RSTR_CNES, RSTR_AIH_INI, RSTR_AIH_FIM que esta versão cria: ela não foi feita pela "
                       "instalação. Renomeie-a ou remova-a (DROP TABLE TB_RSTR, depois de guardar o que ela tiver) e "
                       "execute a instalação novamente.");
    // The ladder stops with 290 recorded, before the step that makes TB_RSTR.
    EXPECT_EQ(recordedProgram(s), 290);
    s.execRaw("DROP TABLE TB_RSTR");
    ASSERT_TRUE(ladder()) << failure;
    // Once the foreign table is gone, the step creates TB_RSTR and fills it with its 57 rows.
    EXPECT_EQ(number(s, "select count(*) from TB_RSTR"), 57);
}

// ---------------------------------------------------------------------------------------------
// Item: odd rows of old installations.

// Status rows: the current table of an old installation kept one row per processing month of
// an admission (its key had the month); the history table and the final one kept some rows
// twice (no key at all).
TEST_F(OldInstallation, StatusRowsOfSeveralMonthsKeepTheMostRecentAndRepeatedRowsOneCopy) {
    // Replaces the current status key with one that includes the processing month, so one
    // admission can hold a row per month as in the old layout.
    s.execRaw("alter table TB_AIH_STATUS drop constraint " +
              rows(s, "select RDB$CONSTRAINT_NAME from RDB$RELATION_CONSTRAINTS where RDB$RELATION_NAME = "
                      "'TB_AIH_STATUS' and RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'")[0]);
    // The month has to be NOT NULL before it can be part of the primary key.
    s.execRaw("alter table TB_AIH_STATUS alter column AIH_ST_CMPT_PROCESSAMENTO set not null");
    s.execRaw("alter table TB_AIH_STATUS add primary key (AIH_ST_OE_GESTOR, AIH_ST_NUM_AIH, AIH_ST_CMPT_PROCESSAMENTO)");
    // The history and final tables lose their keys, so identical rows can be stored twice.
    for (const char* t : {"TB_HAIH_STATUS", "TB_AIH_STATUS_FINAL"})
        s.execRaw(std::string("alter table ") + t + " drop constraint " +
                  rows(s, std::string("select RDB$CONSTRAINT_NAME from RDB$RELATION_CONSTRAINTS where RDB$RELATION_NAME = '") +
                              t + "' and RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'")[0]);
    // Months go in out of order, so keeping 200903 shows the choice is made by value, not by
    // insertion order.
    for (const char* month : {"200901", "200903", "200902"})
        s.exec("insert into TB_AIH_STATUS values ('E350000000', '3510000000001', :pM)", {{"pM", std::string(month)}});
    // An admission with a single month, expected to stay as it is.
    s.exec("insert into TB_AIH_STATUS values ('E350000000', '3510000000002', '200902')");
    // Two identical rows each in the history and final tables.
    for (int i = 0; i < 2; ++i) {
        s.exec("insert into TB_HAIH_STATUS values ('E350000000', '3510000000001', '200901')");
        s.exec("insert into TB_AIH_STATUS_FINAL values ('E350000000', '3510000000001')");
    }
    // Another month in the history table is a different row under a key that includes the month,
    // so it must stay.
    s.exec("insert into TB_HAIH_STATUS values ('E350000000', '3510000000001', '200902')");

    ASSERT_TRUE(ladder()) << failure;
    // The expected key carries AIH_ST_PARCELA=000001 although the inserts set no such value; the
    // rows read back show the same value.
    EXPECT_TRUE(memo.has("TB_AIH_STATUS: AIH_ST_OE_GESTOR=E350000000, AIH_ST_NUM_AIH=3510000000001, "
                         "AIH_ST_PARCELA=000001 tinha linhas de AIH_ST_CMPT_PROCESSAMENTO 200901, 200902 e 200903; "
                         "mantida a mais recente (200903)"))
        << memo.all();
    EXPECT_TRUE(memo.has("TB_AIH_STATUS_FINAL: AIH_STF_OE_GESTOR=E350000000, AIH_STF_NUM_AIH=3510000000001, "
                         "AIH_STF_PARCELA=000001 estava em 2 linhas iguais; mantida uma"))
        << memo.all();
    EXPECT_TRUE(memo.has("TB_HAIH_STATUS: AIH_ST_OE_GESTOR=E350000000, AIH_ST_NUM_AIH=3510000000001, "
                         "AIH_ST_PARCELA=000001, AIH_ST_CMPT_PROCESSAMENTO=200901 estava em 2 linhas iguais; mantida uma"))
        << memo.all();
    // Admission 1 keeps only 200903; admission 2 keeps its one row.
    EXPECT_EQ(rows(s, "select AIH_ST_NUM_AIH, AIH_ST_CMPT_PROCESSAMENTO, AIH_ST_PARCELA from TB_AIH_STATUS order by 1"),
              (std::vector<std::string>{"3510000000001|200903|000001", "3510000000002|200902|000001"}));
    EXPECT_EQ(rows(s, "select AIH_ST_CMPT_PROCESSAMENTO from TB_HAIH_STATUS order by 1"),
              (std::vector<std::string>{"200901", "200902"}));
    EXPECT_EQ(number(s, "select count(*) from TB_AIH_STATUS_FINAL"), 1);
}

// Status rows of one key that differ and that no month tells apart stop the step: table, key
// and what to do; removed by hand, the ladder goes on from there.
TEST_F(OldInstallation, StatusRowsThatDifferWithoutAMonthStopTheStepNamingTheKey) {
    // The final table loses its key and gains AIH_STF_OBS, so two rows of one admission can differ
    // without any month to choose between them.
    s.execRaw("alter table TB_AIH_STATUS_FINAL drop constraint " +
              rows(s, "select RDB$CONSTRAINT_NAME from RDB$RELATION_CONSTRAINTS where RDB$RELATION_NAME = "
                      "'TB_AIH_STATUS_FINAL' and RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'")[0]);
    s.execRaw("alter table TB_AIH_STATUS_FINAL add AIH_STF_OBS varchar(20)");
    s.exec("insert into TB_AIH_STATUS_FINAL values ('E350000000', '3510000000001', 'A')");
    s.exec("insert into TB_AIH_STATUS_FINAL values ('E350000000', '3510000000001', 'B')");
    // The step cannot pick a row by itself, so the ladder has to fail and name the key.
    ASSERT_FALSE(ladder());
    EXPECT_EQ(failure, "A chave AIH_STF_OE_GESTOR=E350000000, AIH_STF_NUM_AIH=3510000000001, AIH_STF_PARCELA=000001 "
                       "está em 2 linhas diferentes de TB_AIH_STATUS_FINAL, que passa a ter a chave primária "
                       "(AIH_STF_OE_GESTOR, AIH_STF_NUM_AIH, AIH_STF_PARCELA). Apague as linhas a mais dessa chave, "
                       "deixando a correta, e execute a instalação novamente.");
    // Stopped with 160 recorded, before the step that puts keys on the status tables.
    EXPECT_EQ(recordedProgram(s), 160);
    // Leaving the 'A' row as the correct one; the rerun goes from 160 up to 450.
    s.exec("delete from TB_AIH_STATUS_FINAL where AIH_STF_OBS = 'B'");
    ASSERT_TRUE(ladder()) << failure;
    EXPECT_EQ(recordedProgram(s), 450);
}

// Third parties of an old installation without a key: rows sharing the provider key and rows
// without a document kind.
class OldThirdParties : public OldInstallation {
protected:
    // Runs after the fixture members are built, so the copy is already open; it drops the TB_TC
    // key and lets TC_IDENT be null, as the rows of these tests need.
    void SetUp() override {
        s.execRaw("alter table TB_TC drop constraint " +
                  rows(s, "select RDB$CONSTRAINT_NAME from RDB$RELATION_CONSTRAINTS where RDB$RELATION_NAME = 'TB_TC' "
                          "and RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'")[0]);
        s.execRaw("alter table TB_TC alter column TC_IDENT drop not null");
    }
    // Every row has the same manager, months 201001 to 201012 and type 3; a null ident becomes
    // db::Null so the column gets SQL NULL.
    void thirdParty(const char* ident, const char* doc, const char* descricao, const char* remessa) {
        s.exec("insert into TB_TC (TC_OE_GESTOR, TC_IDENT, TC_DOC, TC_CMPT_INI, TC_CMPT_FIM, TC_DESCRICAO, TC_TIPO, "
               "TC_NO_ARQ_REMESSA) values ('E350000000', :pI, :pD, '201001', '201012', :pN, '3', :pR)",
               {{"pI", ident ? db::Value{std::string(ident)} : db::Value{db::Null{}}},
                {"pD", std::string(doc)},
                {"pN", std::string(descricao)},
                {"pR", std::string(remessa)}});
    }
};

TEST_F(OldThirdParties, SharedKeysCopyTheMostRecentArchiveAndMissingKindsComeFromTheNumber) {
    // Same third-party key in two archives; the expected copy is CLINICA NOVA, from the archive
    // the message calls the most recent.
    thirdParty("3", "12345678000199", "CLINICA ANTIGA", "E3500002010010001.DTS");
    thirdParty("3", "12345678000199", "CLINICA NOVA", "E3500002010060001.DTS");
    // Two identical rows, expected to be copied to TB_PRESTADOR once.
    thirdParty("1", "12345678901", "MEDICO", "E3500002010010001.DTS");
    thirdParty("1", "12345678901", "MEDICO", "E3500002010010001.DTS");
    // Rows without a kind; the expected messages fill 3 for the fourteen-digit number and 5 for
    // the seven-digit one.
    thirdParty(nullptr, "98765432000110", "HOSPITAL", "E3500002010020001.DTS");
    thirdParty(nullptr, "2077396", "UNIDADE", "E3500002010020001.DTS");

    ASSERT_TRUE(ladder()) << failure;
    // Prefix shared by the two messages about null kinds.
    const std::string row = "TB_TC (TC_OE_GESTOR=E350000000, TC_IDENT=<nulo>, TC_DOC=";
    for (const auto& line : {
             row + "98765432000110, TC_CMPT_INI=201001, TC_CMPT_FIM=201012, TC_NO_ARQ_REMESSA=E3500002010020001.DTS): "
                   "TC_IDENT nulo preenchido com 3, o tipo que o número do documento indica",
             row + "2077396, TC_CMPT_INI=201001, TC_CMPT_FIM=201012, TC_NO_ARQ_REMESSA=E3500002010020001.DTS): "
                   "TC_IDENT nulo preenchido com 5, o tipo que o número do documento indica",
             std::string("TB_TC: o terceiro TC_OE_GESTOR=E350000000, TC_IDENT=3, TC_DOC=12345678000199, "
                         "TC_CMPT_INI=201001, TC_CMPT_FIM=201012 está em 2 linhas; copiada para TB_PRESTADOR a do "
                         "arquivo mais recente, E3500002010060001.DTS (as de E3500002010010001.DTS ficam só em TB_TC)"),
             std::string("TB_TC: o terceiro TC_OE_GESTOR=E350000000, TC_IDENT=1, TC_DOC=12345678901, "
                         "TC_CMPT_INI=201001, TC_CMPT_FIM=201012 estava repetido em linhas iguais; copiado uma vez "
                         "para TB_PRESTADOR"),
         })
        EXPECT_TRUE(memo.has(line)) << line << "\n" << memo.all();
    // PREST_DOC is text, so it sorts character by character: "12345678000199" before "12345678901"
    // before "2077396" before "98765432000110".
    EXPECT_EQ(rows(s, "select PREST_IDENT, PREST_DOC, PREST_DESCRICAO, PREST_NO_ARQ_REMESSA from TB_PRESTADOR order by 2"),
              (std::vector<std::string>{"3|12345678000199|CLINICA NOVA|E3500002010060001.DTS",
                                        "1|12345678901|MEDICO|E3500002010010001.DTS",
                                        "5|2077396|UNIDADE|E3500002010020001.DTS",
                                        "3|98765432000110|HOSPITAL|E3500002010020001.DTS"}));
    // The third parties keep every row; the kinds are filled there too.
    EXPECT_EQ(number(s, "select count(*) from TB_TC"), 6);
    EXPECT_EQ(number(s, "select count(*) from TB_TC where TC_IDENT is null"), 0);
}

// The cases run one after another on the same database; each stops the ladder with 350 recorded,
// and the data fix lets the final run finish.
TEST_F(OldThirdParties, RowsTheStepCannotDecideStopItNamingTheRowAndTheFix) {
    const struct {
        const char* name;
        std::vector<std::array<const char*, 4>> rows;  // ident, doc, description, archive
        std::string failure;
        std::string fix;  // statement that fixes the data
    } cases[] = {
        {"two descriptions in one archive",
         {{{"3", "12345678000199", "CLINICA A", "E3500002010010001.DTS"}},
          {{"3", "12345678000199", "CLINICA B", "E3500002010010001.DTS"}}},
         "TB_TC: o terceiro TC_OE_GESTOR=E350000000, TC_IDENT=3, TC_DOC=12345678000199, TC_CMPT_INI=201001, "
         "TC_CMPT_FIM=201012 está em linhas diferentes do mesmo arquivo E3500002010010001.DTS, e o prestador "
         "(TB_PRESTADOR) tem uma linha por terceiro. Apague de TB_TC as linhas a mais desse terceiro, deixando a "
         "correta, e execute a instalação novamente.",
         "delete from TB_TC where TC_DESCRICAO = 'CLINICA B'"},
        {"no kind and a number of no kind",
         {{{nullptr, "ABC123", "SEM TIPO", "E3500002010010001.DTS"}}},
         "Terceiro sem o tipo de documento (TC_IDENT nulo) em TB_TC (TC_OE_GESTOR=E350000000, TC_IDENT=<nulo>, "
         "TC_DOC=ABC123, TC_CMPT_INI=201001, TC_CMPT_FIM=201012, TC_NO_ARQ_REMESSA=E3500002010010001.DTS), cujo número "
         "não indica o tipo (CPF, CNS, CNPJ ou CNES). Informe TC_IDENT dessa linha e execute a instalação novamente.",
         "update TB_TC set TC_IDENT = '3' where TC_DOC = 'ABC123'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties TB_TC so each case sees only its own rows.
        s.exec("delete from TB_TC");
        for (const auto& r : c.rows) thirdParty(r[0], r[1], r[2], r[3]);
        ASSERT_FALSE(ladder());
        EXPECT_EQ(failure, c.failure);
        // Both kinds of bad row stop the same step, with 350 recorded.
        EXPECT_EQ(recordedProgram(s), 350);
        // The fix stands in for what the message tells the user to do.
        s.exec(c.fix);
    }
    // Only the second case's row is left, with its kind now 3, so TB_PRESTADOR ends with that
    // single row.
    ASSERT_TRUE(ladder()) << failure;
    EXPECT_EQ(rows(s, "select PREST_IDENT, PREST_DOC from TB_PRESTADOR"), std::vector<std::string>{"3|ABC123"});
}

} // namespace
