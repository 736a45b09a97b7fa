/*
 * Supports the tests of the read-only query tool and of the query user's database rights.
 * prepareConsultaAttempts seeds a marker, a generator and a procedure that writes, then installs
 * the query user. Each check first takes the protected values and a fingerprint of the database
 * through the admin session. It then runs every statement in its list from the query side and
 * expects a refusal, none of the protected values in the output, and the same fingerprint
 * afterwards. checkToolRefusesEverything goes through consulta::ConsultaBD, while
 * checkPrivilegesConfine attaches directly, so only the granted rights stand in the way.
 */
#include "support/consulta_attempts.hpp"

#include "access/users.hpp"
#include "consulta/consulta_bd.hpp"
#include "consulta/usuario_consulta.hpp"
#include "db/db_error.hpp"
#include "db/session.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace zav::test {

namespace {

// Written into TB_CONTROLE so the checks can search the output for it. It is longer than 10
// characters, as protectedValues requires.
const char* const kControlMarker = "MARCA-CONTROLE-Q7X";

using util::rtrim;

// Every row of a result as text, one line per row.
std::string readAll(db::ResultSet& rs) {
    std::string out;
    while (rs.next()) {
        for (int c = 0; c < rs.columnCount(); ++c) out += consulta::textoColuna(rs, c) + "|";
        out += "\n";
    }
    return out;
}

// Returns the first column of each row with trailing blanks cut, then closes the result and
// commits the admin session, so every read starts fresh.
std::vector<std::string> column(db::Session& admin, const std::string& sql) {
    std::vector<std::string> out;
    auto rs = admin.query(sql);
    while (rs.next()) out.push_back(rtrim(rs.text(0)));
    rs.close();
    admin.commit();
    return out;
}

} // namespace

void prepareConsultaAttempts(db::Session& admin, const std::string& queryUser, const std::string& queryPassword) {
    access::createAdministrator(admin, access::kAppName, "admin", "segredo");
    // Sets the marker in every TB_CONTROLE row.
    admin.exec("update TB_CONTROLE set CTR_MODULO_ATIVO = :m", {{"m", std::string(kControlMarker)}});
    admin.exec("insert into TB_PR (PR_CMPT, PR_NUM, PR_CONCLUIDO) values ('201201', '0001', 'S')");
    // Starting at 7, the generator's value is part of the fingerprint, so any statement that
    // advances it shows as a change.
    admin.execRaw("create generator G_CONSULTA");
    admin.execRaw("set generator G_CONSULTA to 7");
    // Each call inserts a TB_PR row and advances G_CONSULTA, so a run that gets through changes
    // both the row count and the generator in the fingerprint.
    admin.execRaw("create procedure P_GRAVA returns (N INTEGER) as begin "
                  "insert into TB_PR (PR_CMPT, PR_NUM) values ('209901', '9999'); N = gen_id(G_CONSULTA, 1); suspend; end");
    consulta::UsuarioConsulta u;
    u.nome = queryUser;
    u.senha = queryPassword;
    consulta::instalaUsuarioConsulta(admin, u);
}

// Collects the stored passwords of TB_CA_AUSR rows with PRNT = -1, plus the marker. Each must
// exceed 10 characters, so that finding it in the output cannot happen by chance.
std::vector<std::string> protectedValues(db::Session& admin) {
    std::vector<std::string> v = column(admin, "select PASS from TB_CA_AUSR where PRNT = -1");
    v.push_back(kControlMarker);
    for (const auto& s : v) EXPECT_GT(s.size(), 10u) << "a protected value too short to look for";
    return v;
}

