// zavdts-cli with the births, elective surgery and paediatric cardiac surgery reports: listed as
// available, written as PDF with every selection the windows offer (read back with pdftotext);
// the cardiac follow-up takes no competência.
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"
#include "support/admissoes_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using zav::test::pdfText;
using zav::test::RunResult;
namespace fx = zav::test::i22;

// Fixture on the CliMonth database, with the fx admissions loaded before each test so every case
// below reads the same births, elective surgeries and cardiac follow-ups.
class CliAdmissoes : public zav::test::CliMonth {
protected:
    void SetUp() override {
        // The base SetUp runs first, before the session is opened on params(), so fill writes into
        // the database the cli calls of the test then read.
        CliMonth::SetUp();
        zav::db::Session s(params());
        fx::fill(s);
    }
};

TEST_F(CliAdmissoes, ListedAsAvailable) {
    const RunResult r = cli({"reports"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each expected listing line is code, tab, "disponível", tab, title; it only has to appear
    // somewhere in the output, in any order.
    for (const char* linha : {"LAIH11\tdisponível\tPercentuais de Cesarianas", "LAIH23\tdisponível\tAIHs de Cirurgia Eletiva",
                              "LAIH36\tdisponível\tAcompanhamento de Cirurgias Cardiacas Pediatricas"})
        EXPECT_NE(r.out.find(linha), std::string::npos) << linha << "\n" << r.out;
}

TEST_F(CliAdmissoes, PdfsWithTheSelectionsOfTheWindows) {
    const struct {
        const char* nome;
        std::vector<std::string> args;
        std::vector<const char*> textos;
    } cases[] = {
        {"LAIH11 mes", {"report", "LAIH11", "--cmpt", "201201"},
         {"PERCENTUAIS DE CESARIANAS", "MUNICIPIO : São Paulo", "HOSPITAL AÇÃO", "25,00%", "30,00%", "Total do Gestor",
          "Competência: 01/2012"}},
        {"LAIH11 hospital",
         {"report", "LAIH11", "--cmpt", "201201", "--gestor", fx::kGestor, "--mun", "355030", "--cnes", fx::kCnes},
         {"Total do municipio", "25,00%"}},
        {"LAIH23 mes", {"report", "LAIH23", "--cmpt", "201201"},
         {"AIHS DE CIRURGIA ELETIVA", "GESTOR : M355030000", "COLECISTECTOMIA", "3512500000006", "300,50",
          "Total do CNES", "Total do Municipio"}},
        {"LAIH23 gestor", {"report", "LAIH23", "--cmpt", "201201", "--gestor", fx::kGestor}, {"100,50", "200,00"}},
        {"LAIH36", {"report", "LAIH36"},
         {"ACOMPANHAMENTO DE CIRURGIAS CARDIACAS PEDIATRICAS", "NOVEMBRO 2010", "ABRIL 2011", "2077485 - HOSPITAL AÇÃO",
          "000003", "Total do Gestor", "Notas: Dentro da Média - MAC", "Competência: 01/2012"}},
        {"LAIH36 gestor", {"report", "LAIH36", "--gestor", fx::kGestor, "--mun", "355030"}, {"Total do Municipio"}},
    };
    // n numbers the output files r1.pdf, r2.pdf and so on, so no case can pass by reading the PDF
    // a case before it wrote.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        const std::string pdf = (dir / ("r" + std::to_string(++n) + ".pdf")).string();
        auto args = c.args;
        // --out is appended after the case's own report and selection arguments.
        args.insert(args.end(), {"--out", pdf});
        const RunResult r = cli(args);
        // ASSERT leaves the whole test, so a failed run stops the remaining cases rather than
        // reading a PDF that was never written.
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string text = pdfText(pdf);
        // Each expected text is a substring search over the whole pdftotext output, so neither its
        // line nor its order is checked.
        for (const char* t : c.textos) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
    }
}

TEST_F(CliAdmissoes, EmptyAndRefused) {
    const struct {
        const char* nome;
        std::vector<std::string> args;
        int code;
        const char* mensagem;
    } cases[] = {
        {"sem competencia", {"report", "LAIH11"}, 2, "Informe a competência com --cmpt AAAAMM."},
        {"cardiacas com competencia", {"report", "LAIH36", "--cmpt", "201201"}, 2,
         "O relatório LAIH36 não tem competência: --cmpt não vale para ele."},
        {"cardiacas com nivel", {"report", "LAIH36", "--nivel", "gestor"}, 2, "não tem nível"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        auto args = c.args;
        args.insert(args.end(), {"--out", (dir / "x.pdf").string()});
        const RunResult r = cli(args);
        // Only a non-zero exit is required here, and the message may come on either stream, so out
        // and err are searched together.
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE((r.out + r.err).find(c.mensagem), std::string::npos) << r.out << r.err;
    }
    // A selection without births, elective AIHs or messages: the reports' own answers.
    {
        // The block closes the session before the CLI runs again; emptying TB_HAIH and TB_HAIH_MSG
        // leaves no births, elective AIHs or messages for any of the three reports.
        zav::db::Session s(params());
        s.exec("delete from TB_HAIH");
        s.exec("delete from TB_HAIH_MSG");
    }
    const struct {
        const char* code;
        const char* mensagem;
    } vazios[] = {{"LAIH11", "Não há AIH de Parto."}, {"LAIH23", "Não há valores."},
                  {"LAIH36", "Não há Registros para o relatorio."}};
    for (const auto& v : vazios) {
        std::vector<std::string> args = {"report", v.code, "--out", (dir / "v.pdf").string()};
        // LAIH36 refuses --cmpt, as the case above shows, so only the other two get "--cmpt
        // 201201", inserted right after the report code.
        if (std::string(v.code) != "LAIH36") args.insert(args.begin() + 2, {"--cmpt", "201201"});
        const RunResult r = cli(args);
        // An empty selection exits with 2 and prints the report's own answer on stdout, not
        // stderr.
        EXPECT_EQ(r.exitCode, 2) << v.code << r.err;
        EXPECT_NE(r.out.find(v.mensagem), std::string::npos) << v.code << r.out << r.err;
    }
}

} // namespace
