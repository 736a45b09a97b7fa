// zavdts-cli alertas on the six months with planted audit cases: the CSV read back (one row per
// admission of each alert, the planted AIH numbers there, initials and never a name), the PDF
// read back with pdftotext, a selection through the report windows' lists, and the refusals.
#include "e2e/cli_month_fixture.hpp"
#include "support/alertas_fixture.hpp"
#include "util/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

namespace fx = zav::test::alertas;
using zav::test::pdfText;
using zav::test::RunResult;

// Splits the text into rows of fields on ';', a double quote switching off the split until the
// next one; quotes are dropped, so `a;"b;c";d` gives {"a", "b;c", "d"} and a doubled quote
// vanishes. Lines are cut by getline first, so a quoted line break would split a row.
std::vector<std::vector<std::string>> linhasCsv(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    std::string linha;
    while (std::getline(in, linha)) {
        // Drops the carriage return of a CRLF line end so it does not stick to the last field.
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        std::vector<std::string> campos;
        std::string campo;
        bool aspas = false;
        for (char c : linha) {
            if (c == '"') aspas = !aspas;
            else if (c == ';' && !aspas) campos.push_back(std::move(campo)), campo.clear();
            else campo += c;
        }
        // The last field is pushed after the loop, so n separators give n+1 fields and an empty
        // line gives one empty field.
        campos.push_back(campo);
        out.push_back(std::move(campos));
    }
    return out;
}

// Fixture on the CliDatabase with fx::planta's audit cases in the six months.
class CliAlertas : public zav::test::CliDatabase {
protected:
    void SetUp() override {
        CliDatabase::SetUp();
        zav::db::Session s(params());
        fx::planta(s);
    }
};

TEST_F(CliAlertas, CsvHasARowPerAdmissionOfEachAlert) {
    const std::string csv = (dir / "alertas.csv").string();
    RunResult r = cli({"alertas", "--cmpt", "201206", "--out", csv});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    // 5 overlaps and 3 numbers of two admissions each, one long stay, two jumps of 20 listed.
    EXPECT_EQ(r.out, "Alertas: 11 alertas (57 internações) em " + csv + "\n");
    const std::string text = zav::util::readFile(csv);
    // The CSV must begin with the UTF-8 byte order mark; those three bytes are cut off before
    // parsing.
    ASSERT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    const auto linhas = linhasCsv(text.substr(3));
    // 58 rows are the header plus the 57 admissions named in the summary line.
    ASSERT_EQ(linhas.size(), 58u);
    EXPECT_EQ(linhas[0], (std::vector<std::string>{"Alerta", "Tipo", "Descrição", "Competência", "Gestor", "CNES", "Hospital",
                                                   "AIH", "Paciente (iniciais)", "Internação", "Saída", "Procedimento",
                                                   "Valor"}));
    std::set<std::string> numeros;
    std::set<std::string> alertas;
    for (std::size_t i = 1; i < linhas.size(); ++i) {
        // Every row must have the header's 13 fields; a ';' outside quotes in a name or
        // description would shift the columns and fail here.
        ASSERT_EQ(linhas[i].size(), 13u) << i;
        alertas.insert(linhas[i][0]);
        numeros.insert(linhas[i][7]);
    }
    // Column 0 names the alert, so 11 distinct values match the 11 alerts printed.
    EXPECT_EQ(alertas.size(), 11u);
    // Every AIH the fixture expects for any alert must be in column 7.
    for (const auto& e : fx::esperados())
        for (const auto& n : e.aihs) EXPECT_TRUE(numeros.count(n)) << n;
    // The near misses are nowhere.
    for (const char* caso : {"00601", "00602", "00701", "00702", "00801", "00802", "00811", "00812", "00821", "00822",
                             "00831", "00904", "01002", "01003"})
        EXPECT_FALSE(numeros.count(fx::aih(caso))) << caso;
    // The planted patient name must not appear anywhere; only the initials column carries the
    // patient.
    EXPECT_EQ(text.find("MARIA"), std::string::npos);
    // The overlap found by document, against an admission of the month before, as a row.
    const auto doc = std::find_if(linhas.begin(), linhas.end(), [](const auto& l) { return l[7] == fx::aih("00401"); });
    ASSERT_NE(doc, linhas.end());
    // Column 0 is compared with itself, so only the other twelve fields are fixed by this
    // expectation.
    EXPECT_EQ(*doc, (std::vector<std::string>{
                        (*doc)[0], "Sobreposição de internações",
                        "Mesmo paciente (documento e nascimento) em duas internações em dois gestores que se sobrepõem em 3 dias",
                        "05/2012", "M355030000", "2000001", "HOSPITAL MUNICIPAL ALFA", fx::aih("00401"), "J.É.", "25/05/2012",
                        "31/05/2012", "0301010010", "300,00"}));

    // One manager: his alerts only.
    const std::string csvM = (dir / "m.csv").string();
    // --k takes a comma decimal, 2,5; this run writes to its own file so the first CSV is left
    // untouched.
    r = cli({"alertas", "--gestor", "M355030000", "--cmpt", "201206", "--k", "2,5", "--out", csvM});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The 12-day stay is beyond 2.5 times the median too.
    EXPECT_EQ(r.out, "Alertas: 6 alertas (28 internações) em " + csvM + "\n");
}

