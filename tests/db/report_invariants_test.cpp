// Figures every built report must print on a consolidated database like a real one (two managers
// sharing CNES and AIH numbers, three months loaded): each printed figure of a manager, and of
// its municipality or hospital where the report groups by them, equals an aggregate over the
// history tables written here, for a table of selections; the mirror prints one page per
// selected AIH with that AIH's own details.
#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih03r/totais_criticas.hpp"
#include "reports/laih14/espelho_aih.hpp"
#include "reports/registry.hpp"
#include "shell/format.hpp"
#include "support/months_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>

namespace {

using namespace zav;
using namespace zav::reports;
namespace m = zav::test::months;

// One printed line: the texts of one page at one height, left to right.
struct Row {
    std::size_t page;
    std::vector<std::string> texts;
};

std::vector<Row> rowsOf(const PreparedReport& r) {
    std::vector<Row> rows;
    for (std::size_t p = 0; p < r.pages.size(); ++p) {
        std::vector<const TextItem*> items;
        const Page page = r.pages[p];  // loaded once: the pointers below point into it
        for (const auto& item : page.items)
            if (const auto* t = std::get_if<TextItem>(&item)) items.push_back(t);
        std::stable_sort(items.begin(), items.end(), [](const TextItem* a, const TextItem* b) {
            const double ya = std::round(a->y * 10), yb = std::round(b->y * 10);
            return ya != yb ? ya < yb : a->x < b->x;
        });
        double y = -1;
        for (const auto* t : items) {
            if (rows.empty() || rows.back().page != p || std::round(t->y * 10) != y) rows.push_back({p, {}});
            y = std::round(t->y * 10);
            rows.back().texts.push_back(t->text);
        }
    }
    return rows;
}

bool isAih(const std::string& s) {
    return s.size() == 13 && std::all_of(s.begin(), s.end(), ::isdigit);
}

bool startsWith(const std::string& s, const std::string& p) {
    return s.compare(0, p.size(), p) == 0;
}

// "1.234,56" -> 1234.56
double money(const std::string& s) {
    std::string t;
    for (char c : s)
        if (c == ',')
            t += '.';
        else if (c != '.')
            t += c;
    return t.empty() ? 0 : std::stod(t);
}

struct Sel {
    const char* name;
    std::string gestor, mun, cnes;
    bool munOnly = false; // a municipality chosen while the manager list stays on "all"
};

// The CNES both managers hold in the municipality of both (hospital 1 of the generator).
const std::string kCnesComum = "2000000";

const std::vector<Sel>& selections() {
    static const std::vector<Sel> s = {
        {"mes inteiro", "", "", ""},
        {"gestor estadual", m::kEstadual, "", ""},
        {"gestor municipal", m::kMunicipal, "", ""},
        {"municipal + municipio do estadual", m::kMunicipal, m::kOutroMun, ""},
        {"estadual + municipio do municipal", m::kEstadual, m::kMun, ""},
        {"estadual + hospital", m::kEstadual, m::kMun, kCnesComum},
        {"municipal + hospital", m::kMunicipal, m::kMun, kCnesComum},
        {"municipio sem gestor", "", m::kMun, "", true},
    };
    return s;
}

Selection selection(const Sel& s, const std::string& cmpt) {
    Selection sel;
    sel.cmpt = cmpt;
    if (!s.gestor.empty()) sel.gestor = {s.gestor, true};
    if (!s.mun.empty()) sel.municipio = {s.mun, true};
    if (!s.cnes.empty()) sel.hospital = {s.cnes, true};
    return sel;
}

class Invariantes : public ::testing::Test {
  protected:
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = m::database();
        return p;
    }
    db::Session s{params()};

    RunResult run(const std::string& code, const Selection& sel) {
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.cmptAberta = m::kAberta;
        ctx.caption = code;
        ctx.impressoEm = db::Timestamp{2012, 5, 2, 9, 0, 0, 0};
        return runReport(code, ctx);
    }

