// The module lock of the REDUZIDA generation on a real control row: taken and given back, the
// busy notice while another module holds it, and the flag that counts only with an open
// processing.
#include "db/session.hpp"
#include "reduzida/module_lock.hpp"
#include "release/ladder.hpp"
#include "shell/controle.hpp"
#include "support/db_fixture.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;

class ReduzidaLockTest : public test::FullDatabaseTest {
protected:
    std::string lockRow() {
        auto rs = s.query("select CTR_IN_ATU_BD, CTR_CT_ATU_BD, CTR_MODULO_ATIVO from TB_CONTROLE");
        EXPECT_TRUE(rs.next());
        std::string r;
        for (int i = 0; i < 3; ++i) {
            std::string v = rs.isNull(i) ? "<null>" : rs.text(i);
            while (!v.empty() && v.back() == ' ') v.pop_back();
            r += v + "|";
        }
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
        bool busy;
        const char* busyText;
        const char* whileHeld;
        const char* after;
    } cases[] = {
        {"free", false, "N", 0, false, "", "S|0|Gerando Reduzida|", "N|0|<null>|"},
        {"flag without an open processing", false, "S", 0, false, "", "S|0|Gerando Reduzida|", "N|0|<null>|"},
        {"free with an open processing", true, "N", 0, false, "", "S|0|Gerando Reduzida|", "N|0|<null>|"},
        {"held by another module", true, "S", 2, true, "Sistema ocupado.\r\nImportando DTS ( 2 )",
         "S|2|Importando DTS|", "S|2|Importando DTS|"},
        {"held by another module, no counter", true, "S", 0, true, "Sistema ocupado.\r\nImportando DTS",
         "S|0|Importando DTS|", "S|0|Importando DTS|"},
    };
    for (const auto& c : cases) {
        s.exec("delete from TB_PR");
        if (c.openProcessing) s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'N', '1')");
        s.exec("update TB_CONTROLE set CTR_IN_ATU_BD = :f, CTR_CT_ATU_BD = :c, CTR_MODULO_ATIVO = :m",
               {{"f", std::string(c.flag)}, {"c", std::int64_t{c.counter}},
                {"m", std::string(c.flag) == "S" && c.openProcessing ? db::Value{std::string("Importando DTS")}
                                                                      : db::Value{db::Null{}}}});
        auto t = controle();
        {
            reduzida::ReduzidaLock lock(t);
            EXPECT_EQ(lock.busy(), c.busy) << c.what;
            EXPECT_EQ(lock.held(), !c.busy) << c.what;
            if (c.busy) EXPECT_EQ(lock.busyText(), c.busyText) << c.what;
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

} // namespace
