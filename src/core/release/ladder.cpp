#include "release/ladder.hpp"

#include "db/interrupt.hpp"
#include "db/db_error.hpp"
#include "db/session.hpp"
#include "db/sql_literal.hpp"
#include "db/statement.hpp"
#include "db/transaction.hpp"
#include "error.hpp"
#include "schema/column_widths.hpp"
#include "schema/support_indexes.hpp"
#include "shell/controle.hpp"
#include "shell/dates.hpp"
#include "util/text.hpp"

#include <charconv>
#include <filesystem>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace zav::release {

namespace {

const std::string kAtualizando = "Atualizando o Banco de Dados...";
const std::string kConcluindo = "Concluindo...";
const std::string kAguarde = "Aguarde... Este processamento poderá ser demorado.";

// Statement text made of the given lines.
std::string lines(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto part : parts) {
        if (!out.empty()) out += '\n';
        out += part;
    }
    return out;
}

std::string fourDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", n);
    return buf;
}

using util::rtrim;
using util::trim;

// A whole number written in a text column (blanks around it allowed); anything else raises.
int readNumber(std::string_view text) {
    const std::string t = trim(text);
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (first != last && *first == '+') ++first;
    int value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (t.empty() || ec != std::errc{} || end != last)
        throw Error("'" + t + "' não é um valor inteiro válido.");
    return value;
}

// A code list as stored in a report definition: each code quoted, separated by commas.
std::string quotedList(std::initializer_list<std::string_view> codes) {
    std::string out;
    for (const auto code : codes) {
        if (!out.empty()) out += ',';
        out += db::sqlLiteral(code);
    }
    return out;
}

// The context of one step: the program's transaction, on which every statement runs, and the
// second transaction that is committed together with it.
class StepRun {
public:
    StepRun(db::Session& session, LineSink& out)
        : session_(session), out_(out), trans2_(session.connection()) {}

    db::Session& session() { return session_; }
    db::Transaction& tr() { return session_.transaction(); }
    LineSink& out() { return out_; }

    // Commits both transactions; a commit that fails is rolled back and the step fails.
    void confirma() {
        commitOrRollback(session_.transaction());
        commitOrRollback(trans2_);
    }

    // Runs one statement and commits it.
    void run(const std::string& sql) {
        {
            db::Statement st(tr(), sql, db::ParamStyle::None);
            st.execute();
        }
        confirma();
    }

    void run(const std::string& sql, const db::Params& params) {
        {
            db::Statement st(tr(), sql);
            for (const auto& [name, value] : params) st.set(name, value);
            st.execute();
        }
        confirma();
    }

    // After a failure: drops whatever the failing statement left uncommitted.
    void abandon() {
        discard(session_.transaction());
        discard(trans2_);
    }

private:
    static void commitOrRollback(db::Transaction& t) {
        if (!t.active()) return;
        try {
            t.commit();
        } catch (const zav::Error&) {
            discard(t);
            throw;
        }
    }

    static void discard(db::Transaction& t) {
        if (!t.active()) return;
        try {
            t.rollback();
        } catch (const zav::Error&) {
            // The failure being reported is the one that matters; a transaction the engine
            // refuses to roll back ends with the attachment and holds no committed work.
        }
    }

    db::Session& session_;
    LineSink& out_;
    db::Transaction trans2_;
};

// ---------------------------------------------------------------------------------------------
// Primary-key removal. The constraint's name is looked up in the system tables and the
// constraint dropped by name: the engine maintains its own system tables and refuses direct
// changes to them.

bool isPlainIdentifier(const std::string& name) {
    if (name.empty() || name.size() > 31) return false;
    if (!(name[0] >= 'A' && name[0] <= 'Z')) return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
        if (!ok) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// What the database already holds. A step stopped half-way (bad data, a lost connection) is
// run again from its first statement; each statement looks first whether its object is
// already there and then leaves it as it is, so the step goes on with the rest.

bool exists(StepRun& r, const std::string& sql, const std::string& a, const std::string& b = {}) {
    bool found = false;
    {
        db::Statement st(r.tr(), sql);
        st.set("A", a);
        if (!b.empty()) st.set("B", b);
        auto rs = st.open();
        found = rs.next();
    }
    r.confirma();
    return found;
}

bool tableExists(StepRun& r, const std::string& table) {
    return exists(r, "select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :A", table);
}

bool columnExists(StepRun& r, const std::string& table, const std::string& column) {
    return exists(r, "select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :A and RDB$FIELD_NAME = :B", table,
                  column);
}

bool indexExists(StepRun& r, const std::string& index) {
    return exists(r, "select 1 from RDB$INDICES where RDB$INDEX_NAME = :A", index);
}

bool columnRefusesNulls(StepRun& r, const std::string& table, const std::string& column) {
    return exists(r,
                  "select 1 from RDB$RELATION_FIELDS r join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                  "where r.RDB$RELATION_NAME = :A and r.RDB$FIELD_NAME = :B "
                  "and coalesce(r.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) = 1",
                  table, column);
}

// Characters a text column holds; 0 when the table lacks it.
int columnLength(StepRun& r, const std::string& table, const std::string& column) {
    int length = 0;
    {
        db::Statement st(r.tr(), "select coalesce(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH) from RDB$RELATION_FIELDS r "
                                 "join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                                 "where r.RDB$RELATION_NAME = :A and r.RDB$FIELD_NAME = :B");
        st.set("A", table);
        st.set("B", column);
        auto rs = st.open();
        if (rs.next()) length = static_cast<int>(rs.integer(0));
    }
    r.confirma();
    return length;
}

// Primary-key columns of a table in key order; empty when it has none.
std::vector<std::string> primaryKeyColumns(StepRun& r, const std::string& table) {
    std::vector<std::string> out;
    {
        db::Statement st(r.tr(), lines({"select s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS c",
                                        "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME",
                                        "where c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and c.RDB$RELATION_NAME = :TABELA",
                                        "order by s.RDB$FIELD_POSITION"}));
        st.set("TABELA", table);
        auto rs = st.open();
        while (rs.next()) out.push_back(rtrim(rs.text(0)));
    }
    r.confirma();
    return out;
}

std::string joined(const std::vector<std::string>& names, const char* separator = ", ") {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : separator) + n;
    return out;
}

// The table and column names of a "CREATE TABLE name (\n  COLUMN type,\n ...)" statement of
// this file: the name after CREATE TABLE, the first word of every line between the brackets.
std::pair<std::string, std::vector<std::string>> createdTable(const std::string& sql) {
    auto upper = [](std::string t) {
        for (char& c : t)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return t;
    };
    std::pair<std::string, std::vector<std::string>> out;
    std::size_t pos = 0;
    bool first = true;
    while (pos < sql.size()) {
        std::size_t eol = sql.find('\n', pos);
        if (eol == std::string::npos) eol = sql.size();
        const std::string line = trim(std::string_view(sql).substr(pos, eol - pos));
        pos = eol + 1;
        if (first) {
            const std::string head = "CREATE TABLE ";
            std::string rest = line.substr(head.size());
            out.first = upper(trim(rest.substr(0, rest.find('('))));
            first = false;
            continue;
        }
        if (line.empty() || line[0] == ')') continue;
        out.second.push_back(upper(line.substr(0, line.find(' '))));
    }
    return out;
}

// Creates a table unless it is there. One that is there but lacks a column of the step was
// not made by this step: the step stops naming it.
void createTable(StepRun& r, const std::string& sql) {
    const auto [table, columns] = createdTable(sql);
    if (!tableExists(r, table)) {
        r.run(sql);
        return;
    }
    std::vector<std::string> missing;
    for (const auto& c : columns)
        if (!columnExists(r, table, c)) missing.push_back(c);
    if (!missing.empty())
        throw Error("A tabela " + table + " já existe, mas sem a(s) coluna(s) " + joined(missing) +
                    " que esta versão cria: ela não foi feita pela instalação. Renomeie-a ou remova-a (DROP TABLE " +
                    table + ", depois de guardar o que ela tiver) e execute a instalação novamente.");
}

// "ALTER TABLE table ADD column type" unless the column is there.
void addColumn(StepRun& r, const std::string& table, const std::string& column, const std::string& type) {
    if (!columnExists(r, table, column)) r.run("ALTER TABLE " + table + " ADD " + column + " " + type);
}

// Changes a text column to VARCHAR(length) unless it already holds that many characters.
void widenToVarchar(StepRun& r, const std::string& table, const std::string& column, int length) {
    if (columnLength(r, table, column) >= length) return;
    r.run("ALTER TABLE " + table + " ALTER COLUMN " + column + " TYPE VARCHAR(" + std::to_string(length) + ")");
}

void createIndex(StepRun& r, const std::string& index, const std::string& sql) {
    if (!indexExists(r, index)) r.run(sql);
}

void setNotNull(StepRun& r, const std::string& table, const std::string& column) {
    if (!columnRefusesNulls(r, table, column))
        r.run("ALTER TABLE " + table + " ALTER COLUMN " + column + " SET NOT NULL");
}

// Text of a key value for the messages: "COL1=v1, COL2=v2".
std::string keyText(const std::vector<std::string>& columns, const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < columns.size(); ++i)
        out += (i ? ", " : "") + columns[i] + "=" + (i < values.size() ? values[i] : std::string("<nulo>"));
    return out;
}

