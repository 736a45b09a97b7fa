// The AIH mirror on a small consolidated database: look-up by number and by selection, the
// situation texts, the conditional sections and the anonymised patient, checked on the
// prepared report's texts.
#include "db/session.hpp"
#include "db/statement.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih14/espelho_aih.hpp"
#include "reports/laih14/tdmlaih14.hpp"
#include "reports/registry.hpp"
#include "support/db_fixture.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace zav;
using namespace zav::reports;
using namespace zav::reports::laih14;

// The only manager in the fixture: every AIH, procedure line, message, OPM, registry, prévia,
// reason and warning row below is inserted under it.
const std::string kSP = "M355030000";
// Marked concluded ('S') in TB_PR, so its AIHs are inserted into the history tables (TB_HAIH,
// TB_HPA and the rest); run() falls back to it when a selection leaves the competência empty.
const std::string kHist = "201201";   // concluded, history tables
// Inserted as not concluded ('N') and passed as ctx.cmptAberta, so its AIH goes to the current
// tables (TB_AIH, TB_ERR, TB_ADV).
const std::string kAberta = "201202"; // open and not concluded, current tables
// Approved AIH carrying values, a message, an OPM record and a civil registry; the pages print it
// as twelve digits, a dash and the last digit, "3512100000011" giving "351210000001-1".
const std::string kAprovada = "3512100000011";
// Situation "1": its page shows prévia values and one rejection reason.
const std::string kRejeitada = "3512100000022";
// Approved, but its only line is worth 0.0, so the approved values print without a total.
const std::string kZerada = "3512100000033";
// Held under CNES 2077396 with no procedure line at all; it is the one AIH a hospital-level
// selection keeps and the one the CNES filter drops.
const std::string kOutroHospital = "3512100000044";
// Stored in both tables: seq 5 approved in TB_HAIH, and seq 1 with situation "1" in TB_AIH for the
// open month; the tests look it up as "123", padded to these thirteen digits.
const std::string kCurta = "0000000000123"; // in both tables

using Cols = std::vector<std::pair<std::string, db::Value>>;