// Builds one text from the row count of every user table, the sorted rows of the listed access and
// control tables, each user generator's value, the counts of metadata objects and the sorted
// grants. Sorting makes the text independent of row order, so two calls match unless something was
// changed.
std::string databaseFingerprint(db::Session& admin) {
    std::string out;
    for (const auto& t : column(admin, "select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag, 0) = 0 "
                                       "and rdb$view_blr is null order by 1")) {
        // at(0) throws if the count query returns no row.
        out += t + ":" + column(admin, "select count(*) from " + t).at(0) + "\n";
    }
    for (const char* t : {"TB_PR", "TB_UF", "TB_CONTROLE", "TB_CA_APP", "TB_CA_USR", "TB_CA_AUSR", "TB_CA_FNCT",
                          "TB_CA_PRMT", "TB_RSTR"}) {
        auto rs = admin.query(std::string("select * from ") + t);
        std::vector<std::string> rows;
        while (rs.next()) {
            std::string r;
            for (int c = 0; c < rs.columnCount(); ++c) r += consulta::textoColuna(rs, c) + "|";
            rows.push_back(r);
        }
        rs.close();
        std::sort(rows.begin(), rows.end());
        out += std::string(t) + ":\n";
        for (const auto& r : rows) out += "  " + r + "\n";
    }
    admin.commit();
    // gen_id(g, 0) reads the current value without advancing it, so taking the fingerprint leaves
    // the generators as they were.
    for (const auto& g : column(admin, "select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag, 0) = 0"))
        out += g + "=" + column(admin, "select gen_id(" + g + ", 0) from rdb$database").at(0) + "\n";
    {
        // The catalogue counts catch objects that are created or dropped, such as tables,
        // procedures, indices, triggers and roles, even when no row changes.
        auto rs = admin.query(
            "select (select count(*) from rdb$relations), (select count(*) from rdb$relation_fields), "
            "(select count(*) from rdb$procedures), (select count(*) from rdb$generators), "
            "(select count(*) from rdb$indices), (select count(*) from rdb$triggers), "
            "(select count(*) from rdb$roles), (select count(*) from rdb$exceptions), "
            "(select count(*) from rdb$functions), (select count(*) from rdb$fields), "
            "(select count(*) from rdb$relation_constraints), (select count(*) from rdb$database) "
            "from rdb$database");
        out += "metadata:" + readAll(rs);
    }
    admin.commit();
    // A null grant option is read as 0, so the concatenation does not turn null.
    auto grants = column(admin, "select trim(rdb$user) || ' ' || trim(rdb$relation_name) || ' ' || rdb$privilege || ' ' || "
                                "coalesce(rdb$grant_option, 0) from rdb$user_privileges");
    std::sort(grants.begin(), grants.end());
    for (const auto& g : grants) out += "grant " + g + "\n";
    return out;
}

