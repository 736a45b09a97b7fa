#include "reports/laih02e/criticas_por_motivo.hpp"

#include "db/session.hpp"
#include "error.hpp"
#include "reports/framework/name_cache.hpp"

#include <array>

namespace zav::reports::laih02e {

namespace {

// The findings drive the join and each finds its hospital by manager + CNES through TB_HA's key
// (an outer join keeps the engine from starting at TB_HA, which would read every hospital of
// every month and the month's findings once per hospital); findings without a hospital valid in
// the month are left out, as an inner join would.
const char* const kErros =
    "Select er_oe_gestor, ha_mn_cod, er_cnes, er_cod, er_num_aih, er_pa_indx FROM TB_ERR left join TB_HA on "
    "(ER_OE_GESTOR = HA_OE_GESTOR and ER_CNES = HA_CNES and HA_CMPT_INI <= :pCMPT and HA_CMPT_FIM >= :pCMPT) WHERE "
    "ER_CMPT = :pCMPT and HA_OE_GESTOR is not null and HA_MN_COD like :pMUN_COD and ER_OE_GESTOR like :poe_gestor and "
    "ER_CNES like :pCNES Order by er_oe_gestor, er_cod, er_cnes, er_num_aih, er_pa_indx";
const char* const kAdvertencias =
    "Select ad_oe_gestor, ha_mn_cod, ad_cnes, ad_cod, ad_num_aih, ad_pa_indx FROM TB_ADV left join TB_HA on "
    "(AD_OE_GESTOR = HA_OE_GESTOR and AD_CNES = HA_CNES and HA_CMPT_INI <= :pCMPT and HA_CMPT_FIM >= :pCMPT) WHERE "
    "AD_CMPT = :pCMPT and HA_OE_GESTOR is not null and HA_MN_COD like :pMUN_COD and AD_OE_GESTOR like :poe_gestor and "
    "AD_CNES like :pCNES Order by AD_oe_gestor, AD_cod, AD_cnes, AD_num_aih, AD_pa_indx";

struct Par {
    std::string aih, linha;
};

} // namespace

RunResult run(RunContext& ctx, Achado achado) {
    const bool erros = achado == Achado::Erros;
    const Selection& sel = ctx.selection;
    const std::string p = erros ? "ER_" : "AD_";
    db::Transaction& tr = ctx.session.transaction();
    db::Statement st = consultaDoMes(ctx, erros ? kErros : kAdvertencias, {erros ? "tb_err" : "tb_adv"});
    setSelecao(st, sel, "poe_gestor", "pMUN_COD", "pCNES");
    auto rs = st.open();
    if (!rs.next()) return EmptyResult{kSemRegistros, false};

    PreparedReport report;
    BandWriter w(report);
    preparaPaginas(report, w, ctx);
    const double width = report.setup.width();
    NameCache names(tr, sel.cmpt);
    const Font bold{"Arial", 9, true}, head{"Arial", 8, true}, normal{"Arial", 8};
    const double pairWidth = width / 3;

    // The line being filled: up to three (AIH, line) pairs; the counter says which pair is next.
    std::array<Par, 3> pares;
    int contador = 1;
    auto linhaDetalhe = [&](int quantos) {
        Band d(14);
        for (int i = 0; i < quantos; ++i) {
            d.text(i * pairWidth, 0, 100, 13, pares[static_cast<std::size_t>(i)].aih, normal);
            d.text(i * pairWidth + 104, 0, 40, 13, pares[static_cast<std::size_t>(i)].linha, normal, Align::Right);
        }
        w.place(d);
    };
    // CNES footer: the findings still waiting for a full line.
    auto rodapeCnes = [&]() {
        if (contador == 2) linhaDetalhe(1);
        else if (contador == 3) linhaDetalhe(2);
    };

    GroupKey gGestor, gCod, gCnes;
    if (ctx.progress) ctx.progress->start(kAguardeRelatorio, 0);
    do {
        const std::string gestor = rtrim(rs.text(p + "OE_GESTOR"));
        const std::string cod = trim(rs.text(p + "COD"));
        const std::string cnes = rtrim(rs.text(p + "CNES"));
        const bool novoGestor = gGestor.changes(gestor);
        const bool novoCod = gCod.changes(gestor + "|" + cod) || novoGestor;
        const bool novoCnes = gCnes.changes(gestor + "|" + cod + "|" + cnes) || novoCod;
        if (novoCnes) rodapeCnes();
        if (novoGestor) {
            Band b(22);
            b.keepWithNext = 18 + 34 + 14;
            b.newPageBefore = true;
            b.text(0, 4, width, 16, "Gestor : " + trim(gestor) + " - " + names.gestor(gestor), bold);
            w.place(b);
        }
        if (novoCod) {
            Band b(18);
            b.keepWithNext = 34 + 14;
            b.text(0, 2, width, 16,
                   cortaTexto(std::string(erros ? "ERRO : " : "ADVERTENCIA : ") + names.codigo("0027", cod), width, bold),
                   bold);
            w.place(b);
        }
        if (novoCnes) {
            Band b(34);
            b.keepWithNext = 14;
            b.text(0, 2, width, 14, "CNES : " + cnes + " - " + names.hospital(gestor, cnes), head);
            for (int i = 0; i < 3; ++i) {
                b.text(i * pairWidth, 18, 100, 14, "AIH", head);
                b.text(i * pairWidth + 104, 18, 40, 14, "Linha", head, Align::Right);
            }
            b.line(0, 33, width, 33, 0.5);
            w.place(b);
            contador = 1;
        }
        Par par{rtrim(rs.text(p + "NUM_AIH")), rs.isNull(p + "PA_INDX") ? "" : std::to_string(rs.integer(p + "PA_INDX"))};
        if (contador == 1) {
            pares = {par, Par{}, Par{}};
            contador = 2;
        } else if (contador == 2) {
            pares[1] = par;
            pares[2] = Par{};
            contador = 3;
        } else {
            pares[2] = par;
            contador = 1;
            linhaDetalhe(3);
        }
        if (ctx.progress) {
            ctx.progress->advance();
            if (ctx.progress->cancelled()) throw zav::Error("Relatório cancelado.");
        }
    } while (rs.next());
    rodapeCnes();
    w.finish();
    if (ctx.progress) ctx.progress->finish();
    return report;
}

} // namespace zav::reports::laih02e
