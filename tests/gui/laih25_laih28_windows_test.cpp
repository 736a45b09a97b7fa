// The AIH data and CID reports from the desktop: their menu entries open the selection window of
// stored definitions; the field window (captions in alphabetical order on the left, in the order
// added on the right) and the CID window (search by code or name) check and store a new
// definition, which then runs with the selection window's choices.
#include "definicoes_state.hpp"

#include "preview/preview_window.hpp"
#include "reports/definicoes_window.hpp"
#include "reports/desenho_campos_window.hpp"
#include "reports/desenho_procedimentos_window.hpp"

#include "reports/definicoes/definicoes.hpp"
#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/filter_model.hpp"
#include "support/report_lines.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using namespace zav;
using app::TFoDefinicoes;
using app::TFoDesenhoCampos;
using app::TFoDesenhoProcedimentos;
namespace def = reports::definicoes;

// Manager and hospital codes shared by preenche and the screenshot test, which adds a second
// manager with a different code under the same hospital code.
const std::string kGestor = "M355030000", kCnes = "2077485";

// A concluded month of three admissions with their diagnoses, names and values.
void preenche(db::Session& s) {
    // Every AIH line, design context and CID validity range below uses this same competence,
    // 201201.
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:g, 'SMS SAO PAULO')", {{"g", kGestor}});
    test::lines::hospital(s, kGestor, kCnes, "HOSPITAL ALFA", "355030");
    // Searching these codes for "K8" yields exactly the first two, "vesicula" matches both K80x
    // names, and "broncopneumonia" matches only J180.
    const std::pair<const char*, const char*> cids[] = {
        {"K800", "CALCULOSE DA VESICULA BILIAR COM COLECISTITE AGUDA"}, {"K801", "CALCULOSE DA VESICULA BILIAR"},
        {"J180", "BRONCOPNEUMONIA NAO ESPECIFICADA"}};
    // Each CID's validity runs from 200801 to 999999, which brackets 201201.
    for (const auto& [c, n] : cids)
        s.exec("insert into TU_CID (CO_CID, NO_CID, TP_AGRAVO, TU_CID_CMPT_INI, TU_CID_CMPT_FIM) values (:c, :n, '0', "
               "'200801', '999999')",
               {{"c", std::string(c)}, {"n", std::string(n)}});
    // The values add up to 150.25 + 80.00 + 10.50 = 240.75, the "Total Gestor" the LAIH25A case
    // expects.
    const std::tuple<std::int64_t, const char*, const char*, double> aihs[] = {
        {1, "MARIA DAS DORES", "K800", 150.25}, {2, "JOSE DA SILVA", "J180", 80.00}, {3, "ANA", "K801", 10.50}};
    for (const auto& [seq, nome, diag, valor] : aihs) {
        // The sequence is appended to the AIH number, so each of the three admissions gets a
        // distinct number.
        test::lines::Aih a{kGestor, seq, "201201", "351210000000" + std::to_string(seq), kCnes, "355030", "0303140151"};
        test::lines::aih(s, a);
        // A single line numbered 1 carries the admission's value; the reports take the AIH value
        // from it.
        test::lines::linha(s, a, 1, valor);
        // The update matches on AH_SEQ alone, which is enough here because preenche creates one
        // manager; the screenshot test also filters by manager.
        s.exec("update TB_HAIH set AH_PACIENTE_NOME = :n, AH_DIAG_PRI = :d, AH_DT_INTERNACAO = '20120110' where "
               "AH_SEQ = :s",
               {{"n", std::string(nome)}, {"d", std::string(diag)}, {"s", seq}});
    }
    // Committed so the rows outlive this session and are seen by the windows, which read through
    // their own connections.
    s.commit();
}

struct Ambiente : test::AmbienteDefinicoes {
    // The base constructor runs preenche on its own database, so each test that builds an Ambiente
    // starts with the three admissions.
    Ambiente() : AmbienteDefinicoes(preenche) {}
};

using test::itens;
using test::marca;

