// Produção de Pessoa Jurídica Sem Cessão de Crédito
// ( the lines a company executed whose credit stays with the hospital), one line per AIH with its value, by third party and CNES.
#include "reports/lter/producao.hpp"

namespace zav::reports::lter15 {

ReportDefinition definicao() {
    using namespace lter;
    Forma f;
    f.code = "LTER15";
    f.sql = std::string("select pa_oe_gestor as gestor, pa_pj_ident as pj_ident, pa_pj_doc as pj_doc, pa_cnes as cnes, "
                        "pa_num_aih as aih, sum(pa_valor) as valor from tb_pa, tb_aih where ") +
            kCondicoesComuns + std::string(" and pa_pj_ident = '3' and pa_pf_ident = '0' and ") + kSemCessao + " " +
            "group by pa_oe_gestor, pa_pj_ident, pa_pj_doc, pa_cnes, pa_num_aih order by 1, 2, 3, 4, 5";
    f.linha = Linha::Valor;
    f.notaDaPagina = kNotaTerceiro;
    Grupo gestor{Cabecalho::Gestor, {"GESTOR"}};
    gestor.novaPagina = true;
    gestor.rodape = "TOTAL GESTOR ";
    Grupo terceiro{Cabecalho::Terceiro, {"PJ_IDENT", "PJ_DOC"}};
    terceiro.rodape = "TOTAL TERCEIRO";
    Grupo cnes{Cabecalho::Cnes, {"CNES"}};
    cnes.colunas = true;
    cnes.rodape = "TOTAL CNES";
    f.grupos = {gestor, terceiro, cnes};
    return definicao(f);
}

} // namespace zav::reports::lter15
