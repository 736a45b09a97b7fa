// zavdts-cli with "Dados da AIH (Configurável)" and "CID (Configurável)": listed as available,
// stored definitions run by title and written as PDF, read back with pdftotext; a definition
// written straight into TB_RELATORIO with a quote refused with its message and no file.
#include "db/session.hpp"
#include "e2e/cli_month_fixture.hpp"
#include "reports/definicoes/definicoes.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using zav::test::pdfText;
using zav::test::RunResult;
using zav::test::lines::Aih;
namespace def = zav::reports::definicoes;

const std::string kGestor = "M355030000", kCnes = "2077485";

class CliConfiguraveis : public zav::test::CliMonth {
protected:
    void SetUp() override {
        CliMonth::SetUp();
        zav::db::Session s(params());
        // K800 is not an agravo (TP_AGRAVO '0'), while A000 is ('1'). LAIH28 adds every agravo
        // CID, so A000 appears without being selected.
        s.exec("insert into TU_CID (CO_CID, NO_CID, TP_AGRAVO, TU_CID_CMPT_INI, TU_CID_CMPT_FIM) values ('K800', "
               "'COLELITIASE', '0', '200801', '999999')");
        s.exec("insert into TU_CID (CO_CID, NO_CID, TP_AGRAVO, TU_CID_CMPT_INI, TU_CID_CMPT_FIM) values ('A000', "
               "'COLERA', '1', '200801', '999999')");
        const struct {
            std::int64_t seq;
            const char* nome;
            const char* diag;
            double valor;
        } aihs[] = {{1, "MARIA DAS DORES", "K800", 100.25}, {2, "JOSÉ", "J180", 200.00}, {3, "ANA", "A000", 55.50}};
        for (const auto& a : aihs) {
            const Aih x{kGestor, a.seq, "201201", "35121000000" + std::to_string(10 + a.seq), kCnes, "355030", "0303140151"};
            zav::test::lines::aih(s, x);
            s.exec("update TB_HAIH set AH_PACIENTE_NOME = :n, AH_DIAG_PRI = :d, AH_DT_INTERNACAO = '20120103' where "
                   "AH_SEQ = :s",
                   {{"n", std::string(a.nome)}, {"d", std::string(a.diag)}, {"s", a.seq}});
            zav::test::lines::linha(s, x, 1, a.valor);
        }
        // Laih25 stores three chosen columns, and Laih28 stores a CID list holding only K800.
        def::gravar(s, def::Familia::Laih25, "Pacientes e valores", {"NOME PACIENTE", "DATA INTERNACAO", "VALOR AIH"});
        def::gravar(s, def::Familia::Laih28, "Colelitiase", {"K800"});
        // Quotes are doubled inside the SQL literal, so the stored REL_QUERY begins with a quoted
        // 'K800', then a closing parenthesis, an or clause and a comment marker. The report must
        // refuse this text rather than run it.
        s.exec("insert into TB_RELATORIO (REL_COD, REL_TITULO, REL_QUERY, REL_ORIGEM) values ('LAIH28', 'MANUAL', "
               "'''K800'') or 1=1 --''', '1')");
        s.commit();
    }

    std::string pdf(const std::string& nome) const { return (dir / nome).string(); }
};

