// zavdts-cli painel: the monthly panel written as a PDF (read back with pdftotext) and as a PNG
// (read back with ImageMagick's identify), for a selection taken through the report windows'
// lists, and the refusals of what those lists would not offer.
#include "e2e/cli_month_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

using zav::test::pdfText;
using zav::test::RunResult;
using zav::test::runProgram;

// Two months of one municipal manager's hospital: 201201 with 3 approved AIHs and 1 rejected,
// 201202 with 5 approved and 2 rejected; every approved AIH has an SH line of 100.25 and an SP
// line of 40.50; each rejected AIH has error 010001.
class CliPainel : public zav::test::CliMonth {
protected:
    void SetUp() override {
        CliMonth::SetUp();
        zav::db::Session s(params());
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'S', '1')");
        s.exec("insert into TB_C_D values ('0027', '010001', '200801', '999999', 'PROCEDIMENTO INCOMPATÍVEL')");
        int seq = 0;
        for (const auto& [cmpt, aprovadas, rejeitadas] : {std::tuple{"201201", 3, 1}, std::tuple{"201202", 5, 2}}) {
            for (int i = 0; i < aprovadas + rejeitadas; ++i) {
                ++seq;
                const bool aprovada = i < aprovadas;
                const zav::db::Params a{{"s", std::int64_t{seq}}, {"c", std::string(cmpt)},
                                        {"n", "35120000" + std::to_string(10000 + seq)}, {"sit", std::string(aprovada ? "0" : "1")}};
                s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_SITUACAO, "
                       "AH_NO_ARQ_REMESSA) values ('M355030000', :s, :c, :n, '2077485', '355030', :sit, 'R')",
                       a);
                if (aprovada) {
                    for (const auto& [indx, tipo, valor] : {std::tuple{1, "1", 100.25}, std::tuple{2, "2", 40.5}})
                        s.exec("insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, "
                               "PA_VALOR, PA_IND_TIPO_VALOR, PA_NO_ARQ_REMESSA) values ('M355030000', :s, :i, :c, :n, "
                               "'2077485', :v, :t, 'R')",
                               {{"s", std::int64_t{seq}}, {"i", std::int64_t{indx}}, {"c", std::string(cmpt)},
                                {"n", "35120000" + std::to_string(10000 + seq)}, {"v", valor}, {"t", std::string(tipo)}});
                } else {
                    s.exec("insert into TB_HERR (ER_OE_GESTOR, ER_SEQ_PRINC, ER_CMPT, ER_NUM_AIH, ER_CNES, ER_PA_INDX, "
                           "ER_COD, ER_NO_ARQ_REMESSA) values ('M355030000', :s, :c, :n, '2077485', 1, '010001', 'R')",
                           {{"s", std::int64_t{seq}}, {"c", std::string(cmpt)}, {"n", "35120000" + std::to_string(10000 + seq)}});
                }
            }
        }
    }
};

TEST_F(CliPainel, PdfAndPngOfTheSelection) {
    const std::string pdf = (dir / "painel.pdf").string();
    RunResult r = cli({"painel", "--gestor", "M355030000", "--mun", "355030", "--cnes", "2077485", "--out", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(r.out, "Painel: 2 meses (01/2012 a 02/2012) em " + pdf + "\n");
    const std::string text = pdfText(pdf);
    for (const char* expected :
         {"Painel mensal - 01/2012 a 02/2012", "Gestor: M355030000 - SMS SÃO PAULO", "CNES: 2077485 - HOSPITAL AÇÃO",
          "AIHs aprovadas e rejeitadas por mês", "Valor aprovado por mês (R$): SH e SP",
          "Rejeição por código de erro (%): 02/2012 e média anterior",
          "Dez hospitais de maior valor aprovado em 02/2012 (R$)", "01/2012", "02/2012", "010001",
          "2077485 HOSPITAL AÇÃO (M355030000)"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The figures on the bars, with decimal commas: SH of 02/2012 = 5 x 100.25, SP = 5 x 40.50,
    // the hospital's value = both; rejection rates 2 of 7 (28.6 %) and 1 of 4 (25 %).
    for (const char* figure : {"501,25", "202,5", "300,75", "121,5", "703,75", "28,6", "25"})
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string("(^|\\s)") + figure + "(\\s|$)"))) << figure << "\n" << text;

    const std::string png = (dir / "painel.png").string();
    r = cli({"painel", "--out", png});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const auto id = runProgram("/usr/bin/identify", {png});
    ASSERT_EQ(id.exitCode, 0) << id.err;
    EXPECT_NE(id.out.find("PNG 1600x1100"), std::string::npos) << id.out;
    // Drawn, not blank: many colours.
    const auto colours = runProgram("/usr/bin/identify", {"-format", "%k", png});
    EXPECT_GT(std::stoi(colours.out), 50) << colours.out;
}

TEST_F(CliPainel, RefusesWhatTheListsWouldNotOffer) {
    const std::string out = (dir / "p.pdf").string();
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"painel", "--gestor", "M999999999", "--out", out}, "Gestor não encontrado: M999999999"},
        {{"painel", "--gestor", "M355030000", "--mun", "350950", "--out", out}, "O município 350950 não é do gestor"},
        {{"painel", "--gestor", "M355030000", "--mun", "355030", "--cnes", "9999999", "--out", out}, "O estabelecimento 9999999"},
        {{"painel", "--mun", "355030", "--out", out}, "só valem com --gestor"},
        {{"painel", "--out", (dir / "p.jpg").string()}, "use .pdf ou .png"},
        {{"painel"}, "--out"},
    };
    for (const auto& c : cases) {
        const RunResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
