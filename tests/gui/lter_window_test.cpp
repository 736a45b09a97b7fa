// The production reports' windows: each opened from its menu item with its title, run into the
// preview; the cooperative report's two radio buttons choosing the grouping; and their pictures.
#include "gui_support.hpp"
#include "report_state.hpp"

#include "preview/preview_window.hpp"
#include "reports/filtro_av_window.hpp"
#include "reports/relatorio_window.hpp"

#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/framework/report_run.hpp"
#include "support/criticism_fixture.hpp"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using namespace zav;
using app::TFoRelatorio;
namespace crit = test::criticism;

// The three codes recur in the rows below: kH is stored as AH_CNES and also padded into own7 and
// own8, while kP and kK fill the person and cooperative document fields.
const std::string kH = "2077485", kP = "700000000000001", kK = "10000000000003";

// Approved AIHs of the criticism month with one procedure line of each kind the reports list.
void producao(db::Session& s) {
    // Padding kH, seven characters, with seven or eight zeros gives the 14- and 15-character own7
    // and own8. These are the same widths as z14 and z15, and as kK and kP.
    const std::string own7 = "0000000" + kH, own8 = "00000000" + kH, z15(15, '0'), z14(14, '0');
    // Each row fills, in order, PA_PF_IDENT, PA_PF_DOC, PA_PJ_IDENT, PA_PJ_DOC, PA_CREDITO_IDENT
    // and PA_CREDITO_DOC of one procedure line. For example, the fifth row gives credit to "0" +
    // kK, the document registered in TB_TC below.
    const std::vector<std::vector<std::string>> linhas = {
        {"1", kP, "0", z14, "1", kP},        {"2", kP, "0", z14, "5", own8},
        {"0", z15, "3", "10000000000001", "3", "010000000000001"},
        {"0", z15, "3", "10000000000001", "5", own8},
        {"2", kP, "5", kK, "5", "0" + kK},   {"2", kP, "5", kK, "5", own8},
        {"0", z15, "5", own7, "5", own8},    {"1", kP, "5", own7, "5", own8},
    };
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const auto& l = linhas[i];
        // Each row gets its own AIH. For i = 0 the sequence is 200 and the number is "35120000" +
        // "20200". The same sequence and number key both the TB_HAIH and the TB_HPA row, tying the
        // line to its AIH.
        const std::int64_t seq = 200 + static_cast<std::int64_t>(i);
        const std::string n = "35120000" + std::to_string(20000 + seq);
        s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_SITUACAO, "
               "AH_NO_ARQ_REMESSA) values (:g, :s, :c, :n, :h, '355030', '0', 'R')",
               {{"g", crit::kSP}, {"s", seq}, {"c", crit::kCmpt}, {"n", n}, {"h", kH}});
        // Value, complexity, financing and FAEC type are fixed, so the eight lines differ only in
        // the six identity fields taken from the row.
        s.exec("insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, PA_VALOR, "
               "PA_IND_TIPO_VALOR, PA_PF_IDENT, PA_PF_DOC, PA_PJ_IDENT, PA_PJ_DOC, PA_CREDITO_IDENT, PA_CREDITO_DOC, "
               "PA_COMPLEXIDADE, PA_FINANCIAMENTO, PA_TIPO_FAEC, PA_NO_ARQ_REMESSA) values (:g, :s, 1, :c, :n, :h, "
               "123.45, '2', :a, :b, :d, :e, :f, :x, '02', '06', '000000', 'R')",
               {{"g", crit::kSP}, {"s", seq}, {"c", crit::kCmpt}, {"n", n}, {"h", kH}, {"a", l[0]}, {"b", l[1]},
                {"d", l[2]}, {"e", l[3]}, {"f", l[4]}, {"x", l[5]}});
    }
    // Registers the credit document "0" + kK under the description the cooperative report groups
    // by; it matches the credit document of the fifth row.
    s.exec("insert into TB_TC (TC_OE_GESTOR, TC_IDENT, TC_DOC, TC_CMPT_INI, TC_CMPT_FIM, TC_DESCRICAO, TC_TIPO) values "
           "(:g, '5', :d, '200801', '999999', 'COOPERATIVA DE ANESTESIA', '4')",
           {{"g", crit::kSP}, {"d", "0" + kK}});
}

// The texts of a prepared report in print order.
std::vector<std::string> textos(const reports::PreparedReport& r) { return r.allTexts(); }

// Returns the index of the first text starting with prefix (rfind at position 0 is a starts-with
// test), or t.size() when none does. So "less than size" means found, and a missing text compares
// after every found one.
std::size_t posicao(const std::vector<std::string>& t, const std::string& prefix) {
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].rfind(prefix, 0) == 0) return i;
    return t.size();
}

