// Produção de CNES (Terceiros) Com Cessão de Crédito
// ( the lines an outside establishment executed whose credit goes to that establishment), one line per AIH with its SP and SH sums, by company and CNES.
#include "reports/lter/producao.hpp"

namespace zav::reports::lter22 {

ReportDefinition definicao() {
    using namespace lter;
    Forma f;
    f.code = "LTER22";
    f.sql = std::string("select pa_oe_gestor as gestor, pa_pj_ident as pj_ident, pa_pj_doc as pj_doc, ah_mun_hosp as mun, "
                        "pa_cnes as cnes, pa_num_aih as aih, "
                        "sum(case when pa_ind_tipo_valor = '2' then pa_valor else 0 end) as valor_sp, "
                        "sum(case when pa_ind_tipo_valor = '1' then pa_valor else 0 end) as valor_sh "
                        "from tb_pa, tb_aih where ") +
            kCondicoesComuns +
            " and pa_pj_ident = '5' and pa_pj_doc <> '0000000' || pa_cnes and pa_credito_ident = '5' and pa_credito_doc = '0' || pa_pj_doc "
            "group by pa_oe_gestor, pa_pj_ident, pa_pj_doc, ah_mun_hosp, pa_cnes, pa_num_aih order by 1, 2, 3, 4, 5, 6";
    f.linha = Linha::SpSh;
    Grupo gestor{Cabecalho::Gestor, {"GESTOR"}};
    gestor.novaPagina = true;
    gestor.rodape = "TOTAL GESTOR ";
    Grupo empresa{Cabecalho::Empresa, {"PJ_IDENT", "PJ_DOC"}};
    empresa.rodape = "TOTAL EMPRESA";
    Grupo cnes{Cabecalho::Cnes, {"MUN", "CNES"}};
    cnes.colunas = true;
    cnes.rodape = "TOTAL CNES";
    f.grupos = {gestor, empresa, cnes};
    return definicao(f);
}

} // namespace zav::reports::lter22