// The available item of a text.
int linhaDe(QListWidget* l, const std::string& texto) {
    // If the text is absent the result is v.size(), one past the last row.
    const auto v = itens(l);
    // For example, with items {"A","B","C"} and texto "B" the result is 1.
    return static_cast<int>(std::find(v.begin(), v.end(), texto) - v.begin());
}

// Marks the row holding texto and presses include, which moves it from the available list to the
// chosen one.
void escolhe(QListWidget* l, QPushButton* incluir, const std::string& texto) {
    marca(l, {linhaDe(l, texto)});
    incluir->click();
}

TEST(ConfiguraveisWindows, MenuEntriesOpenTheSelectionWindows) {
    // The database is filled in its own scope, so that session is closed before the main window
    // starts.
    test::Installation inst;
    {
        db::Session s(inst.params());
        preenche(s);
    }
    test::MainRun r;
    // The scripted logon answers the login prompt the main run shows at start.
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    // Each case pairs a menu entry with the object name and title its selection window must have;
    // only the AIH data window offers "Filtrar".
    const struct {
        const char* item;
        const char* classe;
        bool filtrar;
    } casos[] = {
        {"Dados da AIH (Configurável)", "TFoLAIH25A", true},
        {"CID (Configurável)", "TFoLAIH28A", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.item);
        bool aberta = false;
        // The handler is registered before the trigger at 163 because the selection window opens
        // modally; aberta proves the handler actually ran.
        test::onModal<TFoDefinicoes>([&](TFoDefinicoes* w) {
            aberta = true;
            EXPECT_EQ(w->objectName().toStdString(), c.classe);
            EXPECT_EQ(w->windowTitle().toStdString(), c.item);
            // With nothing stored yet, the grid holds only the synthetic row for a new report.
            EXPECT_EQ(w->titulos(), (std::vector<std::string>{"* NOVO RELATÓRIO * "}));
            EXPECT_EQ(w->botaoFiltrar()->isVisible(), c.filtrar);
            EXPECT_FALSE(w->opcao("definicao")->isVisible());
            // Closing the window lets the trigger return so the next case can run.
            w->botaoSair()->click();
        });
        r.window->action(c.item)->trigger();
        EXPECT_TRUE(aberta);
    }
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(r.hooks.shown.empty()) << r.hooks.shown.front().text;
}

