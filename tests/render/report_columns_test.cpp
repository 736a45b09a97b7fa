// Printed texts measured with the fonts the PDF uses: on the criticism reports and the AIH mirror
// a description of 255 characters stays inside its column and the page, and no text runs into
// the one printed after it on the same line.
#include "reports/framework/report_run.hpp"
#include "reports/laih14/espelho_aih.hpp"
#include "reports/registry.hpp"
#include "support/criticism_fixture.hpp"
#include "support/db_fixture.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace zav;
using namespace zav::reports;
namespace c = zav::test::criticism;

// The horizontal span [de, ate] of a text's ink in layout units, with the text kept for failure
// messages.
struct Tinta {
    double de, ate;
    std::string texto;
};

// Fills the criticism data, then stretches the texts that the checked reports print.
class Colunas : public test::FullDatabaseTest {
  protected:
    void SetUp() override {
        c::fill(s);
        // A description of 255 characters, in capitals as the code tables hold them.
        std::string longa;
        // The phrase is repeated until it passes 255 bytes, then cut to exactly 255 bytes.
        while (longa.size() < 255)
            longa += "PROCEDIMENTO PRINCIPAL INCOMPATÍVEL COM O CID E A IDADE DO PACIENTE - ";
        longa.resize(255);
        s.exec("update TB_C_D set C_D_DESCRICAO = :d where C_D_COD_ITEM = '010001'", {{"d", longa}});
        // Every AIH gets the same long patient name.
        s.exec("update TB_HAIH set AH_PACIENTE_NOME = :n",
               {{"n", std::string("MARIA WALKÍRIA DE MOURA WANDERLEY GUIMARÃES")}});
        // A procedure line with documents of their full length.
        s.exec(
            "insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, "
            "PA_PROCEDIMENTO, "
            "PA_PROCEDIMENTO_QTD, PA_VALOR, PA_GRUPO, PA_SUBGRUPO, PA_FO, PA_CMPT_UTI, PA_IND_TIPO_VALOR, "
            "PA_IND_RATEIO, PA_IND_PRESTADOR, PA_PF_DOC, PA_PF_CBO, PA_PF_EQUIPE, PA_PJ_DOC, PA_EXEC_DOC, "
            "PA_NO_ARQ_REMESSA) values (:g, 1, 1, :c, :n, '2077485', '0303140151', 99, 10, '03', '03', '14', "
            "'201201', '1', '1', '1', '898888888888888', '225125', '1', '88888888888888', '88888888888888', "
            "'R')",
            {{"g", c::kSP}, {"c", c::kCmpt}, {"n", c::numAih(1)}});
    }

    // Where each text's ink lies on its line, in layout units, measured as the PDF prints it.
    void confere(const PreparedReport& r, const std::string& nome) {
        // The writer serves only to measure fonts as the PDF device does. porUnidade turns device
        // pixels into layout units; a resolution of 1200 would give 12.5.
        QPdfWriter writer((dir / "medida.pdf").c_str());
        const double porUnidade = writer.resolution() / 96.0;
        const double largura = r.setup.width();
        for (std::size_t p = 0; p < r.pages.size(); ++p) {
            std::map<long, std::vector<Tinta>> linhas;
            for (const auto& item : r.pages[p].items) {
                const auto* t = std::get_if<TextItem>(&item);
                // Empty texts have no ink and would only add zero-width spans.
                if (!t || t->text.empty()) continue;
                QFont f(QString::fromStdString(t->font.family.str()));
                f.setPointSizeF(t->font.pointSize);
                f.setBold(t->font.bold);
                // Binding the font to the writer gives the metrics of the PDF device, not the
                // screen's.
                const QFont naPagina(f, &writer);
                const double w =
                    QFontMetricsF(naPagina, &writer).horizontalAdvance(QString::fromStdString(t->text)) /
                    porUnidade;
                // Where the ink starts, by alignment. For a box at x = 100 with w = 200 and a text
                // 50 wide, right alignment gives 250 and centring gives 175.
                const double de = t->align == Align::Left    ? t->x
                                  : t->align == Align::Right ? t->x + t->w - w
                                                             : t->x + (t->w - w) / 2;
                // Texts are grouped by y in tenths of a unit, so only texts on the same printed
                // line are compared with each other.
                linhas[std::lround(t->y * 10)].push_back({de, de + w, t->text});
                // Each text must stay inside the page width, with 0.5 units allowed for rounding.
                EXPECT_GE(de, -0.5) << nome << " página " << p + 1 << ": " << t->text;
                EXPECT_LE(de + w, largura + 0.5)
                    << nome << " página " << p + 1 << ": " << t->text.substr(0, 40);
            }
            // After sorting by start, each text may end at most 0.5 units past the start of the
            // next one.
            for (auto& [y, tintas] : linhas) {
                std::sort(tintas.begin(), tintas.end(),
                          [](const Tinta& a, const Tinta& b) { return a.de < b.de; });
                for (std::size_t i = 1; i < tintas.size(); ++i)
                    EXPECT_LE(tintas[i - 1].ate, tintas[i].de + 0.5)
                        << nome << " página " << p + 1 << ": \"" << tintas[i - 1].texto.substr(0, 40)
                        << "\" sobre \"" << tintas[i].texto.substr(0, 40) << "\"";
            }
        }
    }

    // Forces the fixture's competence and uses the code as caption. A failed run has already
    // failed the EXPECT and returns an empty report, which confere then passes over.
    PreparedReport roda(const std::string& code, Selection sel = {}) {
        sel.cmpt = c::kCmpt;
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.caption = code;
        auto r = runReport(code, ctx);
        EXPECT_TRUE(std::holds_alternative<PreparedReport>(r)) << code;
        return std::holds_alternative<PreparedReport>(r) ? std::get<PreparedReport>(r) : PreparedReport{};
    }
};

TEST_F(Colunas, LongDescriptionsStayInTheirColumns) {
    Selection municipio;
    municipio.nivel = Nivel::Municipio;
    confere(roda("LAIH02R"), "LAIH02R");
    confere(roda("LAIH02E"), "LAIH02E");
    confere(roda("LAIH03R", municipio), "LAIH03R");

    RunContext ctx{s};
    ctx.selection.cmpt = c::kCmpt;
    // The AIH mirror runs directly for AIH 1 of the SP manager, the AIH that has the full-length
    // procedure line.
    ctx.selection.gestor = {c::kSP, true};
    ctx.caption = "Espelho de AIH";
    laih14::Opcoes o;
    o.aihsMarcadas = {c::numAih(1)};
    const auto r = laih14::run(ctx, o, {});
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
    const auto& espelho = std::get<PreparedReport>(r);
    const auto textos = espelho.allTexts();
    // This caption shows that the rejection section, where the long description appears, was
    // printed.
    EXPECT_TRUE(std::find(textos.begin(), textos.end(), "MOTIVOS DE REJEIÇÃO : ") != textos.end());
    confere(espelho, "LAIH14");
}

} // namespace