    // The selection's conditions on an AIH row `a` of the history tables (the nested rule: a
    // municipality only under a chosen manager, a hospital only under a chosen municipality).
    static std::string where(const Sel& s, db::Params& p) { return m::condicoes(s, p); }

    // Figures keyed by text, summed over the rows of a statement whose first column is the key
    // and the second the figure.
    std::map<std::string, double> sums(const std::string& sql, const db::Params& p) {
        std::map<std::string, double> out;
        auto rs = s.query(sql, p);
        while (rs.next())
            out[rtrim(rs.text(0))] += rs.isNull(1) ? 0 : rs.real(1);
        rs.close();
        s.commit();
        return out;
    }

    std::string municipio(const std::string& cod) {
        auto rs = s.query("select mun_nome from tb_mun where mun_cod = :c", {{"c", cod}});
        const std::string n = rs.next() ? trim(rs.text(0)) : std::string();
        rs.close();
        s.commit();
        return n;
    }

    // Findings of the selection by manager (and municipality name, CNES when asked), counted
    // over the history tables through each finding's AIH.
    std::map<std::string, double> achados(bool erros, const Sel& sel, const std::string& cmpt, bool porMun,
                                          bool porCnes) {
        const std::string t = erros ? "tb_herr" : "tb_hadv", x = erros ? "er" : "ad";
        db::Params p{{"c", cmpt}};
        const std::string w = where(sel, p);
        const auto rows = sums(
            "select a.ah_oe_gestor || '|' || a.ah_mun_hosp || '|' || a.ah_cnes, count(*) from " + t +
                " f join tb_haih a on a.ah_oe_gestor = f." + x + "_oe_gestor and a.ah_seq = f." + x +
                "_seq_princ and a.ah_cmpt = f." + x + "_cmpt where f." + x + "_cmpt = :c" + w + " group by 1",
            p);
        std::map<std::string, double> out;
        for (const auto& [k, n] : rows) {
            const auto b1 = k.find('|'), b2 = k.find('|', b1 + 1);
            std::string key = rtrim(k.substr(0, b1));
            if (porMun) key += "|" + municipio(rtrim(k.substr(b1 + 1, b2 - b1 - 1)));
            if (porCnes) key += "|" + rtrim(k.substr(b2 + 1));
            out[key] += n;
        }
        return out;
    }
};

std::string gestorDe(const std::string& header, const std::string& prefix) {
    return header.substr(prefix.size(), 10);
}

// "Totais de Erros" / "Totais de Advertencias": the counts printed under each manager (and
// municipality and hospital at those levels) equal the findings of the selection.
TEST_F(Invariantes, TotaisDeCriticas) {
    const struct {
        const char* code;
        bool erros;
    } reports[] = {{"LAIH03R", true}, {"LAIH05R", false}};
    for (const auto& rep : reports)
        for (const Nivel nivel : {Nivel::Gestor, Nivel::Municipio, Nivel::Estabelecimento})
            for (const auto& sel : selections()) {
                SCOPED_TRACE(std::string(rep.code) + " nivel " + std::to_string(static_cast<int>(nivel)) +
                             " " + sel.name);
                Selection sl = selection(sel, "201202");
                sl.nivel = nivel;
                const Nivel efetivo = levelBySelection(sl);
                const bool porMun = efetivo != Nivel::Gestor, porCnes = efetivo == Nivel::Estabelecimento;
                const auto esperado = achados(rep.erros, sel, "201202", porMun, porCnes);
                const auto r = run(rep.code, sl);
                std::map<std::string, double> impresso;
                if (const auto* pr = std::get_if<PreparedReport>(&r)) {
                    std::string gestor, mun, cnes;
                    for (const auto& row : rowsOf(*pr)) {
                        const std::string& t0 = row.texts.front();
                        if (startsWith(t0, "Gestor: "))
                            gestor = gestorDe(t0, "Gestor: ");
                        else if (startsWith(t0, "Municipio: "))
                            mun = t0.substr(11);
                        else if (startsWith(t0, "Estabelecimento : "))
                            cnes = t0.substr(18, 7);
                        else if (std::regex_match(t0, std::regex("\\(\\d{6}\\) .*")) &&
                                 row.texts.size() == 2) {
                            std::string key = gestor;
                            if (porMun) key += "|" + mun;
                            if (porCnes) key += "|" + cnes;
                            impresso[key] += money(row.texts[1]);
                        }
                    }
                }
                EXPECT_EQ(impresso, esperado);
            }
}

