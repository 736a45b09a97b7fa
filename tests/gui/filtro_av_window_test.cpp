// The "Filtro Avançado" window over the filter logic, on a consolidated database with its code
// lists: refused entries and their messages, accepted entries in the filter every report
// reads, "Limpar", "Sair" and the "Outros" group of the AIH mirror.
#include "gui_support.hpp"

#include "reports/filtro_av_window.hpp"
#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/filter_model.hpp"
#include "support/scratch.hpp"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace zav;

// A consolidated database whose open competência is 201202 (criticised), the code lists
// of the window, the report filter model of an AIH mirror window and the filter logic.
struct FilterDb {
    // Replaces every month with a single open, unconcluded 201202.
    FilterDb() {
        s.exec("delete from TB_PR");
        s.exec("insert into TB_PR (PR_CMPT, PR_NUM, PR_SITUACAO, PR_CONCLUIDO) values ('201202', '0002', '1', 'N')");
        // A criticism timestamp makes "Aprovadas" acceptable; one case below sets it to null.
        s.exec("update TB_CONTROLE set CTR_TS_CRIT_TAB = current_timestamp");
        // The six code tables are emptied and refilled with known rows, so each list's contents
        // and codes are fixed.
        s.exec("delete from TB_C_D where C_D_COD_TAB in ('0023', '0027', '0029', '0025', '0004', '0013')");
        struct Cd {
            const char *tab, *item, *descr;
        };
        for (const Cd& c : {Cd{"0023", "00000011", "ALTA CURADO"}, Cd{"0023", "00000012", "ALTA MELHORADO"},
                            Cd{"0027", "010001", "AIH BLOQUEADA"}, Cd{"0027", "010002", "AIH DUPLICADA"},
                            Cd{"0029", "010", "BRASILEIRO"}, Cd{"0029", "045", "ARGENTINO"},
                            Cd{"0025", "01", "ATENCAO BASICA"}, Cd{"0025", "02", "MEDIA COMPLEXIDADE"},
                            Cd{"0004", "01", "ATENCAO BASICA (PAB)"}, Cd{"0004", "06", "MEDIA E ALTA COMPLEXIDADE"},
                            Cd{"0013", "040001", "NEFROLOGIA"}})
            s.exec("insert into TB_C_D (C_D_COD_TAB, C_D_COD_ITEM, C_D_CMPT_INI, C_D_CMPT_FIM, C_D_DESCRICAO) values "
                   "(:t, :i, '200801', '999999', :d)",
                   {{"t", std::string(c.tab)}, {"i", std::string(c.item)}, {"d", std::string(c.descr)}});
        // The lists are read here, after the inserts, for the AIH mirror window.
        listas.PreparaFiltro(reports::FilterWindow::AihMirror, {});
    }
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = file;
        return p;
    }
    // A new window over the same filter logic and lists. The origin decides which report's rules
    // apply, and laih14 is the one whose "Outros" group shows.
    std::unique_ptr<app::TFoFiltroAv> abre(const std::string& origem = "laih14") {
        return std::make_unique<app::TFoFiltroAv>(filtro, listas, origem, "201202");
    }
    // Types key by key, so the edit reacts as it would to typing rather than to setText.
    static void digita(app::TFoFiltroAv& w, const char* edit, const char* text) {
        w.edit(edit)->clear();
        QTest::keyClicks(w.edit(edit), QString::fromUtf8(text));
    }
    static void escolhe(app::TFoFiltroAv& w, const char* combo, const char* text) {
        const int k = w.combo(combo)->findText(QString::fromUtf8(text));
        ASSERT_GE(k, 0) << combo << ": " << text;
        w.combo(combo)->setCurrentIndex(k);
    }

    // Members are built in this order: the copy exists before the session opens, and the session
    // before the lists and filter that read through it.
    test::ScratchDir dir;
    std::string file = test::copyFullDatabase(dir.path());
    db::Session s{params()};
    reports::TDMFiltroRelatorio listas{s};
    reports::AdvancedFilter state;
    reports::TDMFiltroAv filtro{s, state};
};

// The database is built before the recording hooks, since bases come before members.
class FilterWindow : public ::testing::Test, protected FilterDb {
protected:
    // The lists must report the open month set up above.
    void SetUp() override { ASSERT_EQ(listas.RelCMPT(), "201202"); }
    test::RecordingHooks hooks;
};

