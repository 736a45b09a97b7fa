// The AIH data and CID reports run their stored definitions: the option names a definition, the
// run prints its items under its title, and a row written straight into TB_RELATORIO holding a
// quote, a comment marker or a word outside the family's items is refused with its message
// before any statement of the report is prepared.
#include "db/session.hpp"
#include "db/statement.hpp"
#include "reports/definicoes/definicoes.hpp"
#include "reports/definicoes/opcao_definicao.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/db_fixture.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;
using namespace zav::reports;
namespace def = zav::reports::definicoes;
using test::lines::Aih;

const std::string kSP = "M355030000", kAlfa = "2077485", kMun = "355030";

// Every statement prepared while it lives.
class Preparados : public db::PrepareObserver {
public:
    // Every statement text the observer saw, in the order it was prepared.
    std::vector<std::string> sql;
    void prepared(const std::string& s, const std::string&) override { sql.push_back(s); }
    // Lowercases a copy of each captured statement, since the loop takes each string by value and
    // leaves sql untouched, so that the table names match however the SQL spells them; true as
    // soon as one statement names tb_haih or tb_aih.
    bool leuAdmissoes() const {
        for (auto s : sql) {
            for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (s.find("tb_haih") != std::string::npos || s.find("tb_aih") != std::string::npos) return true;
        }
        return false;
    }
};

class DefinicoesGravadas : public test::FullDatabaseTest {
protected:
    // One concluded month, 201201, with one manager, one hospital, CID K800 (TP_AGRAVO '0') and
    // one admission holding one procedure line of 12.5; the update sets the patient name and
    // principal diagnosis on every TB_HAIH row, which here is only that admission.
    void SetUp() override {
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS SAO PAULO')", {{"c", kSP}});
        test::lines::hospital(s, kSP, kAlfa, "HOSPITAL ALFA", kMun);
        s.exec("insert into TU_CID (CO_CID, NO_CID, TP_AGRAVO, TU_CID_CMPT_INI, TU_CID_CMPT_FIM) values ('K800', "
               "'COLELITIASE', '0', '200801', '999999')");
        const Aih a{kSP, 1, "201201", "3512100000001", kAlfa, kMun, "0407010010"};
        test::lines::aih(s, a);
        test::lines::linha(s, a, 1, 12.5);
        s.exec("update TB_HAIH set AH_PACIENTE_NOME = 'MARIA', AH_DIAG_PRI = 'K800'");
        s.commit();
    }

    // The selected month 201201 is concluded and 201202 is given as the open month; the
    // definition's title goes into the option exactly as the test types it, so any change of case
    // or spacing happens inside the run.
    RunResult run(const std::string& codigo, const std::string& titulo) {
        RunContext ctx{s};
        ctx.selection.cmpt = "201201";
        ctx.cmptAberta = "201202";
        ctx.caption = "Relatório";
        ctx.options.set(def::kOpcaoDefinicao, titulo);
        return runReport(codigo, ctx);
    }

    // Writes the raw text as REL_QUERY with origin '1' without going through def::gravar, so any
    // refusal has to come from the run reading the row; the commit makes the row part of the data
    // the run reads.
    void gravaDireto(const char* familia, const std::string& titulo, const std::string& texto) {
        s.exec("insert into TB_RELATORIO (REL_COD, REL_TITULO, REL_QUERY, REL_ORIGEM) values (:c, :t, :q, '1')",
               {{"c", std::string(familia)}, {"t", titulo}, {"q", texto}});
        s.commit();
    }
};

// Titles are stored and printed in capitals and trimmed: "  nome e valor " saved, looked up as
// "Nome E Valor", prints as "NOME E VALOR"; the value 12.5 prints as "12,50" inside the
// fixed-width item text.
TEST_F(DefinicoesGravadas, StoredDefinitionsRunUnderTheirTitles) {
    def::gravar(s, def::Familia::Laih25, "  nome e valor ", {"NOME PACIENTE", "VALOR AIH"});
    def::gravar(s, def::Familia::Laih28, "colelitiase", {"K800"});
    s.commit();

    const auto r25 = std::get<PreparedReport>(run("LAIH25A", "Nome E Valor"));
    EXPECT_EQ(r25.title, "NOME E VALOR");
    EXPECT_EQ(test::lines::lineStarting(test::lines::linesOf(r25), "3512100000001"),
              (std::vector<std::string>{"3512100000001", "NOME PACIENTE : MARIA      VALOR AIH :          12,50      "}));
    const auto r28 = std::get<PreparedReport>(run("LAIH28A", "COLELITIASE"));
    EXPECT_EQ(r28.title, "COLELITIASE");
    EXPECT_EQ(test::lines::lineStarting(test::lines::linesOf(r28), "Diag. Principal:"),
              (std::vector<std::string>{"Diag. Principal:", "K800", "COLELITIASE"}));

    // A title that is not stored stops the run with its message.
    for (const auto& [codigo, familia] : {std::pair{"LAIH25A", "Laih25"}, std::pair{"LAIH28A", "LAIH28"}}) {
        // The expected message spells each family as its pair gives it and shows the title in
        // capitals.
        try {
            run(codigo, "nao existe");
            ADD_FAILURE() << codigo;
        } catch (const def::ErroDefinicao& e) {
            EXPECT_EQ(std::string(e.what()), "Não existe definição " + std::string(familia) + " com o título \"NAO EXISTE\".");
        }
    }
}

TEST_F(DefinicoesGravadas, RowsWrittenStraightIntoTheTableAreRefused) {
    const struct {
        const char* familia;
        const char* relatorio;
        std::string texto;
    } casos[] = {
        {"Laih25", "LAIH25A", "NOME PACIENTE,VALOR AIH' --"},
        {"Laih25", "LAIH25A", "NOME PACIENTE/*,*/VALOR AIH"},
        {"Laih25", "LAIH25A", "NOME PACIENTE,AH_PACIENTE_NOME from rdb$database --"},
        {"Laih25", "LAIH25A", "NOME PACIENTE,(select first 1 sec$password from sec$users)"},
        {"LAIH28", "LAIH28A", "'K800','K80'' or 1=1 --'"},
        {"LAIH28", "LAIH28A", "'K800'/* */"},
        {"LAIH28", "LAIH28A", "'K800') or (1=1"},
        {"LAIH28", "LAIH28A", "K800"},
    };
    // Numbers the titles "MANUAL 1", "MANUAL 2" and so on, so each case writes its own row and a
    // later case never finds an earlier one's text.
    int n = 0;
    for (const auto& c : casos) {
        const std::string titulo = "MANUAL " + std::to_string(++n);
        gravaDireto(c.familia, titulo, c.texto);
        // Built after the row is written and before the run, so it sees only the statements the
        // run itself prepares.
        Preparados preparados;
        try {
            run(c.relatorio, titulo);
            ADD_FAILURE() << c.texto;
        } catch (const def::ErroDefinicao& e) {
            EXPECT_EQ(std::string(e.what()).rfind("definição inválida: ", 0), 0u) << c.texto << ": " << e.what();
        }
        EXPECT_FALSE(preparados.leuAdmissoes()) << c.texto;
        // Ends the transaction after each refused run, so the next case starts from committed
        // data.
        s.commit();
    }
}

} // namespace
