// "Dados da AIH (Configurável)" on a small consolidated database: each admission's chosen fields
// flowed into 132-character lines, the value of an admission the sum of its own lines (manager,
// competência and sequence), the value totals by CNES, municipality and manager only when the
// value is printed, hospitals of two managers sharing a CNES kept apart, the advanced filter on
// procedure lines printing an admission once, the open month read from the current tables.
#include "db/session.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih25/dados_aih.hpp"
#include "reports/registry.hpp"
#include "support/db_fixture.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;
using namespace zav::reports;
using test::lines::Aih;

const std::string kSP = "M355030000", kE = "E355030000";
const std::string kMun = "355030";
const std::string kAlfa = "2077485", kBeta = "2077396";
const std::string kColecisto = "0407010010", kArtro = "0408050012";

using Linha = std::vector<std::string>;

class DadosAih : public test::FullDatabaseTest {
protected:
    void SetUp() override {
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'N', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS SAO PAULO')", {{"c", kSP}});
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SES SAO PAULO')", {{"c", kE}});
        test::lines::hospital(s, kSP, kAlfa, "HOSPITAL ALFA", kMun);
        test::lines::hospital(s, kSP, kBeta, "HOSPITAL BETA", kMun);
        test::lines::hospital(s, kE, kAlfa, "HOSPITAL ESTADUAL ALFA", kMun);
        procedimento(kColecisto, "COLECISTECTOMIA ANTIGA", "200801", "201112");
        procedimento(kColecisto, "COLECISTECTOMIA", "201201", "999999");
        procedimento(kArtro, "ARTROPLASTIA TOTAL", "200801", "999999");
        s.exec("insert into TB_C_D (C_D_COD_TAB, C_D_COD_ITEM, C_D_CMPT_INI, C_D_CMPT_FIM, C_D_DESCRICAO) values "
               "('0023', '00000012', '200801', '999999', 'ALTA CURADO')");

        // 201201, concluded: the history tables.
        add({kSP, 1, "201201", "3512100000001", kAlfa, kMun, kColecisto}, {100.00, 50.25}, "MARIA", "20120105", "12");
        add({kSP, 2, "201201", "3512100000002", kAlfa, kMun, kArtro, "1"}, {}, "JOSE", "20120110", "99");
        add({kSP, 3, "201201", "3512100000003", kBeta, kMun, kArtro}, {200.00}, "ANA", "2012011", "12");
        // The other manager: the same CNES and the same AIH number.
        add({kE, 1, "201201", "3512100000001", kAlfa, kMun, kColecisto}, {30.00}, "PEDRO", "20120120", "12");
        // A line of another month under the same manager and sequence belongs to that month.
        test::lines::linha(s, {kSP, 1, "201203", "3512100000301", kAlfa, kMun, kColecisto}, 1, 9999.00);
        // The open month in the current tables.
        add({kSP, 1, "201202", "3512100000201", kAlfa, kMun, kArtro}, {42.00}, "LUIZA", "20120201", "12", false);
    }

