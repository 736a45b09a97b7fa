// Lookups, the after-log-on decisions and the program's user-event statements on a real
// consolidated database.
#include "db/session.hpp"
#include "schema/month_tables.hpp"
#include "shell/after_logon.hpp"
#include "shell/config_module.hpp"
#include "shell/lookups.hpp"
#include "support/db_fixture.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;

// Tests here use the base fixture's session `s` and its database file `file`; `count` adds a
// helper for queries that answer one number.
class ShellDb : public test::FullDatabaseTest {
protected:
    // Reads column 0 of the first row, which is the single value a `select count(*)` answers, then
    // closes the result set.
    std::int64_t count(const std::string& sql, const db::Params& p = {}) {
        auto rs = s.query(sql, p);
        rs.next();
        const auto n = rs.integer(0);
        rs.close();
        // Commits after each read so the test's next statement does not run inside this read's
        // transaction.
        s.commit();
        return n;
    }
};

TEST_F(ShellDb, LookupsAnswerTheNameOrNotFound) {
    // Emptying TB_GESTOR first leaves only the row inserted below for the gestor lookups to find.
    s.exec("delete from TB_GESTOR");
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values ('E350000000', 'SECRETARIA')");
    s.exec("insert into TB_C_D (C_D_COD_TAB, C_D_COD_ITEM, C_D_CMPT_INI, C_D_CMPT_FIM, C_D_DESCRICAO) "
           "values ('T1', '01', '200801', '999999', 'ITEM UM')");
    s.exec("insert into TU_CID (CO_CID, NO_CID, TU_CID_CMPT_INI, TU_CID_CMPT_FIM) values ('A000', 'COLERA', '200801', '201112')");
    s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) "
           "values ('0301010010', 'CONSULTA', '201201', '999999')");
    // Lookups is built on the session's transaction, so it reads the rows inserted above, which
    // are not yet committed.
    shell::Lookups l(s.transaction());
    const std::string nf = shell::kNaoEncontrado;
    // UF 35 and municipality 355030 are not inserted here; the test expects the database to hold
    // them already.
    EXPECT_EQ(l.Pega_sigla_uf(35), "SP");
    EXPECT_EQ(l.Pega_nome_uf(99), nf);
    EXPECT_EQ(l.Pega_nome_mun("355030"), "São Paulo");
    EXPECT_EQ(l.Pega_nome_mun("000000"), nf);
    EXPECT_EQ(l.pega_nome_gestor("E350000000"), "SECRETARIA");
    EXPECT_EQ(l.pega_nome_gestor("M355030000"), nf);
    // The item is valid from 200801 to 999999, so 201202 falls inside. The CID range
    // 200801..201112 includes its last month, so 201112 is found and 201201 is not.
    EXPECT_EQ(l.Pega_c_d_descricao("T1", "01", "201202"), "ITEM UM");
    EXPECT_EQ(l.Pega_c_d_descricao("T1", "01", "200712"), nf);  // before its validity
    EXPECT_EQ(l.pega_cid_descricao("A000", "201112"), "COLERA");
    EXPECT_EQ(l.pega_cid_descricao("A000", "201201"), nf);  // after its validity
    // The procedure is valid only from 201201, so 201112 comes before its validity.
    EXPECT_EQ(l.pega_nome_proced("0301010010", "201202"), "CONSULTA");
    EXPECT_EQ(l.pega_nome_proced("0301010010", "201112"), nf);
    // A quote in a code is a value like any other; a code longer than its column matches nothing.
    EXPECT_EQ(l.Pega_nome_mun("x' or '1'='1"), nf);
    EXPECT_EQ(l.Pega_nome_mun("'or'1"), nf);
}