class Espelho : public test::FullDatabaseTest {
  protected:
    // Builds "insert into T (A, B) values (:p0, :p1)" for cols {{A, x}, {B, y}} and binds each
    // value under its own :pN name; table and column names go into the SQL text as they are.
    void insert(const std::string& table, const Cols& cols) {
        std::string names, marks;
        db::Params params;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            // The separator is added only before the second and later columns, so the lists never
            // start with a comma.
            names += (i ? ", " : "") + cols[i].first;
            marks += (i ? ", :p" : ":p") + std::to_string(i);
            params.emplace_back("p" + std::to_string(i), cols[i].second);
        }
        s.exec("insert into " + table + " (" + names + ") values (" + marks + ")", params);
    }

    // Adds a description under code table tab, valid from 200801 to 999999 so every month of the
    // fixture finds it; the report prints these for value groups, reasons, warnings and messages.
    void codigo(const std::string& tab, const std::string& item, const std::string& desc) {
        insert("TB_C_D", {{"C_D_COD_TAB", tab}, {"C_D_COD_ITEM", item}, {"C_D_CMPT_INI", "200801"},
                          {"C_D_CMPT_FIM", "999999"}, {"C_D_DESCRICAO", desc}});
    }

    // An AIH with a full identification block.
    void aih(const std::string& table, std::int64_t seq, const std::string& cmpt, const std::string& num,
             const std::string& situacao, const std::string& cnes = "2077485") {
        // Every AIH gets the same identification block; only seq, month, number, situation and
        // CNES change. IdentificationBlockLabelsAndValues reads these fields back: "20120105"
        // prints as "05/01/2012", "0450" as "04.50", "01310100" as "01.310-100", the all-zero
        // previous AIH and the four-blank secondary diagnosis as empty, and the zero delivery and
        // sterilisation fields leave those sections out.
        insert(table, {{"AH_OE_GESTOR", kSP},
                       {"AH_SEQ", seq},
                       {"AH_CMPT", cmpt},
                       {"AH_NUM_AIH", num},
                       {"AH_IDENT", "1"},
                       {"AH_CNES", cnes},
                       {"AH_MUN_HOSP", "355030"},
                       {"AH_LOTE", "00000001"},
                       {"AH_LOTE_APRES", "201201"},
                       {"AH_NUM_AIH_ANT", "0000000000000"},
                       {"AH_NUM_AIH_PROX", "3512100000099"},
                       {"AH_VERSAO_MERAXI01", "0450"},
                       {"AH_DT_EMISSAO", "20120105"},
                       {"AH_DT_INTERNACAO", "20120106"},
                       {"AH_DT_SAIDA", "20120110"},
                       {"AH_CAR_INTERNACAO", "01"},
                       {"AH_ESPECIALIDADE", "03"},
                       {"AH_MOT_SAIDA", "12"},
                       {"AH_PRONTUARIO", "PR777"},
                       {"AH_PROC_SOLICITADO", "0303140151"},
                       {"AH_PROC_REALIZADO", "0303140151"},
                       {"AH_DIAG_PRI", "J18 "},
                       {"AH_DIAG_SEC", "    "},
                       {"AH_COD_SOL_LIB", "000"},
                       {"AH_PACIENTE_NOME", "MARIA DA SILVA"},
                       {"AH_PACIENTE_DT_NASCIMENTO", "19800214"},
                       {"AH_PACIENTE_SEXO", "3"},
                       {"AH_PACIENTE_NOME_MAE", "JOANA DA SILVA"},
                       {"AH_PACIENTE_NOME_RESP", "JOSE DA SILVA"},
                       {"AH_PACIENTE_IDENT_DOC", "4"},
                       {"AH_PACIENTE_NUMERO_DOC", "12345678909"},
                       {"AH_PACIENTE_TIPO_LOGR", "081"},
                       {"AH_PACIENTE_LOGR", "DAS FLORES"},
                       {"AH_PACIENTE_LOGR_NUMERO", "12"},
                       {"AH_PACIENTE_LOGR_COMPL", "AP 3"},
                       {"AH_PACIENTE_LOGR_BAIRRO", "CENTRO"},
                       {"AH_PACIENTE_LOGR_MUNICIPIO", "355030"},
                       {"AH_PACIENTE_LOGR_UF", "SP"},
                       {"AH_PACIENTE_LOGR_CEP", "01310100"},
                       {"AH_PARTO_NUM_PRENATAL", "00000000000"},
                       {"AH_PARTO_QTD_NASC_VIVOS", "0"},
                       {"AH_PARTO_QTD_NASC_MORTOS", "0"},
                       {"AH_PARTO_QTD_ALTA", "0"},
                       {"AH_PARTO_QTD_TRAN", "0"},
                       {"AH_PARTO_QTD_OBITO", "0"},
                       {"AH_LAQVAS_MET_CONTRACEP1", "00"},
                       {"AH_SITUACAO", situacao},
                       {"AH_ST_MUDA_PROC", "1"},
                       {"AH_CRC", "CRC1"},
                       {"AH_NO_ARQ_REMESSA", "R"}});
    }

    // A procedure line; kind = value type + apportionment + provider.
    void linha(const std::string& table, std::int64_t seq, const std::string& cmpt, const std::string& num,
               std::int64_t indx, const std::string& proc, const std::string& kind, double valor) {
        // kind is split by position: the first character goes to PA_IND_TIPO_VALOR, the second to
        // PA_IND_RATEIO and the third to PA_IND_PRESTADOR, so "211" stores 2, 1 and 1. The group,
        // subgroup and form "03", "03", "14" match the code-table item "030314".
        insert(table, {{"PA_OE_GESTOR", kSP},  {"PA_SEQ_PRINC", seq},          {"PA_INDX", indx},
                       {"PA_CMPT", cmpt},      {"PA_NUM_AIH", num},            {"PA_CNES", "2077485"},
                       {"PA_PROCEDIMENTO", proc}, {"PA_PROCEDIMENTO_QTD", std::int64_t{1}}, {"PA_VALOR", valor},
                       {"PA_GRUPO", "03"},     {"PA_SUBGRUPO", "03"},          {"PA_FO", "14"},
                       {"PA_CMPT_UTI", "000000"}, {"PA_IND_TIPO_VALOR", kind.substr(0, 1)},
                       {"PA_IND_RATEIO", kind.substr(1, 1)}, {"PA_IND_PRESTADOR", kind.substr(2, 1)},
                       {"PA_PF_DOC", "98765432100"}, {"PA_PF_CBO", "225125"}, {"PA_PF_EQUIPE", "0"},
                       {"PA_PJ_DOC", "2077485"}, {"PA_EXEC_DOC", "2077485"}, {"PA_NO_ARQ_REMESSA", "R"}});
    }

    // Rebuilt for every test: the two months, the control timestamps, the manager, the hospitals,
    // the names and codes, then four history AIHs and the one open AIH with their detail rows.
    void SetUp() override {
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'N', '1')");
        // Both timestamps start null, so the open month counts as not yet criticised; tests that
        // need criticism done set CTR_TS_CRIT_TAB to current_timestamp themselves.
        s.exec("update TB_CONTROLE set CTR_TS_CRIT_TAB = null, CTR_TS_VAL_TAB = null");
        insert("TB_GESTOR", {{"GE_COD_OE", kSP}, {"GE_NOME", "SMS SAO PAULO"}});
        // Both hospitals belong to the same manager and municipality, so only a hospital-level
        // selection can tell their AIHs apart.
        for (const auto& [cnes, nome] : {std::pair{"2077485", "HOSPITAL ALFA"}, std::pair{"2077396", "HOSPITAL BETA"}})
            insert("TB_HA", {{"HA_OE_GESTOR", kSP}, {"HA_CNES", cnes}, {"HA_CMPT_INI", "200801"},
                             {"HA_CMPT_FIM", "999999"}, {"HA_RAZAO", nome}, {"HA_MN_COD", "355030"},
                             {"HA_UF_COD", "35"}, {"HA_NO_ARQ_REMESSA", "R"}});
        for (const auto& [cod, nome] : {std::pair{"0303140151", "TRATAMENTO DE PNEUMONIA"},
                                        std::pair{"0702050000", "OPM ESCONDIDA"}})
            insert("TU_PROCEDIMENTO", {{"CO_PROCEDIMENTO", cod}, {"NO_PROCEDIMENTO", nome},
                                       {"DT_INICIO_VIGENCIA", "200801"}, {"DT_FIM_VIGENCIA", "999999"}});
        // The code keeps its trailing blank to match AH_DIAG_PRI "J18 ", so the diagnosis prints
        // with the description PNEUMONIA.
        insert("TU_CID", {{"CO_CID", "J18 "}, {"NO_CID", "PNEUMONIA"}, {"TU_CID_CMPT_INI", "200801"},
                          {"TU_CID_CMPT_FIM", "999999"}});
        // Keyed by group, subgroup and form joined; the prévia page prints it as "03.03.14-"
        // followed by the description.
        codigo("0003", "030314", "TRATAMENTO DAS DOENCAS DO APARELHO RESPIRATORIO");
        // Used by the rejected AIH's history reason and by the open AIH's current warning.
        codigo("0027", "010001", "PROCEDIMENTO INCOMPATIVEL");
        // Used by the open AIH's current reason and by the history warning one test adds.
        codigo("0027", "030003", "IDADE INVALIDA");
        // Read through the approved AIH's message row and printed after "Observação : " with its
        // complement.
        codigo("0032", "000501", "AIH COM PERMANENCIA MAIOR");
        codigo("0032", "000502", "AIH COM OPM");

        // History month: approved with values, rejected with prévia, approved with zero sums.
        aih("TB_HAIH", 1, kHist, kAprovada, "0");
        // Two visible lines, 100.0 and 50.25; the approved page prints each and the total 150,25.
        linha("TB_HPA", 1, kHist, kAprovada, 1, "0303140151", "111", 100.0);
        linha("TB_HPA", 1, kHist, kAprovada, 2, "0303140151", "211", 50.25);
        // Index 500: neither its procedure code nor the index may reach the page.
        linha("TB_HPA", 1, kHist, kAprovada, 500, "0702050000", "111", 0.0);
        // Index 0 ties the message to the AIH itself; it prints as "AIH COM PERMANENCIA MAIOR  12
        // DIAS", description and complement separated by two blanks.
        insert("TB_HAIH_MSG", {{"AMS_OE_GESTOR", kSP}, {"AMS_TIPO_MSG", "1"}, {"AMS_NUM_AIH", kAprovada},
                               {"AMS_CNES", "2077485"}, {"AMS_CMPT", kHist}, {"AMS_SEQ_PRINC", std::int64_t{1}},
                               {"AMS_PA_INDX", std::int64_t{0}}, {"AMS_COD", "000501"}, {"AMS_COMPL", "12 DIAS"}});
        insert("TB_HOPM", {{"OPM_OE_GESTOR", kSP}, {"OPM_SEQ_PRINC", std::int64_t{1}}, {"OPM_INDX", std::int64_t{1}},
                           {"OPM_CMPT", kHist}, {"OPM_NUM_AIH", kAprovada}, {"OPM_LINHA", "001"},
                           {"OPM_NOTA_FISCAL", "000456"}, {"OPM_CNPJ_FORN", "01234567000189"},
                           {"OPM_CNPJ_FABR", "00987654000100"}, {"OPM_LOTE", "0L7"}, {"OPM_SERIE", "S1"},
                           {"OPM_ANVISA_REGISTRO", "0080"}});
        // Prints only when registroCivil is set; numeric fields lose leading zeros ("00000012"
        // gives "12", "0099" gives "99") while the name keeps its leading "0", and "20120108"
        // prints as "08/01/2012".
        insert("TB_HRC", {{"RC_OE_GESTOR", kSP}, {"RC_SEQ_PRINC", std::int64_t{1}}, {"RC_INDX", std::int64_t{1}},
                          {"RC_CMPT", kHist}, {"RC_NUM_AIH", kAprovada}, {"RC_NOME", "0BEBE DA SILVA"},
                          {"RC_RAZSOC_CART", "CARTORIO 1"}, {"RC_LIVRO", "00000012"}, {"RC_FOLHA", "0034"},
                          {"RC_TERMO", "00000056"}, {"RC_LINHA", std::int64_t{3}}, {"RC_DT_EMISSAO_RN", "20120108"},
                          {"RC_NUM_DEC_NASC", "00012345678"}, {"RC_MATRICULA", "0099"}});

        // Situation "1" makes this the rejected AIH of the history month.
        aih("TB_HAIH", 2, kHist, kRejeitada, "1");
        // Worth nothing: a rejected page shows the prévia value below instead of approved values.
        linha("TB_HPA", 2, kHist, kRejeitada, 1, "0303140151", "111", 0.0);
        // The prévia row for the rejected AIH; 321.5 prints as "321,50" under the 03.03.14 group
        // heading.
        insert("TB_HVPRV", {{"VPRV_OE_GESTOR", kSP}, {"VPRV_SEQ_PRINC", std::int64_t{2}}, {"VPRV_CMPT", kHist},
                            {"VPRV_NUM_AIH", kRejeitada}, {"VPRV_GRUPO", "03"}, {"VPRV_SUBGRUPO", "03"},
                            {"VPRV_FO", "14"}, {"VPRV_IND_TIPO_VALOR", "2"}, {"VPRV_IND_PRESTADOR", "2"},
                            {"VPRV_IND_RATEIO", "1"}, {"VPRV_VALOR", 321.5}, {"VPRV_NO_ARQ_REMESSA", "R"}});
        insert("TB_HERR", {{"ER_OE_GESTOR", kSP}, {"ER_SEQ_PRINC", std::int64_t{2}}, {"ER_CMPT", kHist},
                           {"ER_NUM_AIH", kRejeitada}, {"ER_CNES", "2077485"}, {"ER_PA_INDX", std::int64_t{1}},
                           {"ER_COD", "010001"}, {"ER_COMPL", "0303140151"}});

        // Approved with a single zero line: "VALORES APROVADOS : " and "0,00" print, but no "VALOR
        // TOTAL : ".
        aih("TB_HAIH", 3, kHist, kZerada, "0");
        linha("TB_HPA", 3, kHist, kZerada, 1, "0303140151", "111", 0.0);

        // Without lines this AIH only gets the "ESTA AIH NÃO GERA VALORES APROVADOS" heading.
        aih("TB_HAIH", 4, kHist, kOutroHospital, "0", "2077396");
        // The history copy of kCurta, approved; answering Yes to the history question adds its
        // "OK" page.
        aih("TB_HAIH", 5, kHist, kCurta, "0");

        // Open month, current tables: criticism not run yet.
        aih("TB_AIH", 1, kAberta, kCurta, "1");
        // Index 0 attaches the reason to the AIH itself rather than to a procedure line.
        insert("TB_ERR", {{"ER_OE_GESTOR", kSP}, {"ER_SEQ_PRINC", std::int64_t{1}}, {"ER_CMPT", kAberta},
                          {"ER_NUM_AIH", kCurta}, {"ER_CNES", "2077485"}, {"ER_PA_INDX", std::int64_t{0}},
                          {"ER_COD", "030003"}});
        // Read only when the report takes the current tables; printed as "Advertência :
        // PROCEDIMENTO INCOMPATIVEL".
        insert("TB_ADV", {{"AD_OE_GESTOR", kSP}, {"AD_SEQ_PRINC", std::int64_t{1}}, {"AD_CMPT", kAberta},
                          {"AD_NUM_AIH", kCurta}, {"AD_CNES", "2077485"}, {"AD_PA_INDX", std::int64_t{0}},
                          {"AD_COD", "010001"}});
    }

    // Fixes the open month, caption and print time so the prepared texts are the same on every
    // run, and calls laih14::run directly so tests can pass options, the history callback and a
    // filter.
    RunResult run(Opcoes op, Selection sel = {}, PerguntaHistorico pergunta = nullptr, AdvancedFilter filtro = {}) {
        // A default Selection has an empty competência, so tests that pass {} read January from
        // the history tables.
        if (sel.cmpt.empty()) sel.cmpt = kHist;
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.cmptAberta = kAberta;
        ctx.filtro = filtro;
        ctx.caption = "Espelho de AIH";
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        return laih14::run(ctx, op, pergunta);
    }
    // An EmptyResult is reported as a test failure with its message and gives an empty
    // PreparedReport, so later page assertions fail instead of std::get throwing.
    PreparedReport report(Opcoes op, Selection sel = {}, PerguntaHistorico pergunta = nullptr,
                          AdvancedFilter filtro = {}) {
        auto r = run(std::move(op), std::move(sel), std::move(pergunta), std::move(filtro));
        if (auto* e = std::get_if<EmptyResult>(&r)) ADD_FAILURE() << e->message;
        return std::holds_alternative<PreparedReport>(r) ? std::get<PreparedReport>(r) : PreparedReport{};
    }
    // Options with only the marked AIH numbers set; every other option keeps its default.
    static Opcoes marcadas(std::vector<std::string> n) {
        Opcoes o;
        o.aihsMarcadas = std::move(n);
        return o;
    }
};

