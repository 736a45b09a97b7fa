// zavdts-cli report for the material (OPM) reports: each as a PDF read back with pdftotext, the
// selection the window offers, the empty answer, and the list of reports.
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"
#include "support/opm_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using zav::test::RunResult;
using zav::test::pdfText;
namespace opm = zav::test::opm;

// Runs the CLI `report` command for LAIH66, LAIH67 and LAIH68 against one month filled by
// `opm::fill`, reads each PDF back as text, and checks which texts appear and which must not for
// each selection. A second test adds a hospital with no materials paid and checks that each report
// answers it with exit code 2 and its own message on standard output. The same test then checks
// that `reports` lists all three as available. `SetUp` runs the base month setup before filling,
// so the OPM rows go into the database the base fixture prepared.
class CliOpm : public zav::test::CliMonth {
protected:
    void SetUp() override {
        CliMonth::SetUp();
        // The session is opened on the fixture's own connection parameters, so `opm::fill` writes
        // into the database the CLI will read.
        zav::db::Session s(params());
        opm::fill(s);
    }
};

TEST_F(CliOpm, EachReportAsPdfWithTheWindowsSelection) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"LAIH66 whole month",
         {"LAIH66"},
         {"PROCEDIMENTO X ÓRTESE E PRÓTESE", "Gestor: M355030000 - SMS SÃO PAULO", "COMPLEXIDADE: ALTA COMPLEXIDADE",
          "TIPO FINANC:ESTRATÉGICOS", "Estabelecimento:207.748-5 HOSPITAL AÇÃO", "351210001000-1",
          "12.345.678/0001-95", "Valor / Nota Fiscal", "125,00 / 4512"},
         {"0701010029"}},
        {"LAIH66 one hospital",
         {"LAIH66", "--gestor", opm::kGestor, "--mun", "355030", "--cnes", opm::kCnes2},
         {"Estabelecimento:207.739-6 HOSPITAL BENEFICENTE"},
         {"HOSPITAL AÇÃO", "351210001000-1"}},
        {"LAIH67 whole month",
         {"LAIH67"},
         {"OPM POR FORNECEDOR", "Fornecedor : 12345678000195 FORNECEDOR ALFA DE MATERIAIS",
          "GESTOR : M355030000 - SMS SÃO PAULO", "3512100010001", "CADEIRA DE RODAS", "Total do Gestor",
          "Total Fornecedor", "Total CNES", "Total AIH:", "SIM"},
         {}},
        {"LAIH67 one manager", {"LAIH67", "--gestor", opm::kGestor}, {"Total do Gestor"}, {}},
        {"LAIH68 one hospital",
         {"LAIH68", "--gestor", opm::kGestor, "--mun", "355030", "--cnes", opm::kCnes1},
         {"VALORES DE FORNECEDOR DE OPM POR CNES", "Sem Contrato", "Com Contrato", "Total Fornecedor",
          "Total Gestor", "HOSPITAL AÇÃO"},
         {"HOSPITAL BENEFICENTE"}},
    };
    // Numbers the output files so each case writes its own PDF; because of the post-increment the
    // first case writes opm0.pdf and the third writes opm2.pdf.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = (dir / ("opm" + std::to_string(n++) + ".pdf")).string();
        std::vector<std::string> args = {"report"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The month and the output path go after the case's own options, so every case shares one
        // competence and only its selection differs.
        args.insert(args.end(), {"--cmpt", opm::kCmpt, "--out", pdf});
        const RunResult r = cli(args);
        // ASSERT rather than EXPECT: if the run fails there is no PDF to read, so this case stops
        // at once.
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string text = pdfText(pdf);
        for (const auto& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        // Absent texts prove the selection narrowed the report; for example, the one-hospital
        // LAIH66 case must not show the other hospital's name or its AIH number.
        for (const auto& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a;
    }
}

TEST_F(CliOpm, EmptyAnswersAndTheListOfReports) {
    const std::string out = (dir / "x.txt").string();
    // A hospital of the manager without materials paid.
    {
        zav::db::Session s(params());
        // The new hospital belongs to the same manager and municipality, and its competence range
        // 200801 to 999999 covers the test month, so the CLI accepts the selection; it simply has
        // no OPM rows.
        s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD, "
               "HA_NO_ARQ_REMESSA) values ('M355030000', '2000001', '200801', '999999', 'SEM OPM', '355030', '35', 'R')");
    }
    const struct {
        const char* code;
        const char* message;
    } empties[] = {{"LAIH66", "Não há registros de Órteses e Próteses pagas.\n"},
                   {"LAIH67", "Não há valores.\n"},
                   {"LAIH68", "Não há valores.\n"}};
    for (const auto& e : empties) {
        const RunResult r = cli({"report", e.code, "--cmpt", opm::kCmpt, "--gestor", opm::kGestor, "--mun", "355030",
                                 "--cnes", "2000001", "--out", out});
        // Exit code 2 marks an empty answer, and standard output must be exactly the report's
        // message and nothing more.
        EXPECT_EQ(r.exitCode, 2) << e.code << r.err;
        EXPECT_EQ(r.out, e.message) << e.code;
    }
    const RunResult r = cli({"reports"});
    ASSERT_EQ(r.exitCode, 0);
    // Each listing line is tab-separated: the code, its status, then its path in the menu.
    for (const char* line : {"LAIH66\tdisponível\tOrteses / Proteses / Materiais / Procedimento x Órtese e Prótese",
                             "LAIH67\tdisponível\tOrteses / Proteses / Materiais / OPM por Fornecedor",
                             "LAIH68\tdisponível\tOrteses / Proteses / Materiais / Valores de Fornecedor de OPM por CNES"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

} // namespace
