// The report windows on a consolidated month with known criticism findings: opened from the
// menu with their titles, the cascade of the grids, type-ahead, the grouping buttons, empty
// results, the AIH mirror's own controls, and runs that reach the preview.
#include "gui_support.hpp"

#include "common/aguardar.hpp"
#include "preview/preview_window.hpp"
#include "reports/filtro_av_window.hpp"
#include "reports/relatorio_window.hpp"

#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/criticism_fixture.hpp"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

#include <algorithm>

namespace {

using namespace zav;
using app::TFoRelatorio;
namespace crit = test::criticism;

std::string texto(QTableView* v, int row, int col) {
    return v->model()->index(row, col).data().toString().toStdString();
}
int linhaAtual(QTableView* v) { return v->currentIndex().row(); }
// A click on a grid row, as the user makes it.
void clica(QTableView* v, int row) {
    v->setFocus();
    v->selectionModel()->setCurrentIndex(v->model()->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
// "Imprimir", and the wait until the run has ended (the preview closed, the message shown).
void imprime(TFoRelatorio& w) {
    w.imprimir();
    ASSERT_TRUE(test::waitFor([&] { return !w.executando(); }));
}
int linhaDe(QTableView* v, const std::string& code) {
    for (int r = 0; r < v->model()->rowCount(); ++r)
        if (texto(v, r, 0) == code) return r;
    return -1;
}

// The report windows' shared state over an installation with the criticism month, as the
// main window keeps it.
struct Ambiente {
    test::RecordingHooks hooks;
    test::Installation inst;
    db::Session s{inst.params()};
    reports::TDMFiltroRelatorio filtro{s};
    reports::AdvancedFilter ativo;
    reports::TDMFiltroAv filtroAv{s, ativo};
    reports::TypeAheadSearch busca;

    Ambiente() { crit::fill(s); }
    app::AmbienteRelatorios amb() {
        app::AmbienteRelatorios a;
        a.session = &s;
        a.filtro = &filtro;
        a.filtroAv = &filtroAv;
        a.filtroAtivo = &ativo;
        a.busca = &busca;
        a.cmptAberta = "201202";
        a.versao = " Versão 4.50";
        return a;
    }
    std::unique_ptr<TFoRelatorio> janela(const std::string& code) {
        auto w = std::make_unique<TFoRelatorio>(*reports::findReport(code), amb());
        w->show();
        return w;
    }
};

TEST(ReportWindows, CriticismReportsRunFromTheMenuIntoThePreview) {
    test::Installation inst;
    {
        db::Session s(inst.params());
        crit::fill(s);
    }
    test::MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    struct Case {
        const char* item;
        const char* windowClass;
        int pages;  // all managers, the month of the findings
    };
    const Case cases[] = {
        {"Totais de Erros", "TFoLAIH03R", 2},
        {"AIHs Rejeitadas", "TFoLAIH02R", 2},
        {"AIHs Rejeitadas por Motivo", "TFoLAIH02E", 2},
        {"Totais de Advertencias", "TFoLAIH05R", 1},
        {"AIHs com Advertencia", "TFoLAIH04R", 1},
        {"AIHs com Advertencia por Motivo", "TFoLAIH04E", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        QString objeto, titulo, cmpt;
        int paginas = -1;
        std::string tituloImpresso;
        bool painelNaPrevia = false;
        test::onModal<TFoRelatorio>([&](TFoRelatorio* w) {
            objeto = w->objectName();
            titulo = w->windowTitle();
            cmpt = w->competencias()->currentText();
            test::onModal<app::TQRPreview>([&](app::TQRPreview* p) {
                paginas = p->pageCount();
                tituloImpresso = p->report()->title;
                painelNaPrevia = w->aguardar().visivel() && !w->botaoImprimir()->isEnabled() &&
                                 !w->gradeGestor()->isEnabled() && !w->aguardar().botaoCancelar()->isVisible();
                p->reject();
            });
            w->botaoImprimir()->click();
            ASSERT_TRUE(test::waitFor([w] { return !w->executando(); }));
            w->botaoSair()->click();
        });
        r.window->action(c.item)->trigger();
        EXPECT_EQ(objeto.toStdString(), c.windowClass);
        EXPECT_EQ(titulo.toStdString(), c.item);  // the menu hint
        EXPECT_EQ(cmpt.toStdString(), crit::kCmpt);  // the most recent processed month
        EXPECT_EQ(paginas, c.pages);
        EXPECT_EQ(tituloImpresso, reports::tituloImpresso(c.item));
        EXPECT_TRUE(painelNaPrevia);  // "Impressao" stays up behind the preview
    }
    EXPECT_TRUE(r.hooks.shown.empty()) << r.hooks.shown.front().text;
}

TEST(ReportWindows, ManagerChoiceNarrowsMunicipalitiesAndHospitals) {
    Ambiente a;
    a.s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values ('E350000000', 'SES SAO PAULO')");
    auto w = a.janela("LAIH02R");
    auto* g = w->gradeGestor();
    auto* m = w->gradeMunicipio();
    auto* h = w->gradeHospital();
    // On "all" managers only the "all" rows are offered below.
    EXPECT_EQ(texto(g, linhaAtual(g), 1), "* (todos)");
    EXPECT_EQ(m->model()->rowCount(), 1);
    EXPECT_EQ(h->model()->rowCount(), 1);

    // A state manager offers every municipality of its state.
    clica(g, linhaDe(g, "E350000000"));
    auto rs = a.s.query("select count(*) from TB_MUN where MUN_UF = '35'");
    ASSERT_TRUE(rs.next());
    const int doEstado = static_cast<int>(rs.integer(0));
    rs.close();
    ASSERT_GT(doEstado, 100);
    EXPECT_EQ(m->model()->rowCount(), doEstado + 1);
    EXPECT_EQ(texto(m, 0, 1), "* (todos)");

    // A municipal manager: its municipality; choosing it offers the hospitals valid in the month.
    clica(g, linhaDe(g, crit::kSP));
    ASSERT_EQ(m->model()->rowCount(), 2);
    clica(m, linhaDe(m, "355030"));
    ASSERT_EQ(h->model()->rowCount(), 3);
    clica(h, linhaDe(h, "2077396"));
    const auto sel = a.filtro.selection();
    EXPECT_TRUE(sel.gestor.chosen && sel.municipio.chosen && sel.hospital.chosen);
    EXPECT_EQ(sel.hospital.code, "2077396");
    EXPECT_EQ(texto(h, linhaAtual(h), 1), "HOSPITAL BETA");

    // The run reads that hospital alone: one page, its AIHs only.
    std::vector<std::string> textos;
    w->mostraPreview = [&](const reports::PreparedReport& r) { textos = r.allTexts(); };
    imprime(*w);
    EXPECT_NE(std::find(textos.begin(), textos.end(), crit::numAih(9)), textos.end());
    EXPECT_EQ(std::find(textos.begin(), textos.end(), crit::numAih(1)), textos.end());
}

TEST(ReportWindows, TypeAheadPositionsTheFocusedGrid) {
    Ambiente a;
    a.s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values ('E350000000', 'SES SAO PAULO')");
    auto w = a.janela("LAIH02R");
    auto* m = w->gradeMunicipio();
    clica(w->gradeGestor(), linhaDe(w->gradeGestor(), "E350000000"));
    m->setFocus();
    QTest::keyClicks(m, "sao p");
    const std::string nome = texto(m, linhaAtual(m), 1);
    EXPECT_EQ(reports::foldForSearch(nome).substr(0, 5), "SAO P") << nome;
    EXPECT_EQ(a.busca.buffer(), "SAO P");
    // Another key on another control empties the buffer; the next letter starts afresh.
    QTest::keyClick(w->competencias(), Qt::Key_Down);
    EXPECT_EQ(a.busca.buffer(), "");
    m->setFocus();
    QTest::keyClicks(m, "gu");
    EXPECT_EQ(reports::foldForSearch(texto(m, linhaAtual(m), 1)).substr(0, 2), "GU");
}

TEST(ReportWindows, TotalsButtonsFollowTheGridsAndChooseTheLevel) {
    Ambiente a;
    auto w = a.janela("LAIH03R");
    EXPECT_TRUE(w->rdbtPorEstado()->isChecked());
    clica(w->gradeGestor(), linhaDe(w->gradeGestor(), crit::kSP));
    w->rdbtPorMunicipio()->click();
    EXPECT_EQ(a.filtro.selection().nivel, reports::Nivel::Municipio);
    clica(w->gradeMunicipio(), 1);
    clica(w->gradeHospital(), linhaDe(w->gradeHospital(), "2077485"));
    EXPECT_TRUE(w->rdbtPorEstabelecimento()->isChecked());
    EXPECT_FALSE(w->rdbtPorEstado()->isEnabled());
    EXPECT_FALSE(w->rdbtPorMunicipio()->isEnabled());
    std::vector<std::string> textos;
    w->mostraPreview = [&](const reports::PreparedReport& r) { textos = r.allTexts(); };
    imprime(*w);
    EXPECT_NE(std::find(textos.begin(), textos.end(), "(010001) PROCEDIMENTO INCOMPATIVEL"), textos.end());
    // Other windows show no grouping buttons.
    auto lista = a.janela("LAIH02E");
    EXPECT_EQ(lista->rdbtPorEstado(), nullptr);
    EXPECT_FALSE(lista->botaoFiltrar()->isVisible());
}

TEST(ReportWindows, WaitPanelCountsTheLinesOfALongRun) {
    Ambiente a;
    // 1,200 more errors for one hospital: enough lines for the panel to count them.
    a.s.execRaw("execute block as declare i integer = 0; begin while (i < 1200) do begin "
                "insert into TB_HERR (ER_OE_GESTOR, ER_SEQ_PRINC, ER_CMPT, ER_NUM_AIH, ER_CNES, ER_PA_INDX, ER_COD, "
                "ER_NO_ARQ_REMESSA) values ('M355030000', 1000 + :i, '201201', '3512000020000', '2077485', :i, "
                "'010001', 'R'); i = i + 1; end end");
    a.s.commit();
    auto w = a.janela("LAIH02E");
    QString durante;
    bool visivel = false;
    w->mostraPreview = [&](const reports::PreparedReport&) {
        durante = w->aguardar().detalhe();
        visivel = w->aguardar().visivel();
    };
    imprime(*w);
    EXPECT_TRUE(visivel);
    // Lines counted by 500s, Brazilian grouping, and the pages prepared so far.
    EXPECT_TRUE(std::regex_match(durante.toStdString(), std::regex("1\\.000 linhas, [1-9][0-9]* páginas?")))
        << durante.toStdString();
    EXPECT_FALSE(w->aguardar().visivel());
    EXPECT_TRUE(w->aguardar().detalhe().isEmpty());
}

TEST(ReportWindows, EmptyResultsAnswerWithTheReportsMessage) {
    Ambiente a;
    a.s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201112', 'S', '1')");
    struct Case {
        const char* code;
        const char* kind;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {"LAIH03R", "error", "Não há AIH rejeitada.", "ZAVD - Relatórios"},
        {"LAIH05R", "error", "Não há AIH com advertencia.", "ZAVD - Relatórios"},
        {"LAIH02R", "info", "SEM Registros", "ZAVDTS"},
        {"LAIH04E", "info", "SEM Registros", "ZAVDTS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        a.hooks.shown.clear();
        auto w = a.janela(c.code);
        w->competencias()->setCurrentIndex(w->competencias()->findText("201112"));
        ASSERT_EQ(a.filtro.selection().cmpt, "201112");
        bool previa = false;
        w->mostraPreview = [&](const reports::PreparedReport&) { previa = true; };
        imprime(*w);
        EXPECT_FALSE(previa);
        ASSERT_EQ(a.hooks.shown.size(), 1u);
        EXPECT_EQ(a.hooks.shown[0].kind, c.kind);
        EXPECT_EQ(a.hooks.shown[0].text, c.text);
        EXPECT_EQ(a.hooks.shown[0].caption, c.caption);
        EXPECT_TRUE(w->isEnabled());
        EXPECT_FALSE(w->aguardar().visivel());
    }
}

// The windows that take the advanced filter say whether one is in force, and which.
TEST(ReportWindows, FilterInForceIsShownBesideTheButtons) {
    Ambiente a;
    const struct {
        const char* code;
        bool shown;
    } cases[] = {{"LAIH14", true}, {"LAIH03R", false}};
    for (const auto& c : cases) {
        auto w = a.janela(c.code);
        EXPECT_EQ(w->filtroEmVigor()->isVisible(), c.shown) << c.code;
    }
    auto w = a.janela("LAIH14");
    EXPECT_EQ(w->filtroEmVigor()->text().toStdString(), "Nenhum filtro em vigor");
    const struct {
        const char* step;
        std::function<void()> inWindow; // what the user does in the filter window
        const char* label;
    } steps[] = {
        {"OK with an entry",
         [&] {
             a.filtroAv.abre("laih14", "201202");
             a.filtroAv.form.sexo = 2;
             ASSERT_TRUE(a.filtroAv.ok("201202"));
         },
         "Filtro em vigor: sexo  = 'FEM'"},
        {"opened again and left with Sair", [&] { a.filtroAv.abre("laih14", "201202"); },
         "Filtro em vigor: sexo  = 'FEM'"},
        {"Limpar", [&] { a.filtroAv.limpafiltro(); }, "Nenhum filtro em vigor"},
    };
    for (const auto& st : steps) {
        w->abreFiltro = st.inWindow;
        QTest::mouseClick(w->botaoFiltrar(), Qt::LeftButton);
        EXPECT_EQ(w->filtroEmVigor()->text().toStdString(), st.label) << st.step;
    }
}

TEST(ReportWindows, AihMirrorNumberBoxQuestionAndFilterButton) {
    Ambiente a;
    auto w = a.janela("LAIH14");
    auto* numero = qobject_cast<QLineEdit*>(w->opcao("aih"));
    ASSERT_NE(numero, nullptr);
    EXPECT_EQ(numero->objectName(), QStringLiteral("edtNumeroAIH"));
    EXPECT_TRUE(w->botaoFiltrar()->isVisible());
    EXPECT_TRUE(w->botaoFiltrar()->isEnabled());
    QTest::keyClicks(numero, "99");
    EXPECT_FALSE(w->botaoFiltrar()->isEnabled());  // a number typed
    numero->clear();
    EXPECT_TRUE(w->botaoFiltrar()->isEnabled());
    EXPECT_EQ(numero->maxLength(), 13);

    // A number that is not there: the question, then the message; the box is emptied.
    a.hooks.answers = {false};
    numero->setText("99");
    imprime(*w);
    ASSERT_EQ(a.hooks.shown.size(), 2u);
    EXPECT_EQ(a.hooks.shown[0].kind, "question");
    EXPECT_EQ(a.hooks.shown[0].text, "DESEJA PESQUISAR O HISTÓRICO?");
    EXPECT_EQ(a.hooks.shown[0].caption, "ZAVD");
    EXPECT_EQ(a.hooks.shown[1].text, "AIH  99 NÃO ENCONTRADA ");
    EXPECT_TRUE(numero->text().isEmpty());

    // A history AIH looked up by number with "Yes": one page for it.
    a.hooks.shown.clear();
    a.hooks.answers = {true};
    numero->setText(QString::fromStdString(crit::numAih(3)));
    int paginas = 0;
    std::vector<std::string> textos;
    w->mostraPreview = [&](const reports::PreparedReport& r) {
        paginas = static_cast<int>(r.pages.size());
        textos = r.allTexts();
    };
    imprime(*w);
    EXPECT_EQ(paginas, 1);
    EXPECT_EQ(a.hooks.shown.size(), 1u);  // the question alone

    // A real AIH row marked in the AIH grid disables "Filtrar". The AIH list reads the month
    // from the table that holds it: the history, for this concluded month.
    clica(w->gradeGestor(), linhaDe(w->gradeGestor(), crit::kSP));
    clica(w->gradeMunicipio(), 1);
    clica(w->gradeHospital(), linhaDe(w->gradeHospital(), "2077485"));
    ASSERT_EQ(w->gradeAih()->model()->rowCount(), 6);  // "all" and five AIHs
    clica(w->gradeAih(), 2);
    EXPECT_FALSE(w->botaoFiltrar()->isEnabled());
    // Three AIHs marked out of order (Ctrl+click): one page each, in number order.
    auto* sel = w->gradeAih()->selectionModel();
    sel->clearSelection();
    for (int row : {5, 1, 3})
        sel->setCurrentIndex(w->gradeAih()->model()->index(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    qobject_cast<QCheckBox*>(w->opcao("sem-identificacao"))->setChecked(true);
    std::vector<std::string> numeros;
    w->mostraPreview = [&](const reports::PreparedReport& r) {
        paginas = static_cast<int>(r.pages.size());
        for (std::size_t p = 0; p < r.pages.size(); ++p)
            for (const auto& t : r.texts(p))
                if (t.find(crit::numAih(1).substr(0, 12)) == 0) {
                    numeros.push_back(t);
                    break;
                }
        textos = r.allTexts();
    };
    imprime(*w);
    EXPECT_EQ(paginas, 3);
    ASSERT_EQ(numeros.size(), 3u);
    EXPECT_TRUE(std::is_sorted(numeros.begin(), numeros.end())) << testing::PrintToString(numeros);
    EXPECT_NE(std::find(textos.begin(), textos.end(), std::string(96, '*')), textos.end());  // no patient shown
    clica(w->gradeAih(), 0);
    EXPECT_TRUE(w->botaoFiltrar()->isEnabled());

    // "Filtrar" opens the advanced filter with the mirror's own group; its filter then narrows
    // the next run and is printed in the footer.
    bool outros = false;
    test::onModal<app::TFoFiltroAv>([&](app::TFoFiltroAv* f) {
        outros = f->grupoOutros()->isVisible();
        f->combo("cbxSexo")->setCurrentIndex(f->combo("cbxSexo")->findText("FEM "));
        f->ok();
    });
    w->botaoFiltrar()->click();
    EXPECT_TRUE(outros);
    ASSERT_TRUE(a.ativo.ativo);
    // Closing the mirror clears the advanced filter in force.
    w->close();
    EXPECT_FALSE(a.ativo.ativo);
    EXPECT_TRUE(a.ativo.sql.empty());
}

TEST(Screenshots, ReportWindows) {
    const char* out = std::getenv("ZAVDTS_SCREENSHOTS");
    if (!out) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    Ambiente a;
    for (const char* code : {"LAIH03R", "LAIH14"}) {
        auto w = a.janela(code);
        clica(w->gradeGestor(), linhaDe(w->gradeGestor(), crit::kSP));
        clica(w->gradeMunicipio(), 1);
        QApplication::processEvents();
        w->grab().save(QString::fromLatin1(out) + "/report_window_" + QString::fromLatin1(code) + ".png");
        if (std::string(code) == "LAIH03R") {
            w->aguardar().Exibe(QString::fromUtf8("Gerando o Relatório ..."));
            w->aguardar().Detalhe(QStringLiteral("12.500 linhas"));
            w->aguardar().PermiteCancelar(true);
            w->grab().save(QString::fromLatin1(out) + "/report_window_aguarde.png");
            w->aguardar().Oculta();
        }
        if (std::string(code) == "LAIH14") {
            // With a filter in force, said beside the buttons.
            w->abreFiltro = [&] {
                a.filtroAv.abre("laih14", "201201");
                a.filtroAv.form.sexo = 2;
                a.filtroAv.form.nomePaciente = "D'ARC";
                a.filtroAv.ok("201202");
            };
            QTest::mouseClick(w->botaoFiltrar(), Qt::LeftButton);
            QApplication::processEvents();
            w->grab().save(QString::fromLatin1(out) + "/report_window_LAIH14_filtro.png");
        }
        w->close();
    }
}


// ---------------------------------------------------------------------------------------------
// The run on its worker thread: the window answers meanwhile, "Cancelar" stops the run, and
// the run's question is asked on the window's thread.

// Holds a run at its first detail line until the test lets it go or the run is cancelled, and
// records the rows the detail band saw and the thread it ran on.
struct Comporta {
    std::mutex m;
    std::condition_variable cv;
    bool aberta = false;
    std::atomic<int> linhas{0};
    std::atomic<bool> retida{false};
    std::thread::id thread;  // written before `retida`
    void abre() {
        {
            std::lock_guard<std::mutex> l(m);
            aberta = true;
        }
        cv.notify_all();
    }
};

// The registered definition of a report with its detail band held by `c` at the first row.
std::shared_ptr<const reports::ReportDefinition> retida(const std::string& code, std::shared_ptr<Comporta> c) {
    auto d = std::make_shared<reports::ReportDefinition>(*reports::findDefinition(code));
    d->detail = [c, detalhe = d->detail](reports::Band& b, const reports::Row& r, reports::Print& p) {
        if (c->linhas++ == 0) {
            c->thread = std::this_thread::get_id();
            c->retida = true;
            std::unique_lock<std::mutex> l(c->m);
            while (!c->aberta && !p.ctx.progress->cancelled()) c->cv.wait_for(l, std::chrono::milliseconds(5));
        }
        detalhe(b, r, p);
    };
    return d;
}

struct JanelaRetida {
    Ambiente a;
    std::shared_ptr<Comporta> comporta = std::make_shared<Comporta>();
    std::unique_ptr<TFoRelatorio> w;
    int previas = 0;
    std::vector<std::string> textos;

    explicit JanelaRetida(const std::string& code = "LAIH02E") {
        w = std::make_unique<TFoRelatorio>(*reports::findReport(code), retida(code, comporta), a.amb());
        w->mostraPreview = [this](const reports::PreparedReport& r) {
            ++previas;
            textos = r.allTexts();
        };
        w->show();
    }
    ~JanelaRetida() { comporta->abre(); }
    // The controls a run disables, and the state they are in.
    bool controlesEmUso() const {
        return w->botaoImprimir()->isEnabled() && w->botaoSair()->isEnabled() && w->gradeGestor()->isEnabled() &&
               w->competencias()->isEnabled();
    }
    bool controlesBloqueados() const {
        return !w->botaoImprimir()->isEnabled() && !w->botaoSair()->isEnabled() && !w->gradeGestor()->isEnabled() &&
               !w->competencias()->isEnabled();
    }
};

TEST(ReportWindowRun, WindowAnswersWhileTheReportIsPrepared) {
    JanelaRetida j;
    j.w->imprimir();
    // "Imprimir" returned with the run under way and held at its first line.
    ASSERT_TRUE(j.w->executando());
    ASSERT_TRUE(test::waitFor([&] { return j.comporta->retida.load(); }));
    EXPECT_NE(j.comporta->thread, std::this_thread::get_id());  // prepared on another thread
    EXPECT_TRUE(j.w->aguardar().visivel());
    EXPECT_EQ(j.w->aguardar().texto().toStdString(), reports::kAguardeRelatorio);
    EXPECT_TRUE(j.w->aguardar().botaoCancelar()->isVisible());
    EXPECT_TRUE(j.w->aguardar().botaoCancelar()->isEnabled());
    EXPECT_TRUE(j.controlesBloqueados());
    // The window's thread goes on with its events: a timer fires, a repaint is done, and
    // "Sair" and Esc do not close the window in the middle of the run.
    bool disparou = false;
    QTimer::singleShot(0, j.w.get(), [&] { disparou = true; });
    EXPECT_TRUE(test::waitFor([&] { return disparou; }));
    j.w->aguardar().panel()->repaint();
    QTest::keyClick(j.w.get(), Qt::Key_Escape);
    EXPECT_TRUE(j.w->isVisible());
    EXPECT_TRUE(j.w->executando());
    EXPECT_EQ(j.previas, 0);

    j.comporta->abre();
    ASSERT_TRUE(test::waitFor([&] { return !j.w->executando(); }));
    EXPECT_EQ(j.previas, 1);
    EXPECT_GT(j.comporta->linhas.load(), 1);
    EXPECT_NE(std::find(j.textos.begin(), j.textos.end(), crit::numAih(1)), j.textos.end());
    EXPECT_TRUE(j.controlesEmUso());
    EXPECT_FALSE(j.w->aguardar().visivel());
    EXPECT_TRUE(j.a.hooks.shown.empty());
}

TEST(ReportWindowRun, CancelarStopsTheRunWithoutAPreview) {
    JanelaRetida j;
    j.w->imprimir();
    ASSERT_TRUE(test::waitFor([&] { return j.comporta->retida.load(); }));
    QTest::mouseClick(j.w->aguardar().botaoCancelar(), Qt::LeftButton);
    EXPECT_FALSE(j.w->aguardar().botaoCancelar()->isEnabled());  // one request is enough
    EXPECT_EQ(j.w->aguardar().detalhe().toStdString(), "Cancelando ...");
    // The run lets go of its first line on the request and stops before the next one.
    ASSERT_TRUE(test::waitFor([&] { return !j.w->executando(); }));
    EXPECT_EQ(j.comporta->linhas.load(), 1);
    EXPECT_EQ(j.previas, 0);
    EXPECT_TRUE(j.a.hooks.shown.empty()) << j.a.hooks.shown.front().text;
    EXPECT_FALSE(j.w->aguardar().visivel());
    EXPECT_FALSE(j.w->aguardar().botaoCancelar()->isVisible());
    EXPECT_TRUE(j.controlesEmUso());

    // The window is usable again: the next run reaches the preview.
    j.comporta->abre();
    imprime(*j.w);
    EXPECT_EQ(j.previas, 1);
    EXPECT_GT(j.comporta->linhas.load(), 2);
    EXPECT_TRUE(j.a.hooks.shown.empty());
}

// Records on which thread each question was asked and what the window showed meanwhile.
struct PerguntasDaJanela : test::RecordingHooks {
    TFoRelatorio* janela = nullptr;
    std::vector<bool> naThreadDaJanela, comPainel;
    bool question(QWidget* parent, const QString& text, const QString& caption, bool yes) override {
        naThreadDaJanela.push_back(QThread::currentThread() == qApp->thread());
        comPainel.push_back(janela && janela->executando() && janela->aguardar().visivel() && parent == janela);
        return test::RecordingHooks::question(parent, text, caption, yes);
    }
};

TEST(ReportWindowRun, TheRunsQuestionIsAskedOnTheWindowsThread) {
    Ambiente a;
    auto w = a.janela("LAIH14");
    PerguntasDaJanela perguntas;  // replaces the environment's hooks while it lives
    perguntas.janela = w.get();
    auto* numero = qobject_cast<QLineEdit*>(w->opcao("aih"));
    ASSERT_NE(numero, nullptr);
    // The AIH is in the history tables: found only when the answer is yes.
    const struct {
        bool resposta;
        int paginas;
        const char* mensagem;  // after the question; empty: none
    } casos[] = {{true, 1, ""}, {false, 0, "AIH  %s NÃO ENCONTRADA "}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resposta);
        perguntas.shown.clear();
        perguntas.naThreadDaJanela.clear();
        perguntas.comPainel.clear();
        perguntas.answers = {c.resposta};
        int paginas = 0;
        w->mostraPreview = [&](const reports::PreparedReport& r) { paginas = static_cast<int>(r.pages.size()); };
        numero->setText(QString::fromStdString(crit::numAih(3)));
        imprime(*w);
        EXPECT_EQ(perguntas.naThreadDaJanela, std::vector<bool>{true});
        EXPECT_EQ(perguntas.comPainel, std::vector<bool>{true});
        EXPECT_EQ(paginas, c.paginas);
        ASSERT_EQ(perguntas.shown.size(), *c.mensagem ? 2u : 1u);
        EXPECT_EQ(perguntas.shown[0].text, "DESEJA PESQUISAR O HISTÓRICO?");
        if (*c.mensagem) {
            char esperado[80];
            std::snprintf(esperado, sizeof esperado, c.mensagem, crit::numAih(3).c_str());
            EXPECT_EQ(perguntas.shown[1].text, esperado);
        }
        EXPECT_TRUE(w->botaoImprimir()->isEnabled());
    }
}

} // namespace
