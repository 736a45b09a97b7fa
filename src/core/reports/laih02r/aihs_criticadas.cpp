#include "reports/laih02r/aihs_criticadas.hpp"

#include "db/session.hpp"
#include "error.hpp"
#include "reports/framework/name_cache.hpp"
#include "shell/format.hpp"

namespace zav::reports::laih02r {

namespace {

const char* const kErros =
    "select er_oe_gestor, ah_mun_hosp, er_cnes, ah_lote, er_num_aih, ah_ident, er_cod, er_pa_indx, er_compl, "
    "ah_proc_realizado, ah_dt_saida, sum(vprv_valor) VALOR from TB_ERR ,TB_AIH left outer join TB_VPRV on "
    "(ah_oe_gestor = vprv_oe_gestor and ah_seq = vprv_seq_princ and ah_cmpt = vprv_cmpt) where er_oe_gestor = "
    "ah_oe_gestor and ER_OE_GESTOR like :poe_gestor and er_seq_princ = ah_seq and ER_CNES like :pCNES and er_cmpt = "
    ":pCMPT and er_cmpt = ah_cmpt and ah_mun_hosp like :pMUN_COD group by er_oe_gestor, ah_mun_hosp, er_cnes, ah_lote, "
    "er_num_aih, ah_ident, er_cod, er_pa_indx, er_compl, ah_proc_realizado, ah_dt_saida order by er_oe_gestor, "
    "ah_mun_hosp, er_cnes, ah_lote , er_num_aih, ah_ident";
const char* const kAdvertencias =
    "select ad_oe_gestor, ah_mun_hosp, ad_cnes, ah_lote, ad_num_aih, ah_ident, ad_cod, ad_pa_indx, ad_compl, "
    "ah_proc_realizado, ah_dt_saida from TB_ADV, TB_AIH where ad_oe_gestor = ah_oe_gestor and ad_OE_GESTOR like "
    ":poe_gestor and ad_seq_princ = ah_seq and ad_CNES like :pCNES and ad_cmpt = :pCMPT and ad_cmpt = ah_cmpt and "
    "ah_mun_hosp like :pMUN_COD order by ad_oe_gestor, ah_mun_hosp, ad_cnes, ah_lote , ad_num_aih, ah_ident";

// Column positions (layout units) of the detail line.
struct Colunas {
    double aih = 0, id = 92, principal = 122, alta = 200, msg = 262, linha, valor;
};

} // namespace

RunResult run(RunContext& ctx, Achado achado) {
    const bool erros = achado == Achado::Erros;
    const Selection& sel = ctx.selection;
    const std::string p = erros ? "ER_" : "AD_";
    db::Transaction& tr = ctx.session.transaction();
    // The history statement is the current one over the history tables.
    db::Statement st = erros ? consultaDoMes(ctx, kErros, {"tb_err", "tb_aih", "tb_vprv"})
                             : consultaDoMes(ctx, kAdvertencias, {"tb_adv", "tb_aih"});
    setSelecao(st, sel, "poe_gestor", "pMUN_COD", "pCNES");
    auto rs = st.open();
    if (!rs.next()) return EmptyResult{kSemRegistros, false};

    PreparedReport report;
    BandWriter w(report);
    preparaPaginas(report, w, ctx);
    const double width = report.setup.width();
    NameCache names(tr, sel.cmpt);
    const Font bold{"Arial", 9, true}, head{"Arial", 8, true}, normal{"Arial", 7};
    Colunas c;
    c.valor = width - 80;
    c.linha = erros ? c.valor - 40 : width - 40;
    const double msgWidth = c.linha - c.msg - 4;

    // Columns by position, found once.
    const int cGestor = rs.indexOf(p + "OE_GESTOR"), cMun = rs.indexOf("AH_MUN_HOSP"), cCnes = rs.indexOf(p + "CNES"),
              cLote = rs.indexOf("AH_LOTE"), cCod = rs.indexOf(p + "COD"), cNum = rs.indexOf(p + "NUM_AIH"),
              cIdent = rs.indexOf("AH_IDENT"), cProc = rs.indexOf("AH_PROC_REALIZADO"),
              cSaida = rs.indexOf("AH_DT_SAIDA"), cIndx = rs.indexOf(p + "PA_INDX");
    const int cCompl = erros ? rs.indexOf("ER_COMPL") : -1, cValor = erros ? rs.indexOf("VALOR") : -1;

    GroupKey gGestor, gMun, gCnes, gLote;
    std::int64_t linhas = 0;
    if (ctx.progress) ctx.progress->start(kAguardeRelatorio, 0);
    do {
        const std::string gestor = rtrim(rs.text(cGestor));
        const std::string mun = rtrim(rs.text(cMun));
        const std::string cnes = rtrim(rs.text(cCnes));
        const std::string lote = rtrim(rs.text(cLote));
        bool inner = false;
        if (gGestor.changes(gestor)) {
            Band b(22);
            b.keepWithNext = 18 + 18 + 34 + 13;
            b.newPageBefore = true;
            b.text(0, 4, width, 16, "Gestor : " + trim(gestor) + " - " + names.gestor(gestor), bold);
            w.place(b);
            gMun.reset();
            inner = true;
        }
        if (gMun.changes(mun) || inner) {  // an outer change resets the inner keys
            Band b(18);
            b.keepWithNext = 18 + 34 + 13;
            b.text(0, 2, width, 16, "Município : " + names.municipio(mun), bold);
            w.place(b);
            gCnes.reset();
            inner = true;
        }
        if (gCnes.changes(cnes) || inner) {
            Band b(18);
            b.keepWithNext = 34 + 13;
            b.text(0, 2, width, 16, "CNES : " + cnes + " - " + names.hospital(gestor, cnes), bold);
            w.place(b);
            gLote.reset();
            inner = true;
        }
        if (gLote.changes(lote) || inner) {
            Band b(34);
            b.keepWithNext = 13;
            b.text(0, 2, width, 14, "Lote: " + lote, head);
            b.text(c.aih, 18, 90, 14, "AIH", head).text(c.id, 18, 28, 14, erros ? "Id" : "Ident", head);
            b.text(c.principal, 18, 76, 14, "Principal", head).text(c.alta, 18, 60, 14, "Alta", head);
            b.text(c.msg, 18, msgWidth, 14, erros ? "Mensagem de erro" : "Mensagem de Advertencia", head);
            b.text(c.linha, 18, 36, 14, "Linha", head, Align::Right);
            if (erros) b.text(c.valor, 18, 80, 14, "Valor Prévia", head, Align::Right);
            b.line(0, 33, width, 33, 0.5);
            w.place(b);
        }
        std::string msg = names.codigo("0027", rs.text(cCod));
        if (erros) {
            const std::string compl_ = trim(rs.text(cCompl));
            if (!compl_.empty()) msg += " (" + compl_ + ")";
        }
        Band d(13);
        d.text(c.aih, 0, 90, 12, rtrim(rs.text(cNum)), normal);
        d.text(c.id, 0, 28, 12, trim(rs.text(cIdent)), normal);
        d.text(c.principal, 0, 76, 12, trim(rs.text(cProc)), normal);
        d.text(c.alta, 0, 60, 12, dataDMA(rs.text(cSaida)), normal);
        d.text(c.msg, 0, msgWidth, 12, cortaTexto(msg, msgWidth, normal), normal);
        d.text(c.linha, 0, 36, 12, rs.isNull(cIndx) ? "" : std::to_string(rs.integer(cIndx)), normal, Align::Right);
        if (erros)
            d.text(c.valor, 0, 80, 12, rs.isNull(cValor) ? "" : shell::fmt::number(rs.real(cValor), 2), normal,
                   Align::Right);
        w.place(std::move(d));
        if (ctx.progress) {
            ctx.progress->advance();
            if (ctx.progress->cancelled()) throw zav::Error("Relatório cancelado.");
        }
        ++linhas;
    } while (rs.next());
    w.finish();
    if (ctx.progress) ctx.progress->finish();
    return report;
}

} // namespace zav::reports::laih02r
