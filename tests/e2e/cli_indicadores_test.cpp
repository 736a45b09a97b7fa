// zavdts-cli indicadores: four months of one hospital whose mortality leaves its band in the last
// one, written as CSV (read as text), as a workbook (read back by openpyxl) and as a PDF (read
// back by pdftotext); and the refusals of bad options, each before anything is written.
#include "e2e/cli_month_fixture.hpp"
#include "util/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace {

using zav::test::pdfText;
using zav::test::RunResult;

// 201201 to 201204, ten approved AIHs a month in hospital 2077485 and one rejected; deaths 1, 2,
// 1 and 8 of the ten (10 %, 20 %, 10 %, then 80 %).
class CliIndicadores : public zav::test::CliMonth {
protected:
    void SetUp() override {
        CliMonth::SetUp();
        zav::db::Session s(params());
        const std::string meses[] = {"201201", "201202", "201203", "201204"};
        const int obitos[] = {1, 2, 1, 8};
        std::int64_t seq = 0;
        for (int i = 0; i < 4; ++i) {
            if (i > 0) s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values (:c, 'S', '1')", {{"c", meses[i]}});
            for (int k = 0; k < 11; ++k) {
                ++seq;
                s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_IDENT, "
                       "AH_SITUACAO, AH_MOT_SAIDA, AH_DT_INTERNACAO, AH_DT_SAIDA, AH_DIAG_PRI, AH_ESPECIALIDADE, "
                       "AH_PACIENTE_LOGR_MUNICIPIO, AH_NO_ARQ_REMESSA) values ('M355030000', :s, :c, :n, '2077485', "
                       "'355030', '1', :st, :mo, :di, :ds, 'J13', '03', '355030', 'R')",
                       {{"s", seq}, {"c", meses[i]}, {"n", "3512" + std::to_string(100000000 + seq)},
                        {"st", std::string(k < 10 ? "0" : "1")}, {"mo", std::string(k < obitos[i] ? "41" : "12")},
                        {"di", meses[i] + "02"}, {"ds", meses[i] + "06"}});
            }
        }
    }
    std::string arquivo(const char* nome) const { return (dir / nome).string(); }
};

// The fields of a line of the CSV (";" between them).
std::vector<std::string> campos(const std::string& linha) {
    std::vector<std::string> c;
    std::stringstream in(linha);
    for (std::string f; std::getline(in, f, ';');) c.push_back(f);
    return c;
}

