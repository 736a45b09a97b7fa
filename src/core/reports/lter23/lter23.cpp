// Produção de Médicos FUNCIONÁRIOS do Hospital: the lines a professional executed under the
// hospital's own CNES whose credit stays with the hospital; one line per AIH with the SP and SH
// sums of that professional, by CNES and professional.
#include "reports/lter/producao.hpp"

namespace zav::reports::lter23 {

ReportDefinition definicao() {
    using namespace lter;
    Forma f;
    f.code = "LTER23";
    f.sql = std::string("select pa_oe_gestor as gestor, pa_pf_ident as pf_ident, pa_pf_doc as pf_doc, "
                        "pa_pj_ident as pj_ident, pa_pj_doc as pj_doc, ah_mun_hosp as mun, pa_cnes as cnes, "
                        "pa_num_aih as aih, pa_seq_princ as seq_princ, pa_cmpt as cmpt, "
                        "sum(case when pa_ind_tipo_valor = '2' then pa_valor end) as valor_sp, "
                        "sum(case when pa_ind_tipo_valor = '1' then pa_valor end) as valor_sh "
                        "from tb_pa, tb_aih where ") +
            kCondicoesComuns +
            " and pa_pf_doc <> '000000000000000' and pa_pj_ident = '5' and pa_pj_doc = '0000000' || pa_cnes and " +
            kSemCessao +
            " and pa_credito_ident = '5' "
            "group by pa_oe_gestor, pa_pf_ident, pa_pf_doc, pa_pj_ident, pa_pj_doc, ah_mun_hosp, pa_cnes, pa_num_aih, "
            "pa_seq_princ, pa_cmpt order by pa_oe_gestor, pa_pj_ident, pa_pj_doc, pa_pf_ident, pa_pf_doc, pa_num_aih, "
            "pa_seq_princ";
    f.linha = Linha::SpShVazio;
    f.notaDaPagina = kNotaSh;
    const Grupo gestor = grupoGestor();
    Grupo cnes{Cabecalho::Cnes, {"PJ_IDENT", "PJ_DOC"}};
    cnes.rodape = "TOTAL CNES";
    Grupo profissional{Cabecalho::Profissional, {"PF_IDENT", "PF_DOC"}};
    profissional.colunas = true;
    profissional.rodape = "TOTAL PROFISSIONAL";
    f.grupos = {gestor, cnes, profissional};
    return definicao(f);
}

} // namespace zav::reports::lter23
