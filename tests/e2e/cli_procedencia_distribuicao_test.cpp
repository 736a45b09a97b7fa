// zavdts-cli with "Demonstrativo de Procedência Analítico" and "Distribuição por Procedimento
// Realizado": listed as available, written as PDF with the selections their windows offer and
// read back with pdftotext; the analytic report leaves nothing in its work table.
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

namespace {

using zav::test::pdfText;
using zav::test::RunResult;
using zav::test::lines::Aih;

// Builds three AIHs of one hospital in 201201 and uses them to test LAIH29, the analytic
// provenance report, and LAIH22, the distribution by procedure. `SetUp` builds each AIH through
// the shared line helpers, then adjusts its specialty, patient origin, complexity and financing,
// and commits. The `pdfs` helper runs one report per `Caso`, reads each PDF back and checks the
// texts that must appear and those that must not. The tests check that both reports are listed,
// that LAIH29 leaves its work table empty, that LAIH22 works at each level, and that a concluded
// month with no AIHs is refused.
const std::string kGestor = "M355030000", kCnes = "2077485";

class CliProcedenciaDistribuicao : public zav::test::CliMonth {
protected:
    void SetUp() override {
        CliMonth::SetUp();
        zav::db::Session s(params());
        // AIHs 1 and 2 share procedure 0303140151, specialty 01 and origin 355030, so their origin
        // total is 100.25 + 200.00 = 300.25. AIH 3 comes from 350950 with 55.50, which gives
        // 355.75 for the executing municipality and for the manager.
        const struct {
            std::int64_t seq;
            const char* proc;
            const char* esp;
            const char* origem;
            double valor;
            const char* complexidade;
            const char* financiamento;
        } aihs[] = {{1, "0303140151", "01", "355030", 100.25, "02", "06"},
                    {2, "0303140151", "01", "355030", 200.00, "03", "04"},
                    {3, "0411010034", "03", "350950", 55.50, "02", "04"}};
        for (const auto& a : aihs) {
            // The AIH number ends in 10 + seq, so seq 1 gives 3512100000011 and seq 2 gives
            // 3512100000012, the numbers the analytic case expects.
            const Aih x{kGestor, a.seq, "201201", "35121000000" + std::to_string(10 + a.seq), kCnes, "355030", a.proc};
            zav::test::lines::aih(s, x);
            // Matching on `AH_SEQ` alone is enough here because each AIH has a distinct sequence.
            s.exec("update TB_HAIH set AH_ESPECIALIDADE = :e, AH_PACIENTE_LOGR_MUNICIPIO = :o where AH_SEQ = :s",
                   {{"e", std::string(a.esp)}, {"o", std::string(a.origem)}, {"s", a.seq}});
            zav::test::lines::linha(s, x, 1, a.valor);
            // Sets complexity and financing on every procedure line of this AIH, matched by its
            // main sequence.
            s.exec("update TB_HPA set PA_COMPLEXIDADE = :c, PA_FINANCIAMENTO = :f where PA_SEQ_PRINC = :s",
                   {{"c", std::string(a.complexidade)}, {"f", std::string(a.financiamento)}, {"s", a.seq}});
        }
        // The rows are committed so the CLI, which uses its own connection, can see them.
        s.commit();
    }

    // Takes any range of cases that have `nome`, `args`, `textos` and `ausentes`; files are
    // numbered from 1 (LAIH291.pdf, LAIH292.pdf, and so on) and `--out` always goes last.
    void pdfs(const std::string& report, const auto& cases) {
        int n = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.nome);
            const std::string pdf = (dir / (report + std::to_string(++n) + ".pdf")).string();
            std::vector<std::string> args = {"report", report};
            args.insert(args.end(), c.args.begin(), c.args.end());
            args.insert(args.end(), {"--out", pdf});
            const RunResult r = cli(args);
            ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
            const std::string t = pdfText(pdf);
            for (const char* x : c.textos) EXPECT_NE(t.find(x), std::string::npos) << x << "\n" << t;
            for (const char* x : c.ausentes) EXPECT_EQ(t.find(x), std::string::npos) << x << "\n" << t;
        }
    }
};

struct Caso {
    const char* nome;
    std::vector<std::string> args;
    std::vector<const char*> textos;
    // Defaults to empty, so a case that forbids no text can leave it out.
    std::vector<const char*> ausentes = {};
};