int count(const std::vector<std::string>& v, const std::string& t) {
    return static_cast<int>(std::count(v.begin(), v.end(), t));
}
bool has(const std::vector<std::string>& v, const std::string& t) { return count(v, t) > 0; }
// The text printed right after a caption (reading order), empty when the caption is missing.
std::string after(const std::vector<std::string>& v, const std::string& caption) {
    // Only the first occurrence of the caption counts; a missing caption, or one printed last,
    // gives "<ausente>", so an expected "" tells a printed blank apart from an absent label.
    const auto it = std::find(v.begin(), v.end(), caption);
    return it == v.end() || it + 1 == v.end() ? std::string("<ausente>") : *(it + 1);
}

// "123" is padded to kCurta; the callback must be asked once either way: No reads only the current
// tables (the open AIH), Yes reads both.
TEST_F(Espelho, NumberIsPaddedAndTheHistoryAnswerChoosesTheTables) {
    const struct {
        bool sim;
        std::vector<std::string> situacoes;  // sorted
    } cases[] = {
        {false, {"SEM CRITICA"}},        // current tables only: the open month's AIH
        {true, {"OK", "SEM CRITICA"}},   // current and history together
    };
    Selection aberta;
    aberta.cmpt = kAberta;
    for (const auto& c : cases) {
        int perguntas = 0;
        Opcoes op;
        op.numeroAih = "123";
        // Captures c and perguntas by reference, so the answer follows the case and the call count
        // is checked after the run.
        const auto r = report(op, aberta, [&](const std::string& q, const std::string& t) {
            ++perguntas;
            EXPECT_EQ(q, "DESEJA PESQUISAR O HISTÓRICO?");
            EXPECT_EQ(t, "ZAVD");
            return c.sim;
        });
        EXPECT_EQ(perguntas, 1);
        ASSERT_EQ(r.pages.size(), c.situacoes.size()) << c.sim;
        std::vector<std::string> situacoes;
        for (std::size_t p = 0; p < r.pages.size(); ++p) {
            const auto t = r.texts(p);
            // The padded number prints as "000000000012-3" on every page, whichever table the AIH
            // came from.
            EXPECT_EQ(after(t, "Num AIH: "), "000000000012-3");
            situacoes.push_back(after(t, "Situação : "));
            // Each page's header shows its own AIH's competência: the open month's AIH is not
            // yet criticised, the history one is of January.
            EXPECT_TRUE(has(t, situacoes.back() == "SEM CRITICA" ? "Competência: 02/2012" : "Competência: 01/2012"))
                << situacoes.back();
        }
        // Sorted because the order between the current and the history page is not asserted.
        std::sort(situacoes.begin(), situacoes.end());
        EXPECT_EQ(situacoes, c.situacoes) << c.sim;
    }
    // The header prints the found AIH's competência, not the chosen one.
    Opcoes op;
    op.numeroAih = "123";
    // Chosen month 01/2012 and no callback: only the current-table AIH of 02/2012 is found.
    const auto t = report(op).allTexts();  // chosen 01/2012, found in the current tables only
    EXPECT_TRUE(has(t, "Competência: 02/2012"));
    EXPECT_FALSE(has(t, "Competência: 01/2012"));
}

