// zavdts-cli and presented × programmed × approved: listed as available, written as a PDF read
// back with pdftotext for each selection the window offers, the report's message when nothing is
// approved.
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"
#include "support/approved_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"
#include "support/teto_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

using zav::test::RunResult;
using zav::test::pdfText;
using zav::test::runProgram;
namespace a = zav::test::approved;
namespace t = zav::test::teto;

class CliApresentadoProgramado : public zav::test::CliDatabase {
protected:
    void SetUp() override {
        CliDatabase::SetUp();
        zav::db::Session s(params());
        t::fill(s);
    }
};

bool has(const std::string& text, const std::string& re) { return std::regex_search(text, std::regex(re)); }

TEST_F(CliApresentadoProgramado, ListedAsAvailable) {
    const RunResult r = cli({"reports"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, "LAIH13.*disponível")) << r.out;
}

// For each selection: the lines of the month on one line each, the empty percentage of a
// hospital without ceiling left out of its line.
TEST_F(CliApresentadoProgramado, PdfPorSelecao) {
    const struct {
        const char* name;
        std::vector<std::string> selecao;
        std::vector<const char*> lines;  // regular expressions, each over one line of the text
        std::vector<const char*> absent;
    } cases[] = {
        {"municipal",
         {"--gestor", a::kMunicipal},
         {R"(Especialidades +Apresentado +Programado +Aprovado +Perc +Apresentado +Programado +Aprovado +Perc\n)",
          R"(CIRURGICOS +170,00 +1\.000,00 +120,00 +12,00 +260,00 +500,00 +250,00 +50,00\n)",
          R"(CLINICOS +0,00 +0,00 +70,00 +0,00 +0,00 +0,00\n)",
          R"(Total +237,00 +1\.200,00 +250,00 +20,83 +260,00 +500,00 +250,00 +50,00\n)"},
         {"SES SAO PAULO", "SMS CAMPINAS"}},
        {"estadual, por hospital",
         {"--gestor", a::kEstadual, "--mun", "350950", "--cnes", a::kCnesComum},
         {R"(Total do CNES +85,00 +800,00 +60,00 +7,50 +410,00 +300,00 +400,00 +133,33\n)"},
         {"Especialidades", "CLINICOS", "SMS SAO PAULO"}},
        {"sem teto", {"--gestor", t::kSemTeto}, {R"(Total +35,00 +0,00 +30,00 +0,00 +0,00 +0,00\n)"}, {"SES"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = (dir / "r.pdf").string();
        std::vector<std::string> args = {"report", "LAIH13", "--cmpt", t::kCmpt};
        args.insert(args.end(), c.selecao.begin(), c.selecao.end());
        args.insert(args.end(), {"--out", out});
        const RunResult r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string text = pdfText(out);
        EXPECT_NE(text.find("Competência: 11/2011"), std::string::npos) << text;
        for (const char* l : c.lines) EXPECT_TRUE(has(text, l)) << l << "\n" << text;
        for (const char* l : c.absent) EXPECT_EQ(text.find(l), std::string::npos) << l << "\n" << text;
    }
    const RunResult vazio = cli({"report", "LAIH13", "--cmpt", t::kCmpt, "--gestor", a::kEstadual, "--mun", "355030",
                                 "--out", (dir / "vazio.pdf").string()});
    EXPECT_EQ(vazio.exitCode, 2);
    EXPECT_NE((vazio.out + vazio.err).find("Não há registros de valores."), std::string::npos) << vazio.out << vazio.err;
}

} // namespace
