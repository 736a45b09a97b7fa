// The production reports by executor and credit receiver on a small month of known lines: each
// line has a value of its own power of two (in cents), so a report's printed manager total tells
// exactly which lines it listed. The table below says which reports list each line; the
// classification says which single report accounts for it, and the month splits among those
// reports, every line once, apart from the lines no report accounts for.
#include "db/session.hpp"
#include "reports/framework/data_table.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/lter/producao.hpp"
#include "reports/registry.hpp"
#include "support/db_fixture.hpp"
#include "support/printed_rows.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

namespace {

using namespace zav;
using namespace zav::reports;
using lter::Credito;
using lter::Executor;

const std::string kG = "E355030000", kM = "M355030000", kMun = "355030", kH = "2000001", kCmpt = "201201";
const std::string kP = "700000000000001";  // a professional
const std::string kJ = "10000000000001";   // a company (CNPJ)
const std::string kT = "10000000000002";   // an outside establishment
const std::string kK = "10000000000003";   // an outside establishment that is a cooperative
const std::string kZ15(15, '0'), kZ14(14, '0');
const std::string kProprio7 = "0000000" + kH, kProprio8 = "00000000" + kH;

struct Caso {
    const char* nome;
    std::string pfI, pfDoc, pjI, pjDoc, crI, crDoc;
    std::set<std::string> listam;  // the reports that list the line
    const char* conta;             // the report that accounts for it ("" none)
    std::string gestor = kG, cmpt = kCmpt, situacao = "0", tipoValor = "2";
};

// Line i is worth 2^i cents; its AIH is its own (sequence i + 1).
const std::vector<Caso>& casos() {
    static const std::vector<Caso> c = {
        {"PF com cessao a PF", "1", kP, "0", kZ14, "1", kP, {"LTER14"}, "LTER14"},
        {"PF sem cessao", "2", kP, "0", kZ14, "5", kProprio8, {"LTER19", "LTER17"}, "LTER19"},
        {"PJ com cessao", "0", kZ15, "3", kJ, "3", "0" + kJ, {"LTER16"}, "LTER16"},
        {"PJ sem cessao", "0", kZ15, "3", kJ, "5", kProprio8, {"LTER15", "LTER17"}, "LTER15"},
        {"CNES terceiro com cessao", "0", kZ15, "5", kT, "5", "0" + kT, {"LTER22"}, "LTER22"},
        {"CNES terceiro sem cessao", "0", kZ15, "5", kT, "5", kProprio8, {"LTER21", "LTER17"}, "LTER21"},
        {"cooperativa com cessao", "2", kP, "5", kK, "5", "0" + kK, {"LTER22", "LTER20"}, "LTER22"},
        {"cooperativa sem cessao", "2", kP, "5", kK, "5", kProprio8, {"LTER21", "LTER17", "LTER20"}, "LTER21"},
        {"CNES do hospital", "0", kZ15, "5", kProprio7, "5", kProprio8, {"LTER18"}, "LTER18"},
        {"medico funcionario", "1", kP, "5", kProprio7, "5", kProprio8, {"LTER18", "LTER23"}, "LTER18"},
        {"ninguem executou", "0", kZ15, "0", kZ14, "5", kProprio8, {}, ""},
        {"PF com cessao a PJ", "1", kP, "0", kZ14, "3", "0" + kJ, {}, ""},
        {"PJ com profissional sem cessao", "1", kP, "3", kJ, "5", kProprio8, {"LTER17"}, ""},
        // The credit kind says company, the document says the hospital: both company reports list it.
        {"PJ credito 3 com documento do hospital", "0", kZ15, "3", kJ, "3", kProprio8, {"LTER15", "LTER16"}, "LTER16"},
        {"PF sem tipo com documento", "0", kP, "0", kZ14, "5", kProprio8, {"LTER19"}, ""},
        {"CNES de outro hospital", "0", kZ15, "5", "00000002000002", "5", kProprio8, {"LTER21", "LTER17"}, "LTER21"},
        {"PF com cessao, valor SH", "2", kP, "0", kZ14, "2", kP, {"LTER14"}, "LTER14", kG, kCmpt, "0", "1"},
        // Not the month's approved production: a rejected AIH, another month.
        {"AIH rejeitada", "1", kP, "0", kZ14, "1", kP, {}, nullptr, kG, kCmpt, "1"},
        {"outro mes", "1", kP, "0", kZ14, "1", kP, {}, nullptr, kG, "201202"},
        // The other manager, same CNES and AIH sequence numbers.
        {"outro gestor, CNES do hospital", "0", kZ15, "5", kProprio7, "5", kProprio8, {"LTER18"}, "LTER18", kM},
    };
    return c;
}

const std::vector<std::string> kRelatorios = {"LTER14", "LTER15", "LTER16", "LTER17", "LTER18",
                                              "LTER19", "LTER20", "LTER21", "LTER22", "LTER23"};

long long centavos(std::size_t i) { return 1LL << i; }

class Producao : public test::FullDatabaseTest {
protected:
    void SetUp() override {
        const auto& cs = casos();
        for (std::size_t i = 0; i < cs.size(); ++i) {
            const Caso& c = cs[i];
            const std::int64_t seq = static_cast<std::int64_t>(i) + 1;
            const std::string aih = "3512100" + std::to_string(100000 + i);
            s.exec("insert into tb_haih (ah_oe_gestor, ah_seq, ah_cmpt, ah_num_aih, ah_cnes, ah_mun_hosp, ah_situacao) "
                   "values (:g, :s, :c, :n, :h, :m, :st)",
                   {{"g", c.gestor}, {"s", seq}, {"c", c.cmpt}, {"n", aih}, {"h", kH}, {"m", kMun}, {"st", c.situacao}});
            s.exec("insert into tb_hpa (pa_oe_gestor, pa_seq_princ, pa_indx, pa_cmpt, pa_num_aih, pa_cnes, pa_valor, "
                   "pa_ind_tipo_valor, pa_pf_ident, pa_pf_doc, pa_pj_ident, pa_pj_doc, pa_credito_ident, pa_credito_doc, "
                   "pa_complexidade, pa_financiamento, pa_tipo_faec) values (:g, :s, 1, :c, :n, :h, :v, :t, :pfi, :pfd, "
                   ":pji, :pjd, :cri, :crd, '02', '06', '000000')",
                   {{"g", c.gestor}, {"s", seq}, {"c", c.cmpt}, {"n", aih}, {"h", kH},
                    {"v", static_cast<double>(centavos(i)) / 100.0}, {"t", c.tipoValor}, {"pfi", c.pfI},
                    {"pfd", c.pfDoc}, {"pji", c.pjI}, {"pjd", c.pjDoc}, {"cri", c.crI}, {"crd", c.crDoc}});
        }
        for (const std::string& g : {kG, kM})
            s.exec("insert into tb_ha (ha_oe_gestor, ha_cnes, ha_cmpt_ini, ha_cmpt_fim, ha_razao, ha_mn_cod) "
                   "values (:g, :h, '200801', '999999', :r, :m)",
                   {{"g", g}, {"h", kH}, {"r", "HOSPITAL DO " + g}, {"m", kMun}});
        // Third parties of the month: the company, the outside establishment and the cooperative;
        // the cooperative registered twice in the month (two validity rows that overlap).
        const char* tc[][4] = {{"3", "3", "200801", "999999"}, {"5", "2", "200801", "999999"},
                               {"5", "4", "200801", "999999"}, {"5", "4", "201201", "201201"}};
        const std::string docs[] = {"0" + kJ, "0" + kT, "0" + kK, "0" + kK};
        for (int i = 0; i < 4; ++i)
            s.exec("insert into tb_tc (tc_oe_gestor, tc_ident, tc_doc, tc_cmpt_ini, tc_cmpt_fim, tc_descricao, tc_tipo) "
                   "values (:g, :i, :d, :a, :b, :n, :t)",
                   {{"g", kG}, {"i", tc[i][0]}, {"d", docs[i]}, {"a", tc[i][2]}, {"b", tc[i][3]},
                    {"n", "TERCEIRO " + std::to_string(i)}, {"t", tc[i][1]}});
        s.commit();
    }