TEST_F(CliProcedenciaDistribuicao, ListedAsAvailable) {
    const RunResult r = cli({"reports"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* linha : {"LAIH29\tdisponível\tDemonstrativo de Procedência Analítico",
                              "LAIH22\tdisponível\tDistribuição por Procedimento Realizado"})
        EXPECT_NE(r.out.find(linha), std::string::npos) << linha << "\n" << r.out;
}

TEST_F(CliProcedenciaDistribuicao, AnalyticPdfsWithTheSelectionsOfTheWindow) {
    // In the filter case, especialidade=1 keeps only AIHs 1 and 2, so 300,25 must appear and AIH
    // 3's 55,50 must not.
    const std::vector<Caso> cases = {
        {"mes",
         {"--cmpt", "201201"},
         {"Gestor: M355030000 - SMS SÃO PAULO", "MUNICIPIO EXECUTANTE : ", "Municipio / UF de ORIGEM", "CNES EXECUTANTE",
          "3512100000011", "3512100000012", "MEDIA", "ALTA", "MAC", "FAEC", "2077485 - HOSPITAL AÇÃO", "100,25",
          "QTD TOTAL DE AIH", "VALOR TOTAL DE MEDIA COMPLEXIDADE (MAC)", "VALOR TOTAL DE ALTA COMPLEXIDADE (FAEC)",
          "TOTAL DO MUNICIPIO DE ORIGEM", "300,25", "TOTAL DO MUNICIPIO EXECUTANTE", "355,75", "TOTAL DO GESTOR:",
          "R$ 355,75", "FILTRO :"}},
        {"gestor", {"--cmpt", "201201", "--gestor", kGestor}, {"TOTAL DO GESTOR:", "R$ 355,75"}},
        {"hospital",
         {"--cmpt", "201201", "--gestor", kGestor, "--mun", "355030", "--cnes", kCnes},
         {"TOTAL DO MUNICIPIO EXECUTANTE", "355,75"}},
        {"filtro", {"--cmpt", "201201", "--filtro", "especialidade=1"}, {"300,25", "FILTRO :"}, {"55,50"}},
    };
    pdfs("LAIH29", cases);
    zav::db::Session s(params());
    // Once every run has finished, TB_LAIH29 must hold no rows: the analytic report clears its
    // work table.
    auto rs = s.query("select count(*) from TB_LAIH29");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer(0), 0);
}

TEST_F(CliProcedenciaDistribuicao, DistributionPdfsAtEachLevel) {
    // Two of the three AIHs use 0303140151 and one uses 0411010034, so the shares are 2/3 and 1/3,
    // shown cut to 66,66 and 33,33. Only the estabelecimento level and a chosen hospital show
    // "Total do CNES".
    const std::vector<Caso> cases = {
        {"gestor",
         {"--cmpt", "201201"},
         {"Gestor : M355030000 - SMS SÃO PAULO", "Procedimento", "Especialidade", "0303140151", "0411010034", "66,66",
          "33,33", "Total do Gestor", "FILTRO :"},
         {"Total do CNES"}},
        {"municipio", {"--cmpt", "201201", "--nivel", "municipio"}, {"Municipio : ", "Total do Municipio", "Total do Gestor"}},
        {"estabelecimento",
         {"--cmpt", "201201", "--nivel", "estabelecimento"},
         {"CNES : 2077485 - HOSPITAL AÇÃO", "Total do CNES", "66,66"}},
        {"hospital escolhido", {"--cmpt", "201201", "--gestor", kGestor, "--mun", "355030", "--cnes", kCnes},
         {"Total do CNES", "33,33"}},
    };
    pdfs("LAIH22", cases);
}

TEST_F(CliProcedenciaDistribuicao, EmptyMonthIsRefused) {
    {
        zav::db::Session s(params());
        // The month is marked concluded but has no AIHs, so both reports must refuse it with exit
        // code 2.
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201203', 'S', '1')");
        s.commit();
    }
    for (const char* report : {"LAIH29", "LAIH22"}) {
        const RunResult r = cli({"report", report, "--cmpt", "201203", "--out", (dir / "v.pdf").string()});
        EXPECT_EQ(r.exitCode, 2) << report << r.err;
    }
}

} // namespace
