// Produção de Profissionais de Cooperativa: the lines professionals executed for a cooperative of
// the manager's third parties, one line per AIH with its value, grouped by CNES and then
// cooperative, or by cooperative and then CNES, as the user chooses.
#include "reports/lter/producao.hpp"

#include "reports/framework/report_run.hpp"

namespace zav::reports::lter20 {

namespace {

// The cooperative is asked of the third parties valid in the month (a test of existence: a third
// party registered twice in the month does not count its lines twice).
std::string consulta(const char* ordem) {
    return std::string("select pa_oe_gestor as gestor, pa_cnes as cnes, pa_num_aih as aih, pa_pf_ident as pf_ident, "
                       "pa_pf_doc as pf_doc, pa_pj_ident as pj_ident, pa_pj_doc as pj_doc, sum(pa_valor) as valor "
                       "from tb_pa, tb_aih where ") +
           lter::kCondicoesComuns +
           " and pa_valor > 0 and pa_pf_doc <> '000000000000000' and exists (select 1 from tb_tc where "
           "tc_oe_gestor = pa_oe_gestor and tc_doc = '0' || pa_pj_doc and tc_cmpt_ini <= :pCMPT and "
           "tc_cmpt_fim >= :pCMPT and tc_tipo = '4' and tc_ident = pa_pj_ident) "
           "group by pa_oe_gestor, pa_cnes, pa_num_aih, pa_pf_ident, pa_pf_doc, pa_pj_ident, pa_pj_doc order by " +
           ordem;
}

lter::Forma forma(bool porCooperativa) {
    using namespace lter;
    Forma f;
    f.code = "LTER20";
    f.linha = Linha::Valor;
    Grupo cnes{Cabecalho::Cnes, {"CNES"}};
    cnes.rotulo = "CNES : ";
    Grupo cooperativa{Cabecalho::Cooperativa, {"PJ_DOC"}};
    cooperativa.rodape = "TOTAL COOPERATIVA ";
    Grupo profissional{Cabecalho::Profissional, {"PF_DOC"}};
    profissional.colunas = true;
    profissional.rodape = "TOTAL PROFISSIONAL";
    if (porCooperativa) {
        f.sql = consulta("pa_oe_gestor, pa_pj_ident, pa_pj_doc, pa_cnes, pa_pf_ident, pa_pf_doc, pa_num_aih");
        Grupo gestor{Cabecalho::Nada, {"GESTOR"}};
        gestor.rodape = "TOTAL GESTOR ";
        cooperativa.novaPagina = true;
        cooperativa.comGestor = true;
        cnes.rodape = "TOTAL CNES ";
        f.grupos = {gestor, cooperativa, cnes, profissional};
    } else {
        f.sql = consulta("pa_oe_gestor, pa_cnes, pa_pj_ident, pa_pj_doc, pa_pf_ident, pa_pf_doc, pa_num_aih");
        const Grupo gestor = grupoGestor();
        cnes.rodape = "TOTAL  CNES ";
        f.grupos = {gestor, cnes, cooperativa, profissional};
    }
    return f;
}

// The third parties are a reference table: only the admission tables have a history.
void comHistorico(ReportDefinition& d) { d.query.historySql = trocaTabelas(d.query.sql, {"TB_PA", "TB_AIH"}, true); }

} // namespace

ReportDefinition definicao() {
    ReportDefinition d = lter::definicao(forma(false));
    comHistorico(d);
    ReportOption agrupamento;
    agrupamento.key = "agrupamento";
    agrupamento.kind = OptionKind::Choice;
    agrupamento.label = "Agrupamento";
    agrupamento.objectName = "rgAgrupamento";
    agrupamento.help = "cnes (Por CNES, o padrão) ou cooperativa (Por Cooperativa)";
    agrupamento.choices = {{"cnes", "Por CNES"}, {"cooperativa", "Por Cooperativa"}};
    d.options = {agrupamento};
    d.byOptions = [](ReportDefinition& def, const OptionValues& o) {
        if (o.text("agrupamento") != "cooperativa") return;
        ReportDefinition outra = lter::definicao(forma(true));
        comHistorico(outra);
        outra.options = def.options;
        def = std::move(outra);
    };
    return d;
}

} // namespace zav::reports::lter20
