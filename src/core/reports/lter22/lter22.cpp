// Produção de CNES (Terceiros) Com Cessão de Crédito
// ( the lines an outside establishment executed whose credit goes to that establishment), one line per AIH with its SP and SH sums, by company and CNES.
#include "reports/lter/producao.hpp"

namespace zav::reports::lter22 {

ReportDefinition definicao() {
    return lter::porAihComCessao("LTER22", "pa_pj_ident = '5' and pa_pj_doc <> '0000000' || pa_cnes and "
                                           "pa_credito_ident = '5' and pa_credito_doc = '0' || pa_pj_doc");
}

} // namespace zav::reports::lter22