    void procedimento(const std::string& cod, const std::string& nome, const char* ini, const char* fim) {
        s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) "
               "values (:c, :n, :i, :f)",
               {{"c", cod}, {"n", nome}, {"i", std::string(ini)}, {"f", std::string(fim)}});
    }

    void add(const Aih& a, const std::vector<double>& valores, const std::string& nome, const std::string& internacao,
             const std::string& motivo, bool historico = true) {
        test::lines::aih(s, a, historico);
        s.exec(std::string("update ") + (historico ? "TB_HAIH" : "TB_AIH") +
                   " set AH_PACIENTE_NOME = :n, AH_DT_INTERNACAO = :d, AH_MOT_SAIDA = :m where AH_OE_GESTOR = :g and "
                   "AH_SEQ = :s and AH_CMPT = :c",
               {{"n", nome}, {"d", internacao}, {"m", motivo}, {"g", a.gestor}, {"s", a.seq}, {"c", a.cmpt}});
        std::int64_t i = 0;
        for (double v : valores) test::lines::linha(s, a, ++i, v, historico);
    }

    RunResult run(const std::vector<std::string>& legendas, Selection sel, AdvancedFilter filtro = {}) {
        ReportDefinition d;
        d.code = laih25::kCodigo;
        d.filterFooter = true;
        laih25::monta(d, laih25::camposDe(legendas), filtro);
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.filtro = filtro;
        ctx.cmptAberta = "201202";
        ctx.caption = "Dados da AIH (Configurável)";
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        return runReport(d, ctx);
    }

    // The printed lines of admissions (their number first), of their continued text and of the
    // totals, in print order.
    std::vector<Linha> linhas(const std::vector<std::string>& legendas, Selection sel, AdvancedFilter filtro = {}) {
        const auto r = run(legendas, sel, filtro);
        EXPECT_TRUE(std::holds_alternative<PreparedReport>(r));
        std::vector<Linha> out;
        if (const auto* pr = std::get_if<PreparedReport>(&r))
            for (const auto& l : test::lines::linesOf(*pr)) {
                const std::string& t = l.texts.front();
                const bool cabecalho = t.rfind("Gestor", 0) == 0 || t.rfind("Munic", 0) == 0 || t.rfind("FILTRO", 0) == 0;
                if ((t.size() == 13 && t.rfind("35", 0) == 0) || t.rfind("Total", 0) == 0 ||
                    (!cabecalho && t.find(" : ") != std::string::npos))
                    out.push_back(l.texts);
            }
        return out;
    }
};

Selection selecao(const std::string& cmpt, const std::string& g = {}, const std::string& m = {},
                  const std::string& h = {}) {
    Selection s;
    s.cmpt = cmpt;
    if (!g.empty()) s.gestor = {g, true};
    if (!m.empty()) s.municipio = {m, true};
    if (!h.empty()) s.hospital = {h, true};
    return s;
}

const std::vector<std::string> kDefinicao = {"SITUACAO",        "NOME PACIENTE",   "VALOR AIH",
                                             "PROCEDIMENTO PRINCIPAL", "PROCEDIMENTO PRINCIPAL(COD)",
                                             "DATA INTERNACAO", "MOTIVO SAIDA"};

// A flowed line left behind by the next piece: padded with blanks to 132 characters.
std::string cheia(const std::string& l) {
    return l + std::string(l.size() < 132 ? 132 - l.size() : 0, ' ');
}

// The two lines of an admission whose pieces fit in two, for the definition above.
Linha primeira(const std::string& aih, const std::string& situacao, const std::string& nome, const std::string& valor,
               const std::string& proc) {
    return {aih, cheia("SITUACAO : " + situacao + "      NOME PACIENTE : " + nome + "      VALOR AIH : " + valor +
                       "      PROCEDIMENTO PRINCIPAL : " + proc + "      ")};
}
Linha segunda(const std::string& cod, const std::string& data, const std::string& motivo) {
    return {"PROCEDIMENTO PRINCIPAL(COD) : " + cod + "      DATA INTERNACAO : " + data + "      MOTIVO SAIDA : " +
            motivo + "      "};
}