    RunResult run(const std::string& code, const std::string& cmpt = kCmpt, OptionValues options = {},
                  const std::string& gestor = "") {
        RunContext ctx{s};
        ctx.selection.cmpt = cmpt;
        if (!gestor.empty()) ctx.selection.gestor = {gestor, true};
        ctx.cmptAberta = "201212";  // both months read the history tables
        ctx.caption = code;
        ctx.options = std::move(options);
        ctx.impressoEm = db::Timestamp{2012, 5, 2, 9, 0, 0, 0};
        return runReport(code, ctx);
    }

    // The amounts printed on each manager's total line, added up (SP and SH together).
    static long long totalImpresso(const PreparedReport& r) {
        long long t = 0;
        for (const auto& row : test::printedRows(r))
            if (!row.texts.empty() && std::regex_search(row.texts.front(), std::regex("^(TOTAL GESTOR|T O T A L +GESTOR)")))
                for (const auto& x : row.texts)
                    if (test::looksLikeMoney(x)) t += test::printedCents(x);
        return t;
    }

    // The lines whose value a report's totals hold.
    std::set<std::string> listadas(const std::string& code, OptionValues options = {}) {
        std::set<std::string> out;
        const RunResult r = run(code, kCmpt, std::move(options));
        if (std::holds_alternative<EmptyResult>(r)) return out;
        const long long total = totalImpresso(std::get<PreparedReport>(r));
        long long explicado = 0;
        for (std::size_t i = 0; i < casos().size(); ++i)
            if (total & centavos(i)) {
                out.insert(casos()[i].nome);
                explicado += centavos(i);
            }
        EXPECT_EQ(total, explicado) << code;
        return out;
    }
};

TEST_F(Producao, CadaRelatorioListaAsLinhasDaTabela) {
    for (const auto& code : kRelatorios) {
        std::set<std::string> esperadas;
        for (const auto& c : casos())
            if (c.listam.count(code)) esperadas.insert(c.nome);
        EXPECT_EQ(listadas(code), esperadas) << code;
    }
    // The cooperative report lists the same lines in either grouping.
    OptionValues porCooperativa;
    porCooperativa.set("agrupamento", "cooperativa");
    EXPECT_EQ(listadas("LTER20", porCooperativa), listadas("LTER20"));
}

TEST_F(Producao, AClassificacaoApontaUmRelatorioQueListaALinha) {
    for (std::size_t i = 0; i < casos().size(); ++i) {
        const Caso& c = casos()[i];
        if (!c.conta) continue;  // not the month's approved production
        lter::LinhaProducao l{c.pfI, c.pfDoc, c.pjI, c.pjDoc, c.crI, c.crDoc, kH, c.pjDoc == kK};
        const std::string r = lter::relatorioDaClasse(lter::classifica(l));
        EXPECT_EQ(r, c.conta) << c.nome;
        if (!r.empty()) { EXPECT_TRUE(c.listam.count(r)) << c.nome; }
    }
}

// The reports that account for the lines split the month's approved production: their printed
// totals add up to it, less the lines no report accounts for, and no line is counted by two of
// them but the one whose credit kind and document disagree.
TEST_F(Producao, OsRelatoriosDeUmMesRepartemAProducao) {
    const std::vector<std::string> contas = {"LTER14", "LTER15", "LTER16", "LTER18", "LTER19", "LTER21", "LTER22"};
    std::map<std::string, int> vezes;
    long long soma = 0;
    for (const auto& code : contas) {
        const RunResult r = run(code);
        ASSERT_TRUE(std::holds_alternative<PreparedReport>(r)) << code;
        soma += totalImpresso(std::get<PreparedReport>(r));
        for (const auto& nome : listadas(code)) ++vezes[nome];
    }
    long long producao = 0, semRelatorio = 0, duplicado = 0;
    for (std::size_t i = 0; i < casos().size(); ++i) {
        const Caso& c = casos()[i];
        if (!c.conta) continue;
        producao += centavos(i);
        if (vezes[c.nome] == 0) semRelatorio += centavos(i);
        if (vezes[c.nome] > 1) duplicado += centavos(i);
        EXPECT_LE(vezes[c.nome], c.nome == std::string("PJ credito 3 com documento do hospital") ? 2 : 1) << c.nome;
    }
    EXPECT_EQ(soma, producao - semRelatorio + duplicado);
    // Lines no report accounts for: no executor, a professional crediting a company, a company
    // naming a professional (the values of third parties list it).
    EXPECT_EQ(semRelatorio, centavos(10) + centavos(11) + centavos(12));
}

// Each manager's total holds that manager's lines only, though both managers use the same CNES
// and AIH sequence numbers; another month's lines stay out.
TEST_F(Producao, TotalPorGestorEMes) {
    const auto r = run("LTER18", kCmpt, {}, kM);
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
    EXPECT_EQ(totalImpresso(std::get<PreparedReport>(r)), centavos(19));
    const auto e = run("LTER18", kCmpt, {}, kG);
    EXPECT_EQ(totalImpresso(std::get<PreparedReport>(e)), centavos(8) + centavos(9));
    const auto outroMes = run("LTER14", "201202");
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(outroMes));
    EXPECT_EQ(totalImpresso(std::get<PreparedReport>(outroMes)), centavos(18));
}

