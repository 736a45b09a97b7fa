// Produção de CNES (Hospital): the lines the hospital's own CNES executed and whose credit stays
// with it, one line per AIH with its value, by CNES.
#include "reports/lter/producao.hpp"

namespace zav::reports::lter18 {

ReportDefinition definicao() {
    using namespace lter;
    Forma f;
    f.code = "LTER18";
    f.sql = std::string("select pa_oe_gestor as gestor, pa_cnes as cnes, pa_num_aih as aih, sum(pa_valor) as valor "
                        "from tb_pa, tb_aih where ") +
            kCondicoesComuns + " and " + kSemCessao +
            " and pa_pj_doc = '0000000' || pa_cnes and pa_credito_ident = '5' and pa_pj_ident = '5' "
            "group by pa_oe_gestor, pa_cnes, pa_num_aih order by 1, 2, 3";
    f.linha = Linha::Valor;
    f.notaDaPagina = kNotaTerceiro;
    const Grupo gestor = grupoGestor();
    const Grupo cnes = grupoCnes({"CNES"});
    f.grupos = {gestor, cnes};
    return definicao(f);
}

} // namespace zav::reports::lter18
