// zavdts-cli report LAIH14: the AIH mirror as a PDF read back with pdftotext, the look-up by
// number, and its options refused by other reports.
#include "access/users.hpp"
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using zav::test::RunResult;
using zav::test::pdfText;
using zav::test::runProgram;

// Two AIHs, 3512100000011 and 3512100000012, each with one procedure line worth 1234.5. They exist
// only in the history tables TB_HAIH and TB_HPA.
class CliEspelho : public zav::test::CliMonth {
protected:
    void SetUp() override {
        CliMonth::SetUp();
        zav::db::Session s(params());
        s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) "
               "values ('0303140151', 'TRATAMENTO DE PNEUMONIA', '200801', '999999')");
        for (int i = 1; i <= 2; ++i) {
            // i = 1 gives 3512100000011, and i = 2 gives 3512100000012.
            const std::string n = "351210000001" + std::to_string(i);
            s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_PROC_REALIZADO, "
                   "AH_PACIENTE_NOME, AH_PACIENTE_DT_NASCIMENTO, AH_SITUACAO, AH_NO_ARQ_REMESSA) values ('M355030000', "
                   ":s, '201201', :n, '2077485', '0303140151', 'JOÃO DA SILVA', '19800214', '0', 'R')",
                   {{"s", std::int64_t{i}}, {"n", n}});
            s.exec("insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_PROCEDIMENTO, "
                   "PA_VALOR, PA_GRUPO, PA_SUBGRUPO, PA_FO, PA_IND_TIPO_VALOR, PA_IND_RATEIO, PA_IND_PRESTADOR, "
                   "PA_PF_EQUIPE) values ('M355030000', :s, 1, '201201', :n, '0303140151', 1234.5, '03', '03', '14', "
                   "'1', '1', '1', '0')",
                   {{"s", std::int64_t{i}}, {"n", n}});
        }
    }
};

TEST_F(CliEspelho, MarkedAihsAsPdfOnePerPage) {
    const std::string pdf = (dir / "espelho.pdf").string();
    // --aihs lists 12 before 11, but the report sorts them by number. --sem-identificacao hides
    // the patient's name.
    const RunResult r = cli({"report", "LAIH14", "--cmpt", "201201", "--aihs", "3512100000012,3512100000011", "--out",
                             pdf, "--sem-identificacao"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("2 páginas"), std::string::npos) << r.out;
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("ESPELHO DE AIH"), std::string::npos) << text;
    // One AIH per page (pages are separated by form feeds), in number order.
    const auto first = text.find("351210000001-1"), second = text.find("351210000001-2"), feed = text.find('\f');
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    // pdftotext puts a form feed between pages. first < feed < second places AIH 11 on page one
    // and AIH 12 on a later page.
    EXPECT_LT(first, feed);
    EXPECT_GT(second, feed);
    EXPECT_NE(text.find("HOSPITAL AÇÃO"), std::string::npos);
    EXPECT_NE(text.find("VALORES APROVADOS"), std::string::npos);
    // 1234.5 is printed with a dot for thousands and a comma for decimals: 1.234,50.
    EXPECT_NE(text.find("VALOR TOTAL : 1.234,50"), std::string::npos);
    EXPECT_NE(text.find("TRATAMENTO DE PNEUMONIA"), std::string::npos);
    EXPECT_NE(text.find(std::string(96, '*')), std::string::npos);
    // The name is hidden by --sem-identificacao, but the birth date 19800214 still appears as
    // 14/02/1980.
    EXPECT_EQ(text.find("JOÃO DA SILVA"), std::string::npos);
    EXPECT_NE(text.find("14/02/1980"), std::string::npos);
}

TEST_F(CliEspelho, NumberLookupAndRefusals) {
    const std::string txt = (dir / "um.txt").string();
    // Not in the current tables; found with the history tables.
    RunResult r = cli({"report", "LAIH14", "--cmpt", "201201", "--aih", "3512100000011", "--out", txt});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.out.find("AIH  3512100000011 NÃO ENCONTRADA "), std::string::npos) << r.out;
    r = cli({"report", "LAIH14", "--cmpt", "201201", "--aih", "3512100000011", "--historico", "--out", txt});
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;

    // Refused, in order: --opm on LAIH02R, --aih on LAIH03R, --historico without --aih, --aih
    // together with --aihs, and a 14-digit number where the AIHs here have 13. All exit with 2.
    const struct {
        std::vector<std::string> args;
    } refused[] = {
        {{"report", "LAIH02R", "--cmpt", "201201", "--opm", "--out", txt}},
        {{"report", "LAIH03R", "--cmpt", "201201", "--aih", "1", "--out", txt}},
        {{"report", "LAIH14", "--cmpt", "201201", "--historico", "--out", txt}},
        {{"report", "LAIH14", "--cmpt", "201201", "--aih", "1", "--aihs", "2", "--out", txt}},
        {{"report", "LAIH14", "--cmpt", "201201", "--aih", "12345678901234", "--out", txt}},
    };
    for (const auto& c : refused) {
        r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args[1] << r.err;
    }
}

} // namespace
