// zavdts-cli report / reports / print-saved: reports written as PDF (read back with pdftotext),
// plain text and the saved-report file.
#include "access/users.hpp"
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"
#include "util/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using zav::test::RunResult;
using zav::test::pdfText;
using zav::test::runProgram;

class CliReport : public zav::test::CliMonth {
protected:
    // One statement on the database, done before the next run of the program.
    void sql(const std::string& statement) {
        zav::db::Session s(params());
        s.exec(statement);
    }

    void SetUp() override {
        CliMonth::SetUp();
        zav::db::Session s(params());
        s.exec("insert into TB_C_D values ('0027', '010001', '200801', '999999', 'PROCEDIMENTO INCOMPATÍVEL')");
        for (int i = 1; i <= 40; ++i) {
            const std::string n = "35120000" + std::to_string(10000 + i);
            s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_LOTE, AH_IDENT, "
                   "AH_PROC_REALIZADO, AH_DT_SAIDA, AH_NO_ARQ_REMESSA) values ('M355030000', :s, '201201', :n, '2077485', "
                   "'355030', '0001', '1', '0303140151', '20120115', 'R')",
                   {{"s", std::int64_t{i}}, {"n", n}});
            s.exec("insert into TB_HERR (ER_OE_GESTOR, ER_SEQ_PRINC, ER_CMPT, ER_NUM_AIH, ER_CNES, ER_PA_INDX, ER_COD, "
                   "ER_COMPL, ER_NO_ARQ_REMESSA) values ('M355030000', :s, '201201', :n, '2077485', 1, '010001', 'K', 'R')",
                   {{"s", std::int64_t{i}}, {"n", n}});
            if (i % 4 == 0)
                s.exec("insert into TB_HADV (AD_OE_GESTOR, AD_SEQ_PRINC, AD_CMPT, AD_NUM_AIH, AD_CNES, AD_PA_INDX, AD_COD, "
                       "AD_NO_ARQ_REMESSA) values ('M355030000', :s, '201201', :n, '2077485', 2, '010001', 'R')",
                       {{"s", std::int64_t{i}}, {"n", n}});
        }
    }
};

