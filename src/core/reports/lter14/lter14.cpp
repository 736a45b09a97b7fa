// Produção de Pessoa Física Com Cessão de Crédito: the lines a professional executed alone whose
// credit goes to a natural person, one line per AIH with its SP and SH sums, by professional.
#include "reports/lter/producao.hpp"

namespace zav::reports::lter14 {

ReportDefinition definicao() {
    using namespace lter;
    Forma f;
    f.code = "LTER14";
    f.sql = std::string("select pa_oe_gestor as gestor, pa_pf_ident as pf_ident, pa_pf_doc as pf_doc, ah_mun_hosp as mun, "
                        "pa_cnes as cnes, pa_num_aih as aih, "
                        "sum(case when pa_ind_tipo_valor = '2' then pa_valor else 0 end) as valor_sp, "
                        "sum(case when pa_ind_tipo_valor = '1' then pa_valor else 0 end) as valor_sh "
                        "from tb_pa, tb_aih where ") +
            kCondicoesComuns +
            " and pa_pj_ident = '0' and pa_pf_ident in ('1', '2') and pa_credito_ident in ('1', '2') "
            "group by pa_oe_gestor, pa_pf_ident, pa_pf_doc, ah_mun_hosp, pa_cnes, pa_num_aih order by 1, 2, 3, 4, 5, 6";
    f.linha = Linha::SpSh;
    Grupo gestor{Cabecalho::Nada, {"GESTOR"}};
    gestor.rodape = "TOTAL GESTOR ";
    Grupo profissional{Cabecalho::Profissional, {"PF_IDENT", "PF_DOC"}};
    profissional.novaPagina = true;
    profissional.comGestor = true;
    profissional.rodape = "TOTAL PROFISSIONAL";
    const Grupo cnes = grupoCnes({"MUN", "CNES"});
    f.grupos = {gestor, profissional, cnes};
    return definicao(f);
}

} // namespace zav::reports::lter14
