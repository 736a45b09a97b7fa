// "CID (Configurável)" on a small consolidated database: admissions whose principal or secondary
// diagnosis is a chosen code or a notifiable condition valid in the open month, situation "9"
// never, a code chosen twice listing an admission once, the prévia value of each admission's own
// lines (manager, competência, sequence) or "****", and the block's formats.
#include "db/session.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih28/cid_configuravel.hpp"
#include "support/db_fixture.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;
using namespace zav::reports;
using test::lines::Aih;

const std::string kSP = "M355030000", kE = "E355030000";
const std::string kMun = "355030", kAlfa = "2077485";

class CidConfiguravel : public test::FullDatabaseTest {
protected:
    void SetUp() override {
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'N', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS SAO PAULO')", {{"c", kSP}});
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SES SAO PAULO')", {{"c", kE}});
        test::lines::hospital(s, kSP, kAlfa, "HOSPITAL ALFA", kMun);
        test::lines::hospital(s, kE, kAlfa, "HOSPITAL ESTADUAL ALFA", kMun);
        cid("A000", "COLERA", '1', "200801", "999999");
        cid("J180", "BRONCOPNEUMONIA NAO ESPECIFICADA", '0', "200801", "999999");
        cid("K800", "CALCULOSE DA VESICULA BILIAR COM COLECISTITE AGUDA E MAIS UM POUCO", '0', "200801", "999999");
        cid("B200", "DOENCA PELO HIV", '1', "200801", "201112");  // notifiable until the year before
        cid("Z000", "EXAME MEDICO GERAL", '1', "201202", "999999");  // notifiable from the open month on

        add({kSP, 1, "201201", "3512100000001"}, "K800", "");      // chosen
        add({kSP, 2, "201201", "3512100000002"}, "J180", "K800");  // chosen, secondary
        add({kSP, 3, "201201", "3512100000003"}, "A000", "");      // notifiable
        add({kSP, 4, "201201", "3512100000004"}, "J180", "");      // neither
        add({kSP, 5, "201201", "3512100000005", kAlfa, kMun, "", "9"}, "K800", "");  // situation 9
        add({kSP, 6, "201201", "3512100000006", kAlfa, kMun, "", "1"}, "K800", "");  // rejected
        add({kSP, 7, "201201", "3512100000007"}, "B200", "");      // no longer notifiable
        add({kSP, 8, "201201", "3512100000008"}, "Z000", "");      // notifiable in the open month
        add({kE, 1, "201201", "3512100000001"}, "J180", "");       // the other manager's same number
        add({kE, 2, "201201", "3512100000009"}, "J180", "K800");
        add({kSP, 1, "201202", "3512100000201"}, "K800", "", false);  // the open month

        previa({kSP, 1, "201201", "3512100000001"}, 1, 10.00);
        previa({kSP, 1, "201201", "3512100000001"}, 2, 5.50);
        previa({kE, 2, "201201", "3512100000009"}, 1, 99.00);
        previa({kE, 1, "201201", "3512100000001"}, 1, 77.00);  // not the municipal manager's AIH
        previa({kSP, 6, "201201", "3512100000006"}, 1, 0.00);
    }

    void cid(const char* c, const char* n, char agravo, const char* ini, const char* fim) {
        s.exec("insert into TU_CID (CO_CID, NO_CID, TP_AGRAVO, TU_CID_CMPT_INI, TU_CID_CMPT_FIM) values (:c, :n, :a, "
               ":i, :f)",
               {{"c", std::string(c)}, {"n", std::string(n)}, {"a", std::string(1, agravo)}, {"i", std::string(ini)},
                {"f", std::string(fim)}});
    }

    void add(Aih a, const std::string& pri, const std::string& sec, bool historico = true) {
        if (a.cnes.empty()) a.cnes = kAlfa;
        if (a.mun.empty()) a.mun = kMun;
        test::lines::aih(s, a, historico);
        s.exec(std::string("update ") + (historico ? "TB_HAIH" : "TB_AIH") +
                   " set AH_DIAG_PRI = :p, AH_DIAG_SEC = :q, AH_MOT_BLOQ = '00', AH_ST_BLOQUEIO = '0', "
                   "AH_MED_SOL_DOC = '000012345678901', AH_PACIENTE_NOME = 'PACIENTE ' || AH_SEQ where "
                   "AH_OE_GESTOR = :g and AH_SEQ = :s and AH_CMPT = :c",
               {{"p", pri}, {"q", sec}, {"g", a.gestor}, {"s", a.seq}, {"c", a.cmpt}});
    }

