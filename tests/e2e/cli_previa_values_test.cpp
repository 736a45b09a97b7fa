// zavdts-cli and the prévia-values reports: listed as available, each written as a PDF read back
// with pdftotext, with the selection the window offers.
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"
#include "support/approved_fixture.hpp"
#include "support/previa_fixture.hpp"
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

class CliPrevia : public zav::test::CliDatabase {
protected:
    void SetUp() override {
        CliDatabase::SetUp();
        zav::db::Session s(params());
        zav::test::previa::fill(s);
    }
};

bool has(const std::string& text, const std::string& re) { return std::regex_search(text, std::regex(re)); }

TEST_F(CliPrevia, ListedAsAvailable) {
    const RunResult r = cli({"reports"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* code : {"LAIH15", "LAIH17"})
        EXPECT_TRUE(has(r.out, std::string(code) + ".*disponível")) << code << "\n" << r.out;
}

// Each report as a PDF for each selection the window offers: the manager's footer on one line.
TEST_F(CliPrevia, EveryReportAsPdf) {
    const struct {
        const char* code;
        std::vector<std::string> selecao;
        const char* footer;  // a regular expression over one line of the text
    } cases[] = {
        {"LAIH15", {"--gestor", a::kMunicipal}, R"(Total do Gestor +151,15 +41,00 +6,00 +21,00\n)"},
        {"LAIH17", {"--gestor", a::kMunicipal}, R"(Total do Gestor +151,15 +41,00 +6,00 +21,00 +219,15)"},
        {"LAIH15", {"--gestor", a::kMunicipal, "--mun", "355030"}, R"(Total do Gestor +151,15 +41,00 +21,00\n)"},
        {"LAIH17", {"--gestor", a::kMunicipal, "--mun", "355030", "--cnes", a::kCnesDois},
         R"(Total do Gestor +41,00 +41,00)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<std::string> args = {"report", c.code, "--cmpt", a::kCmpt};
        args.insert(args.end(), c.selecao.begin(), c.selecao.end());
        const std::string text = pdf(c.code, args);
        EXPECT_NE(text.find("Gestor : M355030000 - SMS SAO PAULO"), std::string::npos) << text;
        EXPECT_EQ(text.find("E350000000"), std::string::npos) << text;
        EXPECT_TRUE(has(text, c.footer)) << text;
    }
    // Nothing in the selection: the report's message, exit code 2.
    const RunResult vazio = cli({"report", "LAIH15", "--cmpt", a::kCmpt, "--gestor", a::kEstadual, "--mun", "355030",
                                 "--out", (dir / "vazio.pdf").string()});
    EXPECT_EQ(vazio.exitCode, 2);
    EXPECT_NE((vazio.out + vazio.err).find("SEM Registros"), std::string::npos) << vazio.out << vazio.err;
}

} // namespace
