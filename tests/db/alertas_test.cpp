// The audit alerts on six months with planted cases (tests/support/alertas_fixture.hpp): every
// planted case is found with the admissions that make it, no near miss is reported, a selection
// keeps the alerts of its own admissions, K moves the long-stay line, the patient shows by
// initials only, and the pairings reach the other admission through an index.
#include "alertas/alertas.hpp"
#include "db/statement.hpp"
#include "reports/framework/data_table.hpp"
#include "reports/framework/prepared_report.hpp"
#include "support/alertas_fixture.hpp"
#include "support/db_fixture.hpp"
#include "util/utf8.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace zav;
namespace fx = zav::test::alertas;

reports::Selection selecao(const std::string& gestor = {}, const std::string& mun = {}, const std::string& cnes = {}) {
    reports::Selection s;
    s.cmpt = fx::kMes;
    s.gestor = {gestor, !gestor.empty()};
    s.municipio = {mun, !mun.empty()};
    s.hospital = {cnes, !cnes.empty()};
    return s;
}

// "M.S.S.": one character, then a dot, and again.
bool soIniciais(const std::string& t) {
    if (t.empty()) return false;
    for (std::size_t i = 0; i < t.size();) {
        const auto c = util::decodeUtf8(t, i);
        if (!c.valid || c.code == '.' || c.code == ' ') return false;
        i += c.bytes;
        if (i >= t.size() || t[i] != '.') return false;
        ++i;
    }
    return true;
}

std::vector<std::string> aihs(const alertas::Alerta& a) {
    std::vector<std::string> v;
    for (const auto& i : a.internacoes) v.push_back(i.numeroAih);
    std::sort(v.begin(), v.end());
    return v;
}