TEST_F(CliAlertas, PdfReadsBack) {
    const std::string text = pdf("alertas", {"alertas", "--cmpt", "201206"});
    for (const std::string& expected :
         {std::string("ALERTAS DE AUDITORIA - Competência: 06/2012"), std::string("Todos os gestores"),
          std::string("Sobreposição de internações - E355030000 / 2000002 - HOSPITAL BETA"),
          std::string("Permanência longa - M355030000 / 2000003 - HOSPITAL MUNICIPAL TRÊS"), fx::aih("01001"),
          std::string("... e mais 15 internações do hospital no mês")})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The PDF must not carry the patient name either.
    EXPECT_EQ(text.find("MARIA"), std::string::npos);
}

TEST_F(CliAlertas, RefusesWhatItCannotRun) {
    const std::string csv = (dir / "x.csv").string();
    const struct {
        std::vector<std::string> args;
        std::string message;
    } casos[] = {
        {{"alertas", "--cmpt", "2012-06", "--out", csv}, "Competência inválida: 2012-06 (use AAAAMM, por exemplo 201202)"},
        {{"alertas", "--cmpt", "201213", "--out", csv}, "Competência inválida: 201213 (use AAAAMM, por exemplo 201202)"},
        {{"alertas", "--out", csv}, "Informe a competência com --cmpt AAAAMM."},
        {{"alertas", "--cmpt", "201207", "--out", csv}, "Competência não processada: 201207"},
        {{"alertas", "--cmpt", "201206", "--out", (dir / "x.txt").string()},
         "Formato de saída desconhecido: " + (dir / "x.txt").string() + " (use .xlsx, .csv ou .pdf)"},
        {{"alertas", "--cmpt", "201206", "--k", "1", "--out", csv}, "--k aceita um número maior que 1 (por exemplo 3 ou 2,5)."},
        {{"alertas", "--cmpt", "201206", "--mun", "355030", "--out", csv}, "Município e estabelecimento só valem com --gestor."},
        {{"alertas", "--cmpt", "201206", "--gestor", "X000000000", "--out", csv}, "Gestor não encontrado: X000000000"},
    };
    // Each refusal must exit with 2, print on stderr exactly "zavdts-cli: " plus the message and a
    // newline, and leave no x.csv behind.
    for (const auto& c : casos) {
        const RunResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message << r.err;
        EXPECT_EQ(r.err, "zavdts-cli: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(csv));
    }
    // --help exits with 0 and shows the alertas usage line with its options in order.
    const RunResult help = cli({"alertas", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("alertas [--gestor COD] [--mun COD] [--cnes COD] --cmpt AAAAMM [--k K] --out"), std::string::npos)
        << help.out;
}

} // namespace