TEST_F(ShellDb, ProviderNamesFallBackToTheHospital) {
    s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_CNPJ, HA_CNPJ_MANTENEDORA, "
           "HA_NO_ARQ_REMESSA) values ('E350000000', '1234567', '201201', '999999', 'HOSPITAL A', '11111111000111', "
           "'22222222000122', 'R')");
    s.exec("insert into TB_PRESTADOR (PREST_OE_GESTOR, PREST_IDENT, PREST_DOC, PREST_CMPT_INI, PREST_CMPT_FIM, "
           "PREST_DESCRICAO, PREST_NO_ARQ_REMESSA) values ('E350000000', '3', '033333333000133', '201201', '999999', "
           "'CLINICA B', 'R')");
    shell::Lookups l(s.transaction());
    const std::string nf = shell::kNaoEncontrado;
    // The cases trace the fallbacks. A document equal to PREST_DOC gives the provider's name, and
    // one equal to the maintainer's CNPJ gives "MANTENEDORA DE " and the hospital name. One equal
    // to the hospital's CNPJ gives the hospital name, and an unknown document with ident 5 still
    // falls back to the hospital by CNES. With ident 3, an unknown document finds nothing even
    // when the CNES matches.
    const struct {
        const char *ident, *doc, *cnes, *expected;
    } tc[] = {
        {"3", "033333333000133", "1234567", "CLINICA B"},
        {"3", "022222222000122", "1234567", "MANTENEDORA DE HOSPITAL A"},
        {"3", "011111111000111", "1234567", "HOSPITAL A"},
        {"5", "099999999000199", "1234567", "HOSPITAL A"},
        {"3", "099999999000199", "1234567", "** NAO ENCONTRADO **"},
        {"3", "099999999000199", "7654321", "** NAO ENCONTRADO **"},
    };
    // The document is streamed into a failure message to name the failing case. Gestor E350000000
    // and month 201202 fall within every inserted row's validity.
    for (const auto& c : tc) EXPECT_EQ(l.pega_nome_tc_cnpj(c.ident, c.doc, "E350000000", c.cnes, "201202"), c.expected) << c.doc;

    // Here the provider is found by its full document.
    EXPECT_EQ(l.Pega_descricao_tc("E350000000", "3", "033333333000133", "201202"), "CLINICA B");
    // Characters 9 to 15 of the document are the hospital's CNES.
    EXPECT_EQ(l.Pega_descricao_tc("E350000000", "3", "000000001234567", "201202"), "HOSPITAL A");
    // 7654321 is no hospital's CNES, so nothing is found.
    EXPECT_EQ(l.Pega_descricao_tc("E350000000", "3", "000000007654321", "201202"), nf);
}

// A month counts as concluded only when its TB_PR row has PR_CONCLUIDO 'S'. Having no row, or a
// row with 'N', both answer false.
TEST_F(ShellDb, ChecaPrConcluido) {
    s.exec("delete from TB_PR");
    EXPECT_FALSE(schema::competenciaConcluida(s.transaction(), "201202"));
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO) values ('201202', 'N')");
    EXPECT_FALSE(schema::competenciaConcluida(s.transaction(), "201202"));
    s.exec("update TB_PR set PR_CONCLUIDO = 'S'");
    EXPECT_TRUE(schema::competenciaConcluida(s.transaction(), "201202"));
    // The update marked every row, but 201201 has no row at all.
    EXPECT_FALSE(schema::competenciaConcluida(s.transaction(), "201201"));
}

