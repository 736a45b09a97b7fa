// "Consultar Banco de Dados" offscreen: a statement runs into the grid, a refused one says
// "Verifique o comando." and why (or the limit it is over), clicking a cell copies its value, the
// export writes the file.
#include "gui_support.hpp"

#include "consulta/consulta_bd_window.hpp"
#include "consulta/result_model.hpp"
#include "consulta/usuario_consulta.hpp"
#include "util/files.hpp"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTimer>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using namespace zav;

TEST(ConsultaWindow, RunRefuseCopyExport) {
    test::ScratchDir dir;
    db::ConnectParams p;
    p.database = test::copyFullDatabase(dir.path());
    db::Session s(p);
    test::RecordingHooks hooks;
    app::TFoConsultaBD w(consulta::conexaoConsulta(p, consulta::UsuarioConsulta{}));
    w.show();

    w.editor()->setPlainText(QStringLiteral("select mun_cod, mun_nome\nfrom tb_mun order by mun_cod"));
    w.executar();
    EXPECT_TRUE(hooks.shown.empty());
    // The first batch only: 5,570 municipalities are not all read at once.
    EXPECT_EQ(w.model()->rowCount(), app::ResultModel::kBatch);
    EXPECT_TRUE(w.model()->canFetchMore({}));
    EXPECT_TRUE(w.botaoExportar()->isEnabled());
    EXPECT_EQ(w.model()->data(w.model()->index(0, 1), Qt::DisplayRole).toString().toStdString(), "Alta Floresta D'Oeste");

    w.copiaCelula(w.model()->index(0, 0));
    EXPECT_TRUE(w.editor()->toPlainText().endsWith(QStringLiteral("\n110001")));

    w.separador()->setText(QStringLiteral("|"));
    const QString file = QString::fromStdString((dir / "mun.txt").string());
    w.editor()->setPlainText(QStringLiteral("select mun_cod, mun_uf, mun_nome from tb_mun where mun_cod in ('110001', '355030') order by 1"));
    w.executar();
    ASSERT_TRUE(w.exportarPara(file));
    EXPECT_EQ(util::readFile(file.toStdString()), "110001|11|Alta Floresta D'Oeste\r\n355030|35|São Paulo\r\n");
    ASSERT_FALSE(hooks.shown.empty());
    EXPECT_EQ(hooks.shown.back().text, "Exportação concuída com sucesso");

    // A refused statement says why, as the command line does.
    const std::pair<const char*, const char*> recusados[] = {
        {"select * from tb_controle", "Verifique o comando. (tabela não permitida: TB_CONTROLE)"},
        {"update\ttb_mun set mun_nome = 'x'", "Verifique o comando. (só SELECT ou WITH)"},
        {"select * from nada", "Verifique o comando. (tabela não encontrada: NADA)"},
        {"select nada from tb_uf", "Verifique o comando. (coluna não encontrada: NADA)"},
    };
    for (const auto& [bad, why] : recusados) {
        hooks.shown.clear();
        w.editor()->setPlainText(QString::fromUtf8(bad));
        w.executar();
        ASSERT_EQ(hooks.shown.size(), 1u) << bad;
        EXPECT_EQ(hooks.shown[0].text, why);
        EXPECT_EQ(hooks.shown[0].caption, "ZAVDTS");
        EXPECT_EQ(w.model()->rowCount(), 0);
        EXPECT_FALSE(w.botaoExportar()->isEnabled());
    }

    // Statements over the limits say which limit; the window goes on answering.
    std::string longo = "select count(*) from tb_uf where ";
    for (int i = 0; i < 5000; ++i) longo += "uf_cod = " + std::to_string(i) + " or ";
    longo += "1 = 0";
    std::string fundo = "select count(*) from tb_uf where uf_sigla <> 'x'";
    for (int i = 0; i < 9000; ++i) fundo += " || 'x'";
    const std::pair<std::string, std::string> limites[] = {{longo, consulta::mensagemTamanho(longo.size())},
                                                           {fundo, consulta::mensagemEncadeamento()}};
    for (const auto& [sql, message] : limites) {
        hooks.shown.clear();
        w.editor()->setPlainText(QString::fromStdString(sql));
        w.executar();
        ASSERT_EQ(hooks.shown.size(), 1u);
        EXPECT_EQ(hooks.shown[0].text, message);
        EXPECT_EQ(w.model()->rowCount(), 0);
    }
    // A "--" comment ends at the end of its line.
    hooks.shown.clear();
    w.editor()->setPlainText(QStringLiteral("select count(*) from tb_uf -- all of them?\nwhere uf_sigla = 'SP'"));
    w.executar();
    EXPECT_TRUE(hooks.shown.empty());
    ASSERT_EQ(w.model()->rowCount(), 1);
    EXPECT_EQ(w.model()->data(w.model()->index(0, 0), Qt::DisplayRole).toString().toStdString(), "1");

    w.listaTabelas();
    EXPECT_GT(w.model()->rowCount(), 0);

    if (const QString shots = QString::fromLocal8Bit(qgetenv("ZAVDTS_SCREENSHOTS")); !shots.isEmpty()) {
        w.editor()->setPlainText(QStringLiteral("select uf_cod, uf_sigla, uf_nome from tb_uf order by uf_nome"));
        w.executar();
        QDir().mkpath(shots);
        EXPECT_TRUE(w.grab().save(shots + "/consulta.png"));
    }
}

