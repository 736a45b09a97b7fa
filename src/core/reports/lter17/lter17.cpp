// Valores de Terceiros do Hospital sem Cessão de Crédito: per hospital, the values of the
// professionals, companies and outside establishments whose credit stays with the hospital, one
// line per executor, complexity, financing and FAEC type, with totals per hospital, municipality
// and manager and the manager's sums by executor kind.
#include "reports/lter/producao.hpp"

namespace zav::reports::lter17 {

namespace {

std::string parte(const char* colunas, const char* condicoes) {
    return std::string("select pa_oe_gestor as gestor, ah_mun_hosp as mun, pa_cnes as cnes, ") + colunas +
           ", pa_complexidade as complexidade, pa_financiamento as financiamento, pa_tipo_faec as tipo_faec, "
           "sum(case when pa_ind_tipo_valor = '2' then pa_valor else 0 end) as valor_sp, "
           "sum(case when pa_ind_tipo_valor = '1' then pa_valor else 0 end) as valor_sh, "
           "sum(case when pa_pj_ident = '0' then pa_valor else 0 end) as v_pf, "
           "sum(case when pa_pj_ident = '3' then pa_valor else 0 end) as v_pj, "
           "sum(case when pa_pj_ident = '5' then pa_valor else 0 end) as v_cnes from tb_pa, tb_aih where " +
           lter::kCondicoesComuns + " and pa_valor > 0 and " + lter::kSemCessao + " and pa_credito_ident = '5' and " +
           condicoes + " group by 1, 2, 3, 4, 5, 6, 7, 8";
}

} // namespace

ReportDefinition definicao() {
    using namespace lter;
    Forma f;
    f.code = "LTER17";
    f.sql = parte("pa_pf_ident as ident, cast(pa_pf_doc as char(15)) as doc",
                  "pa_pf_ident in ('1', '2') and pa_pj_ident = '0'") +
            " union all " +
            parte("pa_pj_ident as ident, cast('0' || pa_pj_doc as char(15)) as doc",
                  "pa_pj_ident in ('3', '5') and pa_pj_doc <> '0000000' || pa_cnes") +
            " order by 1, 2, 3, 4, 5, 6, 7, 8";
    f.linha = Linha::Terceiro;
    f.notaDaPagina = kNotaSh;
    Grupo gestor{Cabecalho::Nada, {"GESTOR"}};
    gestor.rodape = "T O T A L      GESTOR ";
    gestor.tiposNoRodape = true;
    Grupo municipio{Cabecalho::Nada, {"MUN"}};
    municipio.rodape = "T O T A L      MUNICIPIO  ";
    Grupo hospital{Cabecalho::Hospital, {"CNES"}};
    hospital.novaPagina = true;
    hospital.rodape = "T O T A L      HOSPITAL";
    f.grupos = {gestor, municipio, hospital};
    return definicao(f);
}

} // namespace zav::reports::lter17
