// Produção de Pessoa Jurídica Com Cessão de Crédito
// ( the lines a company executed whose credit goes to a legal person), one line per AIH with its SP and SH sums, by company and CNES.
#include "reports/lter/producao.hpp"

namespace zav::reports::lter16 {

ReportDefinition definicao() {
    return lter::porAihComCessao("LTER16", "pa_pj_ident = '3' and pa_pf_ident = '0' and pa_credito_ident = '3'");
}

} // namespace zav::reports::lter16
