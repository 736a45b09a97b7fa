#include "reports/laih02e/criticas_por_motivo.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"

#include <array>
#include <memory>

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

// The printed line being filled: up to three (AIH, line) pairs.
struct Linha {
    std::array<Par, 3> pares;
    int quantos = 0;
};

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 8, true}, kNormal{"Arial", 8};

// The pairs waiting in `l` as a detail line, then none waiting.
void escreveLinha(Band& b, Linha& l, double width) {
    const double pairWidth = width / 3;
    for (int i = 0; i < l.quantos; ++i) {
        const Par& p = l.pares[static_cast<std::size_t>(i)];
        b.text(i * pairWidth, 0, 100, 13, p.aih, kNormal);
        b.text(i * pairWidth + 104, 0, 40, 13, p.linha, kNormal, Align::Right);
    }
    l = Linha{};
}

} // namespace

ReportDefinition definicao(Achado achado) {
    const bool erros = achado == Achado::Erros;
    const std::string p = erros ? "ER_" : "AD_";
    ReportDefinition d;
    d.code = erros ? "LAIH02E" : "LAIH04E";
    d.query.sql = erros ? kErros : kAdvertencias;
    d.query.gestorParam = "poe_gestor";
    d.query.munParam = "pMUN_COD";
    d.query.cnesParam = "pCNES";

    GroupDef gestor{"gestor", {p + "OE_GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 22;
    gestor.keepWithNext = 18 + 34 + 14;
    gestor.header = [p](Band& b, const Row& r, Print& pr) {
        const std::string g = r.text(p + "OE_GESTOR");
        b.text(0, 4, pr.width, 16, "Gestor : " + trim(g) + " - " + pr.names.gestor(g), kGrupo);
    };
    GroupDef codigo{"codigo", {p + "COD"}};
    codigo.headerHeight = 18;
    codigo.keepWithNext = 34 + 14;
    codigo.header = [p, erros](Band& b, const Row& r, Print& pr) {
        const std::string t =
            std::string(erros ? "ERRO : " : "ADVERTENCIA : ") + pr.names.codigo("0027", r.trimmed(p + "COD"));
        b.text(0, 2, pr.width, 16, cortaTexto(t, pr.width, kGrupo), kGrupo);
    };
    // A run's line in the making lives as long as the definition's bands.
    auto linha = std::make_shared<Linha>();
    GroupDef cnes{"cnes", {p + "CNES"}};
    cnes.headerHeight = 34;
    cnes.keepWithNext = 14;
    cnes.header = [p, linha](Band& b, const Row& r, Print& pr) {
        const std::string h = r.text(p + "CNES");
        const double pairWidth = pr.width / 3;
        b.text(0, 2, pr.width, 14, "CNES : " + h + " - " + pr.names.hospital(r.text(p + "OE_GESTOR"), h), kTitulo);
        for (int i = 0; i < 3; ++i) {
            b.text(i * pairWidth, 18, 100, 14, "AIH", kTitulo);
            b.text(i * pairWidth + 104, 18, 40, 14, "Linha", kTitulo, Align::Right);
        }
        b.line(0, 33, pr.width, 33, 0.5);
        *linha = Linha{};
    };
    // The CNES closes with the findings still waiting for a full line.
    cnes.footerHeight = 14;
    cnes.footer = [linha](Band& b, const Row&, Print& pr) {
        if (linha->quantos == 0) b.setVisible(false);
        else escreveLinha(b, *linha, pr.width);
    };
    d.groups = {gestor, codigo, cnes};

    d.detailHeight = 14;
    d.detail = [p, linha](Band& b, const Row& r, Print& pr) {
        linha->pares[static_cast<std::size_t>(linha->quantos++)] =
            Par{r.text(p + "NUM_AIH"), r.isNull(p + "PA_INDX") ? "" : std::to_string(r.integer(p + "PA_INDX"))};
        if (linha->quantos == 3) escreveLinha(b, *linha, pr.width);
        else b.setVisible(false);
    };
    d.data = {
        {"Gestor", ColumnType::Text, p + "OE_GESTOR"},
        {"Código", ColumnType::Text, p + "COD"},
        {"Município", ColumnType::Text, "HA_MN_COD"},
        {"CNES", ColumnType::Text, p + "CNES"},
        {"AIH", ColumnType::Text, p + "NUM_AIH"},
        {"Linha", ColumnType::Integer, p + "PA_INDX"},
    };
    return d;
}

} // namespace zav::reports::laih02e
