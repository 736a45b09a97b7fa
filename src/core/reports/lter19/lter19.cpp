// Produção de Pessoa Física Sem Cessão de Crédito: the lines a professional executed alone whose
// credit stays with the hospital; one line per AIH with the SP and SH sums of that professional,
// by professional and CNES.
#include "reports/lter/producao.hpp"

namespace zav::reports::lter19 {

ReportDefinition definicao() {
    using namespace lter;
    Forma f;
    f.code = "LTER19";
    // The SP and SH sums of each AIH come with its row; an AIH without lines of one kind for the
    // professional has no sum of that kind. The legal-person columns name nobody on these lines
    // and do not split them.
    f.sql = std::string("select pa_oe_gestor as gestor, pa_pf_ident as pf_ident, pa_pf_doc as pf_doc, "
                        "ah_mun_hosp as mun, pa_cnes as cnes, pa_num_aih as aih, pa_seq_princ as seq_princ, "
                        "pa_cmpt as cmpt, "
                        "sum(case when pa_ind_tipo_valor = '2' then pa_valor end) as valor_sp, "
                        "sum(case when pa_ind_tipo_valor = '1' then pa_valor end) as valor_sh "
                        "from tb_pa, tb_aih where ") +
            kCondicoesComuns +
            " and pa_pf_doc <> '000000000000000' and pa_pj_ident = '0' and " + kSemCessao +
            " and pa_credito_ident = '5' "
            "group by pa_oe_gestor, pa_pf_ident, pa_pf_doc, ah_mun_hosp, pa_cnes, pa_num_aih, pa_seq_princ, pa_cmpt "
            "order by 1, 2, 3, 4, 5, 6, 7, 8";
    f.linha = Linha::SpShVazio;
    f.notaDaPagina = kNotaSh;
    Grupo gestor{Cabecalho::Nada, {"GESTOR"}};
    gestor.rodape = "TOTAL GESTOR ";
    Grupo profissional{Cabecalho::Profissional, {"PF_IDENT", "PF_DOC"}};
    profissional.novaPagina = true;
    profissional.comGestor = true;
    profissional.rodape = "TOTAL PROFISSIONAL";
    const Grupo cnes = grupoCnes({"CNES"});
    f.grupos = {gestor, profissional, cnes};
    return definicao(f);
}

} // namespace zav::reports::lter19
