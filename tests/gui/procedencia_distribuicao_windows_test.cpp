// The provenance and distribution windows: opened from their menu entries with their titles,
// runs that reach the preview with the month's figures; pictures of the windows and of a real
// preview page of each.
#include "gui_support.hpp"
#include "report_state.hpp"

#include "preview/preview_window.hpp"
#include "reports/filtro_av_window.hpp"
#include "reports/relatorio_window.hpp"

#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/framework/report_run.hpp"
#include "support/admissoes_fixture.hpp"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace zav;
using app::TFoRelatorio;
namespace fx = test::i22;

// Approved AIHs of 201201 from two municipalities of origin, of two specialities, with lines of
// medium and high complexity; `muitas` adds enough of them for a full page.
void procedencia(db::Session& s, int muitas = 0) {
    // Deleting both municipalities first lets the inserts run against a base that may already hold
    // them, without a duplicate-key failure; the state row is handled the same way below.
    s.exec("delete from TB_MUN where MUN_COD in ('355030', '350950')");
    s.exec("insert into TB_MUN (MUN_COD, MUN_NOME, MUN_UF) values ('355030', 'SAO PAULO', '35')");
    s.exec("insert into TB_MUN (MUN_COD, MUN_NOME, MUN_UF) values ('350950', 'CAMPINAS', '35')");
    s.exec("delete from TB_UF where UF_COD = 35");
    s.exec("insert into TB_UF (UF_COD, UF_SIGLA, UF_NOME) values (35, 'SP', 'SAO PAULO')");
    s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) values "
           "('0303140151', 'TRATAMENTO DE PNEUMONIAS OU INFLUENZA (GRIPE) EM ADULTOS E IDOSOS', '200801', '999999')");
    // With the default `muitas` of 0, n is 3 and seq takes 101, 102 and 103; with 40, it covers
    // 101 to 143.
    const int n = 3 + muitas;
    for (std::int64_t seq = 101; seq < 101 + n; ++seq) {
        // The AIH number appends 10000 + seq to the prefix, so seq 101 gives "3512100010101". Each
        // number is distinct per seq.
        const test::lines::Aih a{fx::kGestor, seq, "201201", "35121000" + std::to_string(10000 + seq), fx::kCnes,
                                 "355030", "0303140151"};
        test::lines::aih(s, a);
        // seq 101 and 103 are odd and get speciality "01"; 102 gets "03". By seq % 3, 101 and 103
        // come from 355030 and 102 from 350950, which yields the two specialities and the two
        // origins.
        s.exec("update TB_HAIH set AH_ESPECIALIDADE = :e, AH_PACIENTE_LOGR_MUNICIPIO = :o where AH_OE_GESTOR = :g and "
               "AH_CMPT = '201201' and AH_SEQ = :s",
               {{"e", std::string(seq % 2 ? "01" : "03")}, {"o", std::string(seq % 3 ? "355030" : "350950")},
                {"g", fx::kGestor}, {"s", seq}});
        for (std::int64_t l = 1; l <= 2; ++l) {
            test::lines::linha(s, a, l, 150.25 * static_cast<double>(l));
            s.exec("update TB_HPA set PA_COMPLEXIDADE = :c, PA_FINANCIAMENTO = :f where PA_OE_GESTOR = :g and "
                   "PA_CMPT = '201201' and PA_SEQ_PRINC = :s and PA_INDX = :i",
                   {{"c", std::string(l == 1 ? "02" : "03")}, {"f", std::string(seq % 2 ? "06" : "04")},
                    {"g", fx::kGestor}, {"s", seq}, {"i", l}});
        }
    }
    // The commit makes the rows visible to the separate sessions that the application and the
    // report runs open.
    s.commit();
}