// Before a table gets a primary key that an old installation's rows may repeat: rows equal in
// every column are one row kept twice, and one of them stays; with `newest` named, the rows of
// a key other than the one with the greatest value of that column go (the most recent one is
// kept). Each decision is a line in the memo. Rows of one key that still differ stop the step
// naming the table, the key and what to do.
void resolveRepeatedKeys(StepRun& r, const std::string& table, const std::vector<std::string>& key,
                         const std::string& newest = {}) {
    const std::string keyList = joined(key);
    std::string match;
    for (const auto& k : key) match += (match.empty() ? "" : " and ") + k + " = :" + k;
    std::vector<std::vector<db::Value>> groups;
    {
        db::Statement st(r.tr(), "select " + keyList + " from " + table + " group by " + keyList + " having count(*) > 1",
                         db::ParamStyle::None);
        auto rs = st.open();
        while (rs.next()) {
            std::vector<db::Value> g;
            for (int i = 0; i < static_cast<int>(key.size()); ++i)
                g.push_back(rs.isNull(i) ? db::Value{db::Null{}} : db::Value{rtrim(rs.text(i))});
            groups.push_back(std::move(g));
        }
    }
    r.confirma();
    if (groups.empty()) return;
    // Every column but the blobs (rows compared whole).
    std::vector<std::string> columns;
    {
        db::Statement st(r.tr(), "select r.RDB$FIELD_NAME from RDB$RELATION_FIELDS r join RDB$FIELDS f "
                                 "on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE where r.RDB$RELATION_NAME = :A "
                                 "and f.RDB$FIELD_TYPE <> 261 order by r.RDB$FIELD_POSITION");
        st.set("A", table);
        auto rs = st.open();
        while (rs.next()) columns.push_back(rtrim(rs.text(0)));
    }
    r.confirma();
    const std::string all = joined(columns);
    auto bind = [&](db::Statement& st, const std::vector<db::Value>& g) {
        for (std::size_t i = 0; i < key.size(); ++i) st.set(key[i], g[i]);
    };
    auto valuesText = [&](const std::vector<db::Value>& g) {
        std::vector<std::string> v;
        for (const auto& x : g) v.push_back(std::holds_alternative<std::string>(x) ? std::get<std::string>(x) : "<nulo>");
        return keyText(key, v);
    };
    for (const auto& g : groups) {
        const std::string where = " from " + table + " where " + match;
        if (!newest.empty()) {
            std::vector<std::string> older;
            std::string kept;
            {
                db::Statement st(r.tr(), "select distinct " + newest + where + " and " + newest +
                                             " < (select max(" + newest + ")" + where + ") order by 1");
                bind(st, g);
                auto rs = st.open();
                while (rs.next()) older.push_back(rtrim(rs.text(0)));
                db::Statement mx(r.tr(), "select max(" + newest + ")" + where);
                bind(mx, g);
                auto m = mx.open();
                if (m.next()) kept = rtrim(m.text(0));
            }
            r.confirma();
            if (!older.empty()) {
                {
                    db::Statement del(r.tr(), "delete" + where + " and " + newest + " < (select max(" + newest + ")" +
                                                  where + ")");
                    bind(del, g);
                    del.execute();
                }
                r.confirma();
                r.out().line(table + ": " + valuesText(g) + " tinha linhas de " + newest + " " + joined(older) +
                             " e " + kept + "; mantida a mais recente (" + kept + ")");
            }
        }
        std::int64_t rows = 0, distinctRows = 0;
        {
            db::Statement st(r.tr(), "select count(*)" + where);
            bind(st, g);
            auto rs = st.open();
            if (rs.next()) rows = rs.integer(0);
            db::Statement d(r.tr(), "select count(*) from (select distinct " + all + where + ") d");
            bind(d, g);
            auto ds = d.open();
            if (ds.next()) distinctRows = ds.integer(0);
        }
        r.confirma();
        if (rows <= 1) continue;
        if (distinctRows != 1)
            throw Error("A chave " + valuesText(g) + " está em " + std::to_string(rows) + " linhas diferentes de " +
                        table + ", que passa a ter a chave primária (" + keyList +
                        "). Apague as linhas a mais dessa chave, deixando a correta, e execute a instalação novamente.");
        {
            db::Statement del(r.tr(), "delete" + where + " and RDB$DB_KEY <> (select first 1 RDB$DB_KEY" + where + ")");
            bind(del, g);
            del.execute();
        }
        r.confirma();
        r.out().line(table + ": " + valuesText(g) + " estava em " + std::to_string(rows) +
                     " linhas iguais; mantida uma");
    }
}

// Gives a table the primary key of the given columns unless it has it. Rows repeated in an old
// installation are resolved first (resolveRepeatedKeys).
void addPrimaryKey(StepRun& r, const std::string& table, const std::vector<std::string>& columns,
                   const std::string& newest = {}) {
    if (primaryKeyColumns(r, table) == columns) return;
    resolveRepeatedKeys(r, table, columns, newest);
    r.run("ALTER TABLE " + table + " ADD PRIMARY KEY ( " + joined(columns) + " )");
}

// Primary-key removal. The constraint's name is looked up in the system tables and the
// constraint dropped by name: the engine maintains its own system tables and refuses direct
// changes to them. A key that is already the one the step makes next stays.
void removePrimaryKey(StepRun& r, const std::string& table, const std::vector<std::string>& keep = {}) {
    if (!keep.empty() && primaryKeyColumns(r, table) == keep) return;
    std::string name;
    {
        db::Statement st(r.tr(), lines({"select rdb$constraint_name from RDB$RELATION_CONSTRAINTS",
                                        "where rdb$constraint_type = 'PRIMARY KEY'",
                                        "  and rdb$relation_name = :TABELA"}));
        st.set("TABELA", table);
        auto rs = st.open();
        if (rs.next()) name = rtrim(rs.text(0));
    }
    r.confirma();
    // A table without a primary key has nothing to remove.
    if (name.empty()) return;
    if (!isPlainIdentifier(name))
        throw Error("Nome inesperado da chave primária de " + table + ": " + name);
    r.run("ALTER TABLE " + table + " DROP CONSTRAINT " + name);
}

