// The desktop program's first run, offscreen: with no database configured (or the configured
// one gone) the first-run window comes instead of a connection error; a database created or
// restored there is written to the settings, the program connects and logs on, and the status
// bar tells the user, the database and the months loaded. Opening an existing database from it
// is in principal_window_test.cpp.
#include "gui_support.hpp"

#include "release/ladder.hpp"
#include "shell/controle.hpp"
#include "shell/novo_banco.hpp"
#include "shell/primeira_execucao_window.hpp"
#include "support/run_program.hpp"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using namespace zav;
using app::TFoPrimeiraExecucao;
using test::MainRun;

// Saves the window as a picture when ZAVDTS_SCREENSHOTS names a folder.
void retrato(QWidget* w, const char* name) {
    if (test::shotFolder().isEmpty()) return;
    QDir().mkpath(test::shotFolder());
    EXPECT_TRUE(w->grab().save(test::shotFolder() + "/" + name));
}

std::string configurado(const fs::path& folder) {
    const auto s = shell::readLocationSettings(folder / shell::kLocationFileName);
    return s ? s->connectionName() : std::string("<sem configuração>");
}

TEST(FirstRun, CreatesANewDatabaseWithTheChecksOfInitDb) {
    test::ScratchDir dir;
    const fs::path home = dir / "config";  // not there yet: the program makes it
    MainRun r;
    r.prompt.answers = {{"gestora", "s3nh@"}};
    bool shown = false;
    test::onModal<TFoPrimeiraExecucao>([&](TFoPrimeiraExecucao* w) {
        shown = true;
        retrato(w, "primeira_execucao.png");
        EXPECT_EQ(w->aviso()->text().toStdString(),
                  "Nenhum banco de dados está configurado neste computador.\n"
                  "Crie um banco de dados novo, abra um existente ou restaure um backup.");
        // Offered: the settings folder and the name the programs look for.
        EXPECT_EQ(w->pasta()->text().toStdString(), home.string());
        EXPECT_EQ(w->nome()->text().toStdString(), "BDDTS.FDB");

        // What init-db refuses is refused here in the same words; the window stays.
        const struct {
            std::string pasta, nome, admin, senha, repeticao, mensagem;
        } recusas[] = {
            {home.string(), "dados.fdb", "gestora", "s3nh@", "s3nh@", shell::textoRegraBddts((home / "dados.fdb").string())},
            {home.string(), "BDDTS.FDB", "", "s3nh@", "s3nh@", "Informe o nome do administrador."},
            {home.string(), "BDDTS.FDB", "gestora", "", "", "A senha do administrador está vazia."},
            {home.string(), "BDDTS.FDB", "gestora", "s3nh@", "s3nha", "As senhas não conferem."},
            {(dir / "nao" / "ha").string(), "BDDTS.FDB", "gestora", "s3nh@", "s3nh@",
             "A pasta " + (dir / "nao" / "ha").string() + " não existe; crie-a antes."},
        };
        for (const auto& c : recusas) {
            r.hooks.shown.clear();
            w->pasta()->setText(QString::fromStdString(c.pasta));
            w->nome()->setText(QString::fromStdString(c.nome));
            w->administrador()->setText(QString::fromStdString(c.admin));
            w->senha()->setText(QString::fromStdString(c.senha));
            w->repeticao()->setText(QString::fromStdString(c.repeticao));
            w->botaoCriar()->click();
            ASSERT_EQ(r.hooks.shown.size(), 1u) << c.mensagem;
            EXPECT_EQ(r.hooks.shown[0].text, c.mensagem);
            EXPECT_TRUE(w->isVisible()) << c.mensagem;
            EXPECT_EQ(r.window->session(), nullptr) << c.mensagem;
        }
        EXPECT_FALSE(fs::exists(home / "dados.fdb"));

        r.hooks.shown.clear();
        w->pasta()->setText(QString::fromStdString(home.string()));
        w->nome()->setText("BDDTS.FDB");
        w->administrador()->setText("gestora");
        w->senha()->setText("s3nh@");
        w->repeticao()->setText("s3nh@");
        w->botaoCriar()->click();
    });
    r.startIn(home);
    ASSERT_TRUE(r.settle());
    EXPECT_TRUE(shown);
    EXPECT_TRUE(r.hooks.shown.empty()) << testing::PrintToString(r.hooks.texts());
    EXPECT_EQ(r.hooks.terminated, 0);
    const std::string db = (home / "BDDTS.FDB").string();
    EXPECT_TRUE(fs::is_regular_file(db));
    EXPECT_EQ(configurado(home), db);
    // The administrator made with it logs on, and the status bar says who, where and what.
    ASSERT_TRUE(r.window->accessControl().IsLoggedOn());
    EXPECT_EQ(r.window->statusUsuario().toStdString(), " Usuário: gestora ");
    EXPECT_EQ(r.window->statusBanco().toStdString(), db);
    EXPECT_EQ(r.window->statusMeses().toStdString(), " nenhum DTS carregado ");
    EXPECT_TRUE(r.window->menuAttached());
    // At the current version: the version check let the whole menu on.
    EXPECT_TRUE(r.window->action("Importar DTS")->isEnabled());
    r.window->resize(1100, 720);
    QTest::qWait(50);
    retrato(r.window.get(), "principal_primeira_execucao.png");
}