// With default settings and an empty TB_GESTOR, the result carries an empty gestor code, UF 0 and
// municipality "000000".
TEST_F(ShellDb, AfterLogonWithCompatibleVersions) {
    shell::DeploymentSettings d;
    s.exec("delete from TB_GESTOR");
    // The lambda supplies the server version text that afterLogon compares with the configured
    // server family.
    auto r = shell::afterLogon(s.transaction(), d, [] { return std::string("LI-V3.0.11.33637 Firebird 3.0"); });
    EXPECT_EQ(r.codGestor, "");
    EXPECT_EQ(r.codUF, 0);
    EXPECT_EQ(r.codMun, "000000");
    // The caption is the fixed title plus statusVersao, whose leading blank gives the double space
    // before "Versão".
    EXPECT_EQ(r.statusVersao, " Versão 4.50");
    EXPECT_EQ(r.caption, "Sistema de Consolidação de DTS -  Versão 4.50");
    EXPECT_TRUE(r.versoesCompativeis);
    EXPECT_FALSE(r.mensagemServidor);
    EXPECT_TRUE(r.checaVersaoInfo);
    EXPECT_FALSE(r.restringeMenus);

    const struct {
        const char* oe;
        const char* codGestor;
    } gestores[] = {{"E", ""}, {"E350000000", " "}};
    for (const auto& g : gestores) {
        s.exec("delete from TB_GESTOR");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:p, 'G')", {{"p", std::string(g.oe)}});
        EXPECT_EQ(shell::afterLogon(s.transaction(), d, [] { return std::string("LI-V3.0.11"); }).codGestor, g.codGestor)
            << g.oe;
        // The rule the command line applies for the same label.
        EXPECT_EQ(shell::codGestorAposLogon(s.transaction()), g.codGestor) << g.oe;
    }

    // Another server family: the message names the configured one and the program ends; the
    // notice still runs.
    r = shell::afterLogon(s.transaction(), d, [] { return std::string("WI-V1.5.5.4926 Firebird 1.5"); });
    // The assertion stops the test before the empty optional would be dereferenced below.
    ASSERT_TRUE(r.mensagemServidor);
    EXPECT_EQ(*r.mensagemServidor, "A versão do FIREBIRD WI-V1.5.5.4926 Firebird 1.5 não é suportada pelo ZAVDTS.\n"
                                   "Utilize a Firebird 3.0 disponivel no site do zavd");
    EXPECT_TRUE(r.encerraPrograma);
    EXPECT_TRUE(r.checaVersaoInfo);
    // The unknown-server marker is never taken as a supported server.
    EXPECT_FALSE(shell::servidorSuportado(shell::kServidorDesconhecido, d));

    // The real server of this machine belongs to the configured family.
    db::ConnectParams conexao;
    // versaoServidor is given the fixture's own database file, so the version it reports comes
    // from the server this test runs on.
    conexao.database = file;
    EXPECT_TRUE(shell::servidorSuportado(shell::versaoServidor(conexao), d));
}

TEST_F(ShellDb, AfterLogonWithIncompatibleVersions) {
    shell::DeploymentSettings d;
    // serverAsked must stay 0. A version mismatch read from TB_CONTROLE is therefore decided
    // without calling the server lambda.
    int serverAsked = 0;
    const auto server = [&] {
        ++serverAsked;
        return std::string("LI-V3.0");
    };
    const struct {
        const char *zavd, *bdzav, *permite;
        const char* message;
    } cases[] = {
        {"0460", "0540", "1", "Versão incompatível com o Banco de Dados.\r\nAtualize o Programa ZAVDTS.exe (Versão: 4.60)"},
        {"0440", "0540", "1", "Versão incompatível com o Banco de Dados.\r\nAtualize o Banco de Dados BDDTS.FDB"},
        {"0450", "0530", "1", "Versão incompatível com o Banco de Dados.\r\nAtualize o Banco de Dados BDDTS.FDB"},
        {"0460", "0530", "1",
         "Versão incompatível com o Banco de Dados.\r\nAtualize o Programa ZAVDTS.exe (Versão: 4.60)\r\n"
         "Atualize o Banco de Dados BDDTS.FDB"},
        {"0450", "0540", "0", "O Banco de Dados não é de produção."},
    };
    for (const auto& c : cases) {
        // The update has no where clause, so it sets every TB_CONTROLE row.
        s.exec("update TB_CONTROLE set CTR_VERSAO_ZAVD = :z, CTR_VERSAO_BDZAV = :b, CTR_PERMITE_RELEASE = :p",
               {{"z", std::string(c.zavd)}, {"b", std::string(c.bdzav)}, {"p", std::string(c.permite)}});
        const auto r = shell::afterLogon(s.transaction(), d, server);
        EXPECT_FALSE(r.versoesCompativeis) << c.zavd;
        EXPECT_TRUE(r.restringeMenus);
        EXPECT_EQ(r.mensagemVersao, c.message) << c.zavd << "/" << c.bdzav;
        // An incompatible pair restricts the menus and skips the version-info check, while the
        // caption stays the same.
        EXPECT_FALSE(r.checaVersaoInfo);
        EXPECT_EQ(r.caption, "Sistema de Consolidação de DTS -  Versão 4.50");
    }
    EXPECT_EQ(serverAsked, 0);
}

