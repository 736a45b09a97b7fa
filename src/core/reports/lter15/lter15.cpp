// Produção de Pessoa Jurídica Sem Cessão de Crédito
// ( the lines a company executed whose credit stays with the hospital), one line per AIH with its value, by third party and CNES.
#include "reports/lter/producao.hpp"

namespace zav::reports::lter15 {

ReportDefinition definicao() {
    return lter::porAihSemCessao("LTER15", "pa_pj_ident = '3' and pa_pf_ident = '0'");
}

} // namespace zav::reports::lter15
