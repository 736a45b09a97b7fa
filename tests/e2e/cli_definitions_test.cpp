// zavdts-cli with the stored report definitions and the two procedure-list reports: definitions
// listed, shown, added and deleted with the windows' rules and messages; LAIH24A and LAIH26A run
// from a definition, written as PDF and read back with pdftotext; the family's right gates both
// commands.
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using zav::test::pdfText;
using zav::test::RunResult;
using zav::test::lines::Aih;

// Every admission made below uses this manager and this hospital; the caesarean code is the item
// the definitions select.
const std::string kGestor = "M355030000", kCnes = "2077485";
const std::string kCesarea = "0411010034", kConsulta = "0301010072";

class CliDefinicoes : public zav::test::CliMonth {
protected:
    void SetUp() override {
        CliMonth::SetUp();
        zav::db::Session s(params());
        // Gives the code the name the reports print; the validity from 200801 to 999999 covers the
        // competence 201201 used throughout.
        s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) "
               "values (:c, 'PARTO CESARIANO', '200801', '999999')",
               {{"c", kCesarea}});
        // Per admission: sequence, speciality, financing, and the value of its first line.
        const struct {
            std::int64_t seq;
            const char* esp;
            const char* fin;
            double valor;
        } aihs[] = {{1, "01", "04", 1000.50}, {2, "03", "06", 200.25}};
        for (const auto& a : aihs) {
            // The admission number ends in 10 + seq: seq 1 gives 3512100000011 and seq 2 gives
            // 3512100000012.
            Aih x{kGestor, a.seq, "201201", "35121000000" + std::to_string(10 + a.seq), kCnes, "355030", kCesarea};
            x.financiamento = a.fin;
            zav::test::lines::aih(s, x);
            // Speciality 01 against 03 is what --filtro especialidade=1 later uses to keep only
            // the first admission.
            s.exec("update TB_HAIH set AH_ESPECIALIDADE = :e where AH_SEQ = :s", {{"e", std::string(a.esp)}, {"s", a.seq}});
            zav::test::lines::linha(s, x, 1, a.valor);
            x.realizado = kConsulta;
            zav::test::lines::linha(s, x, 2, 10.00);
        }
        // The caesarean lines: their own financing, quantity 2 from the admission itself.
        s.exec("update TB_HPA set PA_FINANCIAMENTO = '06', PA_PF_EQUIPE = '0', PA_IND_ORIGEM = '1', "
               "PA_PROCEDIMENTO_QTD = 2 where PA_PROCEDIMENTO = :p",
               {{"p", kCesarea}});
        // Committed so the CLI, a separate process, sees the rows.
        s.commit();
    }
};