// "tipo gestor/cnes [aihs]", sorted: what two lists of alerts are compared by.
std::vector<std::string> resumo(const std::vector<alertas::Alerta>& as, bool comHospital = true) {
    std::vector<std::string> out;
    for (const auto& a : as) {
        std::string t = std::string(alertas::nomeDoTipo(a.tipo)) + (comHospital ? " " + a.gestor + "/" + a.cnes : "");
        if (a.tipo != alertas::Tipo::Salto)
            for (const auto& n : aihs(a)) t += " " + n;
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> resumo(const std::vector<fx::Esperado>& es, bool comHospital = true) {
    std::vector<std::string> out;
    for (const auto& e : es) {
        std::string t = std::string(e.tipo) + (comHospital ? " " + e.gestor + "/" + e.cnes : "");
        auto v = e.aihs;
        std::sort(v.begin(), v.end());
        for (const auto& n : v) t += " " + n;
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class Alertas : public test::FullDatabaseTest {
protected:
    void SetUp() override { fx::planta(s); }
};

TEST_F(Alertas, EveryPlantedCaseIsFoundAndNoNearMiss) {
    const auto r = alertas::leAlertas(s, selecao());
    EXPECT_EQ(resumo(r.alertas), resumo(fx::esperados()));
    EXPECT_EQ(r.selecao, "Todos os gestores");
    EXPECT_EQ(r.semDatas, 0);
    {
        auto rs = s.query("select count(*) from TB_HAIH where AH_CMPT = :c", {{"c", fx::kMes}});
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(r.internacoesDoMes, rs.integer(0));
    }

    for (const auto& a : r.alertas) {
        SCOPED_TRACE(a.descricao);
        ASSERT_FALSE(a.internacoes.empty());
        // The alert's hospital is that of its first admission, an admission of the month.
        EXPECT_EQ(a.internacoes.front().cmpt, fx::kMes);
        EXPECT_EQ(a.internacoes.front().gestor, a.gestor);
        EXPECT_EQ(a.internacoes.front().cnes, a.cnes);
        EXPECT_NE(a.hospital, "");
        EXPECT_EQ(a.hospital.find("NAO ENCONTRADO"), std::string::npos);
        for (const auto& i : a.internacoes) {
            // Initials only: never a whole word of the name.
            EXPECT_TRUE(soIniciais(i.iniciais)) << i.iniciais;
            EXPECT_GT(i.valor.cents(), 0);
        }
    }

    auto acha = [&](alertas::Tipo t, const std::string& numero) -> const alertas::Alerta* {
        for (const auto& a : r.alertas)
            if (a.tipo == t && std::any_of(a.internacoes.begin(), a.internacoes.end(),
                                           [&](const auto& i) { return i.numeroAih == numero; }))
                return &a;
        return nullptr;
    };
    using alertas::Tipo;
    // The overlaps say where and how many days; the one by document keys on it.
    const struct {
        const char* caso;
        const char* texto;
    } sobreposicoes[] = {
        {"00101", "Mesmo paciente (CNS) em duas internações no mesmo hospital que se sobrepõem em 5 dias"},
        {"00201", "Mesmo paciente (CNS) em duas internações em dois hospitais que se sobrepõem em 6 dias"},
        {"00301", "Mesmo paciente (CNS) em duas internações em dois gestores que se sobrepõem em 5 dias"},
        {"00402", "Mesmo paciente (documento e nascimento) em duas internações em dois gestores que se sobrepõem em 3 dias"},
        {"00501", "Mesmo paciente (CNS) em duas internações em dois gestores que se sobrepõem em 2 dias"},
    };
    for (const auto& c : sobreposicoes) {
        const auto* a = acha(Tipo::Sobreposicao, fx::aih(c.caso));
        ASSERT_NE(a, nullptr) << c.caso;
        EXPECT_EQ(a->descricao, c.texto);
    }
    const auto* doc = acha(Tipo::Sobreposicao, fx::aih("00402"));
    ASSERT_EQ(doc->internacoes.size(), 2u);
    EXPECT_EQ(doc->internacoes[1].cmpt, "201205");
    EXPECT_EQ(doc->internacoes[0].iniciais, "J.É.");
    EXPECT_EQ(doc->internacoes[0].internacao, "20120528");
    EXPECT_EQ(doc->internacoes[0].saida, "20120604");
    EXPECT_EQ(doc->internacoes[0].procedimento, "0301010010");
    EXPECT_EQ(doc->internacoes[0].hospital, "HOSPITAL GAMA");
    EXPECT_EQ(doc->internacoes[1].hospital, "HOSPITAL MUNICIPAL ALFA");

    const auto* dois = acha(Tipo::AihDuplicada, fx::aih("00901"));
    ASSERT_NE(dois, nullptr);
    EXPECT_EQ(dois->descricao, "AIH " + fx::aih("00901") + " apresentada pelos gestores E355030000 e M355030000");
    const auto* antes = acha(Tipo::AihDuplicada, fx::aih("00902"));
    ASSERT_NE(antes, nullptr);
    EXPECT_EQ(antes->internacoes[1].cmpt, "201204");
    const auto* vezes = acha(Tipo::AihDuplicada, fx::aih("00903"));
    ASSERT_NE(vezes, nullptr);
    EXPECT_EQ(vezes->descricao, "AIH " + fx::aih("00903") +
                                    " apresentada mais de uma vez pelo mesmo gestor em 06/2012 com conteúdo diferente (datas)");

    const auto* longa = acha(Tipo::PermanenciaLonga, fx::aih("01001"));
    ASSERT_NE(longa, nullptr);
    EXPECT_EQ(longa->descricao.rfind("Permanência de 13 dias, mais de 3,0 vezes a mediana do procedimento 0301010010 (4,0 dias em ", 0),
              0u)
        << longa->descricao;

    // The jumps list the hospital's admissions of the month, the highest values first.
    for (const auto& a : r.alertas) {
        if (a.tipo != Tipo::Salto) continue;
        SCOPED_TRACE(a.descricao);
        ASSERT_EQ(a.internacoes.size(), 20u);
        for (const auto& i : a.internacoes) EXPECT_EQ(i.cnes, a.cnes);
        if (a.cnes == "2000004") {
            EXPECT_EQ(a.outras, 15);
            EXPECT_EQ(a.descricao, "Valor por internação de R$ 600,00 (35 internações aprovadas) acima do histórico do "
                                   "hospital: mediana R$ 200,00, até R$ 200,00 (5 meses)");
        } else {
            EXPECT_EQ(a.outras, 20);
            EXPECT_EQ(a.descricao, "Procedimento 0304040040 em 40 internações aprovadas, acima do histórico do hospital: "
                                   "mediana 0,0, até 0,0 (5 meses)");
            for (const auto& i : a.internacoes) EXPECT_EQ(i.procedimento, "0304040040");
        }
    }
}

TEST_F(Alertas, SelectionKeepsTheAlertsOfItsOwnAdmissions) {
    // Only the alerts found on the municipal manager's admissions of the month: the overlap
    // across managers and the number presented by both are his too; what he presented only in
    // an earlier month is the state manager's alert.
    const auto m = alertas::leAlertas(s, selecao(fx::kMunicipal));
    EXPECT_EQ(resumo(m.alertas, false),
              resumo(std::vector<fx::Esperado>{
                         {"Sobreposição de internações", "", "", {fx::aih("00301"), fx::aih("00302")}},
                         {"Sobreposição de internações", "", "", {fx::aih("00501"), fx::aih("00502")}},
                         {"AIH duplicada", "", "", {fx::aih("00901"), fx::aih("00901")}},
                         {"Permanência longa", "", "", {fx::aih("01001")}},
                         {"Salto sobre o histórico", "", "", {}}},
                     false));
    for (const auto& a : m.alertas) EXPECT_EQ(a.gestor, fx::kMunicipal) << a.descricao;
    EXPECT_EQ(m.selecao, "Gestor: M355030000 - SMS SÃO PAULO");

    // One hospital: the state manager's hospital with the jump alone.
    const auto h = alertas::leAlertas(s, selecao(fx::kEstadual, fx::kMun, "2000004"));
    ASSERT_EQ(h.alertas.size(), 1u);
    EXPECT_EQ(h.alertas[0].tipo, alertas::Tipo::Salto);
    EXPECT_EQ(h.internacoesDoMes, 35);
}

TEST_F(Alertas, KMovesTheLongStayLineAndTheMonthMustBeLoaded) {
    // Median 4: with K = 2.5 the 12- and 13-day stays are beyond 10, and so is nothing else
    // of the month; with K = 3.25 neither is beyond 13.
    alertas::Opcoes o;
    o.k = 2.5;
    auto longas = [&](const alertas::Opcoes& op) {
        std::vector<std::string> v;
        for (const auto& a : alertas::leAlertas(s, selecao(), op).alertas)
            if (a.tipo == alertas::Tipo::PermanenciaLonga) v.push_back(a.internacoes.front().numeroAih);
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(longas(o), (std::vector<std::string>{fx::aih("01001"), fx::aih("01002")}));
    o.k = 3.25;
    EXPECT_TRUE(longas(o).empty());
    // Fewer admissions asked of the median: the rare procedure's 60 days count too (median 2).
    o.k = 3;
    o.minimoMediana = 29;
    EXPECT_EQ(longas(o), (std::vector<std::string>{fx::aih("01001"), fx::aih("01003")}));

    auto sel = selecao();
    sel.cmpt = "201207";
    EXPECT_THROW(alertas::leAlertas(s, sel), zav::Error);
}

TEST_F(Alertas, AdmissionsWithoutDatesAreCountedNotJudged) {
    s.exec("update TB_HAIH set AH_DT_SAIDA = '20120631' where AH_NUM_AIH = :n", {{"n", fx::aih("01001")}});
    s.exec("update TB_HAIH set AH_DT_INTERNACAO = null where AH_NUM_AIH = :n", {{"n", fx::aih("00102")}});
    const auto r = alertas::leAlertas(s, selecao());
    EXPECT_EQ(r.semDatas, 2);
    for (const auto& a : r.alertas)
        for (const auto& i : a.internacoes) {
            EXPECT_NE(i.numeroAih, fx::aih("01001"));
            EXPECT_NE(i.numeroAih, fx::aih("00102"));
        }
    EXPECT_EQ(r.alertas.size(), fx::esperados().size() - 2);
}

TEST_F(Alertas, SpreadsheetRowsAndPrintedReportCarryTheEvidence) {
    const auto r = alertas::leAlertas(s, selecao());
    const auto t = alertas::tabela(r);
    std::size_t linhas = 0;
    for (const auto& a : r.alertas) linhas += a.internacoes.size();
    EXPECT_EQ(t->rowCount(), linhas);
    bool nome = false;
    t->forEach([&](const std::vector<db::Value>& row) {
        for (const auto& v : row)
            if (const auto* txt = std::get_if<std::string>(&v); txt && txt->find("MARIA") != std::string::npos) nome = true;
    });
    EXPECT_FALSE(nome) << "a patient's name in the rows";

    const auto rep = alertas::relatorio(r);
    const auto textos = rep.allTexts();
    auto tem = [&](const std::string& t) { return std::find(textos.begin(), textos.end(), t) != textos.end(); };
    EXPECT_TRUE(tem("ALERTAS DE AUDITORIA - Competência: 06/2012"));
    EXPECT_TRUE(tem("1. Sobreposição de internações - E355030000 / 2000002 - HOSPITAL BETA"));
    EXPECT_TRUE(tem(fx::aih("00402")));
    EXPECT_TRUE(tem("J.É."));
    EXPECT_TRUE(tem("28/05/2012"));
    EXPECT_TRUE(tem("... e mais 15 internações do hospital no mês"));
    for (const auto& x : textos) EXPECT_EQ(x.find("MARIA"), std::string::npos) << x;
}

// The statements that pair the month's admissions with the others reach the other side through
// an index: a full scan there would read every month loaded once per admission.
class Planos : public db::PrepareObserver {
public:
    std::vector<std::pair<std::string, std::string>> vistos;
    void prepared(const std::string& sql, const std::string& plan) override { vistos.emplace_back(sql, plan); }
};

TEST_F(Alertas, PairingsReachTheOtherAdmissionThroughAnIndex) {
    Planos planos;
    alertas::leAlertas(s, selecao(fx::kEstadual));
    int pareamentos = 0;
    for (const auto& [sql, plan] : planos.vistos) {
        if (sql.find("join TB_HAIH B") == std::string::npos) continue;
        ++pareamentos;
        SCOPED_TRACE(sql);
        EXPECT_EQ(plan.find("Table \"TB_HAIH\" as \"B\" Full Scan"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("Table \"TB_HAIH\" as \"A\" Full Scan"), std::string::npos) << plan;
        EXPECT_NE(plan.find("IX_HAIH_"), std::string::npos) << plan;
    }
    EXPECT_EQ(pareamentos, 3);
}

} // namespace