// "AIHs Rejeitadas" / "AIHs com Advertencia": one line per finding under its manager; the
// prévia values printed on the error lines add up to the AIHs' prévia.
TEST_F(Invariantes, AihsCriticadas) {
    for (const bool erros : {true, false})
        for (const auto& sel : selections()) {
            SCOPED_TRACE(std::string(erros ? "LAIH02R " : "LAIH04R ") + sel.name);
            // Lines by manager, municipality and hospital, as the report groups them.
            const auto esperado = achados(erros, sel, "201202", true, true);
            std::map<std::string, double> valorEsperado;
            if (erros) {
                db::Params p{{"c", std::string("201202")}};
                const std::string w = where(sel, p);
                valorEsperado =
                    sums("select f.er_oe_gestor, (select sum(v.vprv_valor) from tb_hvprv v where "
                         "v.vprv_oe_gestor = f.er_oe_gestor and v.vprv_seq_princ = f.er_seq_princ and "
                         "v.vprv_cmpt = f.er_cmpt) from tb_herr f join tb_haih a on a.ah_oe_gestor = "
                         "f.er_oe_gestor and a.ah_seq = f.er_seq_princ and a.ah_cmpt = f.er_cmpt where "
                         "f.er_cmpt = :c" +
                             w,
                         p);
            }
            const auto r = run(erros ? "LAIH02R" : "LAIH04R", selection(sel, "201202"));
            std::map<std::string, double> linhas, valores;
            if (const auto* pr = std::get_if<PreparedReport>(&r)) {
                std::string gestor, mun, cnes;
                for (const auto& row : rowsOf(*pr)) {
                    const std::string& t0 = row.texts.front();
                    if (startsWith(t0, "Gestor : "))
                        gestor = gestorDe(t0, "Gestor : ");
                    else if (startsWith(t0, "Município : "))
                        mun = t0.substr(std::string("Município : ").size());
                    else if (startsWith(t0, "CNES : "))
                        cnes = t0.substr(7, 7);
                    else if (isAih(t0)) {
                        linhas[gestor + "|" + mun + "|" + cnes] += 1;
                        if (erros) valores[gestor] += money(row.texts.back());
                    }
                }
            }
            EXPECT_EQ(linhas, esperado);
            if (erros) {
                ASSERT_EQ(valores.size(), valorEsperado.size());
                for (const auto& [g, v] : valorEsperado)
                    EXPECT_NEAR(valores[g], v, 0.005) << g;
            }
        }
}

// "AIHs Rejeitadas por Motivo" / "AIHs com Advertencia por Motivo": every finding of the
// selection prints once as an (AIH, line) pair under its manager.
TEST_F(Invariantes, CriticasPorMotivo) {
    for (const bool erros : {true, false})
        for (const auto& sel : selections()) {
            SCOPED_TRACE(std::string(erros ? "LAIH02E " : "LAIH04E ") + sel.name);
            // Pairs by manager and hospital.
            const auto esperado = achados(erros, sel, "201202", false, true);
            const auto r = run(erros ? "LAIH02E" : "LAIH04E", selection(sel, "201202"));
            std::map<std::string, double> impresso;
            if (const auto* pr = std::get_if<PreparedReport>(&r)) {
                std::string gestor, cnes;
                for (const auto& row : rowsOf(*pr)) {
                    const std::string& t0 = row.texts.front();
                    if (startsWith(t0, "Gestor : "))
                        gestor = gestorDe(t0, "Gestor : ");
                    else if (startsWith(t0, "CNES : "))
                        cnes = t0.substr(7, 7);
                    else
                        for (const auto& t : row.texts)
                            if (isAih(t)) impresso[gestor + "|" + cnes] += 1;
                }
            }
            EXPECT_EQ(impresso, esperado);
        }
}