TEST_F(FilterWindow, RefusedEntriesShowTheirMessagesAndSetNoFilter) {
    using W = app::TFoFiltroAv;
    // Each case is a label, the entries to make, and the exact text the window's message label
    // should show.
    const struct {
        const char* name;
        std::function<void(W&)> enter;
        const char* message;
    } cases[] = {
        {"age upside down", [](W& w) { digita(w, "edtIdadeDe", "10"); digita(w, "edtIdadeAte", "5"); }, " ERRO IDADE "},
        {"age upper only", [](W& w) { digita(w, "edtIdadeAte", "5"); }, " ERRO IDADE "},
        {"CPF of one digit", [](W& w) { digita(w, "edtCPFSolicitante", "11111111111"); }, " CPF SOLICITANTE INVALIDO "},
        {"CPF with letters", [](W& w) { digita(w, "edtCPFResponsavel", "123A"); },
         " ERRO CPF RESPONSAVEL  CPF RESPONSAVEL INVALIDO "},
        {"admission dates upside down",
         [](W& w) { digita(w, "edtDtInternacaoDe", "01022012"); digita(w, "edtDtInternacaoAte", "31012012"); },
         " ERRO DATA INTERNACAO "},
        {"exit date upper only", [](W& w) { digita(w, "edtDtSaidaAte", "31012012"); }, " ERRO DATA SAIDA "},
        {"procedure with letters", [](W& w) { digita(w, "edtProcPrincipal", "03031X"); }, " ERRO PROCEDIMENTO REALIZADO "},
        {"performed procedure of 9 digits", [](W& w) { digita(w, "edtProcRealizado", "030314015"); },
         " ERRO PROCEDIMENTOS REALIZADOS "},
        {"approved before the criticism", [](W& w) { escolhe(w, "cbxSituacao", "Aprovadas"); },
         " ERRO SITUACAO : AIHS AINDA NAO CRITICADAS "},
        {"two at once", [](W& w) { digita(w, "edtIdadeAte", "5"); digita(w, "edtNascVivos", "x"); },
         " ERRO IDADE  ERRO NASC VIVOS "},
    };
    for (const auto& c : cases) {
        // Only the criticism case runs without a criticism timestamp; every other case puts it
        // back.
        s.exec(std::string("update TB_CONTROLE set CTR_TS_CRIT_TAB = ") +
               (std::string(c.name) == "approved before the criticism" ? "null" : "current_timestamp"));
        // Each case starts with no filter in force.
        filtro.limpafiltro();
        auto w = abre();
        w->show();
        c.enter(*w);
        QTest::mouseClick(w->botaoOK(), Qt::LeftButton);
        // The refusal is shown in the window's own label, not through the hooks; the end of the
        // test checks that none were used.
        EXPECT_EQ(w->mensagem()->text().toStdString(), c.message) << c.name;
        EXPECT_TRUE(w->isVisible()) << c.name << ": a refused entry keeps the window open";
        EXPECT_FALSE(state.ativo) << c.name;
        EXPECT_EQ(state.sql, "") << c.name;
        // Correcting the entry and pressing Enter (the default button) is accepted.
        w->limpar();
        EXPECT_EQ(w->mensagem()->text().toStdString(), "");
        QTest::keyClick(w->edit("edtNomePaciente"), Qt::Key_Return);
        EXPECT_FALSE(w->isVisible()) << c.name;
        EXPECT_EQ(w->result(), QDialog::Accepted) << c.name;
    }
    EXPECT_TRUE(hooks.shown.empty());
}