TEST_F(ShellDb, UserEventsFollowTheUsersWithParameters) {
    const std::string quoted = "o'brien";
    // Names are bound as parameters so the quote in o'brien is stored as written. Only o'brien is
    // an authoriser of E350000000.
    s.exec("insert into TB_AUTUSR (AU_USRAUT, AU_OE_GESTOR) values (:u, 'E350000000')", {{"u", quoted}});
    s.exec("insert into TB_AUTUSR (AU_USRAUT, AU_OE_GESTOR) values ('outro', 'E350000000')");
    s.exec("insert into TB_AUTORIZADOR (AU_OE_GESTOR, AU_USUARIO) values ('E350000000', :u)", {{"u", quoted}});
    s.exec("insert into TB_AUTORIZADOR (AU_OE_GESTOR, AU_USUARIO) values ('E350000001', 'outro')");
    shell::TDMConfig config(s.transaction());

    // Each event returns an empty optional on success. The rename reaches both TB_AUTUSR and
    // TB_AUTORIZADOR, and the quote is doubled only inside the SQL literals below.
    EXPECT_FALSE(shell::aoTrocarNomeUsuario(config, quoted, "o'neil"));
    EXPECT_EQ(count("select count(*) from TB_AUTUSR where AU_USRAUT = 'o''neil'"), 1);
    EXPECT_EQ(count("select count(*) from TB_AUTORIZADOR where AU_USUARIO = 'o''neil'"), 1);
    EXPECT_EQ(count("select count(*) from TB_AUTUSR where AU_USRAUT = 'outro'"), 1);

    // Only a former authoriser loses his authoriser rows.
    EXPECT_FALSE(shell::aoTrocarTipoUsuario(config, "o'neil", "O", "M"));
    EXPECT_EQ(count("select count(*) from TB_AUTORIZADOR where AU_USUARIO = 'o''neil'"), 1);
    EXPECT_FALSE(shell::aoTrocarTipoUsuario(config, "o'neil", "Z", "O"));
    EXPECT_EQ(count("select count(*) from TB_AUTORIZADOR where AU_USUARIO is null"), 1);

    // Removing outro deletes its TB_AUTUSR row and nulls its TB_AUTORIZADOR user, which leaves two
    // null rows.
    EXPECT_FALSE(shell::aoRemoverUsuario(config, "outro"));
    EXPECT_EQ(count("select count(*) from TB_AUTUSR"), 1);
    EXPECT_EQ(count("select count(*) from TB_AUTORIZADOR where AU_USUARIO is null"), 2);

    // A failing statement is rolled back and its text answered.
    const auto failure = shell::aoTrocarNomeUsuario(config, "o'neil", std::string(61, 'x'));
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
    EXPECT_EQ(count("select count(*) from TB_AUTUSR where AU_USRAUT = 'o''neil'"), 1);
}

// qry_TB_PR answers the months latest first: rows inserted as 201112, 201202, 201201 come back as
// 201202, 201201, 201112.
TEST_F(ShellDb, ConfigurationModuleListsProcessedMonthsLatestFirst) {
    s.exec("delete from TB_PR");
    for (const char* c : {"201112", "201202", "201201"})
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO) values (:c, 'S')", {{"c", std::string(c)}});
    shell::TDMConfig config(s.transaction());
    auto rs = config.qry_TB_PR();
    std::string order;
    while (rs.next()) order += rs.text("PR_CMPT") + " ";
    EXPECT_EQ(order, "201202 201201 201112 ");
}

} // namespace
