// Produção de CNES (Terceiros) Sem Cessão de Crédito
// ( the lines an outside establishment executed whose credit stays with the hospital), one line per AIH with its value, by third party and CNES.
#include "reports/lter/producao.hpp"

namespace zav::reports::lter21 {

ReportDefinition definicao() {
    return lter::porAihSemCessao("LTER21", "pa_pj_doc <> '0000000' || pa_cnes and pa_pj_ident = '5'");
}

} // namespace zav::reports::lter21