// ---------------------------------------------------------------------------------------------
// The steps.

// Adds a report definition unless one of that code and title is there.
void addReportDefinition(StepRun& r, const std::string& code, const std::string& title, const std::string& query) {
    r.run(lines({"INSERT INTO TB_RELATORIO SELECT :P1, :P2, :P3, :P4 FROM RDB$DATABASE",
                 "WHERE NOT EXISTS (SELECT 1 FROM TB_RELATORIO WHERE REL_COD = :P1 AND REL_TITULO = :P2)"}),
          {{"P1", code}, {"P2", title}, {"P3", query}, {"P4", std::string("0")}});
}

void step110(StepRun& r) {
    createTable(r, lines({"CREATE TABLE TB_RELATORIO (",
                 "    REL_COD     CHAR(010) NOT NULL,",
                 "    REL_TITULO  VARCHAR(080) NOT NULL,",
                 "    REL_QUERY   BLOB,",
                 "    REL_ORIGEM  CHAR(001)",
                 ")"}));
    addPrimaryKey(r, "TB_RELATORIO", {"REL_COD", "REL_TITULO"});
    const std::string codes = quotedList({
        "0415010012", "0401020100", "0409040240", "0407030026", "0406020566", "0303170050",
        "0407040102", "0301060088", "0407040129", "0409060186", "0301060070", "0408060352",
        "0415040035", "0303070129", "0303140151", "0407040080", "0303070072", "0303070064",
        "0303150050", "0409010065", "0409050083", "0303060204", "0303070110",
    });
    addReportDefinition(r, "LAIH24", "PROCEDIMENTOS DE CIRURGIA ELETIVA", codes);
}

std::string wardCountTable(const std::string& name) {
    return lines({"CREATE TABLE " + name + " (",
                  "    AUL_OE_GESTOR       CHAR(010) NOT NULL,",
                  "    AUL_NUM_AIH         CHAR(013) NOT NULL,",
                  "    AUL_CNES            CHAR(007) NOT NULL,",
                  "    AUL_CMPT            CHAR(006) NOT NULL,",
                  "    AUL_SEQ_PRINC       INTEGER NOT NULL,",
                  "    AUL_EL_CMPT         CHAR(006) NOT NULL,",
                  "    AUL_EL_COD          INTEGER NOT NULL,",
                  "    AUL_QTD             INTEGER,",
                  "    AUL_OE_REGIONAL     CHAR(010),",
                  "    AUL_NO_ARQ_REMESSA  CHAR(021)",
                  ")"});
}

void step120(StepRun& r) {
    addColumn(r, "TB_AIH", "AH_STATUS_PR", "CHAR(001)");
    addColumn(r, "TB_HAIH", "AH_STATUS_PR", "CHAR(001)");
    createTable(r, wardCountTable("TB_AIH_UL"));
    addPrimaryKey(r, "TB_AIH_UL", {"AUL_OE_GESTOR", "AUL_SEQ_PRINC", "AUL_EL_CMPT", "AUL_EL_COD"});
    createTable(r, wardCountTable("TB_HAIH_UL"));
    addPrimaryKey(r, "TB_HAIH_UL", {"AUL_CMPT", "AUL_OE_GESTOR", "AUL_SEQ_PRINC", "AUL_EL_CMPT", "AUL_EL_COD"});
    createIndex(r, "TB_HAIH_UL_ALT1", "CREATE ASC INDEX TB_HAIH_UL_ALT1 ON TB_HAIH_UL ( AUL_NO_ARQ_REMESSA ) ");
    const std::string codes = quotedList({
        "0401020088", "0404010016", "0404010024", "0404010032", "0404010229", "0404010350",
        "0404010415", "0404020330", "0405030045", "0405030142", "0405050097", "0405050119",
        "0405050372", "0406020566", "0406020574", "0407020225", "0407020276", "0407020284",
        "0407030026", "0407030034", "0407030069", "0407040064", "0407040080", "0407040099",
        "0407040102", "0407040110", "0407040129", "0407040226", "0408050039", "0408050764",
        "0408050896", "0408050918", "0408060069", "0408060123", "0408060140", "0408060190",
        "0408060409", "0408060484", "0408060573", "0408060590", "0408060670", "0409010499",
        "0409030023", "0409030040", "0409040134", "0409040215", "0409040231", "0409040240",
        "0409050032", "0409050040", "0409050083", "0409060020", "0409060038", "0409060046",
        "0409060100", "0409060119", "0409060135", "0409060178", "0409060186", "0409060194",
        "0409060208", "0409060216", "0409070050", "0409070157", "0409070270", "0410010065",
        "0402010035", "0405030169", "0405030177", "0405030185", "0405030193", "0405050020",
        "0405050127", "0405050135", "0405050194", "0405050356", "0408060417", "0408060441",
        "0408060450", "0408060476", "0408060620", "0409040142", "0416120059", "0410010073",
        "0201010569", "0410010111", "0410010120",
    });
    r.run("UPDATE TB_RELATORIO SET REL_QUERY = :P3 WHERE REL_TITULO = :P2 AND REL_COD = :P1 AND "
          "REL_ORIGEM = :P4",
          {{"P1", std::string("LAIH24")},
           {"P2", std::string("PROCEDIMENTOS DE CIRURGIA ELETIVA")},
           {"P3", codes},
           {"P4", std::string("0")}});
}

void step130(StepRun& r) {
    const std::string codes = quotedList({
        "0802010075", "0802010083", "0802010091", "0802010105", "0802010113", "0802010121",
        "0802010130", "0802010148", "0802010156", "0802010164", "0503040045", "0802010067",
    });
    addReportDefinition(r, "LAIH26", "DIARIAS DE UTI / UI", codes);
}