// The spreadsheet rows: one per printed line, the values as the lines print them.
TEST_F(Producao, PlanilhaUmaLinhaPorLinhaImpressa) {
    struct Caso {
        const char* code;
        std::size_t linhas;
        std::vector<std::string> colunas;
        long long total;  // cents, every value column of every row
    } casos[] = {
        {"LTER14", 2, {"Gestor", "Documento PF", "CNES", "AIH", "Valor SP", "Valor SH"}, centavos(0) + centavos(16)},
        {"LTER18", 3, {"Gestor", "CNES", "AIH", "Valor"}, centavos(8) + centavos(9) + centavos(19)},
        {"LTER17", 5,
         {"Gestor", "Município", "CNES", "Tipo", "Documento", "Complexidade", "Financiamento", "Tipo FAEC", "Valor SP",
          "Valor SH"},
         centavos(1) + centavos(3) + centavos(5) + centavos(7) + centavos(12) + centavos(15)},
    };
    for (const auto& c : casos) {
        const auto r = run(c.code);
        ASSERT_TRUE(std::holds_alternative<PreparedReport>(r)) << c.code;
        const auto& rep = std::get<PreparedReport>(r);
        ASSERT_TRUE(rep.data) << c.code;
        EXPECT_EQ(rep.data->rowCount(), c.linhas) << c.code;
        std::vector<std::string> titulos;
        for (const auto& col : rep.data->columns()) titulos.push_back(col.title);
        EXPECT_EQ(titulos, c.colunas) << c.code;
        long long total = 0;
        rep.data->forEach([&](const std::vector<db::Value>& v) {
            for (std::size_t i = 0; i < v.size(); ++i)
                if (titulos[i].rfind("Valor", 0) == 0 && std::holds_alternative<double>(v[i]))
                    total += std::llround(std::get<double>(v[i]) * 100);
        });
        EXPECT_EQ(total, c.total) << c.code;
        EXPECT_EQ(total, totalImpresso(rep)) << c.code;
    }
}

} // namespace