TEST_F(CliDefinicoes, ListShowAddDelete) {
    RunResult r = cli({"definitions", "list", "LAIH24"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "PROCEDIMENTOS DE CIRURGIA ELETIVA\tentregue\t87 itens\n");
    // Family and title are both given in lower case and still found.
    r = cli({"definitions", "show", "laih26", "diarias de uti / ui"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "DIARIAS DE UTI / UI (entregue com o sistema)");
    EXPECT_NE(r.out.find("\n0802010075\n"), std::string::npos) << r.out;

    // The title is trimmed and upper-cased: " cesáreas " is stored as "CESÁREAS".
    r = cli({"definitions", "add", "LAIH24", "--titulo", " cesáreas ", kCesarea, kConsulta});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Definição gravada: CESÁREAS (2 itens)\n");
    // The family asked for with its A suffix lists the same definitions. The user's definition
    // comes before the delivered one, in title order.
    r = cli({"definitions", "list", "LAIH24A"});
    EXPECT_EQ(r.out, "CESÁREAS\tusuário\t2 itens\nPROCEDIMENTOS DE CIRURGIA ELETIVA\tentregue\t87 itens\n");
    r = cli({"definitions", "show", "LAIH24", "Cesáreas"});
    EXPECT_EQ(r.out, "CESÁREAS\n" + kCesarea + "\n" + kConsulta + "\n");

    // Refusals, each with the window's message, exit code 2, nothing stored.
    const struct {
        std::vector<std::string> args;
        const char* mensagem;
    } recusas[] = {
        {{"add", "LAIH24", "--titulo", "CESÁREAS", kCesarea}, " JÁ EXISTE RELATÓRIO COM ESTE TÍTULO ! "},
        {{"add", "LAIH24", "--titulo", "X"}, "NÃO EXISTE PROCEDIMENTO SELECIONADO"},
        {{"add", "LAIH28", "--titulo", "X"}, "NÃO EXISTE CID SELECIONADO"},
        {{"add", "LAIH24", "--titulo", "", kCesarea}, "TITULO DO RELATÓRIO DEVE SER PREENCHIDO"},
        {{"add", "LAIH26", "--titulo", "X", "0411010034') or (1=1) --"}, "definição inválida: "},
        {{"add", "LAIH26", "--titulo", "X", "041101003"}, "definição inválida: "},
        {{"delete", "LAIH24", "procedimentos de cirurgia eletiva"}, " ESTE RELATORIO NÃO PODE SER EXCLUIDO "},
        {{"list", "LAIH27"}, "Família desconhecida: LAIH27"},
        // A title the database's character set cannot hold is refused, never stored with "?".
        {{"add", "LAIH24", "--titulo", "Łódź", kCesarea},
         "O título tem o caractere \"Ł\" (U+0141), que o banco de dados não guarda (conjunto WIN1252)."},
        {{"add", "LAIH24", "--titulo", "CES\x1b[2JAREAS", kCesarea},
         "O título tem o caractere de controle U+001B, que um nome não pode ter."},
    };
    // Each case lacks the "definitions" word, so it is put in front here.
    for (const auto& c : recusas) {
        std::vector<std::string> args = {"definitions"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.err.find(c.mensagem), std::string::npos) << r.err;
    }
    // After every refusal, LAIH26 still holds only its delivered definition.
    EXPECT_EQ(cli({"definitions", "list", "LAIH26"}).out, "DIARIAS DE UTI / UI\tentregue\t12 itens\n");

    r = cli({"definitions", "delete", "LAIH24", "cesáreas"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, " DEFINIÇÃO DE RELATORIO EXCLUIDA! \n");
    EXPECT_EQ(cli({"definitions", "list", "LAIH24"}).out, "PROCEDIMENTOS DE CIRURGIA ELETIVA\tentregue\t87 itens\n");
}

TEST_F(CliDefinicoes, ReportsFromADefinitionAsPdf) {
    RunResult r = cli({"reports"});
    EXPECT_NE(r.out.find("LAIH24A\tdisponível\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("LAIH26A\tdisponível\t"), std::string::npos) << r.out;
    // The same title is accepted in two families; the duplicate refusal above was within LAIH24
    // only.
    ASSERT_EQ(cli({"definitions", "add", "LAIH24", "--titulo", "Cesáreas do mês", kCesarea}).exitCode, 0);
    ASSERT_EQ(cli({"definitions", "add", "LAIH26", "--titulo", "Cesáreas do mês", kCesarea}).exitCode, 0);

    const struct {
        const char* nome;
        std::vector<std::string> args;
        std::vector<const char*> textos;
        std::vector<const char*> ausentes = {};
    } casos[] = {
        // LAIH24: one FAEC and one MAC admission, valued with both their lines.
        {"24", {"LAIH24A", "--definicao", "cesáreas do mês"},
         {"CESÁREAS DO MÊS", "Gestor: M355030000 - SMS SÃO PAULO", "Municipio : 355030", "CNES : ", "HOSPITAL AÇÃO",
          "FAEC", "MAC", "Qtde", "PARTO CESARIANO", "1.010,50", "210,25", "Total CNES", "Total Municipio",
          "Total Gestor"}},
        {"24 hospital", {"LAIH24A", "--definicao", "CESÁREAS DO MÊS", "--gestor", kGestor, "--mun", "355030", "--cnes", kCnes},
         {"Total Gestor", "1.010,50"}},
        // LAIH26: the caesarean lines only, MAC by their own financing, quantity 2 each.
        {"26", {"LAIH26A", "--definicao", "Cesáreas do mês"}, {"PARTO CESARIANO", "1.200,75", "FILTRO :"}, {"1.010,50"}},
        {"26 filtro", {"LAIH26A", "--definicao", "Cesáreas do mês", "--filtro", "especialidade=1"},
         {"1.000,50", "FILTRO :"}, {"1.200,75", "200,25"}},
    };
    // Numbers the PDFs r1 to r4 in the order of casos, so r3.pdf is the "26" case.
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string pdf = (dir / ("r" + std::to_string(++n) + ".pdf")).string();
        std::vector<std::string> args = {"report"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // 201201 is the competence of both admissions made in SetUp.
        args.insert(args.end(), {"--cmpt", "201201", "--out", pdf});
        r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string t = pdfText(pdf);
        for (const char* x : c.textos) EXPECT_NE(t.find(x), std::string::npos) << x << "\n" << t;
        for (const char* x : c.ausentes) EXPECT_EQ(t.find(x), std::string::npos) << x << "\n" << t;
    }
    // The quantity of LAIH26: the two caesarean lines, 2 each.
    const std::string t26 = pdfText((dir / "r3.pdf").string());
    // Both caesarean lines now have financing 06 and quantity 2: 2 + 2 = 4, and 1000.50 + 200.25 =
    // 1200.75.
    EXPECT_NE(t26.find("4         1.200,75"), std::string::npos) << t26;

    // The message names the family without its A suffix.
    r = cli({"report", "LAIH24A", "--cmpt", "201201", "--definicao", "NAO EXISTE", "--out", (dir / "x.pdf").string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Não existe definição LAIH24 com o título \"NAO EXISTE\""), std::string::npos) << r.err;
    // Without --definicao the report refuses and names the option.
    r = cli({"report", "LAIH24A", "--cmpt", "201201", "--out", (dir / "x.pdf").string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("--definicao"), std::string::npos) << r.err;
}

TEST_F(CliDefinicoes, TheReportsRightGatesTheDefinitions) {
    const auto pw = dir / "g.pw";
    std::ofstream(pw) << "g-senha\n";
    ASSERT_EQ(cli({"users", "add", "gerente", "--password-file", pw.string(), "--tipo", "M"}).exitCode, 0);
    const std::string funcao = "Totais por Procedimento Principal (Configuravel)";
    RunResult r = cli({"users", "grant", "admin", "--funcao", funcao, "--visivel", "S", "--habilitada", "S"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Runs the CLI as gerente with its own password file, bypassing env() and its admin log-on.
    auto gerente = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", db});
        return zav::test::runProgram(ZAV_CLI_PATH, args,
                                     {{"ZAVDTS_USER", "gerente"}, {"ZAVDTS_PASSWORD_FILE", pw.string()},
                                      {"ZAVDTS_HOME", dir.path().string()}});
    };
    r = gerente({"definitions", "list", "LAIH24"});
    // Exit code 3 is a refusal of access, and the message names the right that is missing.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find(funcao), std::string::npos) << r.err;
    // Adding is refused too, and the check below shows nothing was stored.
    EXPECT_EQ(gerente({"definitions", "add", "LAIH24", "--titulo", "X", kCesarea}).exitCode, 3);
    EXPECT_EQ(cli({"definitions", "list", "LAIH24"}).out, "PROCEDIMENTOS DE CIRURGIA ELETIVA\tentregue\t87 itens\n");
    // Another family's definitions are not under that right.
    EXPECT_EQ(gerente({"definitions", "list", "LAIH28"}).exitCode, 0);
    // Once gerente holds the right, the same list succeeds.
    ASSERT_EQ(cli({"users", "grant", "gerente", "--funcao", funcao, "--visivel", "S", "--habilitada", "S"}).exitCode, 0);
    EXPECT_EQ(gerente({"definitions", "list", "LAIH24"}).exitCode, 0);
}

} // namespace