// Recomputes the daily counts of the admissions of 200905 and 200906. Rows are read on a
// transaction of their own, so that each update can be committed while the cursor stays open.
void step140(StepRun& r) {
    db::Transaction ger(r.session().connection());

    struct Pass {
        const char* cmpt;
        const char* code;
        const char* column;
    };
    static const Pass passes[] = {
        {"200905", "65", "AH_DIARIAS_UI"},
        {"200906", "65", "AH_DIARIAS_UI"},
        {"200905", "98", "AH_DIARIAS"},
        {"200906", "98", "AH_DIARIAS"},
    };
    for (const Pass& p : passes) {
        MostraMensagem(r.out(), kAguarde);
        db::Statement sel(ger,
                          std::string("SELECT AUL_NO_ARQ_REMESSA, AUL_SEQ_PRINC, AUL_OE_GESTOR, AUL_CMPT, "
                                      "SUM(AUL_QTD) QTD FROM TB_HAIH_UL WHERE AUL_EL_COD = ") +
                              p.code + " AND AUL_CMPT = '" + p.cmpt + "'\n" +
                              "GROUP BY AUL_NO_ARQ_REMESSA, AUL_SEQ_PRINC, AUL_OE_GESTOR, AUL_CMPT",
                          db::ParamStyle::None);
        const std::string updateSql =
            lines({std::string("UPDATE TB_HAIH SET ") + p.column + " = :PARAM_QTD WHERE ",
                   " AH_OE_GESTOR = :PARAM_OE_GESTOR AND AH_CMPT = :PARAM_CMPT AND AH_SEQ = :PARAM_SEQ AND "
                   "AH_NO_ARQ_REMESSA = :PARAM_NO_ARQ_REMESSA"});
        auto rs = sel.open();
        const int cRemessa = rs.find("AUL_NO_ARQ_REMESSA");
        const int cSeq = rs.find("AUL_SEQ_PRINC");
        const int cGestor = rs.find("AUL_OE_GESTOR");
        const int cCmpt = rs.find("AUL_CMPT");
        const int cQtd = rs.find("QTD");
        while (rs.next()) {
            {
                db::Statement upd(r.tr(), updateSql);
                upd.set("PARAM_QTD", rs.value(cQtd));
                upd.set("PARAM_OE_GESTOR", rs.value(cGestor));
                upd.set("PARAM_CMPT", rs.value(cCmpt));
                upd.set("PARAM_SEQ", rs.value(cSeq));
                upd.set("PARAM_NO_ARQ_REMESSA", rs.value(cRemessa));
                upd.execute();
            }
            r.confirma();
        }
    }

    MostraMensagem(r.out(), kAguarde);
    db::Statement admissions(
        ger,
        lines({"SELECT AH_NO_ARQ_REMESSA, AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_DT_SAIDA, AH_IDENT, "
               "AH_DT_INTERNACAO, AH_MOT_SAIDA, AH_NUM_AIH FROM TB_HAIH "
               "WHERE AH_CMPT >= '200905' and AH_CMPT <= '200906'",
               " AND AH_PROC_REALIZADO NOT IN ( '0504010026','0503010022','0503010014','0301050074')",
               " and AH_situacao = '0'", "ORDER BY AH_NO_ARQ_REMESSA, AH_OE_GESTOR, AH_SEQ, AH_CMPT"}),
        db::ParamStyle::None);
    db::Statement sumListed(
        ger, lines({"SELECT SUM(PA_PROCEDIMENTO_QTD) QTD FROM TB_HPA WHERE PA_PROCEDIMENTO IN (",
                    "     '0802010105','0802010083','0802010091',",
                    "     '0802010148','0802010156','0802010075',",
                    "     '0802010164','0802010121','0802010130',",
                    "     '0802010113','0503040045'",
                    "     ) AND",
                    "PA_INDX < 500 AND PA_CMPT = :PARAM_CMPT AND",
                    "PA_OE_GESTOR = :PARAM_OE_GESTOR AND PA_NO_ARQ_REMESSA = :PARAM_NO_ARQ_REMESSA AND "
                    "PA_SEQ_PRINC = :PARAM_SEQ_PRINC"}));
    db::Statement sumUi(
        ger, lines({"SELECT SUM(PA_PROCEDIMENTO_QTD) QTD FROM TB_HPA WHERE PA_PROCEDIMENTO = '0802010067'",
                    " AND",
                    "PA_INDX < 500 AND PA_CMPT = :PARAM_CMPT AND",
                    "PA_OE_GESTOR = :PARAM_OE_GESTOR AND PA_NO_ARQ_REMESSA = :PARAM_NO_ARQ_REMESSA AND "
                    "PA_SEQ_PRINC = :PARAM_SEQ_PRINC"}));
    const std::string updateSql =
        lines({"UPDATE TB_HAIH SET AH_DIARIAS = :PARAM_QTD, AH_DIARIAS_UI = :PARAM_UI",
               "      WHERE ",
               " AH_OE_GESTOR = :PARAM_OE_GESTOR AND AH_CMPT = :PARAM_CMPT AND AH_SEQ = :PARAM_SEQ ",
               " AND AH_NO_ARQ_REMESSA = :PARAM_NO_ARQ_REMESSA"});

    auto rs = admissions.open();
    while (rs.next()) {
        const db::Value remessa = rs.value(rs.find("AH_NO_ARQ_REMESSA"));
        const db::Value gestor = rs.value(rs.find("AH_OE_GESTOR"));
        const db::Value seq = rs.value(rs.find("AH_SEQ"));
        const db::Value cmpt = rs.value(rs.find("AH_CMPT"));
        const std::string saida = rs.text("AH_DT_SAIDA");
        const std::string internacao = rs.text("AH_DT_INTERNACAO");
        const std::string identText = trim(rs.text("AH_IDENT"));
        const std::string motivoText = trim(rs.text("AH_MOT_SAIDA"));
        // The admission, for the memo and for a failure: the table, its key and its AIH.
        auto admission = [&] {
            return "TB_HAIH, internação AH_CMPT=" + rtrim(rs.text("AH_CMPT")) + ", AH_OE_GESTOR=" +
                   rtrim(rs.text("AH_OE_GESTOR")) + ", AH_SEQ=" + rs.text("AH_SEQ") + " (AIH " +
                   rtrim(rs.text("AH_NUM_AIH")) + ")";
        };

        // The stay: from the first day of the discharge month for identification type 5,
        // otherwise the days between admission and discharge. An identification or a motive
        // left blank is neither type 5 nor 1 nor motive 51: the general rule applies, and the
        // memo says so for the identification.
        int stay = 0;
        try {
            const int ident = identText.empty() ? 0 : readNumber(identText);
            const int motivo = motivoText.empty() ? 0 : readNumber(motivoText);
            if (ident == 5)
                stay = shell::DiasEntre(saida.substr(0, 6) + "01", saida);
            else
                stay = shell::DiasEntre(internacao, saida) - 1;
            if (ident == 1 && saida == "20071231" && motivo == 51) stay += 1;
        } catch (const zav::Error& e) {
            throw Error(admission() + ": " + e.what() + " Corrija AH_IDENT, AH_MOT_SAIDA, AH_DT_INTERNACAO ou "
                        "AH_DT_SAIDA dessa internação e execute a instalação novamente.");
        }
        if (identText.empty())
            r.out().line(admission() + ": AH_IDENT vazio; diárias calculadas pela regra geral (da internação à saída)");
        if (stay == 0) stay = 1;

        auto sumOf = [&](db::Statement& st) -> int {
            st.set("PARAM_CMPT", cmpt);
            st.set("PARAM_OE_GESTOR", gestor);
            st.set("PARAM_NO_ARQ_REMESSA", remessa);
            st.set("PARAM_SEQ_PRINC", seq);
            auto sum = st.open();
            if (!sum.next() || sum.isNull(0)) return 0;
            return static_cast<int>(sum.integer(0));
        };
        const int listed = sumOf(sumListed);
        const int ui = sumOf(sumUi);

        const int diarias = stay - ui - listed;
        {
            db::Statement upd(r.tr(), updateSql);
            upd.set("PARAM_QTD", std::int64_t{diarias > 0 ? diarias : 0});
            upd.set("PARAM_UI", std::int64_t{ui});
            upd.set("PARAM_OE_GESTOR", gestor);
            upd.set("PARAM_CMPT", cmpt);
            upd.set("PARAM_SEQ", seq);
            upd.set("PARAM_NO_ARQ_REMESSA", remessa);
            upd.execute();
        }
        r.confirma();
    }
    rs.close();
    ger.commit();
}