TEST_F(Espelho, NumberNotFoundAndEmptySelectionAnswerWithTheirMessages) {
    Opcoes op;
    op.numeroAih = "999";
    // Even with the history answered Yes, the number is in neither table; the message has two
    // blanks before the number.
    auto r = run(op, {}, [](const std::string&, const std::string&) { return true; });
    ASSERT_TRUE(std::holds_alternative<EmptyResult>(r));
    EXPECT_EQ(std::get<EmptyResult>(r).message, "AIH  999 NÃO ENCONTRADA ");

    Selection vazio;
    vazio.cmpt = "201105";
    // 201105 has no AIH in either table, so the selection look-up answers with a message that is
    // not boxed.
    r = run({}, vazio);
    ASSERT_TRUE(std::holds_alternative<EmptyResult>(r));
    EXPECT_EQ(std::get<EmptyResult>(r).message, "SELEÇÃO EFETUADA NÃO ENCONTROU AIH");
    EXPECT_FALSE(std::get<EmptyResult>(r).box);
}

TEST_F(Espelho, SituationFollowsTheMonthAndTheCriticismState) {
    const struct {
        std::string numero;
        std::string cmpt;
        bool criticaFeita;
        std::string situacao;
        bool motivos;
    } cases[] = {
        {kAprovada, kHist, false, "OK", false},
        {kRejeitada, kHist, false, "REJEITADA", true}, // another month: AH_SITUACAO alone
        {kCurta, kAberta, false, "SEM CRITICA", false}, // the open month before criticism: no reasons
        {kCurta, kAberta, true, "REJEITADA", true},
    };
    // The control row persists across loop iterations, so each case sets or clears the criticism
    // timestamp itself.
    for (const auto& c : cases) {
        s.exec(c.criticaFeita ? "update TB_CONTROLE set CTR_TS_CRIT_TAB = current_timestamp"
                              : "update TB_CONTROLE set CTR_TS_CRIT_TAB = null");
        Selection sel;
        sel.cmpt = c.cmpt;
        const auto t = report(marcadas({c.numero}), sel).allTexts();
        EXPECT_EQ(after(t, "Situação : "), c.situacao) << c.numero;
        EXPECT_EQ(has(t, "MOTIVOS DE REJEIÇÃO : "), c.motivos) << c.numero << " " << c.criticaFeita;
    }
}