TEST(ProcedenciaDistribuicaoWindows, RunFromTheMenuIntoThePreview) {
    test::Installation inst;
    {
        db::Session s(inst.params());
        fx::base(s);
        procedencia(s);
    }
    test::MainRun r;
    r.prompt.answers = {{"Admin", "segredo"}};
    r.start(inst);
    ASSERT_TRUE(r.settle());
    const struct {
        const char* item;
        const char* windowClass;
        std::vector<std::string> textos;  // among the preview's texts
    } cases[] = {
        {"Demonstrativo de Procedência", "TFoLAIH21", {"Total do Gestor", "TODAS AS ESPECIALIDADES", "1.352,25"}},
        {"Demonstrativo de Procedência Analítico", "TFoLAIH29",
         {"TOTAL DO MUNICIPIO EXECUTANTE", "QTD TOTAL DE AIH", "R$ 1.352,25"}},
        {"Distribuição por Procedimento Realizado", "TFoLAIH22", {"Total do Gestor", "0303140151"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const test::PeloMenu m = test::executaPeloMenu(r, c.item);
        EXPECT_EQ(m.objeto.toStdString(), c.windowClass);
        EXPECT_EQ(m.titulo.toStdString(), c.item);
        // The three AIHs of the default fixture fit on one preview page.
        EXPECT_EQ(m.paginas, 1);
        EXPECT_EQ(m.tituloImpresso, reports::tituloImpresso(c.item));
        // The fixture's month 201201 is printed as 01/2012.
        EXPECT_TRUE(m.tem("Competência: 01/2012"));
        for (const auto& t : c.textos) EXPECT_TRUE(m.tem(t)) << t;
    }
    // The streamed `front()` is only evaluated when the expectation fails, that is, when `shown`
    // is non-empty.
    EXPECT_TRUE(r.hooks.shown.empty()) << r.hooks.shown.front().text;
    // The analytic report's runs left nothing in its work table.
    db::Session s(inst.params());
    // Counting the rows left in the analytic report's work table checks that its runs empty it
    // when they finish.
    auto rs = s.query("select count(*) from TB_LAIH29");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer(0), 0);
}

TEST(Screenshots, ProcedenciaDistribuicaoReports) {
    const char* out = std::getenv("ZAVDTS_SCREENSHOTS");
    // Screenshots are only taken when the variable names an output folder.
    if (!out) GTEST_SKIP() << "ZAVDTS_SCREENSHOTS not set";
    test::RecordingHooks hooks;
    test::Installation inst;
    db::Session s(inst.params());
    fx::base(s);
    // Forty extra AIHs (143 in all) fill more than one page.
    procedencia(s, 40);
    // A second manager sharing the CNES, with a long name, and a second executing municipality.
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values ('E355030000', 'SECRETARIA DE ESTADO DA SAUDE DE SAO "
           "PAULO - DEPTO REGIONAL')");
    test::lines::hospital(s, "E355030000", fx::kCnes, "HOSPITAL ESTADUAL DE REFERENCIA EM CARDIOLOGIA PEDIATRICA",
                          "350950");
    const test::lines::Aih e{"E355030000", 1, "201201", "3512500009001", fx::kCnes, "350950", "0303140151"};
    test::lines::aih(s, e);
    // Filtering on the manager alone touches only this manager's single AIH.
    s.exec("update TB_HAIH set AH_ESPECIALIDADE = '01', AH_PACIENTE_LOGR_MUNICIPIO = '355030' where AH_OE_GESTOR = "
           "'E355030000'");
    test::lines::linha(s, e, 1, 123456.78);
    s.exec("update TB_HPA set PA_COMPLEXIDADE = '03', PA_FINANCIAMENTO = '04' where PA_OE_GESTOR = 'E355030000'");
    s.commit();
    test::ReportState estado{s};
    // The open month given to the environment is 201202, while the data stays in 201201.
    const app::AmbienteRelatorios a = estado.ambiente("201202");
    for (const char* code : {"LAIH21", "LAIH22", "LAIH29"}) {
        TFoRelatorio w(*reports::findReport(code), a);
        w.show();
        QApplication::processEvents();
        w.grab().save(QString::fromLatin1(out) + "/report_window_" + QString::fromLatin1(code) + ".png");
        std::optional<reports::PreparedReport> pronto;
        // Replacing the preview callback captures the prepared report instead of opening the
        // preview window.
        w.mostraPreview = [&](const reports::PreparedReport& r) { pronto = r; };
        w.imprimir();
        // `imprimir` returns while the run is still executing, so the test polls until it finishes
        // before reading `pronto`.
        test::waitFor([&] { return !w.executando(); });
        ASSERT_TRUE(pronto.has_value()) << code;
        ASSERT_TRUE(test::salvaPrevia(*pronto, QString::fromLatin1(out) + "/preview_" + QString::fromLatin1(code) + ".png"));
        w.close();
    }
}

} // namespace
