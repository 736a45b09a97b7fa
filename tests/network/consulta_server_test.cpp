// The query tool through the private test server: its database user exists on the server with
// a password of its own, and the engine confines it there as it does embedded.
#include "consulta/consulta_bd.hpp"
#include "consulta/usuario_consulta.hpp"
#include "db/db_error.hpp"
#include "db/session.hpp"
#include "shell/settings.hpp"
#include "support/consulta_attempts.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using namespace zav;

// Each test gets its own copy of the full database in a sub-folder of the server's folder, reached
// through the server as the administrator; TearDown drops that database and removes the folder.
class ServerConsulta : public ::testing::Test {
protected:
    void SetUp() override {
        server = test::testServer();
        ZAV_NEED_TEST_SERVER(server);
        // The sub-folder takes the name of this test's local scratch folder, so the copy on the
        // server is kept apart per test.
        folder = fs::path(server.dir) / ("consulta-" + local.path().filename().string());
        fs::create_directories(folder);
        admin.database = server.host + ":" + test::copyFullDatabase(folder);
        admin.password = server.password;
    }
    void TearDown() override {
        // An empty database name means SetUp never reached the copy, so there is nothing to drop
        // or remove.
        if (admin.database.empty()) return;
        try {
            // A failed drop is swallowed so that the folder is still removed and TearDown never
            // throws.
            db::Connection::attach(admin).dropDatabase();
        } catch (...) {
        }
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(folder, ec);
    }
    test::TestServer server;
    test::ScratchDir local;
    fs::path folder;
    db::ConnectParams admin;
};

TEST_F(ServerConsulta, EveryAttemptIsRefusedThroughTheServer) {
    db::Session s(admin);
    test::prepareConsultaAttempts(s, "ZAVCONSULTA", "c0nsulta-Senha");
    const auto query = consulta::conexaoConsulta(admin, consulta::UsuarioConsulta{"ZAVCONSULTA", "c0nsulta-Senha"});
    // The connection for the query user must carry that user's own password, not the
    // administrator's.
    EXPECT_EQ(query.password, "c0nsulta-Senha");
    test::checkToolRefusesEverything(s, query);
    test::checkPrivilegesConfine(s, query);

    // The server checks the user's own password.
    auto wrong = query;
    // Any other password must be refused as a login failure, not as some other engine error.
    wrong.password = "errada";
    try {
        db::Connection::attach(wrong);
        FAIL() << "attached with a wrong password";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.isLoginFailure()) << e.what();
    }
}

TEST_F(ServerConsulta, InstallerMakesAndKeepsThePasswordInTheSettings) {
    const fs::path conf = local / "zavdts.conf";
    db::Session s(admin);
    // The first install reports true; the second run below reports false, as the user and password
    // already exist.
    EXPECT_TRUE(consulta::instalaUsuarioConsulta(s, conf));
    const auto settings = shell::readDeploymentSettings(conf);
    EXPECT_EQ(settings.queryUser, "ZAVCONSULTA");
    EXPECT_GE(settings.queryPassword.size(), 20u);
    // Masking with perms::all keeps only the permission bits, which must be exactly owner read and
    // write.
    EXPECT_EQ(fs::status(conf).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Running again keeps the stored password and the user still attaches with it.
    EXPECT_FALSE(consulta::instalaUsuarioConsulta(s, conf));
    EXPECT_EQ(shell::readDeploymentSettings(conf).queryPassword, settings.queryPassword);
    consulta::ConsultaBD tool(consulta::conexaoConsulta(admin, consulta::usuarioConsulta(settings)));
    // A read through the tool proves the stored password still attaches after the second install.
    auto rs = tool.executar("select uf_sigla from tb_uf where uf_cod = 35");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), "SP");
}

} // namespace