TEST_F(Espelho, RejectedShowsPreviaApprovedShowsApprovedValues) {
    // Marked as rejected then approved, yet pages follow AIH number order, so page 0 is the
    // approved one.
    const auto r = report(marcadas({kRejeitada, kAprovada}));
    ASSERT_EQ(r.pages.size(), 2u);
    const auto aprovada = r.texts(0), rejeitada = r.texts(1);
    EXPECT_EQ(after(rejeitada, "Num AIH: "), "351210000002-2");

    EXPECT_TRUE(has(rejeitada, "VALORES DA PRÉVIA : "));
    EXPECT_FALSE(has(rejeitada, "VALORES APROVADOS : "));
    EXPECT_TRUE(has(rejeitada, "03.03.14-TRATAMENTO DAS DOENCAS DO APARELHO RESPIRATORIO"));
    EXPECT_TRUE(has(rejeitada, "321,50"));
    EXPECT_EQ(after(rejeitada, "PROCEDIMENTO INCOMPATIVEL"), "0303140151");
    EXPECT_FALSE(has(rejeitada, "Observação : "));

    EXPECT_FALSE(has(aprovada, "VALORES DA PRÉVIA : "));
    EXPECT_TRUE(has(aprovada, "VALORES APROVADOS : "));
    // Two visible lines, yet this caption appears only once on the approved page.
    EXPECT_EQ(count(aprovada, "Serviço Hospitalar"), 1);
    EXPECT_TRUE(has(aprovada, "100,00"));
    EXPECT_TRUE(has(aprovada, "50,25"));
    EXPECT_TRUE(has(aprovada, "VALOR TOTAL : 150,25"));
    EXPECT_FALSE(has(aprovada, "MOTIVOS DE REJEIÇÃO : "));
    // Description, two blanks and the message complement, from the TB_HAIH_MSG row.
    EXPECT_EQ(after(aprovada, "Observação : "), "AIH COM PERMANENCIA MAIOR  12 DIAS");
}

