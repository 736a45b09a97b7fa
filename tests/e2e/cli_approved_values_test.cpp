// zavdts-cli and the approved-values reports: listed as available, each written as a PDF read
// back with pdftotext, with the selection the window offers.
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"
#include "support/approved_fixture.hpp"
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

class CliApproved : public zav::test::CliDatabase {
protected:
    void SetUp() override {
        CliDatabase::SetUp();
        zav::db::Session s(params());
        a::fill(s);
    }
};

bool has(const std::string& text, const std::string& re) { return std::regex_search(text, std::regex(re)); }

TEST_F(CliApproved, ListedAsAvailable) {
    const RunResult r = cli({"reports"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* code : {"LAIH30", "LAIH31", "LAIH32", "LAIH33", "LAIH35"})
        EXPECT_TRUE(has(r.out, std::string(code) + ".*disponível")) << code << "\n" << r.out;
}

// Each report as a PDF: its title, its manager and a figure of the manager's footer, on the line
// of that footer.
TEST_F(CliApproved, EveryReportAsPdf) {
    const struct {
        const char* code;
        const char* title;
        const char* footer;  // a regular expression over one line of the text
    } cases[] = {
        {"LAIH30", "VALORES APROVADOS POR GRUPO, SUBGRUPO E FORMA DE ORGANIZAÇÃO",
         R"(Total do Gestor +150,15 +40,00 +5,00 +20,00 +30,00 +245,15)"},
        {"LAIH31", "VALORES APROVADOS POR COMPLEXIDADE E FINANCIAMENTO",
         R"(Total do Gestor +150,15 +40,00 +5,00 +20,00 +30,00 +245,15)"},
        {"LAIH32", "DEMONSTRATIVO DE AIHS APROVADAS", R"(TOTAL DO GESTOR +263,00 +170,00 +50,00 +8,00 +213,00 +50,00)"},
        {"LAIH33", "RESUMO DOS VALORES APROVADOS POR CNES",
         R"(Total do Gestor +6 +4 +33,33 +150,15 +40,00 +5,00 +50,00 +245,15)"},
        {"LAIH35", "RESUMO DOS VALORES APROVADOS POR COMPLEX. E FINANC.",
         R"(Média e Alta Complexidade \(MAC\) +R\$ 197,15 +R\$ 20,00)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string text = pdf(c.code, {"report", c.code, "--cmpt", a::kCmpt, "--gestor", a::kMunicipal});
        EXPECT_NE(text.find(c.title), std::string::npos) << text;
        EXPECT_NE(text.find("Gestor : M355030000 - SMS SAO PAULO"), std::string::npos) << text;
        EXPECT_EQ(text.find("E350000000"), std::string::npos) << text;
        EXPECT_TRUE(has(text, c.footer)) << text;
    }
}

// The chain of lists as the window gives it, and what LAIH35 does not offer.
TEST_F(CliApproved, SelectionAsTheWindowOffersIt) {
    std::string text = pdf("hospital", {"report", "LAIH33", "--cmpt", a::kCmpt, "--gestor", a::kMunicipal, "--mun",
                                        "355030", "--cnes", a::kCnesDois});
    EXPECT_NE(text.find("2000002 - HOSPITAL DOIS"), std::string::npos) << text;
    EXPECT_EQ(text.find("HOSPITAL MUNICIPAL UM"), std::string::npos) << text;
    text = pdf("municipio", {"report", "LAIH31", "--cmpt", a::kCmpt, "--gestor", a::kEstadual, "--mun", "350950"});
    EXPECT_TRUE(has(text, R"(Total do Gestor +60,00 +60,00)")) << text;
    // Nothing in the selection: the report's message, exit code 2.
    const RunResult vazio = cli({"report", "LAIH32", "--cmpt", a::kCmpt, "--gestor", a::kEstadual, "--mun", "355030",
                                 "--out", (dir / "vazio.pdf").string()});
    EXPECT_EQ(vazio.exitCode, 2);
    EXPECT_NE((vazio.out + vazio.err).find("SEM Registros"), std::string::npos) << vazio.out << vazio.err;
    // The summary by complexity offers the manager only.
    const RunResult mun = cli({"report", "LAIH35", "--cmpt", a::kCmpt, "--gestor", a::kMunicipal, "--mun", "355030",
                               "--out", (dir / "mun.pdf").string()});
    EXPECT_EQ(mun.exitCode, 2) << mun.out << mun.err;
    EXPECT_NE(mun.err.find("--mun não vale"), std::string::npos) << mun.err;
}

} // namespace
