// The "Painel" window on the two-manager, three-month database: its charts carry the panel's
// figures (the figures themselves are checked against SQL totals in the database tests), a
// hovered bar shows its own figure, and each chart saves as PNG and the whole panel as PDF. Its
// "Indicadores" page shows the indicators' last months with their marks and saves them.
#include "gui_support.hpp"

#include "indicadores/saida.hpp"
#include "painel/painel_window.hpp"
#include "shell/format.hpp"
#include "shell/main_menu.hpp"
#include "shell/menu_functions.hpp"
#include "support/months_fixture.hpp"
#include "support/run_program.hpp"
#include "util/files.hpp"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QApplication>
#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QRegularExpression>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTabWidget>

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
    // Each error code with its description; the highest rate is the top bar (the last).
    ASSERT_FALSE(p.erros.empty());
    for (std::size_t i = 0; i < p.erros.size(); ++i) {
        const int barra = static_cast<int>(p.erros.size() - 1 - i);
        const std::string categoria = categorias(w.grafico(Grafico::Erros))[barra].toStdString();
        const std::string& descricao = p.erros[i].descricao;
        EXPECT_EQ(categoria.rfind(p.erros[i].codigo + " " + descricao.substr(0, std::min<std::size_t>(descricao.size(), 12)), 0), 0u)
            << categoria;
        EXPECT_LE(QString::fromStdString(categoria).size(), 6 + 1 + 24) << categoria;
        EXPECT_DOUBLE_EQ(erros[0]->at(barra), p.erros[i].taxaUltimo);
        EXPECT_DOUBLE_EQ(erros[1]->at(barra), p.erros[i].mediaAnteriores);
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

// The figures over the bars, as the chart's text items show them.
std::vector<QGraphicsSimpleTextItem*> rotulos(QChart* chart) {
    std::vector<QGraphicsSimpleTextItem*> out;
    for (QGraphicsItem* i : chart->childItems())
        if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(i); t && t->isVisible()) out.push_back(t);
    return out;
}