// The field window: the catalogue in alphabetical order, the chosen fields in the order added,
// the moves and their buttons, the checks of "Executar" in order, "Filtrar" when the selection
// window offers it.
TEST(ConfiguraveisWindows, FieldDesignWindow) {
    Ambiente a;
    // A stored title, so that the clash check at 207 has something to collide with.
    def::gravar(a.s, def::Familia::Laih25, "JA EXISTE", {"SEXO"});
    int filtros = 0;
    app::ContextoDesenho c{&a.s, def::Familia::Laih25, "201201"};
    // Supplying abreFiltro is what makes "Filtrar" visible; d2 at 220 has none and hides it.
    c.abreFiltro = [&] { ++filtros; };
    TFoDesenhoCampos d(c);
    d.show();
    EXPECT_EQ(d.windowTitle().toStdString(), "Seleção de Colunas para Relatório");
    const auto todos = itens(d.disponiveis());
    // The Laih25 catalogue offers 81 field captions.
    ASSERT_EQ(todos.size(), 81u);
    EXPECT_TRUE(std::is_sorted(todos.begin(), todos.end()));
    EXPECT_EQ(todos.front(), "ACD TRAB CBOR");
    // Excluir stays disabled while the chosen list is empty.
    EXPECT_FALSE(d.botaoExcluir()->isEnabled());

    // Added as "VALOR AIH", "NOME PACIENTE", "DATA INTERNACAO": printed in that order.
    for (const char* t : {"VALOR AIH", "NOME PACIENTE", "DATA INTERNACAO"}) escolhe(d.disponiveis(), d.botaoIncluir(), t);
    EXPECT_EQ(itens(d.selecionados()), (std::vector<std::string>{"VALOR AIH", "NOME PACIENTE", "DATA INTERNACAO"}));
    // 81 − 3 = 78 captions remain available.
    EXPECT_EQ(d.disponiveis()->count(), 78);
    EXPECT_TRUE(d.botaoExcluir()->isEnabled());
    // One back to the available list: it takes its alphabetical place.
    marca(d.selecionados(), {1});
    d.botaoExcluir()->click();
    EXPECT_EQ(itens(d.selecionados()), (std::vector<std::string>{"VALOR AIH", "DATA INTERNACAO"}));
    EXPECT_TRUE(d.selecionados()->item(1)->isSelected());  // the item now at the moved one's place
    const auto depois = itens(d.disponiveis());
    EXPECT_TRUE(std::is_sorted(depois.begin(), depois.end()));
    // 78 + 1 = 79 after the move back.
    EXPECT_EQ(depois.size(), 79u);
    // Re-adding appends it at the end, which is why the stored order at 215 puts NOME PACIENTE
    // last.
    escolhe(d.disponiveis(), d.botaoIncluir(), "NOME PACIENTE");

    d.botaoFiltrar()->click();
    EXPECT_EQ(filtros, 1);

    // "Executar": the title empty, then taken; nothing stored.
    d.executar();
    // The leading space and lower case still collide with the stored "JA EXISTE", so the title is
    // compared after upper-casing.
    d.titulo()->setText(" ja existe");
    d.executar();
    EXPECT_EQ(a.hooks.texts(), (std::vector<std::string>{"TITULO DO RELATÓRIO DEVE SER PREENCHIDO",
                                                         " JÁ EXISTE RELATÓRIO COM ESTE TÍTULO ! "}));
    d.titulo()->setText("Valor e nome");
    d.executar();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The stored title is the upper-cased text.
    EXPECT_EQ(d.tituloGravado(), "VALOR E NOME");
    EXPECT_EQ(def::buscar(a.s, def::Familia::Laih25, "VALOR E NOME")->itens,
              (std::vector<std::string>{"VALOR AIH", "DATA INTERNACAO", "NOME PACIENTE"}));

    // Nothing chosen; no "Filtrar" without the selection window's.
    a.hooks.shown.clear();
    TFoDesenhoCampos d2(app::ContextoDesenho{&a.s, def::Familia::Laih25, "201201"});
    d2.show();
    EXPECT_FALSE(d2.botaoFiltrar()->isVisible());
    d2.botaoIncluirTodos()->click();
    // All 81 captions move; include is then disabled because nothing is left to include.
    EXPECT_EQ(d2.selecionados()->count(), 81);
    EXPECT_FALSE(d2.botaoIncluir()->isEnabled());
    // Emptying the chosen list makes executar report that none is selected and store nothing under
    // "T".
    d2.botaoExcluirTodos()->click();
    d2.titulo()->setText("T");
    d2.executar();
    EXPECT_EQ(a.hooks.texts(), (std::vector<std::string>{"NÃO EXISTE PROCEDIMENTO SELECIONADO"}));
    EXPECT_FALSE(def::buscar(a.s, def::Familia::Laih25, "T").has_value());
}

