#include "reports/laih03r/totais_criticas.hpp"

#include "db/session.hpp"
#include "reports/framework/name_cache.hpp"
#include "shell/format.hpp"

#include <algorithm>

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
const char* const kErrosMunicipio =
    "select count(er_cod), er_cod, er_cmpt, er_oe_gestor, ha_mn_cod , c_d_descricao, uf_nome, mun_nome from tb_err left "
    "outer join tb_c_d on (er_cod = c_d_cod_item and c_d_cod_tab = '0027' and c_d_cmpt_ini <= :pCMPT and c_d_cmpt_fim "
    ">= :pCMPT1) left outer join tb_ha on (er_oe_gestor = ha_oe_gestor and er_cnes = ha_cnes and ha_cmpt_ini <= :pCMPT2 and ha_cmpt_fim >= :pCMPT3) "
    "left outer join tb_uf on (ha_uf_cod = uf_cod) left outer join tb_mun on (ha_mn_cod = mun_cod) where er_cmpt = "
    ":pCMPT4 and er_oe_gestor like :pOE_GESTOR group by er_oe_gestor, ha_mn_cod, er_cmpt , er_cod, c_d_descricao, "
    "uf_nome, mun_nome";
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

struct Linha {
    std::string gestor, mun, cnes, cod, descricao;
    std::int64_t quantidade = 0;
};

} // namespace

Nivel nivelEfetivo(const Selection& sel) {
    if (sel.hospital.chosen || sel.nivel == Nivel::Estabelecimento) return Nivel::Estabelecimento;
    if (sel.municipio.chosen || sel.nivel == Nivel::Municipio) return Nivel::Municipio;
    return Nivel::Gestor;
}

RunResult run(RunContext& ctx, Achado achado) {
    const bool erros = achado == Achado::Erros;
    const Selection& sel = ctx.selection;
    const Nivel nivel = nivelEfetivo(sel);
    const std::string p = erros ? "ER_" : "AD_";
    db::Transaction& tr = ctx.session.transaction();

    const char* base = nivel == Nivel::Gestor      ? (erros ? kErrosGestor : kAdvGestor)
                       : nivel == Nivel::Municipio ? (erros ? kErrosMunicipio : kAdvMunicipio)
                                                   : (erros ? kErrosEstabelecimento : kAdvEstabelecimento);
    db::Statement st = consultaDoMes(ctx, base, {erros ? "tb_err" : "tb_adv"});
    st.set("pOE_GESTOR", sel.gestor.chosen ? sel.gestor.code : std::string("%"));

    // The in-memory copy, narrowed to the chosen manager, municipality and hospital.
    std::vector<Linha> linhas;
    {
        auto rs = st.open();
        const std::string gestorEscolhido = trim(sel.gestor.code);
        while (rs.next()) {
            Linha l;
            l.gestor = rtrim(rs.text(p + "OE_GESTOR"));
            l.cod = trim(rs.text(p + "COD"));
            l.descricao = trim(rs.text("C_D_DESCRICAO"));
            l.quantidade = rs.integer(0);
            if (nivel != Nivel::Gestor) l.mun = trim(rs.text("HA_MN_COD"));
            if (nivel == Nivel::Estabelecimento) l.cnes = trim(rs.text("HA_CNES"));
            if (sel.gestor.chosen) {
                const std::string g = trim(l.gestor);
                if (nivel == Nivel::Gestor && !(g.empty() || g == gestorEscolhido)) continue;
                if (nivel == Nivel::Municipio &&
                    !(g.empty() || (g == gestorEscolhido && (!sel.municipio.chosen || l.mun == trim(sel.municipio.code)))))
                    continue;
                if (nivel == Nivel::Estabelecimento &&
                    !(g == gestorEscolhido && (!sel.municipio.chosen || l.mun == trim(sel.municipio.code)) &&
                      (!(sel.municipio.chosen && sel.hospital.chosen) || l.cnes == trim(sel.hospital.code))))
                    continue;
            }
            linhas.push_back(std::move(l));
        }
    }
    if (linhas.empty()) return EmptyResult{erros ? "Não há AIH rejeitada." : "Não há AIH com advertencia.", true};
    std::stable_sort(linhas.begin(), linhas.end(), [](const Linha& a, const Linha& b) {
        return std::tie(a.gestor, a.mun, a.cnes, a.cod) < std::tie(b.gestor, b.mun, b.cnes, b.cod);
    });

    PreparedReport report;
    BandWriter w(report);
    preparaPaginas(report, w, ctx);
    const double width = report.setup.width();
    NameCache names(tr, sel.cmpt);
    const Font bold{"Arial", 9, true}, normal{"Arial", 8};

    auto cabecalhoColunas = [&](Band& b, double y) {
        b.text(20, y, 400, 14, "DESCRIÇÃO", bold).text(width - 120, y, 120, 14, "QUANTIDADE", bold, Align::Right);
    };
    GroupKey g1, g2;
    for (const auto& l : linhas) {
        const std::string key1 = nivel == Nivel::Gestor ? l.gestor : l.gestor + l.mun;
        if (g1.changes(key1)) {
            g2.reset();
            Band head(nivel == Nivel::Gestor ? 40 : 56);
            head.keepWithNext = nivel == Nivel::Estabelecimento ? 38.0 + 15 : 15;
            head.newPageBefore = true;
            head.text(0, 4, width, 16, "Gestor: " + trim(l.gestor) + " - " + names.gestor(l.gestor), bold);
            double y = 22;
            if (nivel != Nivel::Gestor) {
                head.text(0, y, width, 16, "Municipio: " + names.municipio(l.mun), bold);
                y += 18;
            }
            if (nivel != Nivel::Estabelecimento) cabecalhoColunas(head, y);
            else head.setHeight(y + 2);
            head.line(0, head.height() - 1, width, head.height() - 1, 0.5);
            w.place(head);
        }
        if (nivel == Nivel::Estabelecimento && g2.changes(l.gestor + l.mun + l.cnes)) {
            Band head(38);
            head.keepWithNext = 15;
            head.text(0, 2, width, 16, "Estabelecimento : " + l.cnes + " - " + names.hospital(l.gestor, l.cnes), bold);
            cabecalhoColunas(head, 20);
            w.place(head);
        }
        Band d(15);
        d.text(20, 0, width - 160, 14, cortaTexto("(" + l.cod + ") " + l.descricao, width - 160, normal), normal);
        d.text(width - 120, 0, 120, 14, shell::fmt::integer(l.quantidade), normal, Align::Right);
        w.place(d);
    }
    w.finish();
    return report;
}

} // namespace zav::reports::laih03r