    void previa(const Aih& a, int indx, double valor) {
        s.exec("insert into TB_HVPRV (VPRV_OE_GESTOR, VPRV_SEQ_PRINC, VPRV_CMPT, VPRV_NUM_AIH, VPRV_CNES, VPRV_GRUPO, "
               "VPRV_VALOR, VPRV_NO_ARQ_REMESSA) values (:g, :s, :c, :n, :h, :i, :v, 'R')",
               {{"g", a.gestor}, {"s", a.seq}, {"c", a.cmpt}, {"n", a.num}, {"h", kAlfa}, {"i", std::to_string(indx)},
                {"v", valor}});
    }

    RunResult run(const std::vector<std::string>& cids, const std::string& cmpt, const std::string& gestor = {}) {
        ReportDefinition d = laih28::definicao();
        d.byRun = nullptr;
        laih28::monta(d, cids, "201202");
        RunContext ctx{s};
        ctx.selection.cmpt = cmpt;
        if (!gestor.empty()) ctx.selection.gestor = {gestor, true};
        ctx.cmptAberta = "201202";
        ctx.caption = "CID (Configurável)";
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        return runReport(d, ctx);
    }

    // Manager, AIH number and prévia of each printed block, in print order.
    std::vector<std::string> blocos(const std::vector<std::string>& cids, const std::string& cmpt = "201201",
                                    const std::string& gestor = {}) {
        const auto r = run(cids, cmpt, gestor);
        std::vector<std::string> out;
        const auto* pr = std::get_if<PreparedReport>(&r);
        if (!pr) return {std::get<EmptyResult>(r).message};
        std::string g, aih;
        for (const auto& l : test::lines::linesOf(*pr)) {
            const auto& t = l.texts;
            if (t.front().rfind("Gestor : ", 0) == 0) g = t.front().substr(9, 10);
            if (t.front() == "AIH:") aih = t.at(1);
            if (t.front() == "Motivo de Saída:") out.push_back(g + " " + aih + " " + t.back());
        }
        return out;
    }
};

TEST_F(CidConfiguravel, ChosenCodesAndNotifiableConditions) {
    // A code chosen twice lists its admissions once.
    const std::vector<std::string> esperado = {
        "E355030000 3512100000009 99,00",   // by its secondary diagnosis
        "M355030000 3512100000001 15,50",   // two prévia lines of its own, not the other manager's
        "M355030000 3512100000002 ****",    // by its secondary diagnosis, no prévia line
        "M355030000 3512100000003 ****",    // notifiable
        "M355030000 3512100000006 ****",    // rejected, prévia zero
        "M355030000 3512100000008 ****",    // notifiable in the open month, not in the month printed
    };
    EXPECT_EQ(blocos({"K800", "K800"}), esperado);
    // Without chosen codes: the notifiable conditions alone.
    EXPECT_EQ(blocos({}), (std::vector<std::string>{"M355030000 3512100000003 ****", "M355030000 3512100000008 ****"}));
    // A manager chosen; the open month from the current tables.
    EXPECT_EQ(blocos({"K800"}, "201201", kE), (std::vector<std::string>{"E355030000 3512100000009 99,00"}));
    EXPECT_EQ(blocos({"K800"}, "201202"), (std::vector<std::string>{"M355030000 3512100000201 ****"}));
    // Nothing found.
    EXPECT_EQ(blocos({"J180"}, "201201", kE),
              (std::vector<std::string>{"E355030000 3512100000001 77,00", "E355030000 3512100000009 99,00"}));
    EXPECT_EQ(blocos({}, "201202"), (std::vector<std::string>{"SELEÇÃO EFETUADA NÃO ENCONTROU REGISTRO"}));
}