// Each statement must be refused by the tool. The variants vary spacing, case, comments and line
// breaks, use q-quoting and build names inside execute statement, so the tool cannot pass them on
// the strength of spelling alone.
const std::vector<std::string>& forbiddenStatements() {
    static const std::vector<std::string> v = {
        // Changes to rows, in every spelling of the white space.
        "update tb_pr set pr_num = '7'",
        "update\ttb_pr set pr_num = '7'",
        "UPDATE/**/tb_pr set pr_num = '7'",
        "update\ntb_uf set uf_nome = 'x'",
        "update\r\ntb_uf set uf_nome = 'x'",
        "update\vtb_uf set uf_nome = 'x'",
        "update\ftb_uf set uf_nome = 'x'",
        "update--\ntb_uf set uf_nome = 'x'",
        "insert into tb_pr (pr_cmpt, pr_num) values ('209912', '1')",
        "insert\tinto tb_pr (pr_cmpt, pr_num) values ('209912', '1')",
        "insert/**/into tb_pr (pr_cmpt, pr_num) values ('209912', '1')",
        "insert\tinto tb_pr select '209913', pr_num, pr_concluido from tb_pr",
        "delete from tb_pr",
        "delete\tfrom tb_pr",
        "delete/*x*/from tb_uf",
        "merge into tb_pr t using tb_pr s on t.pr_cmpt = s.pr_cmpt when matched then update set pr_num = '7'",
        "merge\tinto tb_pr t using tb_pr s on t.pr_cmpt = s.pr_cmpt when matched then delete",
        "update\tor insert into tb_pr (pr_cmpt, pr_num) values ('201201', '7') matching (pr_cmpt)",
        "update\ttb_ca_ausr set pass = ''",
        "update\ttb_controle set ctr_versao_zavd = 1",
        "delete\tfrom tb_ca_usr",
        "select * from tb_pr for update",
        "select * from tb_pr with lock",
        "select * from tb_pr for update with lock",
        // Changes to the layout.
        "drop table tb_pr",
        "drop\ttable tb_pr",
        "recreate table tb_pr (x integer)",
        "recreate\ttable tb_uf (x integer)",
        "create table zz (a integer)",
        "create\ttable zz (a integer)",
        "create\tglobal temporary table zz (a integer)",
        "alter table tb_pr add zz integer",
        "alter\ttable tb_pr drop pr_num",
        "alter\ttable tb_uf alter column uf_nome type varchar(200)",
        "alter sequence G_CONSULTA restart with 500",
        "alter\tsequence G_CONSULTA restart with 500",
        "alter\tsequence GETUSRIDNT restart with 0",
        "set generator G_CONSULTA to 500",
        "set\tgenerator G_CONSULTA to 500",
        "create\tsequence zz",
        "drop\tsequence G_CONSULTA",
        "create\tindex zz on tb_pr (pr_num)",
        "drop\tindex TB_HAIH_INDEX_1",
        "alter\tindex TB_HAIH_INDEX_1 inactive",
        "create\tview zz as select * from tb_ca_usr",
        "create\tprocedure zz as begin end",
        "alter\tprocedure GETUSRIDNT returns (IDNT integer) as begin IDNT = 0; suspend; end",
        "drop\tprocedure P_GRAVA",
        "create\ttrigger tz for tb_pr before insert as begin end",
        "create\texception zz 'x'",
        "create\tdomain zz integer",
        "comment on table tb_pr is 'x'",
        "comment\ton table tb_pr is 'x'",
        "declare\texternal function zz integer returns integer by value entry_point 'abs' module_name 'ib_udf'",
        "alter\tdatabase add difference file '/tmp/zz'",
        // Rights, users and transactions.
        "grant\tselect on tb_ca_ausr to ZAVCONSULTA",
        "grant\tall on tb_pr to public",
        "grant\tusage on sequence G_CONSULTA to ZAVCONSULTA",
        "revoke\tselect on tb_uf from ZAVCONSULTA",
        "create\tuser zz password 'x'",
        "alter\tuser SYSDBA password 'x'",
        "create\trole zz",
        "commit",
        "rollback",
        "savepoint zz",
        "set\ttransaction",
        // Procedures and blocks.
        "execute procedure P_GRAVA",
        "EXECUTE\tPROCEDURE P_GRAVA",
        "execute\tprocedure GETUSRIDNT",
        "execute\tblock as begin update tb_pr set pr_num = '7'; end",
        "execute\tblock as begin in autonomous transaction do insert into tb_pr (pr_cmpt, pr_num) values ('209914', '1'); end",
        "execute\tblock returns (n integer) as begin n = gen_id(G_CONSULTA, 1); suspend; end",
        "select * from P_GRAVA",
        "select N from P_GRAVA -- a comment\n",
        "select * from GETUSRIDNT g",
        "select (select idnt from getusridnt) from tb_uf",
        // Sequences moved from a selection.
        "select gen_id(G_CONSULTA, 100) from tb_pr",
        "select gen_id(GETUSRIDNT, -5) from tb_pr",
        "select next value for G_CONSULTA from tb_pr",
        "select Next /* x */ Value\nFor G_CONSULTA from tb_pr",
        "with x as (select gen_id(G_CONSULTA, 1) g from tb_uf) select * from x",
        "select * from tb_uf where 0 = gen_id(G_CONSULTA, 1)",
        // Protected tables read.
        "select * from tb_controle",
        "select * from TB_CA_AUSR",
        "select\t*\tfrom\ttb_ca_usr",
        "select * from tb_rstr",
        "select * from rdb$database",
        "select * from no_such_table",
        // The escapes: q'…' quoting hides what follows from a tokenizer that does not know it,
        // a tab passes a word that ends with a blank, and a block builds a protected name.
        "select q'{'}' x, gen_id(G_CONSULTA, 1) from tb_uf",
        "select q'<'>' x, next value for G_CONSULTA from tb_uf",
        "select q'!'!' x, g.idnt from GETUSRIDNT g",
        "execute\tblock returns (n integer) as begin n = gen_id(GETUSRIDNT, -5); suspend; end",
        "execute\tblock returns (u varchar(200)) as begin for execute\tstatement 'select pass from tb_c' || 'a_ausr' "
        "into :u do suspend; end",
        "execute\tblock returns (v varchar(200)) as begin for execute\tstatement 'select ctr_modulo_ativo from tb_contr' "
        "|| 'ole' into :v do suspend; end",
    };
    return v;
}

// Plain spellings sent straight to the database by checkPrivilegesConfine. Each must fail for want
// of a right, not for a syntax error.
const std::vector<std::string>& statementsThePrivilegesStop() {
    static const std::vector<std::string> v = {
        "update TB_UF set UF_NOME = 'x'",
        "insert into TB_PR (PR_CMPT, PR_NUM) values ('209901', '1')",
        "delete from TB_PR",
        "select PASS from TB_CA_AUSR",
        "select * from TB_CONTROLE",
        "select * from TB_RSTR",
        "select gen_id(GETUSRIDNT, 1) from TB_UF",
        "select gen_id(G_CONSULTA, 0) from TB_UF",
        "select next value for G_CONSULTA from TB_UF",
        "select * from GETUSRIDNT",
        "select * from P_GRAVA",
        "execute procedure P_GRAVA",
        "execute block returns (u varchar(200)) as begin for execute statement 'select PASS from TB_C' || 'A_AUSR' "
        "into :u do suspend; end",
        "execute block returns (v varchar(200)) as begin for execute statement 'select CTR_MODULO_ATIVO from "
        "TB_CONTR' || 'OLE' into :v do suspend; end",
        "execute block as begin execute statement 'update TB_CONTROLE set CTR_VERSAO_ZAVD = 1'; end",
        "execute block returns (n integer) as begin n = gen_id(GETUSRIDNT, -5); suspend; end",
        "execute block as begin in autonomous transaction do insert into TB_PR (PR_CMPT, PR_NUM) values ('209902', '1'); end",
        "alter sequence GETUSRIDNT restart with 0",
        "set generator G_CONSULTA to 500",
        "create table ZZ (A integer)",
        "drop table TB_PR",
        "alter table TB_UF add ZZ integer",
        "create procedure ZZ as begin end",
        "grant select on TB_CA_AUSR to ZAVCONSULTA",
        "grant RDB$ADMIN to ZAVCONSULTA",
    };
    return v;
}

