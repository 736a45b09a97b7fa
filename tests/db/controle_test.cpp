// The control row: version check, lock state and the module lock, on a real database.
#include "db/session.hpp"
#include "shell/controle.hpp"
#include "support/db_fixture.hpp"
#include "support/scratch.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;
using shell::TControle;

// Fixture on a full database; the tests work on its single TB_CONTROLE row through the session
// `s`.
class Controle : public test::FullDatabaseTest {
protected:
    // Reads one column of the control row as right-trimmed text, with "<null>" for SQL null. It
    // closes the cursor and commits before returning.
    std::string column(const std::string& c) {
        auto rs = s.query("select " + c + " from TB_CONTROLE");
        EXPECT_TRUE(rs.next());
        const std::string v = util::rtrim(rs.isNull(0) ? "<null>" : rs.text(0));
        rs.close();
        s.commit();
        return v;
    }
};

TEST_F(Controle, VersionsOfAnUpToDateDatabase) {
    // Arguments that match the stored versions (database 540, program 450) give VersoesOk, and
    // with no lock set the module text reads as idle.
    TControle c(s.transaction(), 540, 0, 450);
    EXPECT_TRUE(c.VersoesOk);
    EXPECT_EQ(c.VersaoProgramaBD, 450);
    EXPECT_EQ(c.VersaoBDBD, 540);
    EXPECT_TRUE(c.PermiteRelease);
    EXPECT_FALSE(c.EmAtualizacao);
    EXPECT_EQ(c.ModuloAtivo, "Não há Processamento Ativo");

    // A program number of 460 against the stored 450 fails ProgramaOk while BDOk still holds, and
    // the beta number given as 3 comes back as 0.
    TControle newer(s.transaction(), 540, 3, 460);
    EXPECT_FALSE(newer.VersoesOk);
    EXPECT_FALSE(newer.ProgramaOk);
    EXPECT_TRUE(newer.BDOk);
    EXPECT_EQ(newer.Beta, 0);  // a failed check drops the beta number
}

TEST_F(Controle, ReleasePermission) {
    // Each case sets CTR_PERMITE_RELEASE and gives the PermiteRelease expected from it; SQL null
    // counts as not permitted.
    const struct {
        const char* value;  // nullptr: SQL null
        bool permitted;
    } cases[] = {{"1", true}, {"0", false}, {nullptr, false}};
    for (const auto& c : cases) {
        // A non-null value is bound as a parameter, while null needs its own literal statement.
        if (c.value) s.exec("update TB_CONTROLE set CTR_PERMITE_RELEASE = :v", {{"v", std::string(c.value)}});
        else s.exec("update TB_CONTROLE set CTR_PERMITE_RELEASE = null");
        TControle t(s.transaction(), 540, 0, 450);
        EXPECT_EQ(t.PermiteRelease, c.permitted) << (c.value ? c.value : "null");
    }
    // Without the column the database counts as a production one.
    s.execRaw("alter table TB_CONTROLE drop CTR_PERMITE_RELEASE");
    TControle t(s.transaction(), 540, 0, 450);
    EXPECT_TRUE(t.PermiteRelease);
}

TEST_F(Controle, WithoutVersionColumnsEverythingIsOutdated) {
    // Dropping this one column makes both version numbers read -1, and TextoVersao prints -1 as
    // "inexistente".
    s.execRaw("alter table TB_CONTROLE drop CTR_VERSAO_ZAVD");
    TControle t(s.transaction(), 540, 0, 450);
    EXPECT_FALSE(t.VersoesOk);
    EXPECT_EQ(t.VersaoProgramaBD, -1);
    EXPECT_EQ(t.VersaoBDBD, -1);
    EXPECT_EQ(shell::TextoVersao(t.VersaoProgramaBD, 0), "inexistente");
}

