// Stations on a server, through the private test server: the stations' settings name the
// programs' own login, never SYSDBA; that login may work on the data and not change the
// layout; only SYSDBA installs; the module lock is held across stations while its program runs;
// the backup and restore of the guide run as written.
#include "network/cli_server_fixture.hpp"

#include "db/db_error.hpp"
#include "shell/after_logon.hpp"
#include "shell/controle.hpp"
#include "shell/module_lock.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

using namespace zav;
using test::RunResult;

class CliStations : public test::CliServer {};

bool refused(const db::ConnectParams& p, const std::string& sql) {
    try {
        db::Session s(p);
        s.execRaw(sql);
        return false;
    } catch (const db::Error&) {
        return true;
    }
}

TEST_F(CliStations, StationsHoldTheProgramsLoginAndOnlySysdbaInstalls) {
    const RunResult init = initDb();
    ASSERT_EQ(init.exitCode, 0) << init.err << init.out;
    EXPECT_NE(init.out.find("Login dos programas: ZAVDTS"), std::string::npos) << init.out;

    // The station's settings: this server and database, the programs' login, a password of its
    // own (not SYSDBA's), readable by the owner only; no SYSDBA password anywhere in them.
    const fs::path ibb = home / shell::kLocationFileName;
    const auto settings = shell::readLocationSettings(ibb);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->connectionName(), database);
    EXPECT_EQ(settings->user, "ZAVDTS");
    EXPECT_GE(settings->password.size(), 20u);
    EXPECT_EQ(fs::status(ibb).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    for (const auto* f : {shell::kLocationFileName, shell::kDeploymentFileName}) {
        std::ifstream in(home / f);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text.find(server.password), std::string::npos) << f;
    }

    // A station works with it: an import, the lists, the server's version for the desktop.
    const RunResult imp = cli({"import", archive("201202").string()});
    EXPECT_EQ(imp.exitCode, 0) << imp.err << imp.out;
    EXPECT_EQ(cli({"months"}).out, "201202\n");
    EXPECT_EQ(count(station(), "select count(*) from tb_haih"), 40);
    EXPECT_EQ(shell::versaoServidor(station()).rfind("LI-V3.0", 0), 0u);

    // The login works on the data and cannot change the layout nor the server's users.
    const db::ConnectParams login = station();
    EXPECT_FALSE(refused(login, "update TB_CONTROLE set CTR_MODULO_ATIVO = CTR_MODULO_ATIVO"));
    for (const char* ddl : {"create table TB_INTRUSA (A integer)", "drop table TB_HAIH",
                            "alter table TB_HAIH add AH_INTRUSA integer", "create generator GEN_INTRUSO",
                            "alter user SYSDBA password 'tomada'", "create user INTRUSO password 'tomada'"}) {
        SCOPED_TRACE(ddl);
        EXPECT_TRUE(refused(login, ddl));
    }

    // The installation is SYSDBA's: a station's login is refused before anything runs.
    const RunResult byStation = cli({"release", "--install"});
    EXPECT_EQ(byStation.exitCode, 3) << byStation.err;
    EXPECT_NE(byStation.err.find("cabe ao administrador do servidor: informe --db-user SYSDBA"), std::string::npos)
        << byStation.err;
    const RunResult backupByStation = cli({"backup", (folder / "estacao.fbk").string()});
    EXPECT_EQ(backupByStation.exitCode, 3) << backupByStation.err;
    EXPECT_FALSE(fs::exists(folder / "estacao.fbk"));

    // A right given by hand beyond the programs' needs is taken back by the installation, which
    // keeps the stations' password: the stations set up before go on working.
    {
        db::Session s(sysdba());
        s.execRaw("grant references on TB_CONTROLE to ZAVDTS");
    }
    const RunResult release = asSysdba({"release", "--install"});
    ASSERT_EQ(release.exitCode, 0) << release.err << release.out;
    EXPECT_EQ(shell::readLocationSettings(ibb)->password, settings->password);
    EXPECT_EQ(count(sysdba(), "select count(*) from rdb$user_privileges where rdb$user = 'ZAVDTS' and rdb$privilege = 'R'"), 0);
    EXPECT_GT(count(sysdba(), "select count(*) from rdb$user_privileges where rdb$user = 'ZAVDTS' and rdb$privilege = 'D'"), 50);
    EXPECT_EQ(cli({"months"}).exitCode, 0);
}