TEST_F(CliConfiguraveis, ListedAsAvailable) {
    const RunResult r = cli({"reports"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("LAIH25A\tdisponível\tDados da AIH (Configurável)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("LAIH28A\tdisponível\tCID (Configurável)"), std::string::npos) << r.out;
}

// laih25 is looked up in lower case and the hospital case in upper case. Both find "Pacientes e
// valores", and the title prints in capitals. SITUACAO must not appear because it is not among the
// chosen columns.
TEST_F(CliConfiguraveis, StoredDefinitionsAsPdf) {
    const struct {
        const char* nome;
        std::vector<std::string> args;
        std::vector<const char*> textos;
        std::vector<const char*> ausentes = {};
    } cases[] = {
        {"laih25",
         {"LAIH25A", "--cmpt", "201201", "--definicao", "pacientes e valores"},
         {"PACIENTES E VALORES", "Gestor : M355030000 - SMS SÃO PAULO", "CNES: 2077485 - HOSPITAL AÇÃO",
          "NOME PACIENTE : MARIA DAS DORES", "DATA INTERNACAO : 03/01/2012", "VALOR AIH :",
          "NOME PACIENTE : JOSÉ", "Total CNES", "Total Gestor", "355,75", "FILTRO :"},
         {"SITUACAO :"}},
        {"laih25 hospital filtro",
         {"LAIH25A", "--cmpt", "201201", "--gestor", kGestor, "--mun", "355030", "--cnes", kCnes, "--definicao",
          "PACIENTES E VALORES", "--filtro", "nome_paciente=MARIA"},
         {"MARIA DAS DORES", "100,25", "FILTRO : Nome Paciente = 'MARIA'"},
         {"JOSÉ", "355,75"}},
        {"laih28",
         {"LAIH28A", "--cmpt", "201201", "--definicao", "Colelitiase"},
         {"COLELITIASE", "MARIA DAS DORES", "K800", "ANA", "A000", "COLERA", "Prévia:", "****",
          "Observação: Este relatório lista, além dos CID's selecionados, todos os CID's de agravo."},
         {"JOSÉ"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        const std::string out = pdf("r" + std::to_string(++n) + ".pdf");
        std::vector<std::string> args = {"report"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--out", out});
        const RunResult r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string t = pdfText(out);
        for (const char* x : c.textos) EXPECT_NE(t.find(x), std::string::npos) << x << "\n" << t;
        for (const char* x : c.ausentes) EXPECT_EQ(t.find(x), std::string::npos) << x << "\n" << t;
    }
}

TEST_F(CliConfiguraveis, DefinitionWrittenStraightIntoTheTableIsRefused) {
    const std::string out = pdf("manual.pdf");
    const RunResult r = cli({"report", "LAIH28A", "--cmpt", "201201", "--definicao", "MANUAL", "--out", out});
    // Exit 2 with "definição inválida", and no PDF is written.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE((r.err + r.out).find("definição inválida"), std::string::npos) << r.err << r.out;
    EXPECT_FALSE(std::filesystem::exists(out));
    // An unknown title is also refused with exit 2, and the message quotes the title as given.
    const RunResult sem = cli({"report", "LAIH25A", "--cmpt", "201201", "--definicao", "NENHUM", "--out", out});
    EXPECT_EQ(sem.exitCode, 2);
    EXPECT_NE((sem.err + sem.out).find("Não existe definição Laih25 com o título \"NENHUM\"."), std::string::npos) << sem.err;
}

// The CID list of LAIH28 has one limit, 2,000 codes, where it is stored and where it is run: a
// list over it is refused by "definitions add" and, written straight into the table, by the
// report; both refusals exit 2 with the reason and leave nothing behind.
TEST_F(CliConfiguraveis, CidListLimitAtBothEnds) {
    // B000 to B999, C000 to C999, then D000, because the size check stops the loop at 2001 codes.
    // %c%03d fills four characters plus the terminating NUL in c[5].
    std::vector<std::string> codigos;
    for (const char letra : {'B', 'C', 'D'})
        for (int i = 0; i < 1000 && codigos.size() < 2001; ++i) {
            char c[5];
            std::snprintf(c, sizeof c, "%c%03d", letra, i);
            codigos.push_back(c);
        }
    // The first 2000 codes, exactly at the limit.
    const std::vector<std::string> doisMil(codigos.begin(), codigos.begin() + 2000);
    const std::string limite = "definição inválida: mais de 2000 códigos CID";
    const struct {
        const char* titulo;
        const std::vector<std::string>& itens;
        int saida;
    } casos[] = {{"DOIS MIL", doisMil, 0}, {"DOIS MIL E UM", codigos, 2}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.titulo);
        std::vector<std::string> args = {"definitions", "add", "LAIH28", "--titulo", c.titulo};
        args.insert(args.end(), c.itens.begin(), c.itens.end());
        const RunResult add = cli(args);
        EXPECT_EQ(add.exitCode, c.saida) << add.err;
        // show exits 0 only if add stored the definition, and 1 otherwise.
        EXPECT_EQ(cli({"definitions", "show", "LAIH28", c.titulo}).exitCode, c.saida == 0 ? 0 : 1);
        if (c.saida != 0) {
            EXPECT_NE(add.err.find(limite), std::string::npos) << add.err;
        }
    }
    // The list at the limit runs; over it, as an older program may have stored it, it is refused.
    const std::string out = pdf("cids.pdf");
    const RunResult noLimite = cli({"report", "LAIH28A", "--cmpt", "201201", "--definicao", "DOIS MIL", "--out", out});
    EXPECT_EQ(noLimite.exitCode, 0) << noLimite.err;
    std::filesystem::remove(out);
    {
        zav::db::Session s(params());
        // textoArmazenado produces the stored form of all 2001 codes. Writing it directly bypasses
        // the limit that definitions add enforces.
        s.exec("insert into TB_RELATORIO (REL_COD, REL_TITULO, REL_QUERY, REL_ORIGEM) values ('LAIH28', 'ANTIGA', :q, "
               "'1')",
               {{"q", def::textoArmazenado(def::Familia::Laih28, codigos)}});
    }
    const RunResult acima = cli({"report", "LAIH28A", "--cmpt", "201201", "--definicao", "ANTIGA", "--out", out});
    EXPECT_EQ(acima.exitCode, 2);
    EXPECT_NE(acima.err.find(limite), std::string::npos) << acima.err;
    // The refused run leaves no file, since cids.pdf was removed after the run at the limit.
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