// Every loaded month, whole: the totals by manager of each month are that month's findings
// only.
TEST_F(Invariantes, CadaMesSoOsSeusAchados) {
    for (const auto& cmpt : m::kMeses)
        for (const char* code : {"LAIH03R", "LAIH05R"}) {
            SCOPED_TRACE(std::string(code) + " " + cmpt);
            const bool erros = std::string(code) == "LAIH03R";
            Selection sl;
            sl.cmpt = cmpt;
            sl.nivel = Nivel::Municipio;
            const auto esperado = achados(erros, selections()[0], cmpt, true, false);
            const auto r = run(code, sl);
            ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
            std::map<std::string, double> impresso;
            std::string gestor, mun;
            for (const auto& row : rowsOf(std::get<PreparedReport>(r))) {
                const std::string& t0 = row.texts.front();
                if (startsWith(t0, "Gestor: "))
                    gestor = gestorDe(t0, "Gestor: ");
                else if (startsWith(t0, "Municipio: "))
                    mun = t0.substr(11);
                else if (row.texts.size() == 2 && t0[0] == '(')
                    impresso[gestor + "|" + mun] += money(row.texts[1]);
            }
            EXPECT_EQ(impresso, esperado);
        }
}

// The AIH mirror: one page per AIH of the selection, each page with its own AIH's messages,
// warnings, reasons for rejection and approved total.
class EspelhoInvariantes : public Invariantes {
  protected:
    struct Aih {
        std::string gestor, num, cmpt, situacao;
        std::int64_t seq;
    };

    std::vector<Aih> aihs(const std::string& sql, const db::Params& p) {
        std::vector<Aih> out;
        auto rs = s.query(sql, p);
        while (rs.next())
            out.push_back(
                {rtrim(rs.text(0)), rtrim(rs.text(1)), rtrim(rs.text(2)), rtrim(rs.text(3)), rs.integer(4)});
        rs.close();
        s.commit();
        return out;
    }
    // The mirror's selection of the municipal manager's hospital 2000000 in 201202.
    RunContext hospitalDoMunicipal() {
        RunContext ctx{s};
        ctx.selection.cmpt = "201202";
        ctx.selection.gestor = {m::kMunicipal, true};
        ctx.selection.municipio = {m::kMun, true};
        ctx.selection.hospital = {"2000000", true};
        ctx.cmptAberta = m::kAberta;
        return ctx;
    }
    std::int64_t count(const std::string& sql, const Aih& a) {
        auto rs = s.query(sql, {{"g", a.gestor}, {"s", a.seq}, {"c", a.cmpt}});
        const std::int64_t n = rs.next() ? rs.integer(0) : -1;
        rs.close();
        s.commit();
        return n;
    }
    // Sum of the values of the six printed kinds: approved (tb_hpa, "pa") or prévia (tb_hvprv, "vprv").
    double total(const Aih& a, const std::string& tabela = "tb_hpa", const std::string& x = "pa") {
        auto rs = s.query("select sum(" + x + "_valor) from " + tabela + " where " + x +
                              "_oe_gestor = :g and " + x + "_seq_princ = :s and " + x + "_cmpt = :c and " +
                              x + "_ind_tipo_valor || " + x + "_ind_rateio || " + x +
                              "_ind_prestador in ('111', '112', '211', '212', '221', '222')",
                          {{"g", a.gestor}, {"s", a.seq}, {"c", a.cmpt}});
        const double v = rs.next() && !rs.isNull(0) ? rs.real(0) : 0;
        rs.close();
        s.commit();
        return v;
    }

