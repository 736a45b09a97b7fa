#include "reports/laih15/valores_previa.hpp"

namespace zav::reports::laih15 {

namespace {

// A prévia line belongs to its manager's hospital (another manager may hold the same CNES) as
// registered in the month. A line whose hospital is not registered in the month still counts,
// under municipality "000000", so that the manager's totals hold all of its prévia.
const char* const kPorGrupo =
    "SELECT vprv_oe_gestor, coalesce(ha_mn_cod, '000000') ha_mn_cod, vprv_cnes, vprv_grupo, vprv_subgrupo, vprv_fo, "
    "vprv_ind_tipo_valor, vprv_ind_rateio, vprv_ind_prestador, sum(vprv_valor) TOTAL "
    "FROM TB_VPRV left join TB_HA on (HA_OE_GESTOR = VPRV_OE_GESTOR and HA_CNES = VPRV_CNES "
    "and HA_CMPT_INI <= :pCMPT and HA_CMPT_FIM >= :pCMPT) "
    "WHERE VPRV_CMPT = :pCMPT and coalesce(HA_MN_COD, '000000') like :pMUN_COD "
    "and VPRV_OE_GESTOR like :poe_gestor and VPRV_CNES like :pCNES "
    "GROUP BY vprv_oe_gestor, coalesce(ha_mn_cod, '000000'), vprv_cnes, vprv_grupo, vprv_subgrupo, vprv_fo, "
    "vprv_ind_tipo_valor, vprv_ind_rateio, vprv_ind_prestador "
    "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9";
const char* const kPorComplexidade =
    "SELECT vprv_oe_gestor, coalesce(ha_mn_cod, '000000') ha_mn_cod, vprv_cnes, vprv_complexidade, "
    "vprv_financiamento, vprv_tipo_faec, vprv_ind_tipo_valor, vprv_ind_rateio, vprv_ind_prestador, "
    "sum(vprv_valor) TOTAL "
    "FROM TB_VPRV left join TB_HA on (HA_OE_GESTOR = VPRV_OE_GESTOR and HA_CNES = VPRV_CNES "
    "and HA_CMPT_INI <= :pCMPT and HA_CMPT_FIM >= :pCMPT) "
    "WHERE VPRV_CMPT = :pCMPT and coalesce(HA_MN_COD, '000000') like :pMUN_COD "
    "and VPRV_OE_GESTOR like :poe_gestor and VPRV_CNES like :pCNES "
    "GROUP BY vprv_oe_gestor, coalesce(ha_mn_cod, '000000'), vprv_cnes, vprv_complexidade, vprv_financiamento, "
    "vprv_tipo_faec, vprv_ind_tipo_valor, vprv_ind_rateio, vprv_ind_prestador "
    "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9";

} // namespace

ReportDefinition definicao(laih30::Classificacao c) {
    const bool porGrupo = c == laih30::Classificacao::GrupoSubgrupoForma;
    laih30::Fonte f;
    f.code = porGrupo ? "LAIH15" : "LAIH17";
    f.query.sql = porGrupo ? kPorGrupo : kPorComplexidade;
    f.query.gestorParam = "poe_gestor";
    f.query.munParam = "pMUN_COD";
    f.query.cnesParam = "pCNES";
    f.prefixo = "VPRV_";
    f.colunaTotal = !porGrupo;
    return laih30::valoresPorClasse(c, f);
}

} // namespace zav::reports::laih15