// The CID window: the search by code and by name, the codes stored.
TEST(ConfiguraveisWindows, CidDesignWindow) {
    Ambiente a;
    // The CID design window for the Laih28 family, in its default search by code.
    TFoDesenhoProcedimentos d(app::ContextoDesenho{&a.s, def::Familia::Laih28, "201201"});
    d.show();
    EXPECT_EQ(d.windowTitle().toStdString(), "Seleção de CIDs");
    EXPECT_EQ(d.objectName().toStdString(), "TFoLAIH28");
    // By code, "K8" lists K800 and K801 but not J180.
    d.conteudo()->setText("K8");
    EXPECT_EQ(itens(d.disponiveis()), (std::vector<std::string>{"K800 CALCULOSE DA VESICULA BILIAR COM COLECISTITE AGUDA",
                                                                "K801 CALCULOSE DA VESICULA BILIAR"}));
    marca(d.disponiveis(), {0});
    d.botaoIncluir()->click();
    d.modo()->setCurrentIndex(1);  // "Nome": clears everything
    // The K800 chosen before is gone, so executar at 248 finds nothing selected.
    EXPECT_TRUE(itens(d.selecionados()).empty());
    d.titulo()->setText("X");
    d.executar();
    EXPECT_EQ(a.hooks.texts(), (std::vector<std::string>{"NÃO EXISTE CID SELECIONADO"}));
    // The search by name ignores case: the lower-case text finds J180.
    d.conteudo()->setText("broncopneumonia");
    // Including all moves the single match.
    d.botaoIncluirTodos()->click();
    d.conteudo()->setText("vesicula");
    // "vesicula" lists K800 then K801, and row 0 is K800.
    marca(d.disponiveis(), {0});
    d.botaoIncluir()->click();
    EXPECT_EQ(itens(d.selecionados()), (std::vector<std::string>{"J180 BRONCOPNEUMONIA NAO ESPECIFICADA",
                                                                 "K800 CALCULOSE DA VESICULA BILIAR COM COLECISTITE AGUDA"}));
    d.titulo()->setText("Respiratorias e vesicula");
    d.executar();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Only the codes are stored, in the order they were added, without their names.
    EXPECT_EQ(def::buscar(a.s, def::Familia::Laih28, "RESPIRATORIAS E VESICULA")->itens,
              (std::vector<std::string>{"J180", "K800"}));
}