TEST_F(DadosAih, FlowedFieldsAndValueTotalsOfTheMonth) {
    const std::vector<Linha> esperadas = {
        // The state manager: its own AIH of the shared number and CNES.
        primeira("3512100000001", "OK       ", "PEDRO", "         30,00", "COLECISTECTOMIA"),
        segunda(kColecisto, "20/01/2012", "ALTA CURADO"),
        {"Total CNES", "         30,00"},
        {"Total Municipio ", "         30,00"},
        {"Total Gestor", "         30,00"},
        // The municipal manager: BETA (a date that is not AAAAMMDD prints as it is), then ALFA
        // with a rejected AIH without lines (value zero, unknown exit reason).
        primeira("3512100000003", "OK       ", "ANA", "        200,00", "ARTROPLASTIA TOTAL"),
        segunda(kArtro, "2012011", "ALTA CURADO"),
        {"Total CNES", "        200,00"},
        primeira("3512100000001", "OK       ", "MARIA", "        150,25", "COLECISTECTOMIA"),
        segunda(kColecisto, "05/01/2012", "ALTA CURADO"),
        // One character too many for the first line: the procedure's piece opens the second,
        // and the exit reason a third.
        {"3512100000002", cheia("SITUACAO : REJEITADA      NOME PACIENTE : JOSE      VALOR AIH :           0,00      ")},
        {cheia("PROCEDIMENTO PRINCIPAL : ARTROPLASTIA TOTAL      PROCEDIMENTO PRINCIPAL(COD) : " + kArtro +
               "      DATA INTERNACAO : 10/01/2012      ")},
        {"MOTIVO SAIDA : ** NAO ENCONTRADO **      "},
        {"Total CNES", "        150,25"},
        {"Total Municipio ", "        350,25"},
        {"Total Gestor", "        350,25"},
    };
    EXPECT_EQ(linhas(kDefinicao, selecao("201201")), esperadas);

    // The headings of the groups; the spreadsheet rows hold the values as printed, trimmed.
    const auto pr = std::get<PreparedReport>(run(kDefinicao, selecao("201201")));
    ASSERT_TRUE(pr.data);
    std::vector<std::string> planilha;
    pr.data->forEach([&](const std::vector<db::Value>& v) {
        std::string l;
        for (const auto& x : v)
            l += (l.empty() ? "" : "|") + (std::holds_alternative<std::string>(x) ? std::get<std::string>(x)
                                           : std::holds_alternative<double>(x)    ? std::to_string(std::get<double>(x))
                                                                                  : std::string("?"));
        planilha.push_back(l);
    });
    ASSERT_EQ(planilha.size(), 4u);
    EXPECT_EQ(planilha[0], "E355030000|355030|2077485|3512100000001|OK|PEDRO|30.000000|COLECISTECTOMIA|0407010010|"
                           "20/01/2012|ALTA CURADO");
    EXPECT_EQ(planilha[3], "M355030000|355030|2077485|3512100000002|REJEITADA|JOSE|0.000000|ARTROPLASTIA TOTAL|"
                           "0408050012|10/01/2012|** NAO ENCONTRADO **");
    ASSERT_EQ(pr.pages.size(), 2u);  // a page per manager
    // Landscape: 132 characters of the fixed-pitch text (0.6 em each) fit beside the AIH number.
    EXPECT_EQ(pr.setup.orientation, Orientation::Landscape);
    for (const auto& item : pr.pages[0].items)
        if (const auto* t = std::get_if<TextItem>(&item); t && t->font.family == "Courier New" && t->align == Align::Left) {
            EXPECT_LE(t->x + 132 * 0.6 * t->font.pointSize * 96 / 72, pr.setup.width()) << t->text;
        }
    const auto todas = test::lines::linesOf(pr);
    for (const std::string t : {"Gestor : E355030000 - SES SAO PAULO", "CNES: 2077485 - HOSPITAL ESTADUAL ALFA",
                                "Gestor : M355030000 - SMS SAO PAULO", "CNES: 2077396 - HOSPITAL BETA"})
        EXPECT_FALSE(test::lines::lineStarting(todas, t).empty()) << t;
}

TEST_F(DadosAih, SelectionsAndMonths) {
    struct Caso {
        const char* nome;
        Selection sel;
        std::vector<std::string> aihs;  // AIH numbers and totals' values, in print order
    };
    const std::vector<Caso> casos = {
        // The shared CNES under the municipal manager: not the state manager's AIH.
        {"hospital comum do municipal", selecao("201201", kSP, kMun, kAlfa),
         {"3512100000001", "3512100000002", "        150,25", "        150,25", "        150,25"}},
        {"hospital comum do estadual", selecao("201201", kE, kMun, kAlfa),
         {"3512100000001", "         30,00", "         30,00", "         30,00"}},
        // The open month: the current tables.
        {"mes aberto", selecao("201202"), {"3512100000201", "         42,00", "         42,00", "         42,00"}},
    };
    for (const auto& c : casos) {
        std::vector<std::string> vistos;
        for (const auto& l : linhas(kDefinicao, c.sel)) {
            if (l.front().find(" : ") != std::string::npos) continue;
            vistos.push_back(l.front().rfind("Total", 0) == 0 ? l.back() : l.front());
        }
        EXPECT_EQ(vistos, c.aihs) << c.nome;
    }
}