// On a 1366x768 screen the window fits whole (less a task bar and its frame), and every bar's
// figure is written in full, amounts and rates with two decimals, within its chart and clear of
// every other figure.
TEST(Painel, FitsTheSmallScreenWithFiguresThatDoNotOverlap) {
    test::RecordingHooks hooks;
    db::Session s(params());
    for (const auto& sel : {reports::Selection{}, gestor(m::kMunicipal)}) {
        app::TFoPainel w(s, sel);
        const QSize minimo = w.minimumSizeHint();
        EXPECT_LE(minimo.width(), 1366 - 16);
        EXPECT_LE(minimo.height(), 768 - 40 - 30);  // a task bar and the title bar
        w.resize(1366 - 16, 768 - 40 - 30);
        w.show();
        QApplication::processEvents();
        const auto& p = w.figuras();
        const struct {
            render::Grafico g;
            const char* padrao;
        } graficos[] = {{render::Grafico::Aihs, "^\\d{1,3}(\\.\\d{3})*$"},
                        {render::Grafico::Valores, "^\\d{1,3}(\\.\\d{3})*,\\d\\d$"},
                        // A category's two rates side by side: this month's and the mean before.
                        {render::Grafico::Erros, "^\\d{1,3},\\d\\d / \\d{1,3},\\d\\d$"},
                        {render::Grafico::Hospitais, "^\\d{1,3}(\\.\\d{3})*,\\d\\d$"}};
        for (const auto& g : graficos) {
            SCOPED_TRACE(static_cast<int>(g.g));
            QChart* chart = w.grafico(g.g)->chart();
            const auto ts = rotulos(chart);
            int barras = 0;
            for (QBarSet* b : sets(w.grafico(g.g))) barras += b->count();
            if (g.g == render::Grafico::Erros) barras = static_cast<int>(p.erros.size());
            ASSERT_EQ(static_cast<int>(ts.size()), barras);
            const QRegularExpression re(QString::fromLatin1(g.padrao));
            for (std::size_t i = 0; i < ts.size(); ++i) {
                EXPECT_TRUE(re.match(ts[i]->text()).hasMatch()) << ts[i]->text().toStdString();
                const QRectF a = ts[i]->sceneBoundingRect();
                EXPECT_TRUE(chart->sceneBoundingRect().contains(a)) << ts[i]->text().toStdString();
                for (std::size_t k = i + 1; k < ts.size(); ++k)
                    EXPECT_FALSE(a.intersects(ts[k]->sceneBoundingRect()))
                        << ts[i]->text().toStdString() << " / " << ts[k]->text().toStdString();
            }
        }
        // The amounts are the months' values to the cent.
        QStringList valores;
        for (QGraphicsSimpleTextItem* t : rotulos(w.grafico(render::Grafico::Valores)->chart())) valores << t->text();
        for (const auto& mes : p.meses)
            EXPECT_TRUE(valores.contains(QString::fromStdString(shell::fmt::amount(mes.valorSH)))) << shell::fmt::amount(mes.valorSH);
    }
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

// The "Indicadores" page: read when it is first shown, one row per unit and indicator with its
// last month, the marks of the figures; a narrower band or a lower minimum re-marks the rows
// without reading again, and the rows can be narrowed to the marked ones.
TEST(Painel, IndicatorsPageShowsEachUnitsLastMonthWithItsMark) {
    test::RecordingHooks hooks;
    db::Session s(params());
    app::TFoPainel w(s, gestor(m::kMunicipal));
    ASSERT_EQ(w.abas()->count(), 3);
    EXPECT_EQ(w.abas()->tabText(0), "&Painel");
    EXPECT_EQ(w.abas()->tabText(1), "&Indicadores");
    EXPECT_EQ(w.abas()->tabText(2), "&Alertas");
    app::IndicadoresPage* pagina = w.indicadores();
    w.resize(1366 - 16, 768 - 40 - 30);
    w.show();
    EXPECT_FALSE(pagina->carregado());  // not read until shown
    w.abas()->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(pagina->carregado());
    EXPECT_TRUE(hooks.shown.empty());
    const indicadores::Indicadores ind = pagina->figuras();  // a copy: the page re-marks its own
    ASSERT_FALSE(ind.series.empty());
    EXPECT_NE(pagina->resumo()->text().toStdString().find("Gestor: " + m::kMunicipal), std::string::npos);
    QStandardItemModel* modelo = pagina->modelo();
    ASSERT_EQ(modelo->rowCount(), static_cast<int>(ind.series.size()));
    using P = app::IndicadoresPage;
    for (int r = 0; r < modelo->rowCount(); ++r) {
        const auto& serie = ind.series[static_cast<std::size_t>(r)];
        const auto& f = serie.figuras.back();
        EXPECT_EQ(modelo->item(r, P::Indicador)->text().toStdString(), serie.indicador.nome());
        EXPECT_EQ(modelo->item(r, P::Competencia)->text().toStdString(), painel::mesAno(f.cmpt));
        EXPECT_EQ(modelo->item(r, P::Valor)->text().toStdString(), indicadores::textoDoValor(serie.indicador, f.valor));
        EXPECT_EQ(modelo->item(r, P::Marca)->text().toStdString(), indicadores::textoDaMarca(f.marca));
        EXPECT_EQ(modelo->item(r, P::Tendencia)->data(Qt::UserRole + 1).toList().size(),
                  static_cast<int>(serie.figuras.size()));
    }
    // Three months: two months of history at most, no band under the default of three.
    EXPECT_EQ(ind.marcadas(indicadores::Marca::Acima) + ind.marcadas(indicadores::Marca::Abaixo), 0u);
    EXPECT_TRUE(modelo->findItems(QString::fromUtf8("sem histórico"), Qt::MatchExactly, P::Marca).size() > 0);

    // A narrower band and no minimum of admissions: the page's rows follow the figures re-marked
    // under that rule, as the core marks them.
    pagina->minimo()->setValue(0);
    pagina->desvios()->setValue(0.5);
    EXPECT_EQ(pagina->figuras().regra.minimoInternacoes, 0);
    EXPECT_DOUBLE_EQ(pagina->figuras().regra.desvios, 0.5);
    EXPECT_NE(pagina->resumo()->text().toStdString().find("± 0,5 desvios"), std::string::npos)
        << pagina->resumo()->text().toStdString();
    auto esperado = ind;
    indicadores::Regra regra = ind.regra;
    regra.minimoInternacoes = 0;
    regra.desvios = 0.5;
    indicadores::reaplica(esperado, regra);
    ASSERT_EQ(modelo->rowCount(), static_cast<int>(esperado.series.size()));
    for (int r = 0; r < modelo->rowCount(); ++r)
        EXPECT_EQ(modelo->item(r, P::Marca)->text().toStdString(),
                  indicadores::textoDaMarca(esperado.series[static_cast<std::size_t>(r)].figuras.back().marca))
            << r;
    pagina->soMarcadas()->setChecked(true);
    int marcadas = 0;
    for (const auto& serie : esperado.series)
        marcadas += serie.figuras.back().marca == indicadores::Marca::Acima || serie.figuras.back().marca == indicadores::Marca::Abaixo;
    EXPECT_EQ(modelo->rowCount(), marcadas);
    pagina->soMarcadas()->setChecked(false);
    EXPECT_EQ(modelo->rowCount(), static_cast<int>(esperado.series.size()));
}

TEST(Painel, IndicatorsPageSavesSpreadsheetAndPdf) {
    test::RecordingHooks hooks;
    test::ScratchDir dir;
    db::Session s(params());
    app::TFoPainel w(s, reports::Selection{});
    app::IndicadoresPage* pagina = w.indicadores();
    pagina->carrega();
    pagina->nomeParaPlanilha = [&](const QString&) { return QString::fromStdString((dir / "ind.csv").string()); };
    pagina->salvarPlanilha();
    std::size_t linhas = 0;
    for (const auto& serie : pagina->figuras().series) linhas += serie.figuras.size();
    const std::string csv = util::readFile(dir / "ind.csv");
    EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')), linhas + 1);
    pagina->nomeParaPdf = [&](const QString&) { return QString::fromStdString((dir / "ind").string()); };  // .pdf is added
    pagina->salvarPdf();
    const auto r = test::runProgram("/usr/bin/pdftotext", {"-layout", (dir / "ind.pdf").string(), "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* expected : {"Indicadores - 01/2012 a 03/2012", "Todos os gestores", "Gestor: E355030000",
                                 "Internações aprovadas", "Permanência média (dias)"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    EXPECT_TRUE(hooks.shown.empty());
}

TEST(Screenshots, PainelIndicadores) {
    const QString folder = QString::fromLocal8Bit(qgetenv("ZAVDTS_SCREENSHOTS"));
    if (folder.isEmpty()) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    db::Session s(params());
    app::TFoPainel w(s, reports::Selection{});
    w.resize(1366 - 16, 768 - 40 - 30);
    w.show();
    w.abas()->setCurrentIndex(1);
    QApplication::processEvents();
    w.indicadores()->minimo()->setValue(0);
    QDir().mkpath(folder);
    ASSERT_TRUE(w.grab().save(folder + "/painel_indicadores.png"));
}

TEST(Screenshots, Painel) {
    const QString folder = QString::fromLocal8Bit(qgetenv("ZAVDTS_SCREENSHOTS"));
    if (folder.isEmpty()) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    db::Session s(params());
    app::TFoPainel w(s, reports::Selection{});
    w.resize(1366 - 16, 768 - 40 - 30);  // a 1366x768 screen less a task bar and the title bar
    w.show();
    QDir().mkpath(folder);
    ASSERT_TRUE(w.grab().save(folder + "/painel.png"));
}

} // namespace