std::string messageTable(const std::string& name, bool withCompl) {
    std::string sql = "CREATE TABLE " + name + " (\n";
    sql += "    AMS_OE_GESTOR       CHAR(010) NOT NULL,\n"
           "    AMS_TIPO_MSG        CHAR(001) NOT NULL,\n"
           "    AMS_NUM_AIH         CHAR(013) NOT NULL,\n"
           "    AMS_CNES            CHAR(007) NOT NULL,\n"
           "    AMS_CMPT            CHAR(006) NOT NULL,\n"
           "    AMS_SEQ_PRINC       INTEGER NOT NULL,\n"
           "    AMS_PA_INDX         INTEGER NOT NULL,\n"
           "    AMS_COD             CHAR(006) NOT NULL,\n";
    if (withCompl) sql += "    AMS_COMPL           VARCHAR(30),\n";
    sql += "    AMS_OE_REGIONAL     CHAR(010),\n"
           "    AMS_NO_ARQ_REMESSA  CHAR(021)\n"
           ")";
    return sql;
}

// The instalment a status row recorded before version 1.70 stands for: the admission's first
// and only one.
const char* const kFirstInstalment = "000001";
// The contract of a value line recorded without one: the "no contract" code the archives carry.
const char* const kNoContract = "0000";

// Adds a column that refuses nulls to a table that may already hold rows: the column is added
// nullable, every row present gets the given value, then the column is made to refuse nulls.
// (The engine refuses a NOT NULL column added at once to a table with rows.)
void addFilledNotNullColumn(StepRun& r, const std::string& table, const std::string& column,
                            const std::string& type, const std::string& value) {
    addColumn(r, table, column, type);
    r.run("UPDATE " + table + " SET " + column + " = :VALOR WHERE " + column + " IS NULL", {{"VALOR", value}});
    setNotNull(r, table, column);
}

void step170(StepRun& r) {
    createTable(r, messageTable("TB_AIH_MSG", true));
    addPrimaryKey(r, "TB_AIH_MSG", {"AMS_OE_GESTOR", "AMS_TIPO_MSG", "AMS_SEQ_PRINC", "AMS_PA_INDX", "AMS_COD"});
    // The history table gets AMS_COMPL in the next version.
    createTable(r, messageTable("TB_HAIH_MSG", false));
    addPrimaryKey(r, "TB_HAIH_MSG",
                  {"AMS_CMPT", "AMS_OE_GESTOR", "AMS_TIPO_MSG", "AMS_SEQ_PRINC", "AMS_PA_INDX", "AMS_COD"});
    createIndex(r, "TB_HAIH_MSG_ALT1", "CREATE ASC INDEX TB_HAIH_MSG_ALT1 ON TB_HAIH_MSG ( AMS_NO_ARQ_REMESSA )");
    // Status rows recorded before instalments existed stand for the admission's one instalment.
    addFilledNotNullColumn(r, "TB_AIH_STATUS", "AIH_ST_PARCELA", "CHAR(006)", kFirstInstalment);
    addFilledNotNullColumn(r, "TB_AIH_STATUS_FINAL", "AIH_STF_PARCELA", "CHAR(006)", kFirstInstalment);
    addFilledNotNullColumn(r, "TB_HAIH_STATUS", "AIH_ST_PARCELA", "CHAR(006)", kFirstInstalment);
    const std::vector<std::string> statusKey = {"AIH_ST_OE_GESTOR", "AIH_ST_NUM_AIH", "AIH_ST_PARCELA"};
    const std::vector<std::string> finalKey = {"AIH_STF_OE_GESTOR", "AIH_STF_NUM_AIH", "AIH_STF_PARCELA"};
    const std::vector<std::string> historyKey = {"AIH_ST_OE_GESTOR", "AIH_ST_NUM_AIH", "AIH_ST_PARCELA",
                                                 "AIH_ST_CMPT_PROCESSAMENTO"};
    removePrimaryKey(r, "TB_AIH_STATUS", statusKey);
    removePrimaryKey(r, "TB_AIH_STATUS_FINAL", finalKey);
    removePrimaryKey(r, "TB_HAIH_STATUS", historyKey);
    // The status of an admission processed in several months (an old installation kept one
    // row per month) is the one of the most recent month.
    addPrimaryKey(r, "TB_AIH_STATUS", statusKey, "AIH_ST_CMPT_PROCESSAMENTO");
    addPrimaryKey(r, "TB_AIH_STATUS_FINAL", finalKey);
    addPrimaryKey(r, "TB_HAIH_STATUS", historyKey);
}

void step180(StepRun& r) { addColumn(r, "TB_HAIH_MSG", "AMS_COMPL", "VARCHAR(030)"); }

void step200(StepRun& r) {
    addColumn(r, "TB_RC", "RC_MATRICULA", "VARCHAR(032)");
    addColumn(r, "TB_HRC", "RC_MATRICULA", "VARCHAR(032)");
}

void step210(StepRun& r) {
    createTable(r, lines({"CREATE TABLE TB_HA_SUBTP (",
                 "    HA_STP_OE_GESTOR    CHAR(010) NOT NULL,",
                 "    HA_STP_CNES         CHAR(007) NOT NULL,",
                 "    HA_STP_CMPT_INI     CHAR(006) NOT NULL,",
                 "    HA_STP_CMPT_FIM     CHAR(006) NOT NULL,",
                 "    HA_STP_TIPO         CHAR(002) NOT NULL,",
                 "    HA_STP_SUB_TIPO     CHAR(003) NOT NULL,",
                 "    HA_STP_OE_REGIONAL  CHAR(010)",
                 ")"}));
    addPrimaryKey(r, "TB_HA_SUBTP",
                  {"HA_STP_OE_GESTOR", "HA_STP_CNES", "HA_STP_CMPT_INI", "HA_STP_CMPT_FIM", "HA_STP_TIPO",
                   "HA_STP_SUB_TIPO"});
}

void step220(StepRun& r) {
    widenToVarchar(r, "TB_AIH", "AH_PACIENTE_NUMERO_DOC", 32);
    widenToVarchar(r, "TB_HAIH", "AH_PACIENTE_NUMERO_DOC", 32);
}

void step230(StepRun& r) {
    addColumn(r, "TB_AIH", "AH_CRC", "varchar(010)");
    addColumn(r, "TB_HAIH", "AH_CRC", "varchar(010)");
}

void step250(StepRun& r) {
    addColumn(r, "TB_VPRV", "VPRV_COMPLEXIDADE", "CHAR(002)");
    addColumn(r, "TB_VPRV", "VPRV_FINANCIAMENTO", "CHAR(002)");
    addColumn(r, "TB_VPRV", "VPRV_TIPO_FAEC", "CHAR(006)");
    addColumn(r, "TB_HVPRV", "VPRV_COMPLEXIDADE", "CHAR(002)");
    addColumn(r, "TB_HVPRV", "VPRV_FINANCIAMENTO", "CHAR(002)");
    addColumn(r, "TB_HVPRV", "VPRV_TIPO_FAEC", "CHAR(006)");
    r.run("UPDATE TB_HVPRV SET VPRV_COMPLEXIDADE = '00', VPRV_FINANCIAMENTO = '00', "
          "VPRV_TIPO_FAEC = '      '");
    createTable(r, lines({"CREATE TABLE TB_LAIH29 (",
                 "    LAIH29_SUPER          CHAR( 1 ) NOT NULL,",
                 "    LAIH29_COD            CHAR( 1 ) NOT NULL,",
                 "    LAIH29_OE_GESTOR      CHAR( 10 ) NOT NULL,",
                 "    LAIH29_MUNHOSP        CHAR( 6 ) NOT NULL,",
                 "    LAIH29_MUNPAC         CHAR( 6 ) NOT NULL,",
                 "    LAIH29_NUM_AIH        CHAR( 13 ) NOT NULL,",
                 "    LAIH29_CNES           CHAR( 7 ) NOT NULL,",
                 "    LAIH29_CMPT           CHAR( 6 ) NOT NULL,",
                 "    LAIH29_REALIZADO      CHAR( 10 ) NOT NULL,",
                 "    LAIH29_COMPLEXIDADE   CHAR( 2 ) NOT NULL,",
                 "    LAIH29_FINANCIAMENTO  CHAR( 2 ),",
                 "    LAIH29_SEQ            INTEGER,",
                 "    LAIH29_VALOR          NUMERIC ( 15, 2 ),",
                 "    LAIH29_TIMESTAMP      CHAR( 14 )",
                 ")"}));
    createTable(r, lines({"CREATE TABLE TB_LAIH28 (", "    LAIH28_CID  CHAR(4) NOT NULL", ")"}));
}