    // Checks every page against its AIH; the pages in the order of `esperadas`.
    void confere(const PreparedReport& r, const std::vector<Aih>& esperadas) {
        ASSERT_EQ(r.pages.size(), esperadas.size());
        const auto rows = rowsOf(r);
        for (std::size_t p = 0; p < esperadas.size(); ++p) {
            const Aih& a = esperadas[p];
            SCOPED_TRACE("página " + std::to_string(p + 1) + " AIH " + a.gestor + " " + a.num);
            std::vector<Row> pg;
            for (const auto& row : rows)
                if (row.page == p) pg.push_back(row);
            auto depois = [&](const std::string& rotulo) {
                for (const auto& row : pg)
                    for (std::size_t i = 0; i + 1 < row.texts.size(); ++i)
                        if (row.texts[i] == rotulo) return row.texts[i + 1];
                return std::string("<ausente>");
            };
            EXPECT_EQ(depois("Num AIH: "), laih14::numeroFormatado(a.num));
            EXPECT_EQ(depois("Gestor : "), a.gestor);
            // The hospital's name is its manager's registration of the CNES.
            {
                auto rs =
                    s.query("select h.ha_cnes, h.ha_razao from tb_haih x join tb_ha h on h.ha_oe_gestor = "
                            "x.ah_oe_gestor and h.ha_cnes = x.ah_cnes and h.ha_cmpt_ini <= x.ah_cmpt and "
                            "h.ha_cmpt_fim >= x.ah_cmpt where x.ah_oe_gestor = :g and x.ah_seq = :s and "
                            "x.ah_cmpt = :c",
                            {{"g", a.gestor}, {"s", a.seq}, {"c", a.cmpt}});
                ASSERT_TRUE(rs.next());
                const std::string cnes = rtrim(rs.text(0)), razao = rtrim(rs.text(1));
                rs.close();
                s.commit();
                std::string impresso = "<ausente>";
                for (const auto& row : pg)
                    for (std::size_t i = 0; i + 2 < row.texts.size(); ++i)
                        if (row.texts[i] == "CNES : " && row.texts[i + 1] == cnes)
                            impresso = row.texts[i + 2];
                EXPECT_EQ(impresso, razao);
            }
            bool cmptOk = false;
            for (const auto& row : pg)
                for (const auto& t : row.texts)
                    cmptOk = cmptOk || t == textoCompetencia(a.cmpt);
            EXPECT_TRUE(cmptOk) << "cabeçalho sem " << textoCompetencia(a.cmpt);

            int advertencias = 0, mensagens = 0, motivos = 0;
            std::string valorTotal;
            // Values printed in the six columns of the prévia and of the approved groups.
            double previa = 0, aprovados = 0;
            double* secao = nullptr;
            std::vector<std::string> linhas;
            bool emMotivos = false, emProcedimentos = false;
            for (const auto& row : pg) {
                const std::string& t0 = row.texts.front();
                for (const auto& t : row.texts) {
                    if (startsWith(t, "Advertência : ")) ++advertencias;
                    if (t.size() > 10 && t.substr(t.size() - 10) == "  MENSAGEM") ++mensagens;
                    if (startsWith(t, "VALOR TOTAL : ")) valorTotal = t.substr(14);
                }
                if (t0 == "VALORES DA PRÉVIA : ")
                    secao = &previa;
                else if (t0 == "VALORES APROVADOS : ")
                    secao = &aprovados;
                else if (secao && std::regex_search(t0, std::regex("^\\d\\d\\.\\d\\d\\.\\d\\d-")))
                    for (std::size_t i = 1; i < row.texts.size(); ++i)
                        *secao += money(row.texts[i]);
                else if (!startsWith(t0, "Direto") && !startsWith(t0, "Próprio"))
                    secao = nullptr;
                if (t0 == "MOTIVOS DE REJEIÇÃO : ") {
                    emMotivos = true;
                    continue;
                }
                if (t0 == "PROCEDIMENTOS REALIZADOS : ") {
                    emProcedimentos = true;
                    continue;
                }
                if (emProcedimentos && row.texts.size() == 9 && t0 == "Linha") continue;
                if (emProcedimentos && row.texts.size() >= 8 &&
                    std::all_of(t0.begin(), t0.end(), ::isdigit) && !t0.empty())
                    linhas.push_back(t0);
                else
                    emProcedimentos = false;
                if (emMotivos && row.texts.size() == 3)
                    ++motivos;
                else
                    emMotivos = false;
            }
            EXPECT_EQ(advertencias,
                      count("select count(*) from tb_hadv where ad_oe_gestor = :g and ad_seq_princ = :s "
                            "and ad_cmpt = :c",
                            a));
            const bool aprovada = a.situacao == "0";
            EXPECT_EQ(mensagens, aprovada
                                     ? count("select count(*) from tb_haih_msg where ams_oe_gestor = :g and "
                                             "ams_seq_princ = :s and ams_cmpt = :c",
                                             a)
                                     : 0);
            EXPECT_EQ(motivos,
                      count("select count(*) from tb_herr where er_oe_gestor = :g and er_seq_princ = :s and "
                            "er_cmpt = :c",
                            a));
            const double t = aprovada ? total(a) : 0;
            if (t > 0)
                EXPECT_NEAR(money(valorTotal), t, 0.005);
            else
                EXPECT_EQ(valorTotal, "");
            EXPECT_NEAR(aprovados, t, 0.005);
            EXPECT_NEAR(previa, aprovada ? 0 : total(a, "tb_hvprv", "vprv"), 0.005);
            // Procedure lines in line order, each once.
            std::vector<std::string> esperadasLinhas;
            for (std::int64_t i = 1;
                 i <= count("select count(*) from tb_hpa where pa_oe_gestor = :g and pa_seq_princ = "
                            ":s and pa_cmpt = :c and pa_indx < 500",
                            a);
                 ++i)
                esperadasLinhas.push_back(std::to_string(i));
            EXPECT_EQ(linhas, esperadasLinhas);
        }
    }
};