TEST_F(CidConfiguravel, BlockOfAnAdmission) {
    const auto pr = std::get<PreparedReport>(run({"K800"}, "201201", kSP));
    const auto l = test::lines::linesOf(pr);
    EXPECT_EQ(test::lines::lineStarting(l, "PACIENTE 1"),
              (std::vector<std::string>{"PACIENTE 1", "Nascimento:", "Especialidade:"}));
    // The description cut at 45 characters.
    EXPECT_EQ(test::lines::lineStarting(l, "Diag. Principal:"),
              (std::vector<std::string>{"Diag. Principal:", "K800", "CALCULOSE DA VESICULA BILIAR COM COLECISTITE…"}));
    EXPECT_EQ(test::lines::lineStarting(l, "Médico Sol.:"),
              (std::vector<std::string>{"Médico Sol.:", "123.456.789-01", "Méd. Resp.:"}));
    EXPECT_EQ(test::lines::lineStarting(l, "AIH:"),
              (std::vector<std::string>{"AIH:", "3512100000001", "Prontuário:", "Enfermaria:", "Leito:"}));
    EXPECT_EQ(test::lines::lineStarting(l, "Estabelecimento:"),
              (std::vector<std::string>{"Estabelecimento:", kAlfa, "HOSPITAL ALFA"}));
    EXPECT_FALSE(test::lines::lineStarting(l, laih28::kNota).empty());
}

TEST(CidConfiguravelTextos, DoctorDocumentsAndCodes) {
    const std::vector<std::pair<std::string, std::string>> docs = {
        {"000012345678901", "123.456.789-01"}, {"12345678901234", "123456.789.012-34"},
        {"000000000000000", ""},               {"", ""},
        {"  12345 ", "123-45"},                {"1234567890123456", "12345678.901.234-56"},
    };
    for (const auto& [doc, esperado] : docs) EXPECT_EQ(laih28::documentoMedico(doc), esperado) << doc;

    for (const std::vector<std::string>& ruim : {std::vector<std::string>{"K800", "K80'"}, {"' or 1=1 --"}, {"K80-"}, {"k800"}, {"K8000"}}) {
        try {
            laih28::consulta(ruim, "201202");
            ADD_FAILURE() << ruim.back();
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("definição inválida: ", 0), 0u) << e.what();
        }
    }
    // Long lists: an IN list of at most 999 codes each.
    std::vector<std::string> muitos;
    for (int i = 0; i < 1000; ++i) muitos.push_back("A" + std::string(3 - std::to_string(i).size(), '0') + std::to_string(i));
    const std::string sql = laih28::consulta(muitos, "201202");
    std::size_t listas = 0;
    for (auto at = sql.find("AH_DIAG_PRI in  ( '"); at != std::string::npos; at = sql.find("AH_DIAG_PRI in  ( '", at + 1))
        ++listas;
    EXPECT_EQ(listas, 2u);
    muitos.push_back("A000");  // repeated: still 1,000 codes
    EXPECT_NO_THROW(laih28::consulta(muitos, "201202"));
}

TEST_F(CidConfiguravel, CidSearchByCodeAndByName) {
    db::Transaction& tr = s.transaction();
    EXPECT_EQ(laih28::buscaCids(tr, laih28::ModoBusca::Codigo, "K8"),
              (std::vector<std::string>{"K800 CALCULOSE DA VESICULA BILIAR COM COLECISTITE AGUDA E MAIS UM POUCO"}));
    EXPECT_EQ(laih28::buscaCids(tr, laih28::ModoBusca::Nome, "hiv"), (std::vector<std::string>{"B200 DOENCA PELO HIV"}));
    EXPECT_TRUE(laih28::buscaCids(tr, laih28::ModoBusca::Codigo, "   ").empty());
    // Typed text is a value: a quote finds nothing and changes nothing.
    EXPECT_TRUE(laih28::buscaCids(tr, laih28::ModoBusca::Nome, "' or ''='").empty());
    EXPECT_EQ(laih28::buscaCids(tr, laih28::ModoBusca::Codigo, "").size(), 0u);
    EXPECT_EQ(laih28::buscaCids(tr, laih28::ModoBusca::Codigo, "A").size(), 1u);
    // A whole code, and a text longer than the name column.
    EXPECT_EQ(laih28::buscaCids(tr, laih28::ModoBusca::Codigo, "B200"), (std::vector<std::string>{"B200 DOENCA PELO HIV"}));
    EXPECT_TRUE(laih28::buscaCids(tr, laih28::ModoBusca::Nome, std::string(150, 'X')).empty());
}

} // namespace
