/*
 * Builds the totals-of-findings report: errors (LAIH03R) or warnings (LAIH05R) counted per code.
 * Each of three levels (manager, municipality, establishment) has its own grouping statement,
 * bound only by the manager parameter. The engine picks the level from the selection, then
 * `accept` narrows the rows in memory and `orderBefore` sorts them. Groups turn on or off by level
 * through `when`. The shared outer header changes its height and content at run time to fit the
 * level.
 */
#include "reports/laih03r/totais_criticas.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_engine.hpp"
#include "shell/format.hpp"

#include <tuple>

namespace zav::reports::laih03r {

namespace {

// A finding's hospital is its manager's CNES (another manager may hold the same CNES), and the
// descriptions and hospitals are the rows valid in the month: every month loaded has its own.
const char* const kErrosGestor =
    "select count(er_cod), er_cod, er_cmpt, er_oe_gestor , c_d_descricao, uf_nome from tb_err left outer join tb_c_d on "
    "(er_cod = c_d_cod_item and c_d_cod_tab= '0027' and c_d_cmpt_ini <= :pcmpt and c_d_cmpt_fim >= :pcmpt) left outer "
    "join tb_ha on (er_oe_gestor = ha_oe_gestor and er_cnes = ha_cnes and ha_cmpt_ini <= :pCMPT and ha_cmpt_fim >= :pCMPT1 ) left outer join tb_uf on "
    "(ha_uf_cod = uf_cod) where er_cmpt = :pCMPT2 and er_oe_gestor like :pOE_GESTOR group by er_oe_gestor, er_cmpt, "
    "er_cod , c_d_descricao, uf_nome";
// Adds the hospital's municipality code and name to the grouping. Findings with no matching
// hospital get a null municipality and form rows of their own, one per code.
const char* const kErrosMunicipio =
    "select count(er_cod), er_cod, er_cmpt, er_oe_gestor, ha_mn_cod , c_d_descricao, uf_nome, mun_nome from tb_err left "
    "outer join tb_c_d on (er_cod = c_d_cod_item and c_d_cod_tab = '0027' and c_d_cmpt_ini <= :pCMPT and c_d_cmpt_fim "
    ">= :pCMPT1) left outer join tb_ha on (er_oe_gestor = ha_oe_gestor and er_cnes = ha_cnes and ha_cmpt_ini <= :pCMPT2 and ha_cmpt_fim >= :pCMPT3) "
    "left outer join tb_uf on (ha_uf_cod = uf_cod) left outer join tb_mun on (ha_mn_cod = mun_cod) where er_cmpt = "
    ":pCMPT4 and er_oe_gestor like :pOE_GESTOR group by er_oe_gestor, ha_mn_cod, er_cmpt , er_cod, c_d_descricao, "
    "uf_nome, mun_nome";
// Also groups by the hospital's CNES, so each code is counted per establishment.
const char* const kErrosEstabelecimento =
    "select count(er_cod), er_cod, er_cmpt, er_oe_gestor, ha_mn_cod, ha_cnes , c_d_descricao, uf_nome, mun_nome from "
    "tb_err left outer join tb_c_d on (c_d_cod_tab = '0027' and c_d_cod_item = er_cod and c_d_cmpt_ini <= :pcmpt and "
    "c_d_cmpt_fim >= :pcmpt1) left outer join tb_ha on (er_oe_gestor = ha_oe_gestor and er_cnes = ha_cnes and ha_cmpt_ini <= :pCMPT2 and ha_cmpt_fim >= "
    ":pCMPT3) left outer join tb_uf on (ha_uf_cod = uf_cod) left outer join tb_mun on (ha_mn_cod = mun_cod) where "
    "er_cmpt = :pCMPT4 and er_oe_gestor like :pOE_GESTOR group by er_oe_gestor, ha_mn_cod, ha_cnes , er_cmpt , er_cod, "
    "c_d_descricao, uf_nome, mun_nome";

// The warnings statements: tb_adv and ad_ columns.
const char* const kAdvGestor =
    "select count(ad_cod), ad_cod, ad_cmpt, ad_oe_gestor , c_d_descricao, uf_nome from tb_adv left outer join tb_c_d on "
    "(ad_cod = c_d_cod_item and c_d_cod_tab= '0027' and c_d_cmpt_ini <= :pcmpt and c_d_cmpt_fim >= :pcmpt) left outer "
    "join tb_ha on (ad_oe_gestor = ha_oe_gestor and ad_cnes = ha_cnes and ha_cmpt_ini <= :pCMPT and ha_cmpt_fim >= :pCMPT1 ) left outer join tb_uf on "
    "(ha_uf_cod = uf_cod) where ad_cmpt = :pCMPT2 and ad_oe_gestor like :pOE_GESTOR group by ad_oe_gestor, ad_cmpt, "
    "ad_cod , c_d_descricao, uf_nome";
const char* const kAdvMunicipio =
    "select count(ad_cod), ad_cod, ad_cmpt, ad_oe_gestor, ha_mn_cod , c_d_descricao, uf_nome, mun_nome from tb_adv left "
    "outer join tb_c_d on (ad_cod = c_d_cod_item and c_d_cod_tab = '0027' and c_d_cmpt_ini <= :pCMPT and c_d_cmpt_fim "
    ">= :pCMPT1) left outer join tb_ha on (ad_oe_gestor = ha_oe_gestor and ad_cnes = ha_cnes and ha_cmpt_ini <= "
    ":pCMPT2 and ha_cmpt_fim >= :pCMPT3) left outer join tb_uf on (ha_uf_cod = uf_cod) left outer join tb_mun on "
    "(ha_mn_cod = mun_cod) where ad_cmpt = :pCMPT4 and ad_oe_gestor like :pOE_GESTOR group by "
    "ad_oe_gestor, ha_mn_cod, ad_cmpt , ad_cod, c_d_descricao, uf_nome, mun_nome";
const char* const kAdvEstabelecimento =
    "select count(ad_cod), ad_cod, ad_cmpt, ad_oe_gestor, ha_mn_cod, ha_cnes , c_d_descricao, uf_nome, mun_nome from "
    "tb_adv left outer join tb_c_d on (c_d_cod_tab = '0027' and c_d_cod_item = ad_cod and c_d_cmpt_ini <= :pcmpt and "
    "c_d_cmpt_fim >= :pcmpt1) left outer join tb_ha on (ad_oe_gestor = ha_oe_gestor and ad_cnes = ha_cnes and ha_cmpt_ini <= :pCMPT2 and ha_cmpt_fim >= "
    ":pCMPT3) left outer join tb_uf on (ha_uf_cod = uf_cod) left outer join tb_mun on (ha_mn_cod = mun_cod) where "
    "ad_cmpt = :pCMPT4 and ad_oe_gestor like :pOE_GESTOR group by ad_oe_gestor, ha_mn_cod, ha_cnes , ad_cmpt , ad_cod, "
    "c_d_descricao, uf_nome, mun_nome";

const Font kGrupo{"Arial", 9, true}, kNormal{"Arial", 8};

// Draws the description and quantity captions. The outer header draws them at the manager and
// municipality levels; the hospital header draws them at the establishment level.
void cabecalhoColunas(Band& b, double y, double width) {
    b.text(20, y, 400, 14, "DESCRIÇÃO", kGrupo).text(width - 120, y, 120, 14, "QUANTIDADE", kGrupo, Align::Right);
}

// A row's manager, municipality and hospital as the level has them (none above it).
struct Local {
    std::string gestor, mun, cnes;
};
// Only the manager is always filled. At the manager level the municipality and CNES stay empty, so
// filtering and ordering only compare what the level's statement has. The municipality and CNES
// are trimmed; the manager is not.
Local localDe(const Row& r, const std::string& p, Nivel nivel) {
    Local l{r.text(p + "OE_GESTOR"), {}, {}};
    if (nivel != Nivel::Gestor) l.mun = r.trimmed("HA_MN_COD");
    if (nivel == Nivel::Estabelecimento) l.cnes = r.trimmed("HA_CNES");
    return l;
}

} // namespace

ReportDefinition definicao(Achado achado) {
    const bool erros = achado == Achado::Erros;
    const std::string p = erros ? "ER_" : "AD_";
    ReportDefinition d;
    d.code = erros ? "LAIH03R" : "LAIH05R";
    // The statement of each level groups the findings; the selection narrows them in memory.
    auto nivel = [](const char* sql) {
        QueryDef q;
        q.sql = sql;
        q.gestorParam = "pOE_GESTOR";
        q.independentSelection = true;
        return q;
    };
    d.levels = {{Nivel::Gestor, nivel(erros ? kErrosGestor : kAdvGestor)},
                {Nivel::Municipio, nivel(erros ? kErrosMunicipio : kAdvMunicipio)},
                {Nivel::Estabelecimento, nivel(erros ? kErrosEstabelecimento : kAdvEstabelecimento)}};
    d.effectiveLevel = levelBySelection;
    d.selectionWindow = erros ? FilterWindow::ErrorTotals : FilterWindow::WarningTotals;

    // Findings without a hospital valid in the month count for the manager and municipality
    // totals of every manager chosen; at the establishment level they belong to none.
    d.accept = [p](const Row& r, const RunContext& ctx, Nivel nv) {
        const Selection& sel = ctx.selection;
        // With no manager chosen, every row passes, whatever municipality or hospital was chosen.
        if (!sel.gestor.chosen) return true;
        const Local l = localDe(r, p, nv);
        const std::string g = trim(l.gestor), escolhido = trim(sel.gestor.code);
        const bool munOk = !sel.municipio.chosen || l.mun == trim(sel.municipio.code);
        // A row whose manager trims to empty passes at the manager and municipality levels,
        // whichever manager was chosen.
        if (nv == Nivel::Gestor) return g.empty() || g == escolhido;
        if (nv == Nivel::Municipio) return g.empty() || (g == escolhido && munOk);
        // The CNES is only compared when both a municipality and a hospital are chosen. Example:
        // manager and municipality chosen with no hospital, so every establishment of that
        // municipality passes.
        return g == escolhido && munOk &&
               (!(sel.municipio.chosen && sel.hospital.chosen) || l.cnes == trim(sel.hospital.code));
    };
    // Compares rows lexicographically by manager, municipality, CNES and then trimmed code. At the
    // manager level the empty municipality and CNES leave manager then code.
    d.orderBefore = [p](const Row& a, const Row& b, Nivel nv) {
        const Local la = localDe(a, p, nv), lb = localDe(b, p, nv);
        const std::string ca = a.trimmed(p + "COD"), cb = b.trimmed(p + "COD");
        return std::tie(la.gestor, la.mun, la.cnes, ca) < std::tie(lb.gestor, lb.mun, lb.cnes, cb);
    };

    // The outer group: the manager, or the manager's municipality below the manager level.
    GroupDef gestor{"gestor", {p + "OE_GESTOR"}};
    gestor.when = [](Nivel nv) { return nv == Nivel::Gestor; };
    // Exactly one of these two outer groups is active per level. Keying on manager and
    // municipality together starts a new group when the manager changes even if the municipality
    // code repeats.
    GroupDef municipio{"municipio", {p + "OE_GESTOR", "HA_MN_COD"}};
    municipio.when = [](Nivel nv) { return nv != Nivel::Gestor; };
    // Both outer groups share page break, heights and header, so their settings are set in one
    // loop.
    for (GroupDef* g : {&gestor, &municipio}) {
        g->newPage = true;
        g->headerHeight = 40;
        g->keepWithNext = 15;
        g->header = [p](Band& b, const Row& r, Print& pr) {
            const double w = pr.width;
            const std::string ge = r.text(p + "OE_GESTOR");
            b.text(0, 4, w, 16, "Gestor: " + trim(ge) + " - " + pr.names.gestor(ge), kGrupo);
            double y = 22;
            // Below the manager level the band grows from 40 to 56 to fit the municipality line,
            // and `y` moves to 40.
            if (pr.nivel != Nivel::Gestor) {
                b.setHeight(56);
                b.text(0, y, w, 16, "Municipio: " + pr.names.municipio(r.trimmed("HA_MN_COD")), kGrupo);
                y += 18;
            }
            // At the establishment level the captions go into the hospital header instead. The
            // band shrinks to 42, and it keeps the hospital header (38) plus one detail line (15)
            // with it. Otherwise the captions sit at `y`. The rule lands on the last unit of the
            // band's height: 39, 55 or 41.
            if (pr.nivel == Nivel::Estabelecimento) {
                b.keepWithNext = 38.0 + 15;
                b.setHeight(y + 2);
            } else {
                cabecalhoColunas(b, y, w);
            }
            b.line(0, b.height() - 1, w, b.height() - 1, 0.5);
        };
    }
    // Keyed on the CNES alone, and only active at the establishment level. Each new manager or
    // municipality still closes it, since the outer group encloses it.
    GroupDef hospital{"hospital", {"HA_CNES"}};
    hospital.when = [](Nivel nv) { return nv == Nivel::Estabelecimento; };
    hospital.headerHeight = 38;
    hospital.keepWithNext = 15;
    hospital.header = [p](Band& b, const Row& r, Print& pr) {
        const std::string cnes = r.trimmed("HA_CNES");
        b.text(0, 2, pr.width, 16, "Estabelecimento : " + cnes + " - " + pr.names.hospital(r.text(p + "OE_GESTOR"), cnes),
               kGrupo);
        cabecalhoColunas(b, 20, pr.width);
    };
    d.groups = {gestor, municipio, hospital};

    d.detailHeight = 15;
    // The description is cut to `w − 160` so it ends before the quantity column, which is
    // right-aligned in the last 120 units.
    d.detail = [p](Band& b, const Row& r, Print& pr) {
        const double w = pr.width;
        const std::string t = "(" + r.trimmed(p + "COD") + ") " + r.trimmed("C_D_DESCRICAO");
        b.text(20, 0, w - 160, 14, cortaTexto(t, w - 160, kNormal), kNormal);
        b.text(w - 120, 0, 120, 14, shell::fmt::integer(r.integer("COUNT")), kNormal, Align::Right);
    };
    d.data = {
        // The statements above the establishment level have no hospital (nor municipality) column.
        {"Gestor", ColumnType::Text, p + "OE_GESTOR"},
        {"Município", ColumnType::Text, "HA_MN_COD"},
        {"Estabelecimento", ColumnType::Text, "HA_CNES"},
        {"Código", ColumnType::Text, p + "COD"},
        {"Descrição", ColumnType::Text, "C_D_DESCRICAO"},
        {"Quantidade", ColumnType::Integer, "COUNT"},
    };
    return d;
}

} // namespace zav::reports::laih03r