TEST_F(Espelho, IdentificationBlockLabelsAndValues) {
    const auto t = report(marcadas({kAprovada})).allTexts();
    const struct {
        const char* rotulo;
        const char* valor;
    } cases[] = {
        {"Apresentação:", "01/2012"},
        {"Data autorização:", "05/01/2012"},
        {"Ver. MERAXI01:", "04.50"},
        {"CNES : ", "2077485"},
        {"Tipo doc. :  ", "CPF"},
        {"Data Nasc. : ", "14/02/1980"},
        {"Município : ", "São Paulo"},
        {"CEP : ", "01.310-100"},
        {"Muda Proc.?", "Sim"},
        {"Diag. principal: ", "J18"},
        {"Diag. secundário: ", ""},   // four blanks: no description either
        {"Solicitação de Liberação: ", ""},
        {"AIH anterior : ", ""},
        {"AIH posterior : ", "351210000009-9"},
        {"CRC : ", "CRC1"},
    };
    // after() takes the text printed next to each label, so the expected values also check label
    // spelling.
    for (const auto& c : cases) EXPECT_EQ(after(t, c.rotulo), c.valor) << c.rotulo;
    EXPECT_TRUE(has(t, "HOSPITAL ALFA"));
    EXPECT_TRUE(has(t, "PNEUMONIA"));
    // No sterilisation or delivery data in the fixture.
    EXPECT_FALSE(has(t, "Laqueadura / Vasectomia:"));
    EXPECT_FALSE(has(t, "Parto: "));
}

// Anonymising replaces eight fields with 96 stars each but keeps birth date, raw sex code and
// municipality.
TEST_F(Espelho, AnonymisedPatientKeepsBirthSexAndMunicipality) {
    Opcoes op = marcadas({kAprovada});
    op.semIdentificar = true;
    const auto t = report(op).allTexts();
    const std::string stars(96, '*');
    // Exactly eight starred texts, one per label checked below.
    EXPECT_EQ(count(t, stars), 8);
    for (const char* rotulo : {"Paciente : ", "Doc : ", "Prontuário: ", "Responsável pac. :  ", "Nome da Mãe : ",
                               "Endereço :  ", "Bairro:", "CEP : "})
        EXPECT_EQ(after(t, rotulo), stars) << rotulo;
    EXPECT_EQ(after(t, "Data Nasc. : "), "14/02/1980");
    EXPECT_EQ(after(t, "Sexo: "), "3");
    EXPECT_EQ(after(t, "Município : "), "São Paulo");
    // None of the real name, mother's name, district or record number may appear anywhere.
    for (const char* nome : {"MARIA DA SILVA", "JOANA DA SILVA", "CENTRO", "PR777"}) EXPECT_FALSE(has(t, nome)) << nome;
}

// Marked AIHs ignore the filter and print in number order (…1, …3, …4), not in the order they were
// marked.
TEST_F(Espelho, ThreeMarkedAihsInNumberOrderIgnoringTheFilter) {
    AdvancedFilter filtro;
    filtro.ativo = true;
    // The fragment ends in "and " because it is spliced in front of the report's own conditions,
    // as the SQL checked in FiltrarButtonAndStatementsByDepth shows.
    filtro.sql = " ah_cnes = '9999999' and ";  // would leave nothing
    filtro.texto = " CNES = '9999999'";
    const auto r = report(marcadas({kZerada, kOutroHospital, kAprovada}), {}, nullptr, filtro);
    ASSERT_EQ(r.pages.size(), 3u);
    const std::string esperados[] = {"351210000001-1", "351210000003-3", "351210000004-4"};
    for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(after(r.texts(p), "Num AIH: "), esperados[p]);

    // The same filter on a selection look-up leaves nothing.
    const auto vazio = run({}, {}, nullptr, filtro);
    EXPECT_TRUE(std::holds_alternative<EmptyResult>(vazio));
}

// All five January AIHs share manager and municipality, so only the hospital level narrows, to
// kOutroHospital's single page.
TEST_F(Espelho, SelectionDepthNarrowsTheAihs) {
    Selection porHospital;
    porHospital.cmpt = kHist;
    porHospital.gestor = {kSP, true};
    porHospital.municipio = {"355030", true};
    porHospital.hospital = {"2077396", true};
    // Each wider selection is the narrower one with its deepest level cleared.
    Selection porMunicipio = porHospital;
    porMunicipio.hospital = {};
    Selection porGestor = porMunicipio;
    porGestor.municipio = {};
    const struct {
        Selection sel;
        std::size_t paginas;
    } cases[] = {{{}, 5}, {porGestor, 5}, {porMunicipio, 5}, {porHospital, 1}};
    for (const auto& c : cases) EXPECT_EQ(report({}, c.sel).pages.size(), c.paginas);
}

