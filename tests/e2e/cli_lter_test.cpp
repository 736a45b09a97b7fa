// zavdts-cli report for the production reports by executor and credit receiver: one PDF per
// report read back with pdftotext on a month with one line of each kind, the cooperative
// report's two groupings, the page notes, the empty answer and a refused grouping.
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace {

using zav::test::pdfText;
using zav::test::RunResult;

// kH is the CNES of the hospital that CliMonth inserts, so every line below belongs to it. kJ and
// kK are 14-character company documents, and kP is a 15-character professional document.
const std::string kH = "2077485", kP = "700000000000001", kJ = "10000000000001", kK = "10000000000003";
// The credit document column is 15 characters wide and the company column is 14. kProprio8 and
// kProprio7 are the hospital's own CNES zero-padded to those widths, which is how a line names the
// hospital itself rather than a third party.
const std::string kZ15(15, '0'), kZ14(14, '0'), kProprio7 = "0000000" + kH, kProprio8 = "00000000" + kH;

class CliLter : public zav::test::CliMonth {
protected:
    void SetUp() override {
        CliMonth::SetUp();
        zav::db::Session s(params());
        // One AIH per kind of line, one SP line and one SH line each (10,00 and 1,00 ... ).
        struct L {
            // The identifier and document for the professional, company and credit receiver of one
            // line. Together they decide which report a line falls into.
            std::string pfI, pfDoc, pjI, pjDoc, crI, crDoc;
        };
        // The order matters: entry i becomes AIH "351200002000" + i, and the expected texts in
        // CadaRelatorioComoPdf refer to AIHs by that index.
        const std::vector<L> linhas = {
            {"1", kP, "0", kZ14, "1", kP},                  // professional, credit assigned to him
            {"2", kP, "0", kZ14, "5", kProprio8},           // professional, no assignment
            {"0", kZ15, "3", kJ, "3", "0" + kJ},            // company, assigned
            {"0", kZ15, "3", kJ, "5", kProprio8},           // company, no assignment
            {"2", kP, "5", kK, "5", "0" + kK},              // cooperative, assigned
            {"2", kP, "5", kK, "5", kProprio8},             // cooperative, no assignment
            {"0", kZ15, "5", kProprio7, "5", kProprio8},    // the hospital itself
            {"1", kP, "5", kProprio7, "5", kProprio8},      // its employed physician
        };
        for (std::size_t i = 0; i < linhas.size(); ++i) {
            // The 1-based sequence links the TB_HAIH row to its two TB_HPA rows through AH_SEQ and
            // PA_SEQ_PRINC.
            const std::int64_t seq = static_cast<std::int64_t>(i) + 1;
            // For example, i = 0 gives 3512000020000 and i = 5 gives 3512000020005, the numbers
            // the LTER14 and LTER21 cases look for.
            const std::string aih = "351200002000" + std::to_string(i);
            s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_SITUACAO, "
                   "AH_NO_ARQ_REMESSA) values ('M355030000', :s, '201201', :n, :h, '355030', '0', 'R')",
                   {{"s", seq}, {"n", aih}, {"h", kH}});
            // t = 1 stores 1,00 with type "1" and t = 2 stores 10,00 with type "2". Each AIH
            // therefore adds 10,00 and 1,00 to its report, and two AIHs of one kind make the 22,00
            // totals.
            for (int t = 1; t <= 2; ++t) {
                const L& l = linhas[i];
                s.exec("insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, PA_VALOR, "
                       "PA_IND_TIPO_VALOR, PA_PF_IDENT, PA_PF_DOC, PA_PJ_IDENT, PA_PJ_DOC, PA_CREDITO_IDENT, PA_CREDITO_DOC, "
                       "PA_COMPLEXIDADE, PA_FINANCIAMENTO, PA_TIPO_FAEC, PA_NO_ARQ_REMESSA) values ('M355030000', :s, :x, "
                       "'201201', :n, :h, :v, :t, :a, :b, :c, :d, :e, :f, '02', '06', '000000', 'R')",
                       {{"s", seq}, {"x", std::int64_t{t}}, {"n", aih}, {"h", kH}, {"v", t == 1 ? 1.0 : 10.0},
                        {"t", std::to_string(t)}, {"a", l.pfI}, {"b", l.pfDoc}, {"c", l.pjI}, {"d", l.pjDoc},
                        {"e", l.crI}, {"f", l.crDoc}});
            }
        }
        // Describes the cooperative's 15-character document for every month from 200801 on. It
        // uses the same description as the cooperative's TB_PRESTADOR row below.
        s.exec("insert into TB_TC (TC_OE_GESTOR, TC_IDENT, TC_DOC, TC_CMPT_INI, TC_CMPT_FIM, TC_DESCRICAO, TC_TIPO) values "
               "('M355030000', '5', :d, '200801', '999999', 'COOPERATIVA DE ANESTESIA', '4')",
               {{"d", "0" + kK}});
        // A second hospital of the same manager with no AIH at all. MesSemLinhasDoTipo asks for it
        // to get an empty report.
        s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD, "
               "HA_NO_ARQ_REMESSA) values ('M355030000', '2077396', '200801', '999999', 'HOSPITAL BETA', '355030', '35', 'R')");
        // Provider names for the credit documents "0" + kK and "0" + kJ, which the reports print
        // as COOPERATIVA DE ANESTESIA and EMPRESA DE IMAGEM LTDA.
        s.exec("insert into TB_PRESTADOR (PREST_OE_GESTOR, PREST_IDENT, PREST_DOC, PREST_CMPT_INI, PREST_CMPT_FIM, "
               "PREST_DESCRICAO, PREST_NO_ARQ_REMESSA) values ('M355030000', '5', :d, '200801', '999999', "
               "'COOPERATIVA DE ANESTESIA', 'R')",
               {{"d", "0" + kK}});
        s.exec("insert into TB_PRESTADOR (PREST_OE_GESTOR, PREST_IDENT, PREST_DOC, PREST_CMPT_INI, PREST_CMPT_FIM, "
               "PREST_DESCRICAO, PREST_NO_ARQ_REMESSA) values ('M355030000', '3', :d, '200801', '999999', 'EMPRESA DE IMAGEM LTDA', 'R')",
               {{"d", "0" + kJ}});
    }

    // Always asks for month 201201 and names the file after the report code. extra is appended
    // after --out, so options such as --agrupamento follow it.
    std::string pdf(const std::string& code, std::vector<std::string> extra = {}) {
        const std::string out = (dir / (code + ".pdf")).string();
        std::vector<std::string> args = {"report", code, "--cmpt", "201201", "--out", out};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = cli(args);
        EXPECT_EQ(r.exitCode, 0) << code << r.err << r.out;
        // An empty string on failure keeps pdftotext from being run on a file that may not exist.
        // The has() checks then fail with the exit code already reported.
        return r.exitCode == 0 ? pdfText(out) : std::string();
    }
};