TEST_F(FilterWindow, AcceptedEntriesBecomeTheFilterInForce) {
    {
        auto w = abre("laih21");
        w->show();
        escolhe(*w, "cbxSituacao", "Aprovadas");
        escolhe(*w, "cbxSexo", "FEM ");
        QTest::mouseClick(w->botaoOK(), Qt::LeftButton);
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_TRUE(state.ativo);
        EXPECT_FALSE(state.usaPA);
        // Each condition ends in "and " so the reports can join them. "Aprovadas" becomes situação
        // '0' and "FEM " becomes sexo 'F', while the text lists the labels separated by " , ".
        EXPECT_EQ(state.sql, " ah_situacao = '0' and  ah_paciente_sexo  = 'F' and ");
        EXPECT_EQ(state.texto, " situacao = 'Aprovadas' ,  sexo  = 'FEM'");
        // Accepting leaves the origin field empty.
        EXPECT_EQ(filtro.RelatorioOrigem, "");
    }
    // The lists loaded from the database hand over their codes; the mirror's "Outros" entries
    // join the procedure lines.
    auto w = abre("laih14");
    // Opening a window shows the filter in force without changing it.
    EXPECT_TRUE(state.ativo) << "opening the window leaves the filter in force";
    EXPECT_EQ(w->combo("cbxSituacao")->currentText().toStdString(), "Aprovadas");
    EXPECT_EQ(w->combo("cbxSexo")->currentText().toStdString(), "FEM ");
    w->show();
    escolhe(*w, "cbxSituacao", "Todos");
    escolhe(*w, "cbxSexo", "TODOS    ");
    escolhe(*w, "cbxNacionalidade", "ARGENTINO");
    escolhe(*w, "cbxMotivoSaida", "ALTA MELHORADO");
    escolhe(*w, "cbxComplexidade", "MEDIA COMPLEXIDADE");
    escolhe(*w, "cbxMotRejeicao", "AIH DUPLICADA");
    escolhe(*w, "cbxUF", "SP");
    digita(*w, "edtIdadeDe", "5");
    digita(*w, "edtIdadeAte", "10");
    digita(*w, "edtProcRealizado", "0303140151");
    digita(*w, "edtNomePaciente", "MARIA");
    QTest::mouseClick(w->botaoOK(), Qt::LeftButton);
    ASSERT_EQ(w->result(), QDialog::Accepted) << w->mensagem()->text().toStdString();
    // The performed procedure joins the procedure lines, which the "pa_" conditions below show.
    EXPECT_TRUE(state.usaPA);
    // The conditions follow a fixed order, not the order of entry. Each code comes from the rows
    // inserted above: ARGENTINO gives '045'; ALTA MELHORADO, item '00000012', gives '12'; MEDIA
    // COMPLEXIDADE gives '02'; AIH DUPLICADA gives '010002'.
    EXPECT_EQ(state.sql,
              " ah_paciente_logr_uf =  'SP' and  ah_paciente_nacionalidade = '045' and  ah_mot_saida  = '12' and "
              " ah_paciente_idade between 5 and 10 and  ah_complexidade = '02' and  pa_oe_gestor = ah_oe_gestor and "
              "pa_seq_princ = ah_seq and pa_num_aih = ah_num_aih and pa_cmpt = ah_cmpt and pa_procedimento = "
              "'0303140151' and  ah_paciente_nome collate WIN_PTBR containing 'MARIA' and  exists (select 1 from "
              "tb_err where er_oe_gestor = ah_oe_gestor and er_cmpt = ah_cmpt and er_seq_princ = ah_seq and er_cod = "
              "'010002') and ");
    EXPECT_EQ(state.texto,
              " uf =  'SP' ,  nacionalidade = 'ARGENTINO' ,  Motivo Saida = 'ALTA MELHORADO' ,  Idade entre 5 e 10 ,  "
              "complexidade = 'MEDIA COMPLEXIDADE' ,  Proced Realizado = '0303140151' ,  Nome Paciente = 'MARIA' ,  "
              "Motivo Rejeicao = 'AIH DUPLICADA'");
}

TEST_F(FilterWindow, EntriesStayForTheNextOpeningUntilLimparClearsThem) {
    {
        auto w = abre("laih21");
        escolhe(*w, "cbxSexo", "MASC ");
        escolhe(*w, "cbxCarater", "URGENCIA");
        escolhe(*w, "cbxMotivoSaida", "ALTA CURADO");
        digita(*w, "edtMunicipio", "355030");
        digita(*w, "edtDtSaidaDe", "01012012");
        // ok() works without the window being shown.
        w->ok();
        ASSERT_EQ(w->result(), QDialog::Accepted) << w->mensagem()->text().toStdString();
    }
    // Kept to show later that "Limpar" cleared a real filter.
    const std::string texto = state.texto;
    auto w = abre("laih21");
    // The next window reopens with the entries of the accepted one.
    EXPECT_EQ(w->combo("cbxSexo")->currentText().toStdString(), "MASC ");
    // The reason lists are loaded anew, on the reason in force.
    EXPECT_EQ(w->combo("cbxMotivoSaida")->currentText().toStdString(), "ALTA CURADO");
    EXPECT_EQ(w->edit("edtMunicipio")->text().toStdString(), "355030");
    // A refused entry's message goes with "Limpar" too.
    digita(*w, "edtIdadeAte", "5");
    w->ok();
    ASSERT_FALSE(w->mensagem()->text().isEmpty());
    // "Limpar" clears the filter in force, the message, every text field, and every list back to
    // its first entry.
    QTest::mouseClick(w->botaoLimpar(), Qt::LeftButton);
    EXPECT_EQ(state.sql, "");
    EXPECT_EQ(state.texto, "");
    EXPECT_FALSE(state.ativo);
    EXPECT_EQ(w->mensagem()->text().toStdString(), "");
    for (auto* e : w->findChildren<QLineEdit*>()) EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    for (const char* c : {"cbxSituacao", "cbxContrato", "cbxUF", "cbxSexo", "cbxCarater", "cbxEspecialidade",
                          "cbxMotivoSaida", "cbxMotRejeicao", "cbxTipoFaec", "cbxComplexidade", "cbxFinanciamento",
                          "cbxNacionalidade"})
        EXPECT_EQ(w->combo(c)->currentIndex(), 0) << c;
    // Nothing entered: "OK" leaves no filter.
    w->ok();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(state.ativo);
    EXPECT_EQ(state.texto, "");
    EXPECT_NE(texto, "");
}