TEST_F(CliIndicadores, CsvWorkbookAndPdfCarryTheFiguresReferencesAndMarks) {
    RunResult r = cli({"indicadores", "--gestor", "M355030000", "--minimo", "10", "--out", arquivo("i.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("Indicadores: 4 meses (01/2012 a 04/2012)"), std::string::npos) << r.out;
    std::string csv = zav::util::readFile(arquivo("i.csv"));
    ASSERT_GT(csv.size(), 3u);
    ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");  // byte-order mark
    std::stringstream linhas(csv.substr(3));
    std::string linha;
    std::getline(linhas, linha);
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    EXPECT_EQ(linha, "Nível;Gestor;Código;Nome;Competência;Indicador;Valor;Casos;Meses de histórico;"
                     "Mediana dos meses anteriores;Faixa mínima;Faixa máxima;Gestor no mês;Marca");
    // Hospital 2077485's mortality per month: value, cases, months before, median, band, manager, mark.
    std::map<std::string, std::vector<std::string>> mortalidade;
    std::size_t total = 0;
    while (std::getline(linhas, linha)) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        ++total;
        auto c = campos(linha);
        ASSERT_GE(c.size(), 13u) << linha;
        if (c.size() == 13) c.emplace_back();
        if (c[0] == "Hospital" && c[2] == "2077485" && c[5] == "Mortalidade hospitalar (%)") mortalidade[c[4]] = c;
    }
    // 7 indicators x 4 months for the manager, the municipality and the hospital, caesareans
    // apart (no births); 20 x 4 for the municipality of residence.
    EXPECT_EQ(total, 3u * 6 * 4 + 20 * 4);
    ASSERT_EQ(mortalidade.size(), 4u);
    const auto& abril = mortalidade["04/2012"];
    EXPECT_EQ(abril[3], "HOSPITAL AÇÃO");
    EXPECT_EQ(abril[6], "80");
    EXPECT_EQ(abril[7], "10");
    EXPECT_EQ(abril[8], "3");
    EXPECT_EQ(abril[9], "10");
    EXPECT_EQ(abril[12], "80");  // the manager has this hospital only
    EXPECT_EQ(abril[13], "acima");
    EXPECT_EQ(mortalidade["02/2012"][13], "sem histórico");
    EXPECT_EQ(mortalidade["02/2012"][9], "10");  // the median of one month before

    // The default minimum of 30 admissions: too few to mark.
    r = cli({"indicadores", "--gestor", "M355030000", "--mun", "355030", "--cnes", "2077485", "--out", arquivo("i.xlsx")});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const RunResult planilha = zav::test::runProgram("/usr/bin/python3", {ZAV_XLSX_READER, arquivo("i.xlsx")});
    ASSERT_EQ(planilha.exitCode, 0) << planilha.err;
    // The row of the hospital's mortality in 04/2012, its cells by column letter.
    std::map<std::string, std::map<char, std::string>> porLinha;  // row number -> column -> "type\tvalue"
    std::stringstream fatos(planilha.out);
    for (std::string f; std::getline(fatos, f);) {
        if (f.rfind("cell\tDados\t", 0) != 0) continue;
        const auto partes = [&] {
            std::vector<std::string> v;
            std::stringstream in(f);
            for (std::string x; std::getline(in, x, '\t');) v.push_back(x);
            return v;
        }();
        ASSERT_GE(partes.size(), 6u) << f;
        const std::string coord = partes[2];
        porLinha[coord.substr(1)][coord[0]] = partes[4] + "\t" + partes[5];
    }
    bool achou = false;
    for (const auto& [n, c] : porLinha) {
        auto v = [&](char col) { return c.count(col) ? c.at(col) : std::string(); };
        if (v('A') != "str\tHospital" || v('F') != "str\tMortalidade hospitalar (%)" || v('E') != "str\t04/2012") continue;
        achou = true;
        EXPECT_EQ(v('B'), "str\tM355030000");
        EXPECT_EQ(v('C'), "str\t2077485");
        EXPECT_EQ(v('G'), "int\t80");  // a whole number, as openpyxl reads it
        EXPECT_EQ(v('H'), "int\t10");
        EXPECT_EQ(v('J'), "int\t10");
        EXPECT_EQ(v('N'), "str\tpoucos casos");
    }
    EXPECT_TRUE(achou) << planilha.out;
    EXPECT_NE(planilha.out.find("Gestor: M355030000 - SMS SÃO PAULO / Município: 355030"), std::string::npos);

    r = cli({"indicadores", "--gestor", "M355030000", "--minimo", "10", "--desvios", "2,5", "--out", arquivo("i.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::string texto = pdfText(arquivo("i.pdf"));
    for (const char* esperado :
         {"Indicadores - 01/2012 a 04/2012", "Gestor: M355030000 - SMS SÃO PAULO", "± 2,5 desvios robustos",
          "Hospital: M355030000 / 2077485 - HOSPITAL AÇÃO", "Residência: 355030", "Mortalidade hospitalar (%)",
          "ICSAP 6 (%) - Pneumonias bacterianas", "acima"})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
}

TEST_F(CliIndicadores, BadOptionsAreRefusedBeforeAnythingIsWritten) {
    struct Caso {
        std::vector<std::string> args;
        const char* mensagem;
    };
    const Caso casos[] = {
        {{"--desvios", "0"}, "--desvios pede um número maior que zero"},
        {{"--desvios", "três"}, "--desvios pede um número maior que zero"},
        {{"--minimo", "-1"}, "--minimo pede um número inteiro"},
        {{"--cmpt", "201201"}, "Opção desconhecida: --cmpt"},
        {{"--cnes", "2077485"}, "Município e estabelecimento só valem com --gestor."},
        {{"--gestor", "E999999999"}, "Gestor não encontrado: E999999999"},
    };
    for (const Caso& c : casos) {
        std::vector<std::string> args{"indicadores"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--out", arquivo("x.csv")});
        const RunResult r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << c.mensagem;
        EXPECT_NE((r.out + r.err).find(c.mensagem), std::string::npos) << r.out << r.err;
        EXPECT_FALSE(std::filesystem::exists(arquivo("x.csv"))) << c.mensagem;
    }
    const RunResult r = cli({"indicadores", "--out", arquivo("x.txt")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("use .xlsx, .csv ou .pdf"), std::string::npos) << r.err;
}

} // namespace
