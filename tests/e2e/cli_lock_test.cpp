// The module lock between programs: this test program holds it on its own connection while
// zavdts-cli runs as a second process on the same embedded database file.
#include "e2e/cli_archive_fixture.hpp"
#include "shell/controle.hpp"
#include "shell/module_lock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

namespace fs = std::filesystem;
using zav::test::RunResult;

namespace {

class CliLock : public zav::test::CliArchives {
protected:
    std::string db;

    void SetUp() override {
        CliArchives::SetUp();
        db = newDatabase("bddts.fdb");
    }
    fs::path generate(const std::string& month) {
        return CliArchives::generate({"--month", month, "--admissions", "20"});
    }
    RunResult cli(std::vector<std::string> args) const { return CliArchives::cli(db, std::move(args)); }
    std::int64_t count(const std::string& sql) {
        zav::db::ConnectParams p;
        p.database = db;
        zav::db::Session s(p);
        auto rs = s.query(sql);
        return rs.next() ? rs.integer(0) : -1;
    }
    void setLock(const std::string& module) {
        zav::db::ConnectParams p;
        p.database = db;
        zav::db::Session s(p);
        s.exec("update TB_CONTROLE set CTR_IN_ATU_BD = 'S', CTR_MODULO_ATIVO = :m", {{"m", module}});
    }
};

// This program's own connection, holding the lock for a module as a running program does.
struct Holder {
    zav::db::Session session;
    zav::shell::TControle controle;
    explicit Holder(const std::string& db)
        : session([&] {
              zav::db::ConnectParams p;
              p.database = db;
              return p;
          }()),
          controle(session.transaction(), 0, 0, 0) {}
};

} // namespace

TEST_F(CliLock, ImportAndReduzidaExcludeEachOtherAndALeftLockIsClearedByHand) {
    const fs::path feb = generate("201202");
    const fs::path mar = generate("201203");
    ASSERT_EQ(cli({"import", feb.string()}).exitCode, 0);
    const std::string gestor = "M355030000";
    fs::create_directories(dir / "out");
    const std::vector<std::string> reduzida = {"reduzida", "--gestor", gestor, "--cmpt", "201202", "--dir", (dir / "out").string()};

    struct Case {
        const char* holder;  // module held by a live connection of this program
        const char* left;    // or a lock left in the row by nobody alive
        std::vector<std::string> args;
        int exit;
        std::string errHas;
    };
    const Case cases[] = {
        {"Gerando Reduzida", "", {"import", mar.string()}, 4, "Sistema ocupado.\nGerando Reduzida\n"},
        {"Importando DTS", "", reduzida, 4, "Sistema ocupado.\nImportando DTS\n"},
        {"", "Atualizando Base", {"import", mar.string()}, 4, "Sistema ocupado.\nAtualizando Base\n"},
        {"", "Atualizando Base", reduzida, 4, "Sistema ocupado.\nAtualizando Base\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.holder) + c.left + " / " + c.args[0]);
        std::unique_ptr<Holder> holder;
        if (*c.holder) {
            holder = std::make_unique<Holder>(db);
            ASSERT_TRUE(holder->controle.TentaBloquear(c.holder));
        } else {
            setLock(c.left);
        }
        const RunResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << r.out << r.err;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        // Refused before touching anything; the holder keeps its lock.
        EXPECT_EQ(count("select count(*) from tb_estagio_remessa"), 1);
        EXPECT_FALSE(fs::exists(dir / "out" / ("REDUZIDA_" + gestor + "_201202.DBF")));
        const RunResult status = cli({"lock", "status"});
        EXPECT_EQ(status.out, std::string("Banco de dados bloqueado por: ") + (*c.holder ? c.holder : c.left) + "\n");
        if (holder) holder->controle.LiberaSeDono(c.holder);
        else {
            // A lock of a module that is not ours, left by a program that ended: the
            // administrator frees it.
            const RunResult clear = cli({"lock", "clear"});
            EXPECT_EQ(clear.exitCode, 0) << clear.err;
            EXPECT_EQ(clear.out, std::string("Banco de dados bloqueado por: ") + c.left + "\nBanco de dados livre.\n");
        }
        EXPECT_EQ(cli({"lock", "status"}).out, "Banco de dados livre.\n");
    }
    // Free again, both work.
    const RunResult r = cli(reduzida);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(cli({"import", mar.string()}).exitCode, 0);
    EXPECT_EQ(cli({"lock", "status"}).out, "Banco de dados livre.\n");
}

// An import finding another import at work waits for it instead of failing, and loads its
// archives once the other has ended.
TEST_F(CliLock, ASecondImportWaitsForTheFirst) {
    const fs::path feb = generate("201202");
    auto holder = std::make_unique<Holder>(db);
    ASSERT_TRUE(holder->controle.TentaBloquear(zav::shell::kModuloImportandoDTS));
    auto second = std::async(std::launch::async, [&] { return cli({"import", feb.string()}); });
    EXPECT_EQ(second.wait_for(std::chrono::seconds(4)), std::future_status::timeout);
    EXPECT_EQ(count("select count(*) from tb_estagio_remessa"), 0);
    holder->controle.LiberaSeDono(zav::shell::kModuloImportandoDTS);
    const RunResult r = second.get();
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Aguardando o fim de outra importação neste banco de dados...\n"), std::string::npos) << r.out;
    EXPECT_EQ(count("select count(*) from tb_estagio_remessa"), 1);
}

// Two processes import the same archives at the same moment: each archive is loaded once,
// the other process says it is already loaded, no row is lost or doubled and both succeed.
TEST_F(CliLock, TwoImportsAtOnceLoadEveryRowOnce) {
    const fs::path feb = generate("201202");
    const fs::path mar = generate("201203");
    auto a = std::async(std::launch::async, [&] { return cli({"import", feb.string(), mar.string()}); });
    auto b = std::async(std::launch::async, [&] { return cli({"import", mar.string(), feb.string()}); });
    const RunResult ra = a.get(), rb = b.get();
    EXPECT_EQ(ra.exitCode, 0) << ra.out << ra.err;
    EXPECT_EQ(rb.exitCode, 0) << rb.out << rb.err;
    const auto loaded = [](const std::string& out) {
        std::size_t n = 0;
        for (auto at = out.find("DTS JÁ CARREGADO"); at != std::string::npos; at = out.find("DTS JÁ CARREGADO", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(loaded(ra.out) + loaded(rb.out), 2u) << ra.out << rb.out;
    EXPECT_EQ(count("select count(*) from tb_estagio_remessa"), 2);
    EXPECT_EQ(count("select count(*) from tb_haih"), 40);
    EXPECT_EQ(count("select count(*) from tb_pr"), 2);
}