TEST_F(FilterWindow, OutrosOnlyForTheAihMirror) {
    const struct {
        const char* origem;
        bool outros;
    } cases[] = {{"laih14", true}, {"laih21", false}, {"laih25", false}, {"laih26a", false}, {"laih29", false}};
    for (const auto& c : cases) {
        auto w = abre(c.origem);
        w->show();
        EXPECT_EQ(w->grupoOutros()->isVisible(), c.outros) << c.origem;
        EXPECT_EQ(w->grupoOutros()->title().toStdString(), "Outros");
    }
    // A performed procedure left in the mirror's filter does not count where the group is hidden.
    {
        auto w = abre("laih14");
        digita(*w, "edtProcRealizado", "123");
        // In the mirror's window a three-digit performed procedure is refused.
        w->ok();
        EXPECT_EQ(w->mensagem()->text().toStdString(), " ERRO PROCEDIMENTOS REALIZADOS ");
    }
    auto w = abre("laih21");
    // Under laih21 the same leftover entry neither refuses nor joins the procedure lines.
    w->ok();
    EXPECT_EQ(w->result(), QDialog::Accepted) << w->mensagem()->text().toStdString();
    EXPECT_FALSE(state.usaPA);
}

TEST_F(FilterWindow, SairAndEscapeLeaveTheFilterAsOpened) {
    {
        auto w = abre("laih21");
        escolhe(*w, "cbxSexo", "FEM ");
        w->ok();
        ASSERT_TRUE(state.ativo);
    }
    const std::string texto = state.texto;
    // Case 0 leaves by "Sair", case 1 by Escape; both should reject.
    for (int k : {0, 1}) {
        auto w = abre("laih21");
        w->show();
        escolhe(*w, "cbxSexo", "MASC ");
        if (k == 0)
            QTest::mouseClick(w->botaoSair(), Qt::LeftButton);
        else
            QTest::keyClick(w.get(), Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_TRUE(state.ativo) << "the filter in force stays in force";
        EXPECT_EQ(state.texto, texto);
        // The form keeps the value from the accepted FEM opening, not the MASC left in the window.
        EXPECT_EQ(filtro.form.sexo, 2) << "leaving takes nothing from the window";
        // The next opening shows what is in force, not what was left behind.
        auto again = abre("laih21");
        EXPECT_EQ(again->combo("cbxSexo")->currentText().toStdString(), "FEM ");
    }
}

// Every code list starts with the window's own "TODOS" entry, and every row of the table can be
// chosen, also in a month whose table lacks the row a "TODOS" entry used to be copied from.
TEST_F(FilterWindow, EveryRowOfACodeListCanBeChosen) {
    // Deletes the first row of four lists: ALTA CURADO, AIH BLOQUEADA, code '01' of table 0025 and
    // code '010' of table 0029. Their next rows become first, while financing and FAEC type keep
    // their first rows.
    s.exec("delete from TB_C_D where C_D_COD_ITEM in ('00000011', '010001') or (C_D_COD_TAB = '0025' and "
           "C_D_COD_ITEM = '01') or (C_D_COD_TAB = '0029' and C_D_COD_ITEM = '010')");
    // The code lists are read once per program: a program started on this database.
    reports::TDMFiltroRelatorio outras{s};
    outras.PreparaFiltro(reports::FilterWindow::AihMirror, {});
    // Shadows the fixture's abre, so every window here reads the fresh lists.
    auto abre = [&] { return std::make_unique<app::TFoFiltroAv>(filtro, outras, "laih14", "201202"); };
    const struct {
        const char* combo;
        const char* first; // the first row of the table
        const char* sql;
    } cases[] = {
        {"cbxMotivoSaida", "ALTA MELHORADO", " ah_mot_saida  = '12' and "},
        {"cbxMotRejeicao", "AIH DUPLICADA",
         " exists (select 1 from tb_err where er_oe_gestor = ah_oe_gestor and er_cmpt = ah_cmpt and er_seq_princ = "
         "ah_seq and er_cod = '010002') and "},
        {"cbxComplexidade", "MEDIA COMPLEXIDADE", " ah_complexidade = '02' and "},
        {"cbxNacionalidade", "ARGENTINO", " ah_paciente_nacionalidade = '045' and "},
        {"cbxFinanciamento", "ATENCAO BASICA (PAB)", " ah_financiamento = '01' and "},
        {"cbxTipoFaec", "NEFROLOGIA", " ah_tipo_faec = '040001' and "},
    };
    for (const auto& c : cases) {
        filtro.limpafiltro();
        auto w = abre();
        ASSERT_EQ(w->combo(c.combo)->itemText(0).toStdString(), "TODOS") << c.combo;
        EXPECT_EQ(w->combo(c.combo)->currentIndex(), 0) << c.combo;
        EXPECT_EQ(w->combo(c.combo)->itemText(1).toStdString(), c.first) << c.combo;
        w->combo(c.combo)->setCurrentIndex(1);
        w->ok();
        ASSERT_EQ(w->result(), QDialog::Accepted) << w->mensagem()->text().toStdString();
        EXPECT_EQ(state.sql, c.sql) << c.combo;
        // And back to "TODOS": no restriction.
        auto again = abre();
        // The choice in force is shown on reopening, at index 1.
        EXPECT_EQ(again->combo(c.combo)->currentIndex(), 1) << c.combo;
        again->combo(c.combo)->setCurrentIndex(0);
        again->ok();
        EXPECT_FALSE(state.ativo) << c.combo;
    }
}

TEST_F(FilterWindow, TabGoesThroughTheFieldsInReadingOrder) {
    auto w = abre("laih14");
    w->show();
    w->activateWindow();
    // Focus only moves within the active window, so the test waits for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // Each pair is a field and the field Tab should reach from it.
    const std::pair<const char*, const char*> steps[] = {
        {"edtCPFSolicitante", "edtCPFResponsavel"}, {"edtIdadeDe", "edtIdadeAte"},
        {"edtIdadeAte", "edtNomePaciente"},         {"edtDtInternacaoDe", "edtDtInternacaoAte"},
        {"edtDtInternacaoAte", "edtDtSaidaDe"},     {"edtDtSaidaDe", "edtDtSaidaAte"},
        {"edtNascVivos", "edtNascMortos"},          {"edtSaidosObito", "edtProcRealizado"},
    };
    for (const auto& [from, to] : steps) {
        w->edit(from)->setFocus();
        // Tab goes to whichever widget holds the focus, as a keyboard would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), to) << "after " << from;
    }
}

using test::shotFolder;

TEST(Screenshots, FiltroAvancado) {
    if (shotFolder().isEmpty()) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    QDir().mkpath(shotFolder());
    // Built outside the fixture, without recording hooks.
    FilterDb f;
    auto abre = [&](const char* origem) { return f.abre(origem); };
    // digita is static, so a plain function pointer is enough.
    auto digita = &FilterDb::digita;
    auto espelho = abre("laih14");
    espelho->show();
    QApplication::processEvents();
    ASSERT_TRUE(espelho->grab().save(shotFolder() + "/filtro_avancado_espelho.png"));
    // Four refused entries at once, so the picture shows their messages together.
    digita(*espelho, "edtIdadeDe", "10");
    digita(*espelho, "edtIdadeAte", "5");
    digita(*espelho, "edtCPFSolicitante", "11111111111");
    digita(*espelho, "edtProcRealizado", "123");
    espelho->ok();
    QApplication::processEvents();
    ASSERT_TRUE(espelho->grab().save(shotFolder() + "/filtro_avancado_erros.png"));
    // Clears the mirror's entries before the laih21 window, which shares the same filter, is
    // opened.
    espelho->limpar();
    auto outro = abre("laih21");
    outro->show();
    QApplication::processEvents();
    ASSERT_TRUE(outro->grab().save(shotFolder() + "/filtro_avancado.png"));
}

} // namespace