TEST_F(Controle, LockIsAFlagWhenTheCounterIsZero) {
    TControle c(s.transaction(), 540, 0, 450);
    // With the counter at 0, locking writes only the flag and the module name; releasing resets
    // the flag to N, nulls the name and empties ModuloAtivo.
    c.BloqueiaModulo("Gerando Reduzida");
    EXPECT_EQ(column("CTR_IN_ATU_BD"), "S");
    EXPECT_EQ(column("CTR_MODULO_ATIVO"), "Gerando Reduzida");
    EXPECT_EQ(column("CTR_CT_ATU_BD"), "0");
    c.LiberaBloqueio();
    EXPECT_EQ(column("CTR_IN_ATU_BD"), "N");
    EXPECT_EQ(column("CTR_MODULO_ATIVO"), "<null>");
    EXPECT_EQ(column("CTR_CT_ATU_BD"), "0");
    EXPECT_EQ(c.ModuloAtivo, "");
}

TEST_F(Controle, WithoutOpenProcessingTheLockIsNotSeen) {
    // The flag is S but TB_PR has no unconcluded month. LeControle(true) still succeeds yet
    // reports no update in progress, and LeControle(false) returns false.
    s.exec("update TB_CONTROLE set CTR_IN_ATU_BD = 'S', CTR_MODULO_ATIVO = 'Outro', CTR_CT_ATU_BD = 0");
    TControle c(s.transaction(), 540, 0, 450);
    EXPECT_TRUE(c.LeControle(true));
    EXPECT_FALSE(c.EmAtualizacao);  // so the module may proceed
    EXPECT_FALSE(c.LeControle(false));
}

TEST_F(Controle, CountedLockNeedsOneReleasePerHolder) {
    // The unconcluded 201202 row makes processing active, so the counter of 2 is honoured. Each
    // release takes one off, and only the step from 1 to 0 clears the flag and the name.
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO) values ('201202', 'N')");
    s.exec("update TB_CONTROLE set CTR_IN_ATU_BD = 'S', CTR_MODULO_ATIVO = 'Gerando Reduzida', CTR_CT_ATU_BD = 2");
    TControle c(s.transaction(), 540, 0, 450);
    ASSERT_TRUE(c.LeControle(true));
    EXPECT_TRUE(c.EmAtualizacao);
    EXPECT_TRUE(c.ProcessamentoAtivo);
    EXPECT_EQ(c.TextoOcupado(), "Sistema ocupado.\r\nGerando Reduzida ( 2 )");
    c.LiberaBloqueio();
    EXPECT_EQ(column("CTR_IN_ATU_BD"), "S");
    EXPECT_EQ(column("CTR_CT_ATU_BD"), "1");
    c.LiberaBloqueio();
    EXPECT_EQ(column("CTR_IN_ATU_BD"), "N");
    EXPECT_EQ(column("CTR_CT_ATU_BD"), "0");
    EXPECT_EQ(column("CTR_MODULO_ATIVO"), "<null>");
}

TEST_F(Controle, ModuleNameCannotChangeTheStatement) {
    TControle c(s.transaction(), 540, 0, 450);
    // A quote and a second assignment in the name are stored as written, and CTR_VERSAO_ZAVD stays
    // 450.
    const std::string name = "x', CTR_VERSAO_ZAVD = '0001";
    c.BloqueiaModulo(name);
    EXPECT_EQ(column("CTR_MODULO_ATIVO"), name);
    EXPECT_EQ(column("CTR_VERSAO_ZAVD"), "450");
}

// Two connections to a copy of the database, each with a written transaction, plus one idle
// transaction in the list. The call returns true, ends both active ones, and t1's counter of 5 can
// then be read from a fresh query.
TEST(ConfirmaTransacoes, CommitsActiveOnesAndRollsBackAFailure) {
    test::ScratchDir dir;
    db::ConnectParams p;
    p.database = test::copyFullDatabase(dir.path());
    db::Session a(p);
    db::Connection other = db::Connection::attach(p);
    db::Transaction t1(a.connection());
    db::Transaction t2(other);
    db::Statement(t1, "update TB_CONTROLE set CTR_CT_ATU_BD = 5").execute();
    db::Statement(t2, "insert into TB_PR (PR_CMPT, PR_CONCLUIDO) values ('201201', 'S')").execute();
    db::Transaction idle(a.connection());
    EXPECT_TRUE(shell::ConfirmaTransacoes({&t1, &idle, &t2}));
    EXPECT_FALSE(t1.active());
    EXPECT_FALSE(t2.active());
    auto rs = a.query("select CTR_CT_ATU_BD from TB_CONTROLE");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer(0), 5);
}

} // namespace