// A statement that runs past the window's limit is stopped by the engine with the limit named;
// with no limit, the wait dialog's "Cancelar" stops it; either way the window goes on answering.
TEST(ConsultaWindow, ALongStatementStopsAtTheLimitOrWhenCancelled) {
    test::ScratchDir dir;
    db::ConnectParams p;
    p.database = test::copyFullDatabase(dir.path());
    test::RecordingHooks hooks;
    app::TFoConsultaBD w(consulta::conexaoConsulta(p, consulta::UsuarioConsulta{}));
    w.show();
    EXPECT_EQ(w.limite()->value(), 120);
    // 5,570 municipalities three times over: far longer than a second.
    const QString endless = QStringLiteral("select count(*) from tb_mun a, tb_mun b, tb_mun c");

    w.limite()->setValue(1);
    w.editor()->setPlainText(endless);
    w.executar();
    ASSERT_EQ(hooks.shown.size(), 1u);
    EXPECT_EQ(hooks.shown[0].text, "consulta interrompida após 1 s");
    EXPECT_EQ(w.model()->rowCount(), 0);

    hooks.shown.clear();
    w.limite()->setValue(60);  // the Cancel button comes first; the limit only keeps the test finite
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        auto* wait = w.findChild<QProgressDialog*>(QStringLiteral("EsperaConsulta"));
        auto* button = wait ? wait->findChild<QPushButton*>() : nullptr;
        if (!clicked && button && wait->isVisible()) {
            button->click();  // the dialog's "Cancelar"
            clicked = true;
        }
    });
    poll.start(300);
    w.executar();
    poll.stop();
    EXPECT_TRUE(clicked);
    ASSERT_EQ(hooks.shown.size(), 1u);
    EXPECT_EQ(hooks.shown[0].text, "consulta cancelada");

    hooks.shown.clear();
    w.editor()->setPlainText(QStringLiteral("select uf_sigla from tb_uf where uf_cod = 35"));
    w.executar();
    EXPECT_TRUE(hooks.shown.empty());
    ASSERT_EQ(w.model()->rowCount(), 1);
    EXPECT_EQ(w.model()->data(w.model()->index(0, 0), Qt::DisplayRole).toString().toStdString(), "SP");
}

TEST(ConsultaWindow, DatabaseWithoutTheQueryUserSaysWhy) {
    test::ScratchDir dir;
    db::ConnectParams p;
    p.database = test::copyBaseDatabase(dir.path());  // never installed by init-db or release
    test::RecordingHooks hooks;
    app::TFoConsultaBD w(consulta::conexaoConsulta(p, consulta::UsuarioConsulta{}));
    w.editor()->setPlainText(QStringLiteral("select * from tb_uf"));
    w.executar();
    ASSERT_EQ(hooks.shown.size(), 1u);
    EXPECT_NE(hooks.shown[0].text.find("ZAVCONSULTA"), std::string::npos) << hooks.shown[0].text;
    EXPECT_NE(hooks.shown[0].text.find("release"), std::string::npos) << hooks.shown[0].text;
    EXPECT_EQ(w.model()->rowCount(), 0);
}

} // namespace
