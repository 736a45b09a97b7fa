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
// 201202 with 5 approved and 2 rejected; each rejected AIH has error 010001. The approved values
// recorded for the hospital: 100.25 of SH and 40.50 of SP per approved AIH, in two lines each
// (own and third party).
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
                if (!aprovada) {
                    s.exec("insert into TB_HERR (ER_OE_GESTOR, ER_SEQ_PRINC, ER_CMPT, ER_NUM_AIH, ER_CNES, ER_PA_INDX, "
                           "ER_COD, ER_NO_ARQ_REMESSA) values ('M355030000', :s, :c, :n, '2077485', 1, '010001', 'R')",
                           {{"s", std::int64_t{seq}}, {"c", std::string(cmpt)}, {"n", "35120000" + std::to_string(10000 + seq)}});
                }
            }
            // SH and SP, each split between the hospital itself and a third party.
            for (const auto& [tipo, prestador, valor] : {std::tuple{"1", "1", 60.0}, std::tuple{"1", "2", 40.25},
                                                         std::tuple{"2", "1", 40.5}, std::tuple{"2", "2", 0.0}})
                s.exec("insert into TB_HLA (LA_CMPT, LA_OE_GESTOR, LA_CNES, LA_IDENT, LA_DOC, LA_IND_TIPO_VALOR, "
                       "LA_IND_PRESTADOR, LA_IND_RATEIO, LA_GRUPO, LA_SUBGRUPO, LA_FO, LA_COMPLEXIDADE, LA_FINANCIAMENTO, "
                       "LA_TIPO_FAEC, LA_CONTRATO, LA_VALOR, LA_NO_ARQ_REMESSA) values (:c, 'M355030000', '2077485', '3', "
                       "'000000002077485', :t, :p, '1', '03', '01', '01', '02', '06', '000000', '0000', :v, 'R')",
                       {{"c", std::string(cmpt)}, {"t", std::string(tipo)}, {"p", std::string(prestador)},
                        {"v", valor * aprovadas}});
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
    // The figures on the bars, amounts and rates with two decimals: SH of 02/2012 = 5 x 100.25,
    // SP = 5 x 40.50, the hospital's value = both; rejection rates 2 of 7 (28.57 %) beside the
    // mean of the month before, 1 of 4 (25 %); the error code with its description (shortened).
    EXPECT_NE(text.find("010001 PROCEDIMENTO INCOMPAT"), std::string::npos) << text;
    for (const char* figure : {"501,25", "202,50", "300,75", "121,50", "703,75", "28,57 / 25,00"})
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