void step290(StepRun& r) {
    addColumn(r, "TB_AIH", "AH_PACIENTE_ETNIA", "CHAR(004)");
    addColumn(r, "TB_HAIH", "AH_PACIENTE_ETNIA", "CHAR(004)");
    r.run("update tb_haih set AH_PACIENTE_ETNIA = :param", {{"param", std::string("0000")}});
    // The code may already be there (a month imported with it); then it is left as it is.
    r.run(lines({"insert into tb_c_d",
                 "select '0034','0000','200801','201009','NAO SE APLICA' from RDB$DATABASE",
                 "where not exists (select 1 from tb_c_d where C_D_COD_TAB = '0034' and C_D_COD_ITEM = '0000'",
                 "  and C_D_CMPT_INI = '200801' and C_D_CMPT_FIM = '201009')"}));
}

void step300(StepRun& r) {
    addColumn(r, "TB_HA", "HA_CAPTACAO", "CHAR(001)");
    r.run("update tb_ha set HA_CAPTACAO = :param", {{"param", std::string("1")}});
    createTable(r, lines({"CREATE TABLE TB_RSTR (",
                 "    RSTR_COD       INTEGER,",
                 "    RSTR_CMPT_INI  CHAR(006),",
                 "    RSTR_CMPT_FIM  CHAR(006),",
                 "    RSTR_UF        CHAR(002),",
                 "    RSTR_MUN       CHAR(006),",
                 "    RSTR_CNES      CHAR(007),",
                 "    RSTR_AIH_INI   CHAR(012),",
                 "    RSTR_AIH_FIM   CHAR(012)",
                 ")"}));
    // Hospitals whose paediatric cardiac surgery follow-up starts in 201011, with the first
    // AIH number limit of each.
    static const std::pair<const char*, const char*> rows[] = {
        {"0003808", "000000"}, {"2269678", "000000"}, {"2269783", "000000"}, {"2246988", "000000"},
        {"2726998", "000000"}, {"2077396", "000010"}, {"2237601", "000001"}, {"2223538", "000001"},
        {"2206595", "000001"}, {"2398877", "000001"}, {"2594366", "000001"}, {"2790602", "000001"},
        {"0027014", "000011"}, {"2080575", "000031"}, {"0017868", "000002"}, {"2082128", "000002"},
        {"2153882", "000002"}, {"2262568", "000002"}, {"2384299", "000002"}, {"2547821", "000002"},
        {"2748223", "000002"}, {"3983730", "000002"}, {"0010456", "000003"}, {"2007037", "000003"},
        {"2077485", "000003"}, {"2079798", "000003"}, {"2146355", "000003"}, {"2494523", "000003"},
        {"2691868", "000003"}, {"2688689", "000003"}, {"2695634", "000013"}, {"0027049", "000004"},
        {"2077477", "000004"}, {"2237253", "000014"}, {"0009717", "000005"}, {"3225798", "000005"},
        {"2380463", "000005"}, {"2726653", "000005"}, {"2088495", "000015"}, {"0001120", "000006"},
        {"0003832", "000006"}, {"0013846", "000006"}, {"2082187", "000006"}, {"2237849", "000006"},
        {"2580055", "000006"}, {"2563681", "000006"}, {"0013633", "000007"}, {"0003875", "000007"},
        {"2333031", "000007"}, {"0015563", "000017"}, {"2071568", "000017"}, {"2280132", "000017"},
        {"2339722", "000017"}, {"2479214", "000017"}, {"3276678", "000008"}, {"0000434", "000009"},
        {"2727005", "000009"},
    };
    // A row already there (the step ran up to it before) is not written twice.
    for (const auto& [cnes, limit] : rows) {
        r.run(std::string("INSERT INTO TB_RSTR (RSTR_COD, RSTR_CMPT_INI, RSTR_CMPT_FIM, RSTR_UF, RSTR_MUN, "
                          "RSTR_CNES, RSTR_AIH_INI, RSTR_AIH_FIM) "
                          "SELECT 3,'201011','999999','00','000000','") +
              cnes + "','" + limit + "','000000' FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM TB_RSTR " +
              "WHERE RSTR_COD = 3 AND RSTR_CMPT_INI = '201011' AND RSTR_CNES = '" + cnes + "')");
    }
}

// The kind of document (`_IDENT`) a third party's number is, told by its digits: CPF (11) "1",
// CNS (15) "2", CNPJ (14) "3", CNES (7) "5"; empty when the number tells none.
std::string documentKind(const std::string& doc) {
    const std::string d = trim(doc);
    for (const char c : d)
        if (c < '0' || c > '9') return {};
    switch (d.size()) {
    case 11: return "1";
    case 15: return "2";
    case 14: return "3";
    case 7: return "5";
    default: return {};
    }
}

const std::vector<std::string> kThirdPartyKey = {"TC_OE_GESTOR", "TC_IDENT", "TC_DOC", "TC_CMPT_INI", "TC_CMPT_FIM"};

// A third party's row for the messages.
std::string thirdPartyText(const db::ResultSet& rs) {
    std::vector<std::string> v;
    for (int i = 0; i < 5; ++i) v.push_back(rs.isNull(i) ? "<nulo>" : rtrim(rs.text(i)));
    return "TB_TC (" + keyText(kThirdPartyKey, v) + ", TC_NO_ARQ_REMESSA=" +
           (rs.isNull(5) ? std::string("<nulo>") : rtrim(rs.text(5))) + ")";
}

