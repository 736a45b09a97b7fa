// The "Painel" window on the two-manager, three-month database: its charts carry the panel's
// figures (the figures themselves are checked against SQL totals in the database tests), a
// hovered bar shows its own figure, and each chart saves as PNG and the whole panel as PDF.
#include "gui_support.hpp"

#include "painel/painel_window.hpp"
#include "shell/format.hpp"
#include "shell/main_menu.hpp"
#include "shell/menu_functions.hpp"
#include "support/months_fixture.hpp"
#include "support/run_program.hpp"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace zav;
namespace m = zav::test::months;

db::ConnectParams params() {
    db::ConnectParams p;
    p.database = m::database();
    return p;
}

reports::Selection gestor(const std::string& code) {
    reports::Selection s;
    s.gestor = {code, true};
    return s;
}

QList<QBarSet*> sets(QChartView* v) {
    auto* series = qobject_cast<QAbstractBarSeries*>(v->chart()->series().at(0));
    return series ? series->barSets() : QList<QBarSet*>{};
}

QStringList categorias(QChartView* v) {
    for (QAbstractAxis* a : v->chart()->axes())
        if (auto* c = qobject_cast<QBarCategoryAxis*>(a)) return c->categories();
    return {};
}

TEST(Painel, ChartsCarryTheFiguresAndHoveringShowsThem) {
    test::RecordingHooks hooks;
    db::Session s(params());
    app::TFoPainel w(s, gestor(m::kMunicipal));
    const auto& p = w.figuras();
    ASSERT_EQ(p.meses.size(), 3u);
    EXPECT_NE(w.titulo()->text().toStdString().find("Painel mensal - 01/2012 a 03/2012"), std::string::npos);
    EXPECT_NE(w.titulo()->text().toStdString().find("Gestor: " + m::kMunicipal), std::string::npos);

    using render::Grafico;
    const QStringList meses{"01/2012", "02/2012", "03/2012"};
    EXPECT_EQ(categorias(w.grafico(Grafico::Aihs)), meses);
    EXPECT_EQ(categorias(w.grafico(Grafico::Valores)), meses);
    auto aihs = sets(w.grafico(Grafico::Aihs));
    auto valores = sets(w.grafico(Grafico::Valores));
    ASSERT_EQ(aihs.size(), 2);
    ASSERT_EQ(valores.size(), 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(aihs[0]->at(i), static_cast<double>(p.meses[i].aprovadas)) << i;
        EXPECT_EQ(aihs[1]->at(i), static_cast<double>(p.meses[i].rejeitadas)) << i;
        EXPECT_DOUBLE_EQ(valores[0]->at(i), p.meses[i].valorSH.toDouble()) << i;
        EXPECT_DOUBLE_EQ(valores[1]->at(i), p.meses[i].valorSP.toDouble()) << i;
    }
    auto erros = sets(w.grafico(Grafico::Erros));
    ASSERT_EQ(erros.size(), 2);
    ASSERT_EQ(categorias(w.grafico(Grafico::Erros)).size(), static_cast<int>(p.erros.size()));
    for (std::size_t i = 0; i < p.erros.size(); ++i) {
        EXPECT_EQ(categorias(w.grafico(Grafico::Erros))[static_cast<int>(i)].toStdString(), p.erros[i].codigo);
        EXPECT_DOUBLE_EQ(erros[0]->at(static_cast<int>(i)), p.erros[i].taxaUltimo);
        EXPECT_DOUBLE_EQ(erros[1]->at(static_cast<int>(i)), p.erros[i].mediaAnteriores);
    }
    // The largest hospital is the top bar (the last of a horizontal series).
    auto hospitais = sets(w.grafico(Grafico::Hospitais));
    ASSERT_EQ(hospitais.size(), 1);
    ASSERT_EQ(hospitais[0]->count(), static_cast<int>(p.maiores.size()));
    EXPECT_DOUBLE_EQ(hospitais[0]->at(hospitais[0]->count() - 1), p.maiores.front().valor.toDouble());
    EXPECT_TRUE(categorias(w.grafico(Grafico::Hospitais)).last().startsWith(QString::fromStdString(p.maiores.front().cnes)));

    // Hovering a bar shows that bar's figure.
    const struct {
        Grafico g;
        int serie, indice;
        std::string expected;
    } hovers[] = {
        {Grafico::Aihs, 0, 1, "02/2012 - Aprovadas: " + shell::fmt::integer(p.meses[1].aprovadas)},
        {Grafico::Aihs, 1, 2, "03/2012 - Rejeitadas: " + shell::fmt::integer(p.meses[2].rejeitadas)},
        {Grafico::Valores, 1, 0, "01/2012 - SP: " + shell::fmt::money(p.meses[0].valorSP)},
        {Grafico::Hospitais, 0, hospitais[0]->count() - 1,
         p.maiores.front().cnes + " - " + p.maiores.front().nome + " (" + p.maiores.front().gestor +
             "): " + shell::fmt::money(p.maiores.front().valor)},
    };
    for (const auto& h : hovers) {
        auto ss = sets(w.grafico(h.g));
        emit ss[h.serie]->hovered(true, h.indice);
        EXPECT_EQ(w.dica().toStdString(), h.expected);
    }
    EXPECT_TRUE(hooks.shown.empty());
}