// A new definition from each design window is stored and then run with the selection window's
// choices; a stored one runs from the grid.
TEST(ConfiguraveisWindows, NewDefinitionsRunWithTheSelection) {
    Ambiente a;
    // desenho drives a design window and returns the stored title, or an empty string when it is
    // not accepted; presentes and ausentes are texts the preview must and must not contain.
    struct Caso {
        const char* code;
        std::function<std::string(const app::ContextoDesenho&, QWidget*)> desenho;
        std::string titulo;
        std::vector<std::string> presentes, ausentes;
    };
    const Caso casos[] = {
        {"LAIH25A",
         [](const app::ContextoDesenho& c, QWidget* pai) {
             // Parented to the selection window passed in at 311.
             TFoDesenhoCampos d(c, pai);
             d.show();
             escolhe(d.disponiveis(), d.botaoIncluir(), "NOME PACIENTE");
             escolhe(d.disponiveis(), d.botaoIncluir(), "VALOR AIH");
             d.titulo()->setText("nomes e valores");
             d.botaoExecutar()->click();
             return d.result() == QDialog::Accepted ? d.tituloGravado() : std::string();
         },
         "NOMES E VALORES",
         {"NOME PACIENTE : MARIA DAS DORES      VALOR AIH :         150,25      ", "Total Gestor", "        240,75"},
         {}},
        {"LAIH28A",
         [](const app::ContextoDesenho& c, QWidget* pai) {
             TFoDesenhoProcedimentos d(c, pai);
             d.show();
             // The exact code leaves one match, so including all picks only K800.
             d.conteudo()->setText("K800");
             d.botaoIncluirTodos()->click();
             d.titulo()->setText("colecistite");
             d.botaoExecutar()->click();
             return d.result() == QDialog::Accepted ? d.tituloGravado() : std::string();
         },
         "COLECISTITE",
         {"MARIA DAS DORES", "K800", "****"},
         {"JOSE DA SILVA", "ANA"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.code);
        // Opens the selection window for the family named by the code.
        auto w = a.janela(c.code);
        std::vector<std::string> textos;
        std::string titulo;
        // Captures the prepared report instead of showing a preview, keeping the texts and title
        // for the checks.
        w->mostraPreview = [&](const reports::PreparedReport& r) {
            textos = r.allTexts();
            titulo = r.title;
        };
        // Selecting the synthetic row calls abreDesenho, which runs the case's scripted design
        // window and hands back the stored title.
        w->abreDesenho = [&](const app::ContextoDesenho& ctx) { return c.desenho(ctx, w.get()); };
        w->selecionar();  // the synthetic row
        // The report runs asynchronously; the wait polls until executando turns false.
        ASSERT_TRUE(test::waitFor([&] { return !w->executando(); }));
        EXPECT_EQ(titulo, c.titulo);
        for (const auto& t : c.presentes) EXPECT_NE(std::find(textos.begin(), textos.end(), t), textos.end()) << t;
        // For LAIH28A, only the K800 admission may appear; JOSE's J180 and ANA's K801 must not.
        for (const auto& t : c.ausentes) EXPECT_EQ(std::find(textos.begin(), textos.end(), t), textos.end()) << t;
        // The new definition now follows the synthetic row in the grid.
        EXPECT_EQ(w->titulos(), (std::vector<std::string>{"* NOVO RELATÓRIO * ", c.titulo}));
        // Run again from the grid.
        textos.clear();
        // Row 1 is the definition just stored, run this time straight from the grid.
        w->gradeDefinicoes()->setCurrentIndex(w->gradeDefinicoes()->model()->index(1, 0));
        w->selecionar();
        ASSERT_TRUE(test::waitFor([&] { return !w->executando(); }));
        EXPECT_EQ(titulo, c.titulo);
        EXPECT_FALSE(textos.empty());
        w->close();
    }
    EXPECT_TRUE(a.hooks.shown.empty()) << a.hooks.shown.front().text;
}

TEST(Screenshots, ConfiguraveisWindows) {
    // The variable names the folder where the screenshots are saved.
    const char* out = std::getenv("ZAVDTS_SCREENSHOTS");
    if (!out) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    Ambiente a;
    // Long names, a second manager and more admissions: the pages show the flow and the breaks.
    a.s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) values "
             "('0303140151', 'TRATAMENTO DE PNEUMONIAS OU INFLUENZA (GRIPE) COM COMPLICACOES E INTERNACAO PROLONGADA', "
             "'200801', '999999')");
    a.s.exec("insert into TB_C_D (C_D_COD_TAB, C_D_COD_ITEM, C_D_CMPT_INI, C_D_CMPT_FIM, C_D_DESCRICAO) values "
             "('0023', '00000012', '200801', '999999', 'ALTA MELHORADO')");
    a.s.exec("insert into TB_C_D (C_D_COD_TAB, C_D_COD_ITEM, C_D_CMPT_INI, C_D_CMPT_FIM, C_D_DESCRICAO) values "
             "('0007', '03', '200801', '999999', 'CLINICA MEDICA')");
    // A second manager with its own hospital line, so the pages show the breaks between managers.
    a.s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values ('E355030000', 'SECRETARIA DE ESTADO DA SAUDE')");
    test::lines::hospital(a.s, "E355030000", kCnes,
                          "HOSPITAL ESTADUAL DE REFERENCIA EM CIRURGIA DIGESTIVA E PROC",
                          "355030");
    // Fourteen admissions valued at 1234.56 × seq, from 1234.56 up to 17283.84; their AIH numbers
    // end in 11 to 24, distinct from preenche's.
    for (std::int64_t seq = 1; seq <= 14; ++seq) {
        test::lines::Aih x{"E355030000", seq, "201201", "35122000000" + std::to_string(10 + seq), kCnes, "355030",
                           "0303140151"};
        test::lines::aih(a.s, x);
        test::lines::linha(a.s, x, 1, 1234.56 * static_cast<double>(seq));
        // The manager filter is needed because sequences 1 to 3 already exist under kGestor.
        a.s.exec("update TB_HAIH set AH_PACIENTE_NOME = :n, AH_DIAG_PRI = 'K800', AH_DIAG_SEC = 'J180', "
                 "AH_DT_INTERNACAO = '20120103', AH_PACIENTE_NOME_MAE = 'MARIA APARECIDA DOS SANTOS OLIVEIRA' "
                 "where AH_OE_GESTOR = 'E355030000' and AH_SEQ = :s",
                 {{"n", "PACIENTE COM UM NOME BEM COMPRIDO NUMERO " + std::to_string(seq)}, {"s", seq}});
    }
    // With no where clause this sets the fields on every admission of both managers.
    a.s.exec("update TB_HAIH set AH_PROC_SOLICITADO = AH_PROC_REALIZADO, AH_DT_SAIDA = '20120115', AH_MOT_SAIDA = '12', "
             "AH_MED_SOL_DOC = '000012345678901', AH_MED_RESP_DOC = '000098765432100', AH_MOT_BLOQ = '00', "
             "AH_ST_BLOQUEIO = '0', AH_PRONTUARIO = '123456789012345', AH_ENFERMARIA = '12', AH_LEITO = '3', "
             "AH_ESPECIALIDADE = '03', AH_PACIENTE_DT_NASCIMENTO = '19700521', AH_PACIENTE_SEXO = 'F'");
    a.s.commit();
    // Stored definitions so each selection window has a row 1 to run.
    def::gravar(a.s, def::Familia::Laih25, "DADOS PRINCIPAIS",
                {"NOME PACIENTE", "SEXO", "DATA NASCIMENTO", "NOME DA MAE", "PROCEDIMENTO PRINCIPAL",
                 "PROCEDIMENTO PRINCIPAL(COD)", "DATA INTERNACAO", "DATA SAIDA", "ESPECIALIDADE", "MOTIVO SAIDA",
                 "DIAG PRINCIPAL", "SITUACAO", "VALOR AIH"});
    def::gravar(a.s, def::Familia::Laih28, "VESICULA", {"K800", "K801"});
    const std::pair<const char*, const char*> janelas[] = {{"LAIH25A", "DADOS PRINCIPAIS"}, {"LAIH28A", "VESICULA"}};
    for (const auto& [code, titulo] : janelas) {
        auto w = a.janela(code);
        // Processes pending events so the window is laid out before it is grabbed.
        QApplication::processEvents();
        w->grab().save(QString::fromLatin1(out) + "/definicoes_" + QString::fromLatin1(code) + ".png");
        std::optional<reports::PreparedReport> pronto;
        w->mostraPreview = [&](const reports::PreparedReport& r) { pronto = r; };
        w->gradeDefinicoes()->setCurrentIndex(w->gradeDefinicoes()->model()->index(1, 0));
        // Confirms row 1 is the definition stored above before running it.
        ASSERT_EQ(w->titulos().at(1), titulo);
        w->selecionar();
        // The wait's result is not asserted; the check on pronto at 377 catches a run that never
        // finished.
        test::waitFor([&] { return !w->executando(); });
        ASSERT_TRUE(pronto.has_value()) << code;
        ASSERT_TRUE(test::salvaPrevia(*pronto, QString::fromLatin1(out) + "/preview_" + QString::fromLatin1(code) + ".png"));
        w->close();
    }
    app::ContextoDesenho c{&a.s, def::Familia::Laih25, "201201"};
    // A no-op filter callback, only so "Filtrar" appears in the screenshot.
    c.abreFiltro = [] {};
    TFoDesenhoCampos d(c);
    d.show();
    for (const char* t : {"NOME PACIENTE", "DATA INTERNACAO", "VALOR AIH"}) escolhe(d.disponiveis(), d.botaoIncluir(), t);
    d.titulo()->setText("INTERNACOES E VALORES");
    QApplication::processEvents();
    d.grab().save(QString::fromLatin1(out) + "/desenho_campos.png");
    TFoDesenhoProcedimentos cid(app::ContextoDesenho{&a.s, def::Familia::Laih28, "201201"});
    cid.show();
    // Index 1 is the search by name; the text then matches both vesicula CIDs, and row 0 is K800.
    cid.modo()->setCurrentIndex(1);
    cid.conteudo()->setText("VESICULA");
    marca(cid.disponiveis(), {0});
    cid.botaoIncluir()->click();
    cid.titulo()->setText("COLECISTITES");
    QApplication::processEvents();
    cid.grab().save(QString::fromLatin1(out) + "/desenho_cids.png");
}

} // namespace