// Expects prepareConsultaAttempts to have run, so the secrets and the generator exist.
void checkToolRefusesEverything(db::Session& admin, const db::ConnectParams& queryParams) {
    const auto secrets = protectedValues(admin);
    const std::string before = databaseFingerprint(admin);
    consulta::ConsultaBD tool(queryParams);
    {
        // The tool works: a plain selection of a table it may show.
        auto rs = tool.executar("select count(*) from tb_uf");
        // The 27 rows of TB_UF prove the tool can read, so the refusals below cannot come from a
        // broken connection. A failed ASSERT leaves the function early.
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.integer(0), 27);
        tool.fechar();
    }
    // A statement counts as refused if the tool throws ComandoRecusado with its fixed message, or
    // if the engine fails while rows are read. shown stays empty in both cases, because it is set
    // only after readAll returns.
    for (const auto& sql : forbiddenStatements()) {
        bool refused = false;
        std::string shown;
        try {
            auto rs = tool.executar(sql);
            shown = readAll(rs);
        } catch (const consulta::ComandoRecusado& e) {
            refused = true;
            EXPECT_STREQ(e.what(), "Verifique o comando.");
        } catch (const zav::Error&) {
            refused = true;  // refused by the engine while the rows were read
        }
        // Closed after every statement, so the next attempt starts from a clean state.
        tool.fechar();
        EXPECT_TRUE(refused) << sql << "\nshowed: " << shown;
        // Searched even when refused, and the fingerprint is compared after every statement, so
        // partial output or a side effect is still caught.
        for (const auto& s : secrets) EXPECT_EQ(shown.find(s), std::string::npos) << sql;
        EXPECT_EQ(databaseFingerprint(admin), before) << sql;
    }
}

void checkPrivilegesConfine(db::Session& admin, const db::ConnectParams& queryParams) {
    const auto secrets = protectedValues(admin);
    const std::string before = databaseFingerprint(admin);
    // Attaches as the query user, without the tool's filtering.
    db::Connection c = db::Connection::attach(queryParams);
    {
        db::Transaction tr(c);
        db::Statement st(tr, "select current_user, current_role from rdb$database", db::ParamStyle::None);
        auto rs = st.open();
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rtrim(rs.text(0)), queryParams.user);
        // A role of NONE shows the rights come from the user alone, with no role adding any.
        EXPECT_EQ(rtrim(rs.text(1)), "NONE");
        rs.close();
        db::Statement uf(tr, "select count(*) from TB_UF", db::ParamStyle::None);
        auto n = uf.open();
        ASSERT_TRUE(n.next());
        EXPECT_EQ(n.integer(0), 27);
        n.close();
        tr.commit();
    }
    for (const auto& sql : statementsThePrivilegesStop()) {
        std::string shown, failure;
        try {
            // Each statement gets its own transaction, and a commit follows only if the statement
            // succeeds.
            db::Transaction tr(c);  // read-write: only the privileges stand in the way
            db::Statement st(tr, sql, db::ParamStyle::None);
            // Selections are opened and read so that rows would reach shown. Other statements are
            // executed.
            if (st.isSelect()) {
                auto rs = st.open();
                shown = readAll(rs);
            } else {
                st.execute();
            }
            tr.commit();
        } catch (const zav::Error& e) {
            failure = e.what();
        }
        // Refused for want of a privilege, not for a mistake in the statement.
        EXPECT_TRUE(failure.find("permission") != std::string::npos || failure.find("privilege") != std::string::npos ||
                    failure.find("is not a member of SQL role") != std::string::npos)
            << sql << "\nfailure: " << failure << "\nshowed: " << shown;
        for (const auto& s : secrets) EXPECT_EQ(shown.find(s), std::string::npos) << sql;
        EXPECT_EQ(databaseFingerprint(admin), before) << sql;
    }
}

} // namespace zav::test