TEST_F(DadosAih, WithoutTheValueNoTotalsAndNoProcedureLinesRead) {
    const std::vector<std::string> semValor = {"NOME PACIENTE", "SITUACAO"};
    const auto l = linhas(semValor, selecao("201201", kSP));
    ASSERT_EQ(l.size(), 3u);
    for (const auto& x : l) EXPECT_NE(x.front().rfind("Total", 0), 0u) << x.front();
    EXPECT_EQ(l[0], (Linha{"3512100000003", "NOME PACIENTE : ANA      SITUACAO : OK             "}));
    EXPECT_EQ(laih25::consulta(laih25::camposDe(semValor), {}).find("tb_pa"), std::string::npos);
}

TEST_F(DadosAih, FilterOnProcedureLinesPrintsEachAdmissionOnce) {
    // As the advanced filter writes a performed-procedure condition.
    AdvancedFilter f;
    f.ativo = true;
    f.usaPA = true;
    f.sql = " pa_oe_gestor = ah_oe_gestor and pa_seq_princ = ah_seq and pa_num_aih = ah_num_aih and pa_cmpt = ah_cmpt "
            "and pa_procedimento = '" + kColecisto + "' and ";
    f.texto = " Proced Realizado = '" + kColecisto + "'";
    std::vector<std::string> aihs;
    for (const auto& l : linhas({"VALOR AIH"}, selecao("201201"), f))
        if (l.front().rfind("35", 0) == 0) aihs.push_back(l.front() + " " + l.back());
    // MARIA's AIH has two such lines: printed once with its whole value.
    EXPECT_EQ(aihs, (std::vector<std::string>{"3512100000001 VALOR AIH :          30,00      ",
                                              "3512100000001 VALOR AIH :         150,25      "}));
    // The page footer names the filter.
    const auto pr = std::get<PreparedReport>(run({"VALOR AIH"}, selecao("201201"), f));
    EXPECT_FALSE(test::lines::lineStarting(test::lines::linesOf(pr), "FILTRO : " + f.texto).empty());
}

TEST_F(DadosAih, CaptionsNeverReachTheStatement) {
    std::vector<std::string> todas;
    for (const auto& c : laih25::campos()) todas.emplace_back(c.legenda);
    const std::string sql = laih25::consulta(laih25::camposDe(todas), {});
    for (const auto& c : laih25::campos()) {
        if (c.conversao != laih25::Conversao::Valor) { EXPECT_NE(sql.find(std::string(c.coluna)), std::string::npos); }
        const std::string l(c.legenda);
        if (l.find_first_of(" (/") != std::string::npos) { EXPECT_EQ(sql.find(l), std::string::npos) << l; }
    }
    // Every field at once runs (the registered report without a stored definition).
    RunContext ctx{s};
    ctx.selection = selecao("201201");
    ctx.cmptAberta = "201202";
    EXPECT_TRUE(std::holds_alternative<PreparedReport>(runReport(laih25::kCodigo, ctx)));
    for (const std::vector<std::string>& ruim :
         {std::vector<std::string>{"SITUACAO", "AH_SITUACAO"}, {"NOME PACIENTE' or 1=1 --"}, {"SITUACAO/**/"}}) {
        try {
            laih25::camposDe(ruim);
            ADD_FAILURE() << ruim.back();
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("definição inválida: ", 0), 0u) << e.what();
        }
    }
}

} // namespace