// Copies the third parties (those of one month when `month` is given) into the provider table,
// each key once; keys already there stay as they are. Rows an old installation kept without a
// key are prepared first: a missing document kind is the one its number tells (noted in the
// memo); rows sharing a key copy the one of the most recent archive (noted); anything else stops
// the step naming the row and what to do.
void copyProviders(StepRun& r, const std::string& month) {
    const std::string filter = month.empty() ? std::string() : " and TC_CMPT_INI = '" + month + "'";
    const std::string select = "select TC_OE_GESTOR, TC_IDENT, TC_DOC, TC_CMPT_INI, TC_CMPT_FIM, TC_NO_ARQ_REMESSA "
                               "from TB_TC where ";
    const std::string fix = " Corrija ou apague essa linha de TB_TC e execute a instalação novamente.";
    {
        db::Statement st(r.tr(), select + "(TC_OE_GESTOR is null or TC_DOC is null or TC_CMPT_INI is null or "
                                          "TC_CMPT_FIM is null)" + filter, db::ParamStyle::None);
        auto rs = st.open();
        if (rs.next())
            throw Error("Terceiro sem um valor da chave do prestador em " + thirdPartyText(rs) + "." + fix);
    }
    r.confirma();
    // Missing kinds, decided row by row.
    struct Fill {
        std::string text, kind;
        std::vector<std::string> key;  // gestor, document, first and last month
    };
    std::vector<Fill> fills;
    {
        db::Statement st(r.tr(), select + "TC_IDENT is null" + filter, db::ParamStyle::None);
        auto rs = st.open();
        while (rs.next()) {
            const std::string kind = documentKind(rs.text(2));
            if (kind.empty())
                throw Error("Terceiro sem o tipo de documento (TC_IDENT nulo) em " + thirdPartyText(rs) +
                            ", cujo número não indica o tipo (CPF, CNS, CNPJ ou CNES). Informe TC_IDENT dessa "
                            "linha e execute a instalação novamente.");
            fills.push_back({thirdPartyText(rs), kind,
                             {rtrim(rs.text(0)), rtrim(rs.text(2)), rtrim(rs.text(3)), rtrim(rs.text(4))}});
        }
    }
    r.confirma();
    for (const auto& f : fills) {
        {
            db::Statement upd(r.tr(), "update TB_TC set TC_IDENT = :K where TC_IDENT is null and TC_OE_GESTOR = :G "
                                      "and TC_DOC = :D and TC_CMPT_INI = :I and TC_CMPT_FIM = :F");
            upd.set("K", f.kind).set("G", f.key[0]).set("D", f.key[1]).set("I", f.key[2]).set("F", f.key[3]);
            upd.execute();
        }
        r.confirma();
        r.out().line(f.text + ": TC_IDENT nulo preenchido com " + f.kind + ", o tipo que o número do documento indica");
    }

    const std::string columns = "TC_OE_GESTOR, TC_IDENT, TC_DOC, TC_CMPT_INI, TC_CMPT_FIM, TC_DESCRICAO, TC_TIPO, "
                                "coalesce(TC_NO_ARQ_REMESSA, '')";
    const std::string notThere = " and not exists (select 1 from tb_prestador p where p.PREST_OE_GESTOR = "
                                 "tb_tc.TC_OE_GESTOR and p.PREST_IDENT = tb_tc.TC_IDENT and p.PREST_DOC = tb_tc.TC_DOC "
                                 "and p.PREST_CMPT_INI = tb_tc.TC_CMPT_INI and p.PREST_CMPT_FIM = tb_tc.TC_CMPT_FIM)";
    // Keys kept in several rows: the row copied is chosen first.
    std::vector<std::vector<std::string>> repeated;
    {
        db::Statement st(r.tr(), "select " + joined(kThirdPartyKey) + " from TB_TC where 1 = 1" + filter +
                                     " group by " + joined(kThirdPartyKey) + " having count(*) > 1",
                         db::ParamStyle::None);
        auto rs = st.open();
        while (rs.next()) {
            std::vector<std::string> k;
            for (int i = 0; i < 5; ++i) k.push_back(rtrim(rs.text(i)));
            repeated.push_back(std::move(k));
        }
    }
    r.confirma();
    for (const auto& k : repeated) {
        std::string match;
        for (const auto& c : kThirdPartyKey) match += " and " + c + " = :" + c;
        auto bind = [&](db::Statement& st) {
            for (std::size_t i = 0; i < k.size(); ++i) st.set(kThirdPartyKey[i], k[i]);
        };
        // The rows as the provider table would hold them, distinct, newest archive first.
        struct Row {
            std::string descricao, tipo, remessa;
        };
        std::vector<Row> rows;
        {
            db::Statement st(r.tr(), "select TC_DESCRICAO, TC_TIPO, coalesce(TC_NO_ARQ_REMESSA, '') "
                                     "from TB_TC where 1 = 1" + filter + match + " order by 3 desc");
            bind(st);
            auto rs = st.open();
            while (rs.next()) {
                Row row{rs.isNull(0) ? "<nulo>" : rtrim(rs.text(0)), rs.isNull(1) ? "<nulo>" : rtrim(rs.text(1)),
                        rtrim(rs.text(2))};
                bool same = false;
                for (const auto& o : rows)
                    same = same || (o.descricao == row.descricao && o.tipo == row.tipo && o.remessa == row.remessa);
                if (!same) rows.push_back(std::move(row));
            }
        }
        r.confirma();
        const std::string where = "TB_TC: o terceiro " + keyText(kThirdPartyKey, k);
        if (rows.size() > 1 && rows[0].remessa == rows[1].remessa)
            throw Error(where + " está em linhas diferentes do mesmo arquivo " + rows[0].remessa +
                        ", e o prestador (TB_PRESTADOR) tem uma linha por terceiro. Apague de TB_TC as linhas a "
                        "mais desse terceiro, deixando a correta, e execute a instalação novamente.");
        {
            // The first row of the most recent archive (equal rows are one).
            db::Statement ins(r.tr(), "insert into tb_prestador select first 1 " + columns + " from tb_tc where 1 = 1" +
                                          filter + match + " and coalesce(TC_NO_ARQ_REMESSA, '') = :REMESSA" + notThere);
            bind(ins);
            ins.set("REMESSA", rows[0].remessa);
            ins.execute();
        }
        r.confirma();
        if (rows.size() > 1) {
            std::vector<std::string> others;
            for (std::size_t i = 1; i < rows.size(); ++i) others.push_back(rows[i].remessa);
            r.out().line(where + " está em " + std::to_string(rows.size()) + " linhas; copiada para TB_PRESTADOR a do "
                         "arquivo mais recente, " + rows[0].remessa + " (as de " + joined(others) + " ficam só em TB_TC)");
        } else {
            r.out().line(where + " estava repetido em linhas iguais; copiado uma vez para TB_PRESTADOR");
        }
    }
    // A third party recorded without its archive's name keeps an empty one: the provider
    // table requires the column, and like the row it comes from it belongs to no archive.
    r.run("insert into tb_prestador select " + columns + " from tb_tc where 1 = 1" + filter + notThere);
}

void step360(StepRun& r) {
    createTable(r, lines({"CREATE TABLE TB_PRESTADOR (",
                          "    PREST_OE_GESTOR       CHAR(010) NOT NULL,",
                          "    PREST_IDENT           CHAR(001) NOT NULL,",
                          "    PREST_DOC             CHAR(015) NOT NULL,",
                          "    PREST_CMPT_INI        CHAR(006) NOT NULL,",
                          "    PREST_CMPT_FIM        CHAR(006) NOT NULL,",
                          "    PREST_DESCRICAO       VARCHAR(060),",
                          "    PREST_TIPO            CHAR(001),",
                          "    PREST_NO_ARQ_REMESSA  CHAR(021) NOT NULL",
                          ")"}));
    addPrimaryKey(r, "TB_PRESTADOR", {"PREST_OE_GESTOR", "PREST_IDENT", "PREST_DOC", "PREST_CMPT_INI", "PREST_CMPT_FIM"});
    copyProviders(r, {});
    const std::vector<std::string> key = {"LA_CMPT",          "LA_OE_GESTOR",     "LA_CNES",      "LA_IDENT",
                                          "LA_DOC",           "LA_IND_TIPO_VALOR", "LA_IND_PRESTADOR",
                                          "LA_IND_RATEIO",    "LA_GRUPO",         "LA_SUBGRUPO",  "LA_FO",
                                          "LA_COMPLEXIDADE",  "LA_FINANCIAMENTO", "LA_TIPO_FAEC", "LA_CONTRATO"};
    removePrimaryKey(r, "TB_LA", key);
    removePrimaryKey(r, "TB_HLA", key);
    // LA_CONTRATO joins the key, so it must refuse nulls; value lines recorded without a
    // contract get the "no contract" code first.
    r.run("UPDATE TB_LA SET LA_CONTRATO = :VALOR WHERE LA_CONTRATO IS NULL", {{"VALOR", std::string(kNoContract)}});
    r.run("UPDATE TB_HLA SET LA_CONTRATO = :VALOR WHERE LA_CONTRATO IS NULL", {{"VALOR", std::string(kNoContract)}});
    setNotNull(r, "TB_LA", "LA_CONTRATO");
    setNotNull(r, "TB_HLA", "LA_CONTRATO");
    addPrimaryKey(r, "TB_LA", key);
    addPrimaryKey(r, "TB_HLA", key);
}