TEST(Painel, SavesEachChartAsPngAndThePanelAsPdf) {
    test::RecordingHooks hooks;
    test::ScratchDir dir;
    db::Session s(params());
    app::TFoPainel w(s, reports::Selection{});
    w.show();
    QString suggested;
    w.nomeParaPng = [&](const QString& sug) {
        suggested = sug;
        return QString::fromStdString((dir / "aihs").string());  // .png is added
    };
    w.botaoPng(render::Grafico::Aihs)->click();
    EXPECT_TRUE(suggested.endsWith("painel_aihs.png")) << suggested.toStdString();
    QImage img(QString::fromStdString((dir / "aihs.png").string()));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), w.grafico(render::Grafico::Aihs)->size() * 2);
    // The chart on screen is still in its view.
    EXPECT_EQ(w.grafico(render::Grafico::Aihs)->chart()->scene(), w.grafico(render::Grafico::Aihs)->scene());

    w.nomeParaPdf = [&](const QString&) { return QString::fromStdString((dir / "painel.pdf").string()); };
    w.botaoPdf()->click();
    const auto r = test::runProgram("/usr/bin/pdftotext", {"-layout", (dir / "painel.pdf").string(), "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* expected : {"Painel mensal - 01/2012 a 03/2012", "Todos os gestores", "AIHs aprovadas e rejeitadas por mês",
                                 "Valor aprovado por mês (R$): SH e SP", "Dez hospitais de maior valor aprovado em 03/2012"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    EXPECT_TRUE(hooks.shown.empty());

    // A folder that does not exist: the failure is shown with the file's name.
    w.nomeParaPdf = [](const QString&) { return QStringLiteral("/nonexistent/folder/p.pdf"); };
    w.salvarPdf();
    w.nomeParaPng = [](const QString&) { return QStringLiteral("/nonexistent/folder/g.png"); };
    w.salvarPng(render::Grafico::Erros);
    ASSERT_EQ(hooks.shown.size(), 2u);
    EXPECT_NE(hooks.shown[0].text.find("/nonexistent/folder/p.pdf"), std::string::npos) << hooks.shown[0].text;
    EXPECT_NE(hooks.shown[1].text.find("/nonexistent/folder/g.png"), std::string::npos) << hooks.shown[1].text;
}

// The window has its own item in the reports menu, with a function text of its own (its right).
TEST(Painel, MenuItemWithItsOwnRight) {
    const auto& relatorios = shell::mainMenu()[2];
    const auto& item = relatorios.children.back();
    EXPECT_EQ(item.caption, "Painel");
    EXPECT_EQ(shell::shortHint(item.hint), shell::menu::kPainel);
    EXPECT_EQ(item.command, shell::MenuCommand::Painel);
    EXPECT_EQ(item.windowClass, "TFoPainel");
    EXPECT_TRUE(item.rights);
    EXPECT_EQ(relatorios.children[relatorios.children.size() - 2].kind, shell::MenuEntry::Kind::Separator);
}

TEST(Screenshots, Painel) {
    const QString folder = QString::fromLocal8Bit(qgetenv("ZAVDTS_SCREENSHOTS"));
    if (folder.isEmpty()) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    db::Session s(params());
    app::TFoPainel w(s, reports::Selection{});
    w.show();
    QDir().mkpath(folder);
    ASSERT_TRUE(w.grab().save(folder + "/painel.png"));
}

} // namespace
