// The selection window of the configurable reports and the procedure design window: reached from
// the menu, the stored definitions under the synthetic first row, "Selecionar" opening the design
// window or running a definition, "Excluir Relatório" with its refusals and question; the design
// window's search, moves, checks and storing, and a new definition run with the window's
// selection.
#include "definicoes_state.hpp"

#include "preview/preview_window.hpp"
#include "reports/definicoes_window.hpp"
#include "reports/desenho_procedimentos_window.hpp"

#include "reports/definicoes/definicoes.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/framework/advanced_filter.hpp"
#include "support/report_lines.hpp"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace zav;
using app::TFoDefinicoes;
using app::TFoDesenhoProcedimentos;
namespace def = reports::definicoes;

// kGestor and kCnes are the one manager and hospital every admission of this file is filed under.
const std::string kGestor = "M355030000", kCnes = "2077485";
// kP1 and kP2 share the code start "0415" that the design window's code search finds, while kP3
// does not. The stored definitions in these tests list kP1 and kP2.
const std::string kP1 = "0415010012", kP2 = "0415010020", kP3 = "0301060088";

// A concluded month with two admissions of a listed procedure, the procedures' names and
// registrations.
void preenche(db::Session& s) {
    // A single month, 201201, marked concluded; the design window's context is expected to carry
    // this competência.
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:g, 'SMS SAO PAULO')", {{"g", kGestor}});
    test::lines::hospital(s, kGestor, kCnes, "HOSPITAL ALFA", "355030");
    // Both COLECTOMIA names answer the name search "COLECTOMIA"; CONSULTA MEDICA answers neither
    // search.
    const std::pair<std::string, const char*> procs[] = {
        {kP1, "COLECTOMIA TOTAL"}, {kP2, "COLECTOMIA PARCIAL"}, {kP3, "CONSULTA MEDICA"}};
    // Each procedure gets a name and one registration, both valid over the same span of months.
    for (const auto& [cod, nome] : procs) {
        s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) "
               "values (:c, :n, '200801', '999999')",
               {{"c", cod}, {"n", std::string(nome)}});
        s.exec("insert into TU_PROCEDIMENTO_REGISTRO (CO_PROCEDIMENTO, CO_REGISTRO, TU_PROCREG_CMPT_INI, "
               "TU_PROCREG_CMPT_FIM) values (:c, '03', '200801', '999999')",
               {{"c", cod}});
    }
    // Two admissions, seq 1 and 2, both with kP1 as main procedure, each with one line worth 100 ×
    // seq. That gives 100 + 200 = 300, which is the "300,00" a run over kP1 is expected to print.
    for (std::int64_t seq : {1, 2}) {
        test::lines::Aih a{kGestor, seq, "201201", "351210000000" + std::to_string(seq), kCnes, "355030", kP1};
        test::lines::aih(s, a);
        test::lines::linha(s, a, 1, 100.0 * static_cast<double>(seq));
    }
    // Commits the filling before any window is built over this session.
    s.commit();
}

// The shared report environment, filled by this file's month.
struct Ambiente : test::AmbienteDefinicoes {
    Ambiente() : AmbienteDefinicoes(preenche) {}
};