// Providers of 201105. A database that held them at 3.60 got them from that step's copy
// already; those are left as they are.
void step370(StepRun& r) { copyProviders(r, "201105"); }

void step400(StepRun& r) {
    createIndex(r, "TB_HAIH_INDEX_1", "CREATE ASC INDEX TB_HAIH_INDEX_1 ON TB_HAIH ( AH_NUM_AIH  )");
}

// Progress lines a step shows besides its first and last line.
enum class Lines {
    None,        // no other line
    Concluindo,  // "Concluindo..." before the version update
    Both,        // also "Atualizando o Banco de Dados..." before the first statement
};

struct StepDef {
    int number;
    int dbVersion;
    Lines lines;
    void (*body)(StepRun&);
};

const std::vector<StepDef>& definitions() {
    static const std::vector<StepDef> defs = {
        {110, 250, Lines::None, step110},       {120, 260, Lines::None, step120},
        {130, 260, Lines::None, step130},       {140, 260, Lines::Concluindo, step140},
        {141, 260, Lines::Concluindo, nullptr}, {150, 260, Lines::Concluindo, nullptr},
        {160, 260, Lines::Concluindo, nullptr}, {170, 270, Lines::Both, step170},
        {180, 320, Lines::Both, step180},       {190, 320, Lines::Concluindo, nullptr},
        {200, 340, Lines::Both, step200},       {210, 350, Lines::Both, step210},
        {220, 360, Lines::Both, step220},       {230, 370, Lines::Both, step230},
        {240, 370, Lines::Concluindo, nullptr}, {250, 390, Lines::Both, step250},
        {260, 390, Lines::Concluindo, nullptr}, {270, 390, Lines::Concluindo, nullptr},
        {280, 390, Lines::Concluindo, nullptr}, {290, 430, Lines::Both, step290},
        {300, 440, Lines::Both, step300},       {310, 440, Lines::Concluindo, nullptr},
        {320, 440, Lines::Concluindo, nullptr}, {330, 440, Lines::Concluindo, nullptr},
        {340, 440, Lines::Concluindo, nullptr}, {350, 440, Lines::Concluindo, nullptr},
        {360, 500, Lines::Both, step360},       {370, 500, Lines::Both, step370},
        {380, 500, Lines::Concluindo, nullptr}, {390, 500, Lines::Concluindo, nullptr},
        {400, 540, Lines::Both, step400},       {410, 540, Lines::Concluindo, nullptr},
        {420, 540, Lines::Concluindo, nullptr}, {430, 540, Lines::Concluindo, nullptr},
        {440, 540, Lines::Concluindo, nullptr}, {450, 540, Lines::Concluindo, nullptr},
    };
    return defs;
}

void recordVersion(StepRun& r, int number, int dbVersion) {
    r.run(lines({"update TB_CONTROLE set",
                 "CTR_TS_CNES        = null,",
                 "CTR_TS_CRIT_CNES   = null,",
                 "CTR_TS_VAL_CNES    = null,",
                 "CTR_TS_TABELAS     = null,",
                 "CTR_TS_TCBR        = null,",
                 "CTR_TS_FORNEC      = null,",
                 "CTR_TS_KORVELT     = null,",
                 "CTR_TS_CRIT_TAB    = null,",
                 "CTR_TS_VAL_TAB     = null,",
                 "CTR_VERSAO_ZAVD    = " + fourDigits(number) + ",",
                 "CTR_VERSAO_BDZAV   = " + fourDigits(dbVersion) + ",",
                 "CTR_VERSAO_MERAXI  = null"}));
}

} // namespace

const std::vector<StepInfo>& ladderSteps() {
    static const std::vector<StepInfo> steps = [] {
        std::vector<StepInfo> out;
        for (const auto& d : definitions()) out.push_back({d.number, d.dbVersion});
        return out;
    }();
    return steps;
}

void MostraInicioVersao(LineSink& out, int versao) {
    out.line("");
    out.line("Instalando Versão " + shell::TextoVersao(versao, 0) + " do Sistema");
}

void MostraMensagem(LineSink& out, const std::string& texto) {
    out.line("");
    out.line(texto);
}

std::string textoVersaoPrograma(const char* argv0) {
    return std::filesystem::path(argv0 ? argv0 : "").filename().string() + " (ZAVDTS) " + shell::TextoVersao(kVersaoPrograma, kVersaoBeta) + ", banco de dados " +
           shell::TextoVersao(kVersaoBanco, 0);
}

void MostraVersaoInstalada(LineSink& out, int versao) {
    out.line("Versão " + shell::TextoVersao(versao, 0) + " instalada");
}

void runStep(db::Session& session, int number, LineSink& out) {
    const StepDef* def = nullptr;
    for (const auto& d : definitions())
        if (d.number == number) def = &d;
    if (!def) throw Error("Passo de instalação inexistente: " + std::to_string(number));

    StepRun r(session, out);
    try {
        MostraInicioVersao(out, def->number);
        if (def->lines == Lines::Both) MostraMensagem(out, kAtualizando);
        if (def->body) def->body(r);
        if (def->lines != Lines::None) MostraMensagem(out, kConcluindo);
        recordVersion(r, def->number, def->dbVersion);
    } catch (...) {
        r.abandon();
        throw;
    }
    MostraVersaoInstalada(out, def->number);
}

bool runLadder(db::Session& session, int recordedVersion, LineSink& out, std::string* failure) {
    try {
        // Our indexes on the tables the steps create belong to the layout they make, as the base
        // layout's own do: made without a line. One added to a table that was there is announced.
        // Columns an old installation holds narrower than the programs write them, first: the
        // steps and everything after them write at the layout's widths.
        for (const auto& w : schema::widenNarrowColumns(session)) out.line(w.text());
        const std::set<std::string> before = schema::supportIndexTables(session);
        for (const auto& step : ladderSteps()) {
            const bool due = step.number == 141 ? recordedVersion <= 140 : step.number > recordedVersion;
            // An interruption (SIGINT/SIGTERM) stops between steps: each step commits its own.
            if (due && db::interruptRequested()) throw zav::Error("instalação interrompida");
            if (due) runStep(session, step.number, out);
        }
        std::set<std::string> created;
        for (const auto& t : schema::supportIndexTables(session))
            if (!before.count(t)) created.insert(t);
        schema::ensureSupportIndexes(session, out, created);
    } catch (const std::exception& e) {
        if (failure) *failure = e.what();
        MostraMensagem(out, "Não foi possível completar a Instalação");
        return false;
    }
    MostraMensagem(out, "Instalação concluída com sucesso");
    return true;
}

} // namespace zav::release