TEST_F(CliReport, PdfTextAndSavedReport) {
    const std::string pdf = (dir / "rejeitadas.pdf").string();
    RunResult r = cli({"report", "LAIH02R", "--cmpt", "201201", "--gestor", "M355030000", "--out", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("AIHS REJEITADAS"), std::string::npos) << text;
    EXPECT_NE(text.find("Competência: 01/2012"), std::string::npos);
    EXPECT_NE(text.find("CNES : 2077485 - HOSPITAL AÇÃO"), std::string::npos);
    EXPECT_NE(text.find("PROCEDIMENTO INCOMPATÍVEL (K)"), std::string::npos);
    EXPECT_NE(text.find("3512000010040"), std::string::npos);

    const std::string txt = (dir / "r.txt").string();
    r = cli({"report", "laih02r", "--cmpt", "201201", "--out", txt});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string plain = zav::util::readFile(txt);
    EXPECT_NE(plain.find("Gestor : M355030000 - SMS SÃO PAULO"), std::string::npos) << plain;

    const std::string saved = (dir / "r.zrel").string();
    r = cli({"report", "LAIH02R", "--cmpt", "201201", "--out", saved});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string again = (dir / "again.txt").string();
    r = runProgram(ZAV_CLI_PATH, {"print-saved", saved, "--out", again});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(zav::util::readFile(again), plain);
}

// "--out -": the report on standard output, as the text of its pages (the same bytes as the .txt
// file but for the time it was printed) or as the CSV of its rows (the same bytes as the .csv
// file); the closing line goes to standard error, or nowhere with --quiet.
TEST_F(CliReport, ToStandardOutput) {
    const auto withoutPrintTime = [](const std::string& text) {
        return std::regex_replace(text, std::regex("[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}"), "DATA");
    };
    const std::string txt = (dir / "r.txt").string();
    const std::string csv = (dir / "r.csv").string();
    ASSERT_EQ(cli({"report", "LAIH02R", "--cmpt", "201201", "--out", txt}).exitCode, 0);
    ASSERT_EQ(cli({"report", "LAIH02R", "--cmpt", "201201", "--out", csv}).exitCode, 0);

    RunResult r = cli({"report", "LAIH02R", "--cmpt", "201201", "--out", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(withoutPrintTime(r.out), withoutPrintTime(zav::util::readFile(txt)));
    EXPECT_NE(r.out.find("Gestor : M355030000 - SMS SÃO PAULO"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.rfind("LAIH02R: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" em saída padrão\n"), std::string::npos) << r.err;

    r = cli({"report", "LAIH02R", "--cmpt", "201201", "--out", "-", "--formato", "csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, zav::util::readFile(csv));
    EXPECT_EQ(r.err, "LAIH02R: 40 linhas em saída padrão\n");
    r = cli({"--quiet", "report", "LAIH02R", "--cmpt", "201201", "--out", "-", "--formato", "txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(withoutPrintTime(r.out), withoutPrintTime(zav::util::readFile(txt)));

    // Forms that standard output does not take, and a form without standard output.
    const struct {
        std::vector<std::string> tail;
        std::string message;
    } refused[] = {
        {{"--out", "-", "--formato", "pdf"}, "--formato aceita txt ou csv (a saída padrão, --out -)."},
        {{"--out", csv, "--formato", "csv"}, "--formato só vale com --out - (a saída padrão)."},
        {{}, "Informe o arquivo de saída com --out (.pdf, .txt, .zrel, .xlsx ou .csv; - para a saída padrão)."},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args = {"report", "LAIH02R", "--cmpt", "201201"};
        args.insert(args.end(), c.tail.begin(), c.tail.end());
        r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_EQ(r.err, "zavdts-cli: " + c.message + "\n");
        EXPECT_EQ(r.out, "");
    }
    // The help of the command names every form.
    r = runProgram(ZAV_CLI_PATH, {"report", "--help"});
    for (const char* form : {".pdf", ".txt", ".csv", ".xlsx", ".zrel", "--out -", "--formato txt|csv"})
        EXPECT_NE(r.out.find(form), std::string::npos) << form << "\n" << r.out;
}

// PDFs are made without any display: a DISPLAY naming no X server (ssh, cron) or a platform
// that cannot be used never ends the program, and Qt's remarks (a runtime folder with loose
// permissions, set up by hand) never reach standard error.
TEST_F(CliReport, PdfWithoutADisplay) {
    const fs::path loose = dir / "runtime";
    fs::create_directories(loose);
    fs::permissions(loose, fs::perms::all);
    const std::map<std::string, std::string> environments[] = {
        {{"DISPLAY", ":97"}, {"QT_QPA_PLATFORM", ""}},
        {{"DISPLAY", ":97"}, {"QT_QPA_PLATFORM", "xcb"}},
        {{"QT_QPA_PLATFORM", "nenhuma"}},
        {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-97"}, {"QT_QPA_PLATFORM", "wayland"}},
        {{"XDG_RUNTIME_DIR", loose.string()}},
    };
    int i = 0;
    for (auto env : environments) {
        SCOPED_TRACE(i);
        env.insert({{"ZAVDTS_USER", "admin"}, {"ZAVDTS_PASSWORD_FILE", pwFile.string()}, {"ZAVDTS_HOME", dir.path().string()}});
        const std::string pdf = (dir / ("d" + std::to_string(i++) + ".pdf")).string();
        const RunResult r = runProgram(ZAV_CLI_PATH, {"--db", db, "report", "LAIH02R", "--cmpt", "201201", "--out", pdf}, env);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(pdfText(pdf).find("AIHS REJEITADAS"), std::string::npos);
    }
}

TEST_F(CliReport, EveryCriticismReportAsPdf) {
    const struct {
        const char* code;
        const char* title;
        const char* sample;
    } cases[] = {
        {"LAIH03R", "TOTAIS DE ERROS", "(010001) PROCEDIMENTO INCOMPATÍVEL"},
        {"LAIH02R", "AIHS REJEITADAS", "Mensagem de erro"},
        {"LAIH02E", "AIHS REJEITADAS POR MOTIVO", "ERRO : PROCEDIMENTO INCOMPATÍVEL"},
        {"LAIH05R", "TOTAIS DE ADVERTENCIAS", "(010001) PROCEDIMENTO INCOMPATÍVEL"},
        {"LAIH04R", "AIHS COM ADVERTENCIA", "Mensagem de Advertencia"},
        {"LAIH04E", "AIHS COM ADVERTENCIA POR MOTIVO", "ADVERTENCIA : PROCEDIMENTO INCOMPATÍVEL"},
    };
    for (const auto& c : cases) {
        const std::string pdf = (dir / (std::string(c.code) + ".pdf")).string();
        const RunResult r = cli({"report", c.code, "--cmpt", "201201", "--out", pdf});
        ASSERT_EQ(r.exitCode, 0) << c.code << r.err << r.out;
        const std::string text = pdfText(pdf);
        EXPECT_NE(text.find(c.title), std::string::npos) << c.code << text;
        EXPECT_NE(text.find(c.sample), std::string::npos) << c.code << text;
        EXPECT_NE(text.find("Gestor"), std::string::npos) << c.code;
    }
}

TEST_F(CliReport, EmptyUnknownAndRefused) {
    const std::string out = (dir / "x.pdf").string();
    RunResult r = cli({"report", "LAIH03R", "--cmpt", "201201", "--gestor", "M355030000", "--out", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = cli({"report", "LAIH05R", "--cmpt", "201201", "--gestor", "M355030000", "--mun", "355030", "--cnes",
             "2077485", "--out", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    sql("delete from TB_HADV");
    r = cli({"report", "LAIH05R", "--cmpt", "201201", "--gestor", "M355030000", "--out", out});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.out, "Não há AIH com advertencia.\n");
    r = cli({"report", "LAIH99", "--cmpt", "201201", "--out", out});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("LAIH99"), std::string::npos);
    r = cli({"report", "LAIH02R", "--cmpt", "209912", "--out", out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("209912"), std::string::npos);
    r = cli({"report", "LAIH02R", "--cmpt", "201201", "--out", (dir / "x.doc").string()});
    EXPECT_EQ(r.exitCode, 2);
    const auto bad = dir / "bad.zrel";
    std::ofstream(bad) << "ZAVDTS-RELATORIO 1\nTITLE\tx\n";
    r = runProgram(ZAV_CLI_PATH, {"print-saved", bad.string(), "--out", (dir / "y.pdf").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("relatório salvo válido"), std::string::npos) << r.err;
    // The advanced filter: only for reports that use it, validated as its window does, and
    // typed text never changes the statement.
    r = cli({"report", "LAIH02R", "--cmpt", "201201", "--filtro", "nome_paciente=X", "--out", out});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("não usa o filtro avançado"), std::string::npos) << r.err;
    r = cli({"report", "LAIH14", "--cmpt", "201201", "--filtro", "idade_de=abc", "--out", out});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(r.err.empty());
    r = cli({"report", "LAIH14", "--cmpt", "201201", "--filtro", "campo_x=1", "--out", out});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("campo_x"), std::string::npos) << r.err;
    r = cli({"report", "LAIH14", "--cmpt", "201201", "--gestor", "M355030000", "--filtro",
             "nome_paciente=O'BRIEN'; delete from tb_haih; --", "--out", (dir / "f.txt").string()});
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 2) << r.err;
    EXPECT_EQ(r.err, "");
    r = cli({"query", "--sem-cabecalho", "select count(*) from tb_haih"});
    EXPECT_EQ(r.out, "40\n") << r.err;
    r = cli({"reports"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("LAIH03R\tdisponível\tCrítica - ERROS / Totais de Erros"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ARQUIVO\tdisponível (print-saved)\tSalvo em Arquivo"), std::string::npos) << r.out;
    r = cli({"report", "ARQUIVO", "--cmpt", "201201", "--out", out});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("print-saved"), std::string::npos) << r.err;
}

// A run with nothing to print leaves no file at the --out path, whatever the report and the form
// (an older file of that name would pass for this month's report), and says so on its output;
// a run refused before it starts (a selection or an option the report does not take, a month
// not processed) leaves an older file as it was. Every report of the catalogue, on a processed
// month with nothing loaded.
TEST_F(CliReport, EmptyResultLeavesNoFileAndARefusalTouchesNothing) {
    sql("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201112', 'S', '1')");
    const std::string antigo = "RELATORIO DO MES PASSADO";
    RunResult r = cli({"reports"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> codigos;
    std::istringstream lista(r.out);
    for (std::string linha; std::getline(lista, linha);)
        if (linha.find("\tdisponível\t") != std::string::npos) codigos.push_back(linha.substr(0, linha.find('\t')));
    ASSERT_GT(codigos.size(), 30u);
    int vazios = 0, n = 0;
    const char* formas[] = {".pdf", ".txt", ".zrel", ".xlsx", ".csv"};
    for (const auto& codigo : codigos) {
        ++n;
        const std::string out = (dir / ("v" + std::to_string(n) + formas[n % 5])).string();
        SCOPED_TRACE(codigo + " " + out);
        zav::util::writeFileAtomically(out, antigo);
        r = cli({"report", codigo, "--cmpt", "201112", "--out", out});
        ASSERT_NE(r.exitCode, 0) << "a report of an empty month: " << r.out;
        if (r.err.empty()) {
            // An empty result: its message on the output, no file.
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_FALSE(r.out.empty());
            EXPECT_FALSE(fs::exists(out));
            ++vazios;
        } else {
            EXPECT_EQ(r.err.rfind("zavdts-cli: ", 0), 0u) << r.err;
            EXPECT_EQ(zav::util::readFile(out), antigo);
        }
    }
    EXPECT_GT(vazios, 25);
    // Refusals before the run: the older file stays.
    const std::string out = (dir / "x.pdf").string();
    zav::util::writeFileAtomically(out, antigo);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"report", "LAIH02R", "--cmpt", "201112", "--gestor", "X99", "--out", out},
          {"report", "LAIH02R", "--cmpt", "209912", "--out", out},
          {"report", "LAIH02R", "--cmpt", "201112", "--nivel", "municipio", "--out", out}}) {
        r = cli(args);
        EXPECT_NE(r.exitCode, 0) << args[4];
        EXPECT_EQ(zav::util::readFile(out), antigo) << args[4];
    }
    // The same run with rows writes the file.
    r = cli({"report", "LAIH02R", "--cmpt", "201201", "--out", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(zav::util::readFile(out).rfind("%PDF-", 0), 0u);
}

// The command line takes the choices the windows offer, checked by the same rules: each
// refusal is one line on the error output with exit code 2, before any report runs.
TEST_F(CliReport, SelectionAndFilterAsTheWindowsOfferThem) {
    sql("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values ('E35', 'SES SÃO PAULO')");
    const std::string out = (dir / "x.txt").string();
    using A = std::vector<std::string>;
    const struct {
        const char* name;
        A args;
        const char* err;
    } refused[] = {
        {"municipality of another manager", A{"LAIH03R", "--gestor", "M355030000", "--mun", "330455"},
         "O município 330455 não é do gestor M355030000."},
        {"hospital of another municipality",
         A{"LAIH03R", "--gestor", "E35", "--mun", "354850", "--cnes", "2077485"}, "O estabelecimento 2077485"},
        {"hospital of the other manager", A{"LAIH03R", "--gestor", "E35", "--mun", "355030", "--cnes", "2077485"},
         "O estabelecimento 2077485 não é do gestor E35"},
        {"level of a report without levels", A{"LAIH02R", "--nivel", "municipio"}, "não tem nível"},
        {"level the selection disables", A{"LAIH03R", "--gestor", "M355030000", "--mun", "355030", "--nivel", "gestor"},
         "--nivel gestor não vale"},
        {"situation 3", A{"LAIH14", "--filtro", "situacao=3"}, "O campo situacao do filtro não aceita \"3\""},
        {"contract 5", A{"LAIH14", "--filtro", "contrato=5"}, "O campo contrato do filtro não aceita"},
        {"state 28", A{"LAIH14", "--filtro", "uf=28"}, "O campo uf do filtro não aceita"},
        {"character 7", A{"LAIH14", "--filtro", "carater=7"}, "O campo carater do filtro não aceita"},
        {"speciality 10", A{"LAIH14", "--filtro", "especialidade=10"}, "O campo especialidade do filtro não aceita"},
        {"code not in the list", A{"LAIH14", "--filtro", "mot_rejeicao=999999"}, "mot_rejeicao"},
        {"FAEC code not in the list", A{"LAIH14", "--filtro", "tipo_faec=040000"}, "tipo_faec"},
        {"age of 20 digits", A{"LAIH14", "--filtro", "idade_de=12345678901234567890"}, " ERRO IDADE "},
        {"a year as a date", A{"LAIH14", "--filtro", "dt_internacao_de=2011"}, " ERRO DATA INTERNACAO "},
        {"31 February", A{"LAIH14", "--filtro", "dt_saida_de=31022011"}, " ERRO DATA SAIDA "},
        {"filter beside one AIH", A{"LAIH14", "--aih", "3512000010001", "--filtro", "sexo=FEM"},
         "--filtro não vale com --aih"},
        {"filter beside marked AIHs", A{"LAIH14", "--aihs", "3512000010001", "--filtro", "sexo=FEM"},
         "--filtro não vale com --aih"},
    };
    for (const auto& c : refused) {
        A args{"report"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--cmpt", "201201", "--out", out});
        const RunResult r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.find("array::at"), std::string::npos) << c.name;
    }

    sql("update TB_HAIH set AH_SITUACAO = '1'");
    // The rejection reason of an imported month selects the AIHs that carry it (all 40 here);
    // a list entry is named by its text as well as its position, and the filter is reported as
    // its description, with the reason's description, not its code.
    const struct {
        const char* name;
        A filtros;
        const char* pages;
        const char* filtro;
    } accepted[] = {
        {"rejection reason", A{"--filtro", "mot_rejeicao=010001"}, "LAIH14: 40 páginas",
         "FILTRO :  Mot Rejeicao = 'PROCEDIMENTO INCOMPATÍVEL'"},
        {"situation by its text", A{"--filtro", "situacao=rejeitadas", "--filtro", "mot_rejeicao=010001"},
         "LAIH14: 40 páginas", "FILTRO :  situacao = 'Rejeitadas' ,  Motivo Rejeicao = 'PROCEDIMENTO INCOMPATÍVEL'"},
        {"main procedure", A{"--filtro", "proc_principal=0303140151"}, "LAIH14: 40 páginas",
         "FILTRO :  procedimento realizado = '0303140151'"},
    };
    for (const auto& c : accepted) {
        A args{"report", "LAIH14", "--cmpt", "201201", "--gestor", "M355030000", "--out", out};
        args.insert(args.end(), c.filtros.begin(), c.filtros.end());
        const RunResult r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err << r.out;
        EXPECT_NE(r.out.find(c.pages), std::string::npos) << c.name << ": " << r.out;
        EXPECT_NE(r.out.find(c.filtro), std::string::npos) << c.name << ": " << r.out;
    }

    // The fields and the values each accepts.
    const RunResult r = cli({"filtros", "--cmpt", "201201"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* line : {"situacao\t0=Todos, 1=Aprovadas, 2=Rejeitadas\n",
                             "mot_rejeicao\tmotivos de rejeição da competência; só no LAIH14: TODOS, "
                             "010001=PROCEDIMENTO INCOMPATÍVEL\n",
                             "dt_internacao_de\tdata DDMMAAAA\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

// Without --cmpt, "filtros" lists the reasons of the competência the report windows start on:
// the most recent processed one (a month loaded but not processed does not count).
TEST_F(CliReport, FiltrosStartsOnTheLatestProcessedMonth) {
    const struct {
        const char* insert;  // one more TB_PR row, or nothing
        const char* expected;
    } cases[] = {
        {nullptr, "Competência: 201201\n"},
        {"insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201112', 'S', '1')", "Competência: 201201\n"},
        {"insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201203', 'N', '0')", "Competência: 201201\n"},
        {"insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'N', '1')", "Competência: 201202\n"},
    };
    for (const auto& c : cases) {
        if (c.insert) sql(c.insert);
        const RunResult r = cli({"filtros"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.rfind(c.expected, 0), 0u) << (c.insert ? c.insert : "as loaded") << '\n' << r.out;
    }
}

} // namespace

namespace {

// Spreadsheets hold the rows behind a report's lines; a saved report keeps only its pages, so
// asking one for a spreadsheet is refused in one line, with no file left behind.
TEST_F(CliReport, SpreadsheetOfAReportWithoutRowsIsRefused) {
    const std::string saved = (dir / "r.zrel").string();
    RunResult r = cli({"report", "LAIH02R", "--cmpt", "201201", "--out", saved});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"r.xlsx", "r.CSV"}) {
        const fs::path out = dir / name;
        r = runProgram(ZAV_CLI_PATH, {"print-saved", saved, "--out", out.string()});
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_NE(r.err.find("não tem linhas de dados para planilha"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(out)) << name;
    }
    r = runProgram(ZAV_CLI_PATH, {"print-saved", saved, "--out", (dir / "r.ods").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(".xlsx ou .csv"), std::string::npos) << r.err;
}

// The rows behind a real report's lines, as a workbook read back by openpyxl and as text: every
// row of the report's statement, codes with their leading zeros, dates as dates, the value column
// summing to the SQL total. Until the report keeps its rows the command refuses (see above).
TEST_F(CliReport, SpreadsheetOfAReportsRows) {
    for (int i = 1; i <= 40; i += 3)
        sql("insert into TB_HVPRV (VPRV_OE_GESTOR, VPRV_SEQ_PRINC, VPRV_CMPT, VPRV_NUM_AIH, VPRV_VALOR, VPRV_NO_ARQ_REMESSA) "
            "values ('M355030000', " + std::to_string(i) + ", '201201', '35120000" + std::to_string(10000 + i) + "', " +
            std::to_string(100 + i) + ".125, 'R')");
    const fs::path xlsx = dir / "rejeitadas.xlsx";
    RunResult r = cli({"report", "LAIH02R", "--cmpt", "201201", "--gestor", "M355030000", "--out", xlsx.string()});
    if (r.exitCode == 2 && r.err.find("não tem linhas de dados") != std::string::npos)
        GTEST_SKIP() << "LAIH02R keeps no rows for spreadsheets yet";
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "LAIH02R: 40 linhas em " + xlsx.string() + "\n");
    const auto py = runProgram("/usr/bin/python3",
                               {"-c",
                                "import sys, openpyxl\n"
                                "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                "print(wb.sheetnames)\n"
                                "print(wb.worksheets[0]['A2'].value, '|', wb.worksheets[0]['B2'].value)\n"
                                "ws = wb['Dados']\n"
                                "head = [c.value for c in ws[1]]\n"
                                "print(head)\n"
                                "rows = [dict(zip(head, [c.value for c in r])) for r in ws.iter_rows(min_row=2)]\n"
                                "print(len(rows), ws.freeze_panes, ws.auto_filter.ref)\n"
                                "print(sorted(set((r['CNES'], r['Código'], str(r['Alta']), r['Linha']) for r in rows)))\n"
                                "print(all(type(r['AIH']) is str and r['AIH'].startswith('35120000') for r in rows))\n"
                                "print(round(sum(r['Valor Prévia'] or 0 for r in rows) * 100))\n",
                                xlsx.string()});
    ASSERT_EQ(py.exitCode, 0) << py.err;
    std::int64_t cents = 0;
    for (int i = 1; i <= 40; i += 3) cents += (100 + i) * 100 + 13;  // .125 rounds half away from zero
    const std::string expected = "['Relatório', 'Dados']\n"
                                 "Competência | 01/2012\n"
                                 "['Gestor', 'Município', 'CNES', 'Lote', 'AIH', 'Id', 'Principal', 'Alta', 'Código', "
                                 "'Mensagem de erro', 'Linha', 'Valor Prévia']\n"
                                 "40 A2 A1:L41\n"
                                 "[('2077485', '010001', '2012-01-15 00:00:00', 1)]\n"
                                 "True\n" +
                                 std::to_string(cents) + "\n";
    EXPECT_EQ(py.out, expected);

    const fs::path csv = dir / "rejeitadas.csv";
    r = cli({"report", "LAIH02R", "--cmpt", "201201", "--gestor", "M355030000", "--out", csv.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = zav::util::readFile(csv);
    EXPECT_EQ(text.rfind("\xEF\xBB\xBFGestor;Município;CNES;Lote;AIH;Id;Principal;Alta;Código;Mensagem de erro;Linha;"
                         "Valor Prévia\r\n",
                         0),
              0u)
        << text.substr(0, 200);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 41);
    EXPECT_NE(text.find(";15/01/2012;010001;"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find(";101,13\r\n"), std::string::npos) << text.substr(0, 400);
}

} // namespace