TEST_F(Espelho, ProcedureLinesFrom500AreHiddenAndShadingAlternates) {
    const auto r = report(marcadas({kAprovada}));
    const auto t = r.texts(0);
    EXPECT_TRUE(has(t, "PROCEDIMENTOS REALIZADOS : "));
    // One procedure table heading per AIH page.
    EXPECT_EQ(count(t, "  Cmpt "), 1);
    EXPECT_EQ(count(t, "TRATAMENTO DE PNEUMONIA"), 4);  // requested, main and two lines
    EXPECT_FALSE(has(t, "0702050000"));
    EXPECT_FALSE(has(t, "500"));
    int cinzas = 0;
    // Counts grey rectangles by fill colour: with two visible lines only the first is shaded.
    for (const auto& item : r.pages[0].items)
        if (auto* rect = std::get_if<RectItem>(&item); rect && rect->fill == 0xD1D0D2) ++cinzas;
    EXPECT_EQ(cinzas, 1);  // line 1 grey, line 2 white
}

TEST_F(Espelho, AllZeroSumsPrintNoTotal) {
    const auto t = report(marcadas({kZerada})).allTexts();
    EXPECT_TRUE(has(t, "VALORES APROVADOS : "));
    EXPECT_TRUE(has(t, "0,00"));
    // rfind with position 0 is a prefix test, so no text may start with "VALOR TOTAL : ".
    EXPECT_FALSE(std::any_of(t.begin(), t.end(), [](const std::string& x) { return x.rfind("VALOR TOTAL : ", 0) == 0; }));
    // No value groups at all: the heading alone says so.
    const auto semGrupos = report(marcadas({kOutroHospital})).allTexts();
    EXPECT_TRUE(has(semGrupos, "ESTA AIH NÃO GERA VALORES APROVADOS"));
    EXPECT_FALSE(has(semGrupos, "VALORES APROVADOS : "));
}

TEST_F(Espelho, OpmAndCivilRegistryOnlyWhenTicked) {
    // Neither option is set here, so the OPM section must be absent.
    EXPECT_FALSE(has(report(marcadas({kAprovada})).allTexts(), "DADOS DE OPM : "));
    Opcoes op = marcadas({kAprovada});
    op.dadosOpm = true;
    op.registroCivil = true;
    const auto t = report(op).allTexts();
    EXPECT_TRUE(has(t, "DADOS DE OPM : "));
    EXPECT_EQ(after(t, "CNPJ Fabricante"), "1");            // OPM_LINHA without leading zeros
    EXPECT_TRUE(has(t, "01234567000189"));                   // supplier's CNPJ keeps its zeros
    EXPECT_TRUE(has(t, "987654000100"));
    EXPECT_TRUE(has(t, "456"));
    EXPECT_TRUE(has(t, "DADOS DE REGISTRO CIVIL : "));
    // The name field keeps the leading zero that the numeric fields below drop.
    EXPECT_EQ(after(t, "Nome:"), "0BEBE DA SILVA");          // the name keeps its zeros
    EXPECT_EQ(after(t, "Livro:"), "12");
    EXPECT_EQ(after(t, "N. DN:"), "12345678");
    EXPECT_EQ(after(t, "Data Emissão:"), "08/01/2012");
    EXPECT_EQ(after(t, "Matricula:"), "99");
}

// With criticism done and no callback, the full number is read from the current tables only, where
// kCurta is rejected and carries its current warning.
TEST_F(Espelho, WarningsReadTheTableThatHoldsTheAih) {
    s.exec("update TB_CONTROLE set CTR_TS_CRIT_TAB = current_timestamp");
    Opcoes op;
    op.numeroAih = "0000000000123";
    const auto t = report(op).allTexts();  // no callback: No, current tables
    EXPECT_TRUE(has(t, "Advertência : PROCEDIMENTO INCOMPATIVEL"));
    EXPECT_EQ(after(t, "Situação : "), "REJEITADA");

    // A month read from the history tables prints the warnings of the history table.
    insert("TB_HADV", {{"AD_OE_GESTOR", kSP}, {"AD_SEQ_PRINC", std::int64_t{1}}, {"AD_CMPT", kHist},
                       {"AD_NUM_AIH", kAprovada}, {"AD_CNES", "2077485"}, {"AD_PA_INDX", std::int64_t{1}},
                       {"AD_COD", "030003"}, {"AD_NO_ARQ_REMESSA", "R"}});
    // A history month prints TB_HADV's warning once and none of TB_ADV's.
    const auto h = report(marcadas({kAprovada})).allTexts();
    EXPECT_EQ(count(h, "Advertência : IDADE INVALIDA"), 1);
    EXPECT_FALSE(has(h, "Advertência : PROCEDIMENTO INCOMPATIVEL"));
}

// Four of January's five AIHs have CNES 2077485; the filter text must print once in each page's
// footer.
TEST_F(Espelho, FilterInForcePrintsInEveryPageFooter) {
    AdvancedFilter filtro;
    filtro.ativo = true;
    filtro.sql = " ah_cnes = '2077485' and ";
    filtro.texto = " CNES = '2077485'";
    const auto r = report({}, {}, nullptr, filtro);
    ASSERT_EQ(r.pages.size(), 4u);  // every AIH of January but the other hospital's
    for (std::size_t p = 0; p < r.pages.size(); ++p) EXPECT_EQ(count(r.texts(p), "FILTRO :  CNES = '2077485'"), 1) << p;
    // Without a filter the footer carries the caption alone.
    const auto sem = report(marcadas({kAprovada}));
    // Without a filter the footer still prints the caption once, with nothing after it.
    EXPECT_EQ(count(sem.texts(0), "FILTRO : "), 1);
}