TEST(LterWindows, EachOpensFromItsMenuItemAndRunsIntoThePreview) {
    test::Installation inst;
    {
        // The session lives only inside this block, so it is closed before the program starts with
        // its own.
        db::Session s(inst.params());
        crit::fill(s);
        producao(s);
    }
    test::MainRun r;
    // Answers the logon prompt the program shows when it starts.
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    // Each menu item paired with the object name of the window it must open.
    const char* const itens[][2] = {
        {"Produção de Pessoa Física Com Cessão de Crédito", "TFoLTER14"},
        {"Produção de Pessoa Jurídica Sem Cessão de Crédito", "TFoLTER15"},
        {"Produção de Pessoa Jurídica Com Cessão de Crédito", "TFoLTER16"},
        {"Valores de Terceiros do Hospital sem Cessão de Crédito", "TFoLTER17"},
        {"Produção de CNES (Hospital)", "TFoLTER18"},
        {"Produção de Pessoa Física Sem Cessão de Crédito", "TFoLTER19"},
        {"Produção de Profissionais de Cooperativa", "TFoLTER20"},
        {"Produção de CNES (Terceiros) Sem Cessão de Crédito", "TFoLTER21"},
        {"Produção de CNES (Terceiros) Com Cessão de Crédito", "TFoLTER22"},
        {"Produção de Médicos FUNCIONÁRIOS do Hospital", "TFoLTER23"},
    };
    for (const auto& [item, classe] : itens) {
        SCOPED_TRACE(item);
        bool temEscolha = false;
        // The callback looks at the opened window and records whether it carries the grouping box.
        const test::PeloMenu m = test::executaPeloMenu(
            r, item, [&](TFoRelatorio* w) { temEscolha = w->findChild<QGroupBox*>("rgAgrupamento") != nullptr; });
        EXPECT_EQ(m.objeto.toStdString(), classe);
        EXPECT_EQ(m.titulo.toStdString(), item);
        EXPECT_GE(m.paginas, 1);
        EXPECT_EQ(m.tituloImpresso, reports::tituloImpresso(item));
        // Only the cooperative report, TFoLTER20, has the grouping box.
        EXPECT_EQ(temEscolha, std::string(classe) == "TFoLTER20");
    }
    // No report showed a message; front() is read only when the expectation fails.
    EXPECT_TRUE(r.hooks.shown.empty()) << r.hooks.shown.front().text;
}

// Members are initialised in declaration order: inst must come before s, which takes its
// parameters, and s before estado, which is built on it.
struct Janela {
    test::RecordingHooks hooks;
    test::Installation inst;
    db::Session s{inst.params()};
    test::ReportState estado{s};

    Janela() {
        crit::fill(s);
        producao(s);
        // Commits the seeded rows before any window runs a report.
        s.commit();
    }
    std::unique_ptr<TFoRelatorio> abre(const std::string& code) {
        // Builds the environment for "201202" and opens the window of the report with the given
        // code; the code must exist, because the lookup result is dereferenced.
        app::AmbienteRelatorios a = estado.ambiente("201202");
        auto w = std::make_unique<TFoRelatorio>(*reports::findReport(code), a);
        w->show();
        return w;
    }
    // The texts of the report the window prints.
    std::vector<std::string> imprime(TFoRelatorio* w) {
        std::vector<std::string> t;
        // The preview is modal, so its handler is registered before the click. The handler copies
        // the texts and rejects the preview, which lets the click return.
        test::onModal<app::TQRPreview>([&](app::TQRPreview* p) {
            t = textos(*p->report());
            p->reject();
        });
        w->botaoImprimir()->click();
        // Waiting until the run has finished keeps the next print from starting while this one is
        // still executing.
        test::waitFor([w] { return !w->executando(); });
        return t;
    }
};

TEST(LterWindows, CooperativeGroupingByRadioButtons) {
    Janela j;
    auto w = j.abre("LTER20");
    auto* grupo = w->findChild<QGroupBox*>("rgAgrupamento");
    ASSERT_NE(grupo, nullptr);
    const auto botoes = grupo->findChildren<QRadioButton*>();
    ASSERT_EQ(botoes.size(), 2);
    EXPECT_EQ(botoes[0]->text().toStdString(), "Por CNES");
    EXPECT_EQ(botoes[1]->text().toStdString(), "Por Cooperativa");
    // "Por CNES" is the initial choice.
    EXPECT_TRUE(botoes[0]->isChecked());

    const auto porCnes = j.imprime(w.get());
    ASSERT_FALSE(porCnes.empty());
    // Grouped by CNES, the first CNES header comes before the first cooperative header, and a CNES
    // total line is printed.
    EXPECT_LT(posicao(porCnes, "CNES : "), posicao(porCnes, "Cooperativa : "));
    EXPECT_LT(posicao(porCnes, "TOTAL  CNES "), porCnes.size());

    // Choosing "Por Cooperativa" reverses the order of the two headers.
    botoes[1]->click();
    const auto porCoop = j.imprime(w.get());
    ASSERT_FALSE(porCoop.empty());
    EXPECT_LT(posicao(porCoop, "Cooperativa : "), posicao(porCoop, "CNES : "));
    // The manager's line is printed in the cooperative's header.
    EXPECT_EQ(posicao(porCoop, "Gestor: ") + 1, posicao(porCoop, "Cooperativa : "));
    EXPECT_TRUE(j.hooks.shown.empty());
}

TEST(Screenshots, LterWindowAndPage) {
    const char* out = std::getenv("ZAVDTS_SCREENSHOTS");
    // Pictures are written only when the variable is set.
    if (!out) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    Janela j;
    auto w = j.abre("LTER20");
    // Lets the window paint before it is grabbed.
    QApplication::processEvents();
    w->grab().save(QString::fromLatin1(out) + "/report_window_LTER20.png");
    // LTER17 and LTER14 are each printed into their preview, which is grabbed and rejected, and
    // the window is closed before the next code.
    for (const char* code : {"LTER17", "LTER14"}) {
        auto r = j.abre(code);
        test::onModal<app::TQRPreview>([&](app::TQRPreview* p) {
            QApplication::processEvents();
            p->grab().save(QString::fromLatin1(out) + "/preview_" + QString::fromLatin1(code) + ".png");
            p->reject();
        });
        r->botaoImprimir()->click();
        test::waitFor([&r] { return !r->executando(); });
        r->close();
    }
    w->close();
}

} // namespace
