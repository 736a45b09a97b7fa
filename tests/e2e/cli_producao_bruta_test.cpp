// zavdts-cli and the gross production report: listed as available, written as a PDF read back
// with pdftotext for each selection the window offers, the empty answer.
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"
#include "support/approved_fixture.hpp"
#include "support/producao_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

using zav::test::RunResult;
using zav::test::pdfText;
using zav::test::runProgram;
namespace a = zav::test::approved;
namespace p = zav::test::producao;

// Fills the gross-production data with `producao::fill`, then checks that LAIH16 is listed as
// available. For each selection, at the level of the manager, the municipality and the hospital,
// it writes a PDF and reads it back. Each PDF must show the title, the municipal manager's header
// and the expected lines, and must not show the state manager's code. A selection under the state
// manager is expected to exit 2 with "SEM Registros".
class CliProducaoBruta : public zav::test::CliDatabase {
protected:
    void SetUp() override {
        CliDatabase::SetUp();
        zav::db::Session s(params());
        p::fill(s);
    }
};

// `regex_search` matches anywhere in the text, so a pattern ending in \n only checks that its
// figures end a line.
bool has(const std::string& text, const std::string& re) { return std::regex_search(text, std::regex(re)); }

TEST_F(CliProducaoBruta, ListedAsAvailable) {
    const RunResult r = cli({"reports"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, "LAIH16.*disponível")) << r.out;
}

// For each selection: the title (letters a to z raised), the manager's page with its footer and
// its kind lines on their own lines.
TEST_F(CliProducaoBruta, PdfPorSelecao) {
    // The manager total narrows with the selection: 423,50 for the whole manager, 418,50 for
    // municipality 355030 alone, and 10,00 for the single hospital, where the hospital and manager
    // totals coincide.
    const struct {
        const char* name;
        std::vector<std::string> selecao;
        std::vector<const char*> lines;  // regular expressions, each over one line of the text
    } cases[] = {
        {"gestor",
         {"--gestor", a::kMunicipal},
         {R"(EXECUTOR : \(CPF\) +12345678901 - MARIA DA SILVA\n)", R"(ESTABELECIMENTO : 2000002 - HOSPITAL DOIS ANTIGO\n)",
          R"(ALTA COMPLEXIDADE / FAEC - CIRURGIAS ELETIVAS +0,00 +50,00\n)", R"(Total do Gestor +423,50 +135,00\n)",
          R"(CPF / CNS +111,50 +95,00\n)", R"(CNPJ +5,00 +0,00\n)", R"(CNES - Terceiros +0,00 +40,00\n)",
          R"(CNES - Hospital +300,00 +0,00\n)"}},
        {"municipio", {"--gestor", a::kMunicipal, "--mun", "355030"}, {R"(Total do Gestor +418,50 +135,00\n)"}},
        {"hospital",
         {"--gestor", a::kMunicipal, "--mun", "355030", "--cnes", a::kCnesDois},
         {R"(Total do Estabelecimento +10,00 +0,00\n)", R"(Total do Gestor +10,00 +0,00\n)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each PDF is named after its case, so one run cannot overwrite another's file.
        const std::string out = (dir / (std::string(c.name) + ".pdf")).string();
        std::vector<std::string> args = {"report", "LAIH16", "--cmpt", p::kCmpt};
        args.insert(args.end(), c.selecao.begin(), c.selecao.end());
        args.insert(args.end(), {"--out", out});
        const RunResult r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string text = pdfText(out);
        EXPECT_NE(text.find("VALORES BRUTOS DE PRODUÇÃO"), std::string::npos) << text;
        EXPECT_NE(text.find("Gestor : M355030000 - SMS SAO PAULO"), std::string::npos) << text;
        // The state manager's code must not appear, since only the selected municipal manager's
        // page is printed.
        EXPECT_EQ(text.find("E350000000"), std::string::npos) << text;
        for (const char* l : c.lines) EXPECT_TRUE(has(text, l)) << l << "\n" << text;
    }
    // The state manager with municipality 355030 selects no rows, so the report must exit 2; the
    // message is looked for on both streams together.
    const RunResult vazio = cli({"report", "LAIH16", "--cmpt", p::kCmpt, "--gestor", a::kEstadual, "--mun", "355030",
                                 "--out", (dir / "vazio.pdf").string()});
    EXPECT_EQ(vazio.exitCode, 2);
    EXPECT_NE((vazio.out + vazio.err).find("SEM Registros"), std::string::npos) << vazio.out << vazio.err;
}

} // namespace