// A plain substring test. Callers squeeze blanks first when the text spans columns.
bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The printed line holding `caption`, its blanks squeezed.
std::string linha(const std::string& text, const std::string& caption) {
    // A caption that is absent gives an empty line, so has() on the result fails instead of
    // throwing.
    const auto at = text.find(caption);
    if (at == std::string::npos) return {};
    // When the caption is on the last line, end is npos. substr then takes the rest of the text.
    const auto end = text.find('\n', at);
    // pdftotext -layout pads columns with runs of spaces. Squeezing them to one lets captions and
    // amounts be compared as "R$ 22,00".
    return std::regex_replace(text.substr(at, end - at), std::regex(" +"), " ");
}

// Each case checks the title, the manager header and its own captions, AIH numbers and totals.
TEST_F(CliLter, CadaRelatorioComoPdf) {
    struct Caso {
        const char* code;
        const char* titulo;
        std::vector<std::string> textos;  // captions and the manager's total line
    } casos[] = {
        {"LTER14", "PRODUÇÃO DE PESSOA FÍSICA COM CESSÃO DE CRÉDITO",
         {"PROFISSIONAL", "CNES", "3512000020000", "TOTAL GESTOR R$ 10,00 R$ 1,00"}},
        {"LTER15", "PRODUÇÃO DE PESSOA JURÍDICA SEM CESSÃO DE CRÉDITO",
         {"TERCEIRO", "EMPRESA DE IMAGEM LTDA", "3512000020003", "TOTAL GESTOR R$ 11,00",
          "Valores zerados indicam que foram executados procedimentos sem valor de tabela pelo terceiro"}},
        {"LTER16", "PRODUÇÃO DE PESSOA JURÍDICA COM CESSÃO DE CRÉDITO",
         {"EMPRESA", "EMPRESA DE IMAGEM LTDA", "3512000020002", "TOTAL GESTOR R$ 10,00 R$ 1,00"}},
        {"LTER17", "VALORES DE TERCEIROS DO HOSPITAL SEM CESSÃO DE CRÉDITO",
         {"(CNS)", "(CNPJ)", "(CNES)", "COOPERATIVA DE ANESTESIA", "GESTOR R$ 30,00 R$ 3,00",
          "CPF / CNS 11,00", "CNPJ 11,00", "CNES - Terceiros 11,00",
          "Os valores de SH são apurados apenas para o estabelecimento. Não são computados para o Profissional."}},
        {"LTER18", "PRODUÇÃO DE CNES (HOSPITAL)", {"HOSPITAL AÇÃO", "3512000020006", "TOTAL GESTOR R$ 22,00"}},
        {"LTER19", "PRODUÇÃO DE PESSOA FÍSICA SEM CESSÃO DE CRÉDITO", {"3512000020001", "TOTAL GESTOR R$ 10,00 R$ 1,00"}},
        {"LTER20", "PRODUÇÃO DE PROFISSIONAIS DE COOPERATIVA",
         {"Cooperativa :", "COOPERATIVA DE ANESTESIA", "TOTAL COOPERATIVA R$ 22,00", "TOTAL CNES R$ 22,00",
          "TOTAL GESTOR R$ 22,00"}},
        {"LTER21", "PRODUÇÃO DE CNES (TERCEIROS) SEM CESSÃO DE CRÉDITO",
         {"COOPERATIVA DE ANESTESIA", "3512000020005", "TOTAL GESTOR R$ 11,00"}},
        {"LTER22", "PRODUÇÃO DE CNES (TERCEIROS) COM CESSÃO DE CRÉDITO",
         {"EMPRESA", "COOPERATIVA DE ANESTESIA", "3512000020004", "TOTAL GESTOR R$ 10,00 R$ 1,00"}},
        {"LTER23", "PRODUÇÃO DE MÉDICOS FUNCIONÁRIOS DO HOSPITAL",
         {"TOTAL PROFISSIONAL R$ 10,00 R$ 1,00", "3512000020007", "TOTAL GESTOR R$ 10,00 R$ 1,00"}},
    };
    for (const auto& c : casos) {
        const std::string t = pdf(c.code);
        EXPECT_TRUE(has(t, c.titulo)) << c.code << "\n" << t;
        // The reports print the manager header in one of two forms, so either one is accepted.
        EXPECT_TRUE(has(t, "Gestor: M355030000 - SMS SÃO PAULO") || has(t, "GESTOR : M355030000 - SMS SÃO PAULO")) << c.code;
        for (const auto& x : c.textos) {
            // The whole text is squeezed so expected lines such as "TOTAL GESTOR R$ 10,00 R$ 1,00"
            // match whatever column widths the layout chose.
            const std::string squeezed = std::regex_replace(t, std::regex(" +"), " ");
            EXPECT_TRUE(has(squeezed, x)) << c.code << ": " << x << "\n" << t;
        }
    }
    // The AIH of another kind never shows in a report of one kind.
    EXPECT_FALSE(has(pdf("LTER14"), "3512000020001"));
}