TEST_F(Espelho, ReasonWithoutDescriptionPrintsItsCode) {
    // Code 777777 has no TB_C_D row, so it must print with the not-found marker while the existing
    // reason still prints once.
    insert("TB_HERR", {{"ER_OE_GESTOR", kSP}, {"ER_SEQ_PRINC", std::int64_t{2}}, {"ER_CMPT", kHist},
                       {"ER_NUM_AIH", kRejeitada}, {"ER_CNES", "2077485"}, {"ER_PA_INDX", std::int64_t{2}},
                       {"ER_COD", "777777"}, {"ER_COMPL", "X"}});
    const auto t = report(marcadas({kRejeitada})).allTexts();
    EXPECT_EQ(count(t, "PROCEDIMENTO INCOMPATIVEL"), 1);
    EXPECT_EQ(count(t, "777777 - ** NAO ENCONTRADO **"), 1);
}

TEST_F(Espelho, OpmHeadingGoesWithTheFirstOpmRecord) {
    // The only OPM record belongs to line 2.
    s.exec("update TB_HOPM set OPM_INDX = 2, OPM_LINHA = '002'");
    Opcoes op = marcadas({kAprovada});
    op.dadosOpm = true;
    const auto t = report(op).allTexts();
    EXPECT_EQ(count(t, "DADOS DE OPM : "), 1);
    EXPECT_EQ(after(t, "CNPJ Fabricante"), "2");
    EXPECT_TRUE(has(t, "01234567000189"));
}

// However many AIHs a run prints, each of its statements is prepared once: preparing the
// details again for every page is what made a month's mirror slow. A whole month and marked
// AIHs, with every optional section.
TEST_F(Espelho, EachStatementIsPreparedOnceARun) {
    // vezes maps each prepared SQL text to how many times it was prepared; every count must end at
    // 1.
    struct Contador : db::PrepareObserver {
        std::map<std::string, int> vezes;
        void prepared(const std::string& sql, const std::string&) override { ++vezes[sql]; }
    };
    Opcoes tudo;
    tudo.dadosOpm = true;
    tudo.registroCivil = true;
    Opcoes tres = tudo;
    tres.aihsMarcadas = {kAprovada, kRejeitada, kZerada};
    const struct {
        const char* nome;
        Opcoes opcoes;
        std::size_t paginas;
    } casos[] = {{"mes inteiro", tudo, 5}, {"tres marcadas", tres, 3}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Contador contador;
        const auto r = report(c.opcoes);
        EXPECT_EQ(r.pages.size(), c.paginas);
        // Requires that some statement was counted, so an empty map cannot pass the per-statement
        // check.
        EXPECT_FALSE(contador.vezes.empty());
        for (const auto& [sql, n] : contador.vezes) EXPECT_EQ(n, 1) << sql;
    }
}

TEST(EspelhoRegras, FiltrarButtonAndStatementsByDepth) {
    // Enabled only for an empty first argument with the second true, as the three cases show.
    EXPECT_TRUE(filtrarHabilitado("", true));
    EXPECT_FALSE(filtrarHabilitado("1", true));
    EXPECT_FALSE(filtrarHabilitado("", false));
    // Blanks are trimmed and the number left-padded with zeros to thirteen digits.
    EXPECT_EQ(numeroCompleto(" 123 "), "0000000000123");

    Selection sel;
    sel.cmpt = "201201";
    // The quote in the code is doubled in the SQL, 'M35''5030', so it stays inside the string
    // literal.
    sel.gestor = {"M35'5030", true};
    const std::string sql = TDMLAIH14::sqlAihPorSelecao(sel, {}, true, {});
    EXPECT_EQ(sql, "select * from TB_HAIH WHERE AH_CMPT =  '201201' and  AH_OE_GESTOR = 'M35''5030' order by AH_NUM_AIH, AH_OE_GESTOR, AH_SEQ");
    Selection jan;
    jan.cmpt = "201201";
    AdvancedFilter pa;
    pa.ativo = true;
    pa.usaPA = true;
    pa.sql = " tb_aih.ah_sexo = '1' and ";
    // With usaPA the history query joins tb_haih and tb_hpa, keeps distinct AIHs, and splices the
    // filter text verbatim in front of the month condition.
    EXPECT_EQ(TDMLAIH14::sqlAihPorSelecao(jan, pa, true, {}),
              "select distinct tb_haih.* from tb_haih , tb_hpa where  tb_haih.ah_sexo = '1' and  AH_CMPT = '201201' "
              "order by AH_NUM_AIH, AH_OE_GESTOR, AH_SEQ");
    // With marked numbers each one is ORed in brackets against TB_AIH, and the active filter does
    // not appear in the statement.
    EXPECT_EQ(TDMLAIH14::sqlAihPorSelecao(jan, pa, false, {"1", "2"}),
              "select * from TB_AIH WHERE (  AH_NUM_AIH = '1' or  AH_NUM_AIH = '2' ) and  AH_CMPT = '201201' order by "
              "AH_NUM_AIH, AH_OE_GESTOR, AH_SEQ");
    // Sums read the chosen tables in both halves.
    const std::string hist = TDMLAIH14::sqlSoma(kTiposValor[0], Tabelas::Historico);
    EXPECT_EQ(hist.find("tb_pa "), std::string::npos);
    EXPECT_NE(hist.find("UNION"), std::string::npos);
}

} // namespace