// The module lock across stations: a lock whose program still runs on another station is not
// cleared by hand unless the administrator insists, and then with a warning; a lock whose
// program died is reported free and cleared.
TEST_F(CliStations, ALockIsClearedOnlyWhenItsProgramIsGoneOrWithForcar) {
    ASSERT_EQ(initDb().exitCode, 0);
    ASSERT_EQ(cli({"import", archive("201202").string()}).exitCode, 0);
    const fs::path out = local / "out";
    fs::create_directories(out);
    const std::vector<std::string> reduzida = {"reduzida", "--gestor", "M355030000", "--cmpt", "201202", "--dir", out.string()};

    struct Holder {
        db::Session session;
        shell::TControle controle;
        explicit Holder(const db::ConnectParams& p) : session(p), controle(session.transaction(), 0, 0, 0) {}
    };
    auto holder = std::make_unique<Holder>(station());
    ASSERT_TRUE(holder->controle.TentaBloquear(shell::kModuloImportandoDTS));

    EXPECT_EQ(cli({"lock", "status"}).out, "Banco de dados bloqueado por: Importando DTS\n");
    const RunResult clear = cli({"lock", "clear"});
    EXPECT_EQ(clear.exitCode, 4) << clear.err;
    EXPECT_NE(clear.err.find("O bloqueio \"Importando DTS\" pertence a um programa em execução (conexão "), std::string::npos)
        << clear.err;
    EXPECT_NE(clear.err.find("usuário ZAVDTS"), std::string::npos) << clear.err;
    EXPECT_NE(clear.err.find("zavdts-cli lock clear --forcar"), std::string::npos) << clear.err;
    // Still held: a REDUZIDA elsewhere is refused and writes nothing.
    const RunResult r1 = cli(reduzida);
    EXPECT_EQ(r1.exitCode, 4) << r1.err;
    EXPECT_TRUE(fs::is_empty(out));

    const RunResult forced = cli({"lock", "clear", "--forcar"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_NE(forced.err.find("aviso: liberando o bloqueio \"Importando DTS\" de um programa em execução"), std::string::npos)
        << forced.err;
    EXPECT_EQ(forced.out, "Banco de dados bloqueado por: Importando DTS\nBanco de dados livre.\n");
    EXPECT_EQ(cli({"lock", "status"}).out, "Banco de dados livre.\n");
    holder->controle.LiberaSeDono(shell::kModuloImportandoDTS);

    // The holder's program dies without giving the lock back: the row still says so, the
    // connection is gone.
    ASSERT_TRUE(holder->controle.TentaBloquear(shell::kModuloGerandoReduzida));
    holder.reset();
    EXPECT_EQ(count(sysdba(), "select count(*) from TB_CONTROLE where CTR_IN_ATU_BD = 'S'"), 1);
    EXPECT_EQ(cli({"lock", "status"}).out,
              "Banco de dados livre (o bloqueio \"Gerando Reduzida\" ficou de um programa que terminou sem liberá-lo).\n");
    const RunResult left = cli({"lock", "clear"});
    EXPECT_EQ(left.exitCode, 0) << left.err;
    EXPECT_TRUE(left.err.empty()) << left.err;
    EXPECT_EQ(count(sysdba(), "select count(*) from TB_CONTROLE where CTR_IN_ATU_BD = 'S'"), 0);
    EXPECT_EQ(cli(reduzida).exitCode, 0);
}

// The guide's nightly backup and its restore drill, through the server: the backup is written
// by the server, restored by it into a new database, which holds the same rows and which a
// station reaches once the installation has run on it.
TEST_F(CliStations, BackupAndRestoreDrillThroughTheServer) {
    ASSERT_EQ(initDb().exitCode, 0);
    ASSERT_EQ(cli({"import", archive("201202").string()}).exitCode, 0);
    const std::string fbk = (folder / "BDDTS-noite.fbk").string();
    const RunResult b = asSysdba({"backup", fbk});
    ASSERT_EQ(b.exitCode, 0) << b.err << b.out;
    EXPECT_EQ(b.out.rfind("Gravando o backup de " + database + " em " + fbk + " (no servidor)\n", 0), 0u) << b.out;
    EXPECT_NE(b.out.find("writing data for table TB_HAIH "), std::string::npos) << b.out;
    EXPECT_NE(b.out.find("Backup gravado: " + fbk + "\n"), std::string::npos) << b.out;
    ASSERT_TRUE(fs::exists(fbk));

    const std::string drill = server.host + ":" + (folder / "BDDTS-teste.FDB").string();
    const RunResult r = asSysdba({"restore", fbk, drill});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    db::ConnectParams restored = sysdba();
    restored.database = drill;
    {
        db::Session a(sysdba()), c(restored);
        for (const char* table : {"TB_HAIH", "TB_HPA", "TB_ESTAGIO_REMESSA", "TB_PR"}) {
            SCOPED_TRACE(table);
            EXPECT_EQ(test::snapshotOf(a, table), test::snapshotOf(c, table));
        }
    }
    // The drill's database is not left behind.
    db::Connection::attach(restored).dropDatabase();
}

} // namespace