// Makes the row current and the only row selected, as a click on its first cell would. Focus comes
// first so the grid is the active view, as under a user's click; the selection window reads the
// grid's current index.
void clica(QTableView* v, int row) {
    v->setFocus();
    v->selectionModel()->setCurrentIndex(v->model()->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

using test::itens;
using test::marca;

// Goes through the real program: login, main menu, and the modal selection window each menu item
// opens.
TEST(DefinicoesWindows, MenuEntriesOpenTheSelectionWindowWithTheStoredDefinitions) {
    // The installation is filled in a session that closes at the end of the block, before the
    // program opens its own.
    test::Installation inst;
    {
        db::Session s(inst.params());
        preenche(s);
    }
    test::MainRun r;
    // The login prompt is answered from this prepared list.
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    // Waits until the main window is up; the menu actions are looked up only after that.
    ASSERT_TRUE(r.settle());
    // The menu item of LAIH26 has no hint: its window's caption is empty.
    const struct {
        const char* item;
        const char* classe;
        const char* legenda;
        const char* entregue;
        bool filtrar;
    } casos[] = {
        {"Totais por Procedimento Principal (Configuravel)", "TFoLAIH24A",
         "Totais por Procedimento Principal (Configuravel)", "PROCEDIMENTOS DE CIRURGIA ELETIVA", false},
        {"Procedimentos Realizados (Configurável)", "TFoLAIH26A", "", "DIARIAS DE UTI / UI", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.item);
        bool aberta = false;
        // The handler runs once the modal window opens. It checks the window and closes it with
        // "Sair", so the menu action's trigger returns.
        test::onModal<TFoDefinicoes>([&](TFoDefinicoes* w) {
            aberta = true;
            EXPECT_EQ(w->objectName().toStdString(), c.classe);
            EXPECT_EQ(w->windowTitle().toStdString(), c.legenda);
            // The synthetic row, with its trailing space, always comes first; here it is followed
            // only by the delivered definition.
            EXPECT_EQ(w->titulos(), (std::vector<std::string>{"* NOVO RELATÓRIO * ", c.entregue}));
            EXPECT_EQ(w->gradeDefinicoes()->currentIndex().row(), 0);
            EXPECT_EQ(w->botaoSelecionar()->text().toStdString(), "Se&lecionar");
            EXPECT_EQ(w->botaoFiltrar()->isVisible(), c.filtrar);
            EXPECT_FALSE(w->opcao("definicao")->isVisible());
            w->botaoSair()->click();
        });
        r.window->action(c.item)->trigger();
        // Fails if the menu item opened no selection window at all.
        EXPECT_TRUE(aberta);
    }
    EXPECT_TRUE(r.hooks.shown.empty()) << r.hooks.shown.front().text;
}

TEST(DefinicoesWindows, SelectRunsStoredDefinitionsAndTheSyntheticRowOpensTheDesign) {
    Ambiente a;
    // A user definition stored before the window opens, so the list holds three rows: synthetic,
    // user, delivered.
    def::gravar(a.s, def::Familia::Laih24, "COLECTOMIAS", {kP1, kP2});
    auto w = a.janela("LAIH24A");
    ASSERT_EQ(w->titulos(), (std::vector<std::string>{"* NOVO RELATÓRIO * ", "COLECTOMIAS",
                                                       "PROCEDIMENTOS DE CIRURGIA ELETIVA"}));
    std::vector<std::string> textos;
    std::string titulo;
    int previas = 0;
    // Replaces the preview window, so a finished run only counts itself and keeps its texts and
    // title.
    w->mostraPreview = [&](const reports::PreparedReport& r) {
        ++previas;
        textos = r.allTexts();
        titulo = r.title;
    };
    int desenhos = 0;
    // Replaces the design window. Its return value is the stored title, where an empty string
    // means nothing was stored.
    w->abreDesenho = [&](const app::ContextoDesenho& c) {
        ++desenhos;
        EXPECT_EQ(c.cmpt, "201201");
        EXPECT_EQ(c.familia, def::Familia::Laih24);
        return std::string();  // "Sair": nothing stored
    };
    // The synthetic row opens the design window and runs nothing when it stores nothing.
    w->botaoSelecionar()->click();
    // Row 0 is current when the window opens, so "Selecionar" opens the design hook and starts no
    // run.
    EXPECT_EQ(desenhos, 1);
    EXPECT_FALSE(w->executando());
    EXPECT_EQ(previas, 0);

    clica(w->gradeDefinicoes(), 1);
    w->botaoSelecionar()->click();
    // The run goes on in the background; the test waits until the window stops executing.
    ASSERT_TRUE(test::waitFor([&] { return !w->executando(); }));
    EXPECT_EQ(desenhos, 1);
    ASSERT_EQ(previas, 1);
    EXPECT_EQ(titulo, "COLECTOMIAS");
    // "300,00" is the sum of both kP1 admissions, 100 + 200; kP2 has none.
    for (const char* t : {"COLECTOMIA TOTAL", "300,00", "Total Gestor"})
        EXPECT_NE(std::find(textos.begin(), textos.end(), t), textos.end()) << t;
    EXPECT_TRUE(a.hooks.shown.empty()) << a.hooks.shown.front().text;
}

TEST(DefinicoesWindows, DeleteRefusesTheDeliveredAndAsksForTheUsers) {
    Ambiente a;
    def::gravar(a.s, def::Familia::Laih24, "COLECTOMIAS", {kP1, kP2});
    auto w = a.janela("LAIH24A");
    auto* g = w->gradeDefinicoes();
    // The synthetic row: nothing, nothing said.
    clica(g, 0);
    // The synthetic row is not deletable, and no message is shown for it.
    w->excluirDefinicao();
    EXPECT_TRUE(a.hooks.shown.empty());
    // The delivered definition.
    clica(g, 2);
    w->excluirDefinicao();
    // The delivered definition is refused, and the message keeps its surrounding spaces.
    ASSERT_EQ(a.hooks.texts(), (std::vector<std::string>{" ESTE RELATORIO NÃO PODE SER EXCLUIDO "}));
    // A user's definition: No keeps it, Yes deletes it; the cursor back on row 1.
    a.hooks.shown.clear();
    // Answers are consumed in order: the first question is declined, the second accepted.
    a.hooks.answers = {false, true};
    clica(g, 1);
    // The definitions menu's first action reaches the same deletion as excluirDefinicao.
    w->menuDefinicoes()->actions().front()->trigger();
    // Declined: all three rows are still there.
    EXPECT_EQ(w->titulos().size(), 3u);
    clica(g, 1);
    w->menuDefinicoes()->actions().front()->trigger();
    EXPECT_EQ(w->titulos(), (std::vector<std::string>{"* NOVO RELATÓRIO * ", "PROCEDIMENTOS DE CIRURGIA ELETIVA"}));
    // After a deletion the cursor returns to row 0, the synthetic row.
    EXPECT_EQ(g->currentIndex().row(), 0);
    // Both questions are recorded, and only the accepted one is followed by the confirmation.
    EXPECT_EQ(a.hooks.texts(), (std::vector<std::string>{"DESEJA EXCLUIR A DEFINIÇÃO DESTE RELATÓRIO?",
                                                         "DESEJA EXCLUIR A DEFINIÇÃO DESTE RELATÓRIO?",
                                                         " DEFINIÇÃO DE RELATORIO EXCLUIDA! "}));
    EXPECT_EQ(a.hooks.shown.front().caption, "ZAVD");
    // The definition is gone from the database too, not only from the list.
    EXPECT_FALSE(def::buscar(a.s, def::Familia::Laih24, "COLECTOMIAS").has_value());
}

// The design window: search by code and by name, the four moves and their buttons, clearing,
// the checks of "Executar" in order, and the definition stored with a code chosen twice.
TEST(DefinicoesWindows, ProcedureDesignWindow) {
    Ambiente a;
    // Holds the title the later "Executar" collides with.
    def::gravar(a.s, def::Familia::Laih24, "JA EXISTE", {kP1});
    // Built directly with the session, the family and the competência, without the selection
    // window.
    TFoDesenhoProcedimentos d(app::ContextoDesenho{&a.s, def::Familia::Laih24, "201201"});
    d.show();
    EXPECT_EQ(d.windowTitle().toStdString(), "Seleção de Procedimentos para Relatório");
    EXPECT_EQ(d.modo()->currentText().toStdString(), "Código");
    EXPECT_FALSE(d.botaoIncluir()->isEnabled());
    EXPECT_FALSE(d.botaoExcluirTodos()->isEnabled());

    // The code search "0415" lists kP1 and kP2 and leaves out kP3.
    d.conteudo()->setText("0415");
    EXPECT_EQ(itens(d.disponiveis()), (std::vector<std::string>{kP1 + " COLECTOMIA TOTAL", kP2 + " COLECTOMIA PARCIAL"}));
    EXPECT_TRUE(d.botaoIncluir()->isEnabled());
    EXPECT_FALSE(d.botaoExcluir()->isEnabled());
    marca(d.disponiveis(), {0});
    d.botaoIncluir()->click();
    EXPECT_EQ(itens(d.selecionados()), (std::vector<std::string>{kP1 + " COLECTOMIA TOTAL"}));
    EXPECT_EQ(itens(d.disponiveis()), (std::vector<std::string>{kP2 + " COLECTOMIA PARCIAL"}));
    // The item now at the moved one's place is selected in the source list.
    EXPECT_TRUE(d.disponiveis()->item(0)->isSelected());
    EXPECT_TRUE(d.botaoExcluir()->isEnabled());

    // A new search keeps the selected list; the same procedure can be added again.
    d.modo()->setCurrentIndex(1);  // "Nome": clears everything
    EXPECT_TRUE(itens(d.selecionados()).empty());
    // The lower-case text still finds the upper-case name.
    d.conteudo()->setText("colectomia total");
    ASSERT_EQ(itens(d.disponiveis()), (std::vector<std::string>{kP1 + " COLECTOMIA TOTAL"}));
    d.botaoIncluirTodos()->click();
    // A new search refills the available list without touching the selected list. kP1 is offered
    // again, since the available list does not subtract what was chosen.
    d.conteudo()->setText("COLECTOMIA");
    EXPECT_EQ(itens(d.selecionados()).size(), 1u);
    marca(d.disponiveis(), {0});  // TOTAL again (the lists sort by the code first)
    d.botaoIncluir()->click();
    // The selected list accepts the same procedure twice.
    EXPECT_EQ(itens(d.selecionados()), (std::vector<std::string>{kP1 + " COLECTOMIA TOTAL", kP1 + " COLECTOMIA TOTAL"}));
    marca(d.selecionados(), {1});
    d.botaoExcluir()->click();
    d.botaoIncluirTodos()->click();
    EXPECT_EQ(itens(d.selecionados()), (std::vector<std::string>{kP1 + " COLECTOMIA TOTAL", kP1 + " COLECTOMIA TOTAL",
                                                                 kP2 + " COLECTOMIA PARCIAL"}));
    EXPECT_FALSE(d.botaoIncluir()->isEnabled());

    // "Executar": the title first empty, then taken; nothing stored, the focus on the title.
    d.executar();
    // Spaces and case are ignored when comparing, so this collides with the stored "JA EXISTE".
    d.titulo()->setText(" ja existe ");
    d.executar();
    EXPECT_EQ(a.hooks.texts(), (std::vector<std::string>{"TITULO DO RELATÓRIO DEVE SER PREENCHIDO",
                                                         " JÁ EXISTE RELATÓRIO COM ESTE TÍTULO ! "}));
    // A refused "Executar" keeps the dialog open and stores nothing.
    EXPECT_TRUE(d.isVisible());
    d.titulo()->setText("Colectomias");
    d.executar();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The title is stored in upper case.
    EXPECT_EQ(d.tituloGravado(), "COLECTOMIAS");
    // Items are stored in the selected list's order, with the duplicate kept.
    EXPECT_EQ(def::buscar(a.s, def::Familia::Laih24, "COLECTOMIAS")->itens, (std::vector<std::string>{kP1, kP1, kP2}));

    // Clearing the search text clears the choice; "Executar" on an empty list.
    a.hooks.shown.clear();
    // The Laih26 family gives the design window a different caption.
    TFoDesenhoProcedimentos d2(app::ContextoDesenho{&a.s, def::Familia::Laih26, "201201"});
    d2.show();
    EXPECT_EQ(d2.windowTitle().toStdString(), "Seleção de Procedimentos");
    // "0" matches all three codes. Once the search text is cleared, both the selected list and the
    // title are emptied.
    d2.conteudo()->setText("0");
    d2.botaoIncluirTodos()->click();
    d2.titulo()->setText("T");
    d2.conteudo()->clear();
    EXPECT_TRUE(itens(d2.selecionados()).empty());
    EXPECT_TRUE(d2.titulo()->text().isEmpty());
    d2.executar();
    EXPECT_EQ(a.hooks.texts(), (std::vector<std::string>{"NÃO EXISTE PROCEDIMENTO SELECIONADO"}));
    // The empty selection stored nothing; Laih26 still holds only its delivered definition.
    EXPECT_TRUE(def::listar(a.s, def::Familia::Laih26).size() == 1);  // the delivered one only
}

// A new definition from the design window is stored and then run with the selection window's
// choices.
TEST(DefinicoesWindows, NewDefinitionRunsWithTheSelection) {
    Ambiente a;
    auto w = a.janela("LAIH24A");
    std::vector<std::string> textos;
    std::string titulo;
    w->mostraPreview = [&](const reports::PreparedReport& r) {
        textos = r.allTexts();
        titulo = r.title;
    };
    // The real design window, parented to the selection window. It picks kP1, names the definition
    // and presses "Executar", returning the stored title only when the dialog was accepted.
    w->abreDesenho = [&](const app::ContextoDesenho& c) {
        TFoDesenhoProcedimentos d(c, w.get());
        d.show();
        d.conteudo()->setText(QString::fromStdString(kP1));
        d.botaoIncluirTodos()->click();
        // Upper-casing also covers the accented letter, giving "SÓ A TOTAL".
        d.titulo()->setText("só a total");
        d.botaoExecutar()->click();
        return d.result() == QDialog::Accepted ? d.tituloGravado() : std::string();
    };
    // From the synthetic row, "Selecionar" opens the design hook and then runs the definition it
    // stored.
    clica(w->gradeDefinicoes(), 0);
    w->selecionar();
    ASSERT_TRUE(test::waitFor([&] { return !w->executando(); }));
    EXPECT_EQ(titulo, "SÓ A TOTAL");
    // kP1 covers both admissions, so the total is again 300,00.
    EXPECT_NE(std::find(textos.begin(), textos.end(), "300,00"), textos.end());
    // The new definition joins the list after the delivered one.
    EXPECT_EQ(w->titulos(), (std::vector<std::string>{"* NOVO RELATÓRIO * ", "PROCEDIMENTOS DE CIRURGIA ELETIVA",
                                                       "SÓ A TOTAL"}));
    EXPECT_TRUE(a.hooks.shown.empty()) << a.hooks.shown.front().text;
}

TEST(Screenshots, DefinicoesWindows) {
    const char* out = std::getenv("ZAVDTS_SCREENSHOTS");
    // Only runs when a folder for the pictures is given.
    if (!out) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    Ambiente a;
    // Long names and a second manager: the pages show the cuts and a manager break.
    a.s.exec("update TU_PROCEDIMENTO set NO_PROCEDIMENTO = 'COLECTOMIA TOTAL COM ANASTOMOSE ILEORRETAL E "
             "RECONSTRUCAO DO TRANSITO INTESTINAL EM TEMPO UNICO' where CO_PROCEDIMENTO = :c",
             {{"c", kP1}});
    // A second manager with a hospital under the same kCnes, so the report shows a break between
    // managers.
    a.s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values ('E355030000', 'SECRETARIA DE ESTADO DA SAUDE')");
    test::lines::hospital(a.s, "E355030000", kCnes,
                          "HOSPITAL ESTADUAL DE REFERENCIA EM CIRURGIA DIGESTIVA E PROC", "355030");
    // Three admissions for the second manager: seq 3 has kP2 as main procedure, seq 2 a different
    // financing. Each has a main line worth 12345.67 × seq and a second line of kP3 worth 10.
    for (std::int64_t seq : {1, 2, 3}) {
        test::lines::Aih x{"E355030000", seq, "201201", "351220000000" + std::to_string(seq), kCnes, "355030",
                           seq == 3 ? kP2 : kP1};
        if (seq == 2) x.financiamento = "04";
        test::lines::aih(a.s, x);
        test::lines::linha(a.s, x, 1, 12345.67 * static_cast<double>(seq));
        x.realizado = kP3;
        test::lines::linha(a.s, x, 2, 10.0);
    }
    // Sets these fields on every procedure line at once, including the lines of preenche.
    a.s.exec("update TB_HPA set PA_PF_EQUIPE = '0', PA_IND_ORIGEM = '1', PA_PROCEDIMENTO_QTD = 1");
    a.s.commit();
    // Stored after the commit, one definition per family, with the titles the loop below looks up.
    def::gravar(a.s, def::Familia::Laih24, "COLECTOMIAS", {kP1, kP2});
    def::gravar(a.s, def::Familia::Laih26, "COLECTOMIAS E CONSULTAS", {kP1, kP2, kP3});
    const std::pair<const char*, const char*> janelas[] = {{"LAIH24A", "COLECTOMIAS"},
                                                           {"LAIH26A", "COLECTOMIAS E CONSULTAS"}};
    for (const auto& [code, titulo] : janelas) {
        auto w = a.janela(code);
        // Lets the window lay itself out before it is grabbed.
        QApplication::processEvents();
        w->grab().save(QString::fromLatin1(out) + "/definicoes_" + QString::fromLatin1(code) + ".png");
        std::optional<reports::PreparedReport> pronto;
        w->mostraPreview = [&](const reports::PreparedReport& r) { pronto = r; };
        const auto t = w->titulos();
        // The row index is the title's position in the window's list.
        clica(w->gradeDefinicoes(), static_cast<int>(std::find(t.begin(), t.end(), titulo) - t.begin()));
        w->selecionar();
        test::waitFor([&] { return !w->executando(); });
        // The wait's result is not checked; a run that produced no preview fails here instead.
        ASSERT_TRUE(pronto.has_value()) << code;
        ASSERT_TRUE(test::salvaPrevia(*pronto, QString::fromLatin1(out) + "/preview_" + QString::fromLatin1(code) + ".png"));
        w->close();
    }
    TFoDesenhoProcedimentos d(app::ContextoDesenho{&a.s, def::Familia::Laih24, "201201"});
    d.show();
    d.modo()->setCurrentIndex(1);
    d.conteudo()->setText("COLECTOMIA");
    // Under the name search, row 1 is kP2 COLECTOMIA PARCIAL, since the lists sort by code first.
    marca(d.disponiveis(), {1});
    d.botaoIncluir()->click();
    d.titulo()->setText("COLECTOMIAS PARCIAIS");
    QApplication::processEvents();
    d.grab().save(QString::fromLatin1(out) + "/desenho_procedimentos.png");
}

} // namespace