// The cooperative report's grouping changes which header comes first and which one carries the
// manager line.
TEST_F(CliLter, CooperativaPorCnesOuPorCooperativa) {
    const std::string porCnes = pdf("LTER20", {"--agrupamento", "cnes"});
    const std::string porCoop = pdf("LTER20", {"--agrupamento", "cooperativa"});
    // By CNES: the manager's own line, then the CNES above the cooperative; by cooperative the
    // manager's line is in the cooperative's header and the CNES comes below it.
    EXPECT_LT(porCnes.find("CNES :"), porCnes.find("Cooperativa :"));
    EXPECT_GT(porCoop.find("CNES :"), porCoop.find("Cooperativa :"));
    // Only the cooperative's two AIHs exist, so the CNES total is 2 × 11,00 = 22,00.
    EXPECT_TRUE(has(linha(porCnes, "TOTAL CNES"), "TOTAL CNES R$ 22,00"));
    // The default is by CNES (the pages' second line, with the printing time, left out).
    auto semHora = [](std::string t) {
        // Erases from the first newline up to the second, dropping only the first page's second
        // line. For example, "TITLE\n10:31\nrest" becomes "TITLE\nrest".
        const auto a = t.find('\n'), b = t.find('\n', a + 1);
        return t.erase(a, b - a);
    };
    // With the time removed, the report with no option must match the cnes grouping byte for byte.
    EXPECT_EQ(semHora(pdf("LTER20")), semHora(porCnes));

    const RunResult r = cli({"report", "LTER20", "--cmpt", "201201", "--agrupamento", "hospital", "--out",
                             (dir / "x.pdf").string()});
    // An unknown grouping value is a usage error with exit code 2, and the message lists the
    // accepted values.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(has(r.err, "--agrupamento aceita: cnes, cooperativa.")) << r.err;
    const RunResult outro = cli({"report", "LTER14", "--cmpt", "201201", "--agrupamento", "cnes", "--out",
                                 (dir / "x.pdf").string()});
    // The grouping option is refused on any other report, and the message names LTER20 as its
    // owner.
    EXPECT_EQ(outro.exitCode, 2);
    EXPECT_TRUE(has(outro.err, "(é do LTER20)")) << outro.err;
}

// HOSPITAL BETA has no AIH in 201201, so LTER23 finds nothing. That is reported as exit code 2
// with "Não há Registro." on either stream.
TEST_F(CliLter, MesSemLinhasDoTipo) {
    const RunResult r = cli({"report", "LTER23", "--cmpt", "201201", "--cnes", "2077396", "--gestor", "M355030000",
                             "--mun", "355030", "--out", (dir / "vazio.pdf").string()});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_TRUE(has(r.out + r.err, "Não há Registro.")) << r.out << r.err;
}

} // namespace