TEST_F(EspelhoInvariantes, UmaPaginaPorAihDaSelecao) {
    for (const auto& sel : selections()) {
        SCOPED_TRACE(sel.name);
        db::Params p{{"c", std::string("201202")}};
        const std::string w = where(sel, p);
        const auto esperadas =
            aihs("select a.ah_oe_gestor, a.ah_num_aih, a.ah_cmpt, a.ah_situacao, a.ah_seq from "
                 "tb_haih a where a.ah_cmpt = :c" +
                     w + " order by a.ah_num_aih, a.ah_oe_gestor",
                 p);
        RunContext ctx{s};
        ctx.selection = selection(sel, "201202");
        ctx.cmptAberta = m::kAberta;
        ctx.caption = "Espelho de AIH";
        const auto r = laih14::run(ctx, {}, {});
        if (esperadas.empty()) {
            EXPECT_TRUE(std::holds_alternative<EmptyResult>(r));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
        // AIHs of one number under both managers: the report's order between them is its own.
        auto pr = std::get<PreparedReport>(r);
        std::vector<Aih> ordem;
        const auto rows = rowsOf(pr);
        for (std::size_t pg = 0; pg < pr.pages.size(); ++pg) {
            std::string gestor, num;
            for (const auto& row : rows)
                if (row.page == pg)
                    for (std::size_t i = 0; i + 1 < row.texts.size(); ++i) {
                        if (row.texts[i] == "Gestor : ") gestor = row.texts[i + 1];
                        if (row.texts[i] == "Num AIH: ") num = row.texts[i + 1];
                    }
            for (const auto& a : esperadas)
                if (a.gestor == gestor && laih14::numeroFormatado(a.num) == num) ordem.push_back(a);
        }
        if (ordem.size() != esperadas.size()) {
            ADD_FAILURE() << "páginas " << pr.pages.size() << ", AIHs reconhecidas " << ordem.size()
                          << ", esperadas " << esperadas.size();
            continue;
        }
        confere(pr, ordem);
    }
}

// A marked AIH whose number both managers use prints once under the chosen manager; a number
// looked up in current and history tables prints each AIH with its own competência.
TEST_F(EspelhoInvariantes, AihMarcadaEPesquisaPorNumero) {
    const auto comuns =
        aihs("select a.ah_oe_gestor, a.ah_num_aih, a.ah_cmpt, a.ah_situacao, a.ah_seq from tb_haih a "
             "where a.ah_cmpt = '201202' and exists (select 1 from tb_haih b where b.ah_num_aih = "
             "a.ah_num_aih and b.ah_oe_gestor <> a.ah_oe_gestor) order by a.ah_num_aih, a.ah_oe_gestor",
             {});
    ASSERT_GE(comuns.size(), 2u);
    const Aih& a = comuns[0];
    {
        RunContext ctx{s};
        ctx.selection.cmpt = a.cmpt;
        ctx.selection.gestor = {a.gestor, true};
        ctx.cmptAberta = m::kAberta;
        laih14::Opcoes o;
        o.aihsMarcadas = {a.num};
        const auto r = laih14::run(ctx, o, {});
        ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
        confere(std::get<PreparedReport>(r), {a});
    }
    {
        // Current and history tables together: both managers' AIH of the number.
        RunContext ctx{s};
        ctx.selection.cmpt = "201201";
        ctx.cmptAberta = m::kAberta;
        laih14::Opcoes o;
        o.numeroAih = a.num;
        const auto r = laih14::run(ctx, o, [](const std::string&, const std::string&) { return true; });
        ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
        std::vector<Aih> ambas;
        for (const auto& c : comuns)
            if (c.num == a.num) ambas.push_back(c);
        auto pr = std::get<PreparedReport>(r);
        ASSERT_EQ(pr.pages.size(), ambas.size());
        // Pages in the report's order of managers.
        const auto rows = rowsOf(pr);
        std::vector<Aih> ordem;
        for (std::size_t pg = 0; pg < pr.pages.size(); ++pg)
            for (const auto& row : rows)
                if (row.page == pg)
                    for (std::size_t i = 0; i + 1 < row.texts.size(); ++i)
                        if (row.texts[i] == "Gestor : ")
                            for (const auto& c : ambas)
                                if (c.gestor == row.texts[i + 1]) ordem.push_back(c);
        confere(pr, ordem);
    }
}


// Records of each table this connection has read so far, from the engine's own counters.
std::map<std::string, std::int64_t> leituras(db::Session& s) {
    s.commit();  // the monitoring tables show the state when the transaction began
    std::map<std::string, std::int64_t> out;
    auto rs = s.query("select t.mon$table_name, r.mon$record_seq_reads + r.mon$record_idx_reads "
                      "from mon$attachments a join mon$table_stats t on t.mon$stat_id = a.mon$stat_id "
                      "join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id "
                      "where a.mon$attachment_id = current_connection");
    while (rs.next()) out[rtrim(rs.text(0))] = rs.integer(1);
    rs.close();
    s.commit();
    return out;
}

// A hospital's mirror reads its own AIHs' details, not the month's: every detail table is read
// for fewer records than the manager's month holds in it (starting from the month's detail rows,
// or probing an index that reaches only the manager's month, reads them all at least once).
TEST_F(EspelhoInvariantes, UmHospitalLeSoOsDetalhesDasSuasAihs) {
    // The municipal manager's smallest hospital of the month.
    const std::string cmpt = "201202", cnes = "2000002";
    Selection sel;
    sel.cmpt = cmpt;
    sel.gestor = {m::kMunicipal, true};
    sel.municipio = {m::kMun, true};
    sel.hospital = {cnes, true};
    struct Tabela {
        const char* nome;
        const char* prefixo;
    };
    // (The civil registry rows, a handful a month here, are too few to tell.)
    const Tabela tabelas[] = {{"TB_HPA", "PA"}, {"TB_HVPRV", "VPRV"}, {"TB_HERR", "ER"}, {"TB_HADV", "AD"},
                              {"TB_HAIH_MSG", "AMS"}};
    std::map<std::string, std::int64_t> doMes, doHospital;
    for (const auto& t : tabelas) {
        const std::string x = t.prefixo;
        auto rs = s.query(std::string("select count(*), count(a.ah_seq) from ") + t.nome + " d left join tb_haih a on "
                              "a.ah_cmpt = d." + x + "_cmpt and a.ah_oe_gestor = d." + x + "_oe_gestor and a.ah_seq = d." +
                              x + "_seq_princ and a.ah_cnes = :h where d." + x + "_cmpt = :c and d." + x + "_oe_gestor = :g",
                          {{"c", cmpt}, {"g", m::kMunicipal}, {"h", cnes}});
        ASSERT_TRUE(rs.next());
        doMes[t.nome] = rs.integer(0);
        doHospital[t.nome] = rs.integer(1);
        rs.close();
        s.commit();
    }
    // The check can tell only when the hospital holds well under half of each table's month.
    for (const auto& t : tabelas) ASSERT_LT(2 * doHospital[t.nome], doMes[t.nome]) << t.nome;

    const auto antes = leituras(s);
    RunContext ctx{s};
    ctx.selection = sel;
    ctx.cmptAberta = m::kAberta;
    ctx.caption = "Espelho de AIH";
    const auto r = laih14::run(ctx, {}, {});
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
    const auto depois = leituras(s);
    for (const auto& t : tabelas) {
        const auto a = antes.find(t.nome);
        const auto d = depois.find(t.nome);
        const std::int64_t lidos = (d == depois.end() ? 0 : d->second) - (a == antes.end() ? 0 : a->second);
        EXPECT_LT(lidos, doMes[t.nome]) << t.nome << ": " << lidos << " lidos; o mês tem " << doMes[t.nome]
                                        << ", o hospital " << doHospital[t.nome];
    }
}

// With a hospital chosen, marked AIHs print only those of that hospital: an AIH of another hospital
// of the same manager marked with it does not print.
TEST_F(EspelhoInvariantes, AihsMarcadasDoHospitalEscolhido) {
    const std::string sql = "select first 1 a.ah_oe_gestor, a.ah_num_aih, a.ah_cmpt, a.ah_situacao, a.ah_seq from "
                            "tb_haih a where a.ah_cmpt = '201202' and a.ah_oe_gestor = :g and a.ah_cnes = :h "
                            "order by a.ah_num_aih";
    const auto doHospital = aihs(sql, {{"g", m::kMunicipal}, {"h", std::string("2000000")}});
    const auto deOutro = aihs(sql, {{"g", m::kMunicipal}, {"h", std::string("2000001")}});
    ASSERT_EQ(doHospital.size(), 1u);
    ASSERT_EQ(deOutro.size(), 1u);
    RunContext ctx = hospitalDoMunicipal();
    laih14::Opcoes o;
    o.aihsMarcadas = {doHospital[0].num, deOutro[0].num};
    const auto r = laih14::run(ctx, o, {});
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
    confere(std::get<PreparedReport>(r), doHospital);
}

// The occupation column of a procedure line: its CBO, with the team in brackets when there is one;
// empty for a line without CBO.
TEST_F(EspelhoInvariantes, CboDasLinhas) {
    RunContext ctx = hospitalDoMunicipal();
    const auto r = laih14::run(ctx, {}, {});
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
    std::map<std::string, std::int64_t> impresso;
    for (const auto& row : rowsOf(std::get<PreparedReport>(r)))
        if (row.texts.size() >= 8 && !row.texts[0].empty() && std::all_of(row.texts[0].begin(), row.texts[0].end(), ::isdigit))
            ++impresso[row.texts[3]];
    std::map<std::string, std::int64_t> esperado;
    auto rs = s.query("select coalesce(p.pa_pf_cbo, '') || case when coalesce(p.pa_pf_equipe, '0') in ('', '0') then '' "
                      "else '(' || p.pa_pf_equipe || ')' end, count(*) from tb_hpa p join tb_haih a on a.ah_oe_gestor = "
                      "p.pa_oe_gestor and a.ah_cmpt = p.pa_cmpt and a.ah_seq = p.pa_seq_princ where a.ah_cmpt = "
                      "'201202' and a.ah_oe_gestor = :g and a.ah_cnes = '2000000' and p.pa_indx < 500 group by 1",
                      {{"g", m::kMunicipal}});
    while (rs.next()) esperado[rtrim(rs.text(0))] = rs.integer(1);
    rs.close();
    s.commit();
    ASSERT_TRUE(esperado.count(""));  // lines without CBO
    EXPECT_EQ(impresso, esperado);
}

} // namespace
