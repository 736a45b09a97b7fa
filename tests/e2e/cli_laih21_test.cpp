// zavdts-cli with "Demonstrativo de Procedência": listed as available, written as PDF with every
// selection its window offers and read back with pdftotext, the empty month refused.
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"
#include "support/report_lines.hpp"
#include "support/run_program.hpp"
#include "util/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using zav::test::pdfText;
using zav::test::RunResult;
using zav::test::lines::Aih;

// The manager and establishment used in every AIH and in the report options.
const std::string kGestor = "M355030000", kCnes = "2077485";

class CliLaih21 : public zav::test::CliMonth {
protected:
    void SetUp() override {
        CliMonth::SetUp();
        zav::db::Session s(params());
        // Specialty 01 from 355030 has two AIHs, 100.25 + 200.00 = 300.25. Specialty 03 from
        // 350950 has one, 55.50. The total is 355.75.
        const struct {
            std::int64_t seq;
            const char* esp;
            const char* origem;
            double valor;
        } aihs[] = {{1, "01", "355030", 100.25}, {2, "01", "355030", 200.00}, {3, "03", "350950", 55.50}};
        for (const auto& a : aihs) {
            // The AIH number is "35121000000" followed by 10 + seq, so seq 1 to 3 give
            // 3512100000011 to 3512100000013.
            const Aih x{kGestor, a.seq, "201201", "35121000000" + std::to_string(10 + a.seq), kCnes, "355030", "0303140151"};
            zav::test::lines::aih(s, x);
            // The helper's row is changed afterwards to set each AIH's specialty and municipality
            // of origin.
            s.exec("update TB_HAIH set AH_ESPECIALIDADE = :e, AH_PACIENTE_LOGR_MUNICIPIO = :o where AH_SEQ = :s",
                   {{"e", std::string(a.esp)}, {"o", std::string(a.origem)}, {"s", a.seq}});
            zav::test::lines::linha(s, x, 1, a.valor);
        }
        // Committed so the separate CLI process can read the rows.
        s.commit();
    }
};

TEST_F(CliLaih21, ListedAsAvailable) {
    const RunResult r = cli({"reports"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("LAIH21\tdisponível\tDemonstrativo de Procedência"), std::string::npos) << r.out;
}

// The mes case expects 150,13, which is 300.25 / 2 = 150.125, the average cost of the two
// specialty-01 AIHs. The filtro case keeps specialty 1 only, so 55,50 must be absent.
TEST_F(CliLaih21, PdfsWithTheSelectionsOfTheWindow) {
    const struct {
        const char* nome;
        std::vector<std::string> args;
        std::vector<const char*> textos;
        std::vector<const char*> ausentes = {};
    } cases[] = {
        {"mes", {"--cmpt", "201201"},
         {"Gestor: M355030000 - SMS SÃO PAULO", "MUNICIPIO : ", "HOSPITAL AÇÃO", "MUN. ORIGEM", "Custo Médio",
          "300,25", "150,13", "55,50", "Total do CNES", "Total do Municipio", "Total do Gestor",
          "TODAS AS ESPECIALIDADES", "355,75", "FILTRO :"}},
        {"gestor", {"--cmpt", "201201", "--gestor", kGestor}, {"Total do Gestor", "355,75"}},
        {"hospital", {"--cmpt", "201201", "--gestor", kGestor, "--mun", "355030", "--cnes", kCnes},
         {"Total do CNES", "355,75"}},
        {"filtro", {"--cmpt", "201201", "--filtro", "especialidade=1"}, {"300,25", "FILTRO :"}, {"55,50"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        // Each case writes its own file, r1.pdf to r4.pdf, so a file from an earlier case cannot
        // satisfy a later one.
        const std::string pdf = (dir / ("r" + std::to_string(++n) + ".pdf")).string();
        std::vector<std::string> args = {"report", "LAIH21"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--out", pdf});
        const RunResult r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string t = pdfText(pdf);
        for (const char* x : c.textos) EXPECT_NE(t.find(x), std::string::npos) << x << "\n" << t;
        for (const char* x : c.ausentes) EXPECT_EQ(t.find(x), std::string::npos) << x << "\n" << t;
    }
}

// The title in capitals keeps its accents in every form the report is written in: the PDF's
// page header and document title, the text pages, the saved report printed again, and the
// workbook's first sheet.
TEST_F(CliLaih21, TitleInCapitalsKeepsItsAccents) {
    const std::string titulo = "DEMONSTRATIVO DE PROCEDÊNCIA";
    auto arquivo = [&](const char* nome) { return (dir / nome).string(); };
    // The output format follows the file extension: PDF, text, saved report (.zrel) and workbook.
    for (const char* nome : {"t.pdf", "t.txt", "t.zrel", "t.xlsx"}) {
        const RunResult r = cli({"report", "LAIH21", "--cmpt", "201201", "--out", arquivo(nome)});
        ASSERT_EQ(r.exitCode, 0) << nome << r.err;
    }
    EXPECT_NE(pdfText(arquivo("t.pdf")).find(titulo), std::string::npos) << pdfText(arquivo("t.pdf"));
    const RunResult info = zav::test::runProgram("/usr/bin/pdfinfo", {arquivo("t.pdf")});
    // pdfinfo pads its labels with spaces, so the title is matched together with the padding.
    EXPECT_NE(info.out.find("Title:           " + titulo), std::string::npos) << info.out;
    EXPECT_NE(zav::util::readFile(arquivo("t.txt")).find(titulo), std::string::npos);
    // print-saved with --out - writes the saved report to standard output.
    const RunResult salvo = cli({"print-saved", arquivo("t.zrel"), "--out", "-"});
    EXPECT_NE(salvo.out.find(titulo), std::string::npos) << salvo.out;
    const RunResult planilha = zav::test::runProgram("/usr/bin/python3", {ZAV_XLSX_READER, arquivo("t.xlsx")});
    // Each line of the reader names a cell as "cell", sheet, coordinate, then type and value. B1
    // of the Relatório sheet holds the code and the title.
    EXPECT_NE(planilha.out.find("cell\tRelatório\tB1\ts\tstr\tLAIH21 - " + titulo + "\t"), std::string::npos)
        << planilha.out;
}

TEST_F(CliLaih21, EmptyMonthIsRefused) {
    {
        zav::db::Session s(params());
        // Month 201203 is recorded as concluded but has no AIHs.
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201203', 'S', '1')");
        s.commit();
    }
    // An older file of that name does not stay to pass for this month's.
    zav::util::writeFileAtomically(dir / "v.pdf", std::string("RELATORIO ANTERIOR"));
    const RunResult r = cli({"report", "LAIH21", "--cmpt", "201203", "--out", (dir / "v.pdf").string()});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.out.find("Não há valores."), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "v.pdf"));
}

} // namespace