TEST(FirstRun, RestoresABackupAndShowsItsMonths) {
    // An installation with two processed months, saved by the engine's backup tool.
    test::Installation old;
    old.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201203', 'S', '1')");
    old.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
    const std::string backup = (old.dir / "copia.fbk").string();
    const test::RunResult b = test::runProgram("/usr/bin/gbak", {"-b", "-user", "SYSDBA", old.database, backup});
    ASSERT_EQ(b.exitCode, 0) << b.err << b.out;

    test::ScratchDir dir;
    const fs::path home = dir / "config";
    fs::create_directories(dir / "dados");
    MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    test::onModal<TFoPrimeiraExecucao>([&](TFoPrimeiraExecucao* w) {
        // Nothing to restore from, then a target that already exists: said, and nothing changes.
        const struct {
            std::string backup, pasta, nome, mensagem;
        } recusas[] = {
            {"", (dir / "dados").string(), "BDDTS.FDB", "Indique o arquivo de backup (.fbk)."},
            {(dir / "nada.fbk").string(), (dir / "dados").string(), "BDDTS.FDB",
             "Arquivo de backup não encontrado: " + (dir / "nada.fbk").string()},
            {backup, old.dir.path().string(), "bddts.fdb", "O arquivo já existe e não será sobrescrito: " + old.database},
            {backup, (dir / "dados").string(), "copia.fdb",
             shell::textoRegraBddts((dir / "dados" / "copia.fdb").string())},
        };
        for (const auto& c : recusas) {
            r.hooks.shown.clear();
            w->backup()->setText(QString::fromStdString(c.backup));
            w->pastaRestauracao()->setText(QString::fromStdString(c.pasta));
            w->nomeRestauracao()->setText(QString::fromStdString(c.nome));
            w->botaoRestaurar()->click();
            ASSERT_EQ(r.hooks.shown.size(), 1u) << c.mensagem;
            EXPECT_EQ(r.hooks.shown[0].text, c.mensagem);
            EXPECT_TRUE(w->isVisible());
        }
        r.hooks.shown.clear();
        w->backup()->setText(QString::fromStdString(backup));
        w->pastaRestauracao()->setText(QString::fromStdString((dir / "dados").string()));
        w->nomeRestauracao()->setText("BDDTS.FDB");
        w->botaoRestaurar()->click();
    });
    r.startIn(home);
    ASSERT_TRUE(r.settle());
    EXPECT_TRUE(r.hooks.shown.empty()) << testing::PrintToString(r.hooks.texts());
    const std::string db = (dir / "dados" / "BDDTS.FDB").string();
    EXPECT_EQ(configurado(home), db);
    ASSERT_TRUE(r.window->accessControl().IsLoggedOn());
    EXPECT_EQ(r.window->statusBanco().toStdString(), db);
    EXPECT_EQ(r.window->statusMeses().toStdString(), " DTS 01/2012–03/2012 ");
    // The backup's own copy is untouched.
    EXPECT_TRUE(fs::exists(old.database));
}

TEST(FirstRun, AConfiguredDatabaseThatIsGoneIsNamedAndSairEndsTheProgram) {
    test::ScratchDir dir;
    fs::create_directories(dir / "dados");
    const std::string gone = (dir / "dados" / "BDDTS_2012.FDB").string();
    shell::LocationSettings s;
    s.path = gone;
    shell::writeLocationSettings(dir / shell::kLocationFileName, s);
    MainRun r;
    bool shown = false;
    test::onModal<TFoPrimeiraExecucao>([&](TFoPrimeiraExecucao* w) {
        shown = true;
        retrato(w, "primeira_execucao_faltando.png");
        EXPECT_EQ(w->aviso()->text().toStdString(),
                  "banco de dados não encontrado: " + gone +
                      "\nCrie um banco de dados novo, abra um existente ou restaure um backup.");
        // The missing database's place is offered for a new one or a restore.
        EXPECT_EQ(w->pasta()->text().toStdString(), (dir / "dados").string());
        EXPECT_EQ(w->nome()->text().toStdString(), "BDDTS_2012.FDB");
        EXPECT_EQ(w->nomeRestauracao()->text().toStdString(), "BDDTS_2012.FDB");
        w->botaoSair()->click();
    });
    r.startIn(dir.path());
    ASSERT_TRUE(test::waitFor([&] { return r.hooks.terminated > 0; }));
    EXPECT_TRUE(shown);
    // No connection error on top of the window that says what is wrong.
    EXPECT_TRUE(r.hooks.shown.empty()) << testing::PrintToString(r.hooks.texts());
    EXPECT_EQ(r.window->session(), nullptr);
    EXPECT_EQ(configurado(dir.path()), gone);  // the settings stay as they were
}

} // namespace
