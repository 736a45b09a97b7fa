// The module lock of the REDUZIDA generation on a real control row: taken and given back, the
// busy notice while another module holds it, whether or not a month is open, and a lock of this
// program's modules left by a connection that is gone.
#include "db/session.hpp"
#include "reduzida/reduzida_lock.hpp"
#include "release/ladder.hpp"
#include "shell/controle.hpp"
#include "support/db_fixture.hpp"
#include "support/scratch.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;

class ReduzidaLockTest : public test::FullDatabaseTest {
protected:
    std::string lockRow() {
        auto rs = s.query("select CTR_IN_ATU_BD, CTR_CT_ATU_BD, CTR_MODULO_ATIVO from TB_CONTROLE");
        EXPECT_TRUE(rs.next());
        std::string r;
        for (int i = 0; i < 3; ++i) r += util::rtrim(rs.isNull(i) ? "<null>" : rs.text(i)) + "|";
        rs.close();
        s.commit();
        return r;
    }
    shell::TControle controle() {
        return shell::TControle(s.transaction(), release::kVersaoBanco, release::kVersaoBeta, release::kVersaoPrograma);
    }
};

TEST_F(ReduzidaLockTest, States) {
    const struct {
        const char* what;
        bool openProcessing;
        const char* flag;
        int counter;
        const char* module;
        bool busy;
        const char* busyText;
        const char* whileHeld;
        const char* after;
    } cases[] = {
        {"free", false, "N", 0, "", false, "", "S|0|Gerando Reduzida|", "N|0|<null>|"},
        {"free with an open processing", true, "N", 0, "", false, "", "S|0|Gerando Reduzida|", "N|0|<null>|"},
        // The row's flag counts by itself: no open month is needed for the lock to hold.
        {"held by another module, no open processing", false, "S", 0, "Importando DTS (outra estação)", true,
         "Sistema ocupado.\r\nImportando DTS (outra estação)", "S|0|Importando DTS (outra estação)|",
         "S|0|Importando DTS (outra estação)|"},
        {"held by another module", true, "S", 2, "Importando DTS (outra estação)", true,
         "Sistema ocupado.\r\nImportando DTS (outra estação) ( 2 )", "S|2|Importando DTS (outra estação)|",
         "S|2|Importando DTS (outra estação)|"},
        {"held by a module of another program, no counter", true, "S", 0, "Atualizando", true,
         "Sistema ocupado.\r\nAtualizando", "S|0|Atualizando|", "S|0|Atualizando|"},
        {"flag without a module name", false, "S", 0, "", true, "Sistema ocupado.\r\n", "S|0|<null>|", "S|0|<null>|"},
        // Left by a generation whose program was killed: no connection carries it any more.
        {"left by a killed generation", false, "S", 0, "Gerando Reduzida", false, "", "S|0|Gerando Reduzida|",
         "N|0|<null>|"},
        {"left by a killed import", true, "S", 1, "Importando DTS", false, "", "S|1|Gerando Reduzida|", "N|1|<null>|"},
    };
    for (const auto& c : cases) {
        s.exec("delete from TB_PR");
        if (c.openProcessing) s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'N', '1')");
        s.exec("update TB_CONTROLE set CTR_IN_ATU_BD = :f, CTR_CT_ATU_BD = :c, CTR_MODULO_ATIVO = :m",
               {{"f", std::string(c.flag)}, {"c", std::int64_t{c.counter}},
                {"m", *c.module ? db::Value{std::string(c.module)} : db::Value{db::Null{}}}});
        auto t = controle();
        {
            reduzida::ReduzidaLock lock(t);
            EXPECT_EQ(lock.busy(), c.busy) << c.what;
            EXPECT_EQ(lock.held(), !c.busy) << c.what;
            if (c.busy) { EXPECT_EQ(lock.busyText(), c.busyText) << c.what; }
            EXPECT_EQ(lockRow(), c.whileHeld) << c.what;
        }  // given back when it goes out of scope, whatever happened meanwhile
        EXPECT_EQ(lockRow(), c.after) << c.what;
    }
}

TEST_F(ReduzidaLockTest, ExplicitReleaseHappensOnce) {
    auto t = controle();
    reduzida::ReduzidaLock lock(t);
    ASSERT_TRUE(lock.held());
    lock.release();
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lockRow(), "N|0|<null>|");
    // Another holder takes it now; the first lock's end must not release it again.
    s.exec("update TB_CONTROLE set CTR_IN_ATU_BD = 'S', CTR_CT_ATU_BD = 0, CTR_MODULO_ATIVO = 'Outro'");
    lock.release();
    EXPECT_EQ(lockRow(), "S|0|Outro|");
}

// The holder of a lock is a live connection: while it lives, nobody else gets the lock, not
// even by the rule that frees locks left by killed programs; once it is gone, the next one
// does.
TEST_F(ReduzidaLockTest, ALockHeldByALiveConnectionHoldsUntilItEnds) {
    auto other = std::make_unique<db::Session>(s.connection().params());
    auto holder = std::make_unique<shell::TControle>(other->transaction(), 0, 0, 0);
    ASSERT_TRUE(holder->TentaBloquear(shell::kModuloImportandoDTS));
    for (int i = 0; i < 2; ++i) {
        auto t = controle();
        reduzida::ReduzidaLock lock(t);
        EXPECT_TRUE(lock.busy());
        EXPECT_EQ(lock.busyText(), "Sistema ocupado.\r\nImportando DTS");
    }
    EXPECT_EQ(lockRow(), "S|0|Importando DTS|");
    // The holder's program ends without giving the lock back; its connection goes with it.
    holder.reset();
    other.reset();
    EXPECT_EQ(lockRow(), "S|0|Importando DTS|");
    auto t = controle();
    reduzida::ReduzidaLock lock(t);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(lockRow(), "S|0|Gerando Reduzida|");
}

} // namespace
