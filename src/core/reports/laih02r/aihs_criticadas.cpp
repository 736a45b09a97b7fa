/*
 * Builds the per-finding listing of errors (LAIH02R) or warnings (LAIH04R). One statement joins
 * each finding of the month to its AIH, and the engine groups the rows by manager, municipality,
 * CNES and lot, each with its own header. The detail band then prints one line per finding. The
 * lot header and the detail band place their columns through the same `Colunas` values, so
 * captions line up with the figures. The detail band and the spreadsheet's message column share
 * one string per row, so the message is only right when the row's values are taken after that
 * row's detail band.
 */
#include "reports/laih02r/aihs_criticadas.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"

#include <memory>

namespace zav::reports::laih02r {

namespace {

// The left outer join to TB_VPRV with `sum` keeps a finding whose AIH has no preview rows, with
// VALOR null. Grouping by every other selected column folds the AIH's preview rows into one value
// per finding. The order by follows the group nesting so each group's rows come together.
const char* const kErros =
    "select er_oe_gestor, ah_mun_hosp, er_cnes, ah_lote, er_num_aih, ah_ident, er_cod, er_pa_indx, er_compl, "
    "ah_proc_realizado, ah_dt_saida, sum(vprv_valor) VALOR from TB_ERR ,TB_AIH left outer join TB_VPRV on "
    "(ah_oe_gestor = vprv_oe_gestor and ah_seq = vprv_seq_princ and ah_cmpt = vprv_cmpt) where er_oe_gestor = "
    "ah_oe_gestor and ER_OE_GESTOR like :poe_gestor and er_seq_princ = ah_seq and ER_CNES like :pCNES and er_cmpt = "
    ":pCMPT and er_cmpt = ah_cmpt and ah_mun_hosp like :pMUN_COD group by er_oe_gestor, ah_mun_hosp, er_cnes, ah_lote, "
    "er_num_aih, ah_ident, er_cod, er_pa_indx, er_compl, ah_proc_realizado, ah_dt_saida order by er_oe_gestor, "
    "ah_mun_hosp, er_cnes, ah_lote , er_num_aih, ah_ident";
// Warnings carry no preview value, so this statement has neither the TB_VPRV join nor a group by.
const char* const kAdvertencias =
    "select ad_oe_gestor, ah_mun_hosp, ad_cnes, ah_lote, ad_num_aih, ah_ident, ad_cod, ad_pa_indx, ad_compl, "
    "ah_proc_realizado, ah_dt_saida from TB_ADV, TB_AIH where ad_oe_gestor = ah_oe_gestor and ad_OE_GESTOR like "
    ":poe_gestor and ad_seq_princ = ah_seq and ad_CNES like :pCNES and ad_cmpt = :pCMPT and ad_cmpt = ah_cmpt and "
    "ah_mun_hosp like :pMUN_COD order by ad_oe_gestor, ah_mun_hosp, ad_cnes, ah_lote , ad_num_aih, ah_ident";

// Column positions (layout units) of the detail line; the last two hang from the right margin.
struct Colunas {
    // The left-hand columns sit at fixed offsets from the left margin.
    double aih = 0, id = 92, principal = 122, alta = 200, msg = 262;
    // Example with width 540: errors put Valor at 460 and Linha at 420, and warnings put Linha at
    // 500.
    double linha(double width, bool erros) const { return erros ? valor(width) - 40 : width - 40; }
    double valor(double width) const { return width - 80; }
    // The message ends 4 units short of the Linha column: 420 − 262 − 4 = 154 for errors at width
    // 540, and 234 for warnings.
    double larguraMsg(double width, bool erros) const { return linha(width, erros) - msg - 4; }
};

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 8, true}, kLinha{"Arial", 7};

} // namespace

ReportDefinition definicao(Achado achado) {
    const bool erros = achado == Achado::Erros;
    const std::string p = erros ? "ER_" : "AD_";
    const Colunas c;
    ReportDefinition d;
    d.code = erros ? "LAIH02R" : "LAIH04R";
    // The history statement is the current one over the history tables.
    d.query.sql = erros ? kErros : kAdvertencias;
    d.query.gestorParam = "poe_gestor";
    d.query.munParam = "pMUN_COD";
    d.query.cnesParam = "pCNES";

    // The statement's order by starts with the manager, so each manager's rows arrive together and
    // each starts a new page.
    GroupDef gestor{"gestor", {p + "OE_GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 22;
    // The sum of the heights below it: municipality (18), CNES (18), lot (34) and one detail line
    // (13).
    gestor.keepWithNext = 18 + 18 + 34 + 13;
    gestor.header = [p](Band& b, const Row& r, Print& pr) {
        const std::string g = r.text(p + "OE_GESTOR");
        b.text(0, 4, pr.width, 16, "Gestor : " + trim(g) + " - " + pr.names.gestor(g), kGrupo);
    };
    GroupDef municipio{"municipio", {"AH_MUN_HOSP"}};
    municipio.headerHeight = 18;
    municipio.keepWithNext = 18 + 34 + 13;
    municipio.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 2, pr.width, 16, "Município : " + pr.names.municipio(r.text("AH_MUN_HOSP")), kGrupo);
    };
    GroupDef cnes{"cnes", {p + "CNES"}};
    cnes.headerHeight = 18;
    cnes.keepWithNext = 34 + 13;
    cnes.header = [p](Band& b, const Row& r, Print& pr) {
        const std::string h = r.text(p + "CNES");
        b.text(0, 2, pr.width, 16, "CNES : " + h + " - " + pr.names.hospital(r.text(p + "OE_GESTOR"), h), kGrupo);
    };
    GroupDef lote{"lote", {"AH_LOTE"}};
    lote.headerHeight = 34;
    lote.keepWithNext = 13;
    // The captions use the detail's x positions. The Valor caption is only drawn for errors,
    // matching the detail band.
    lote.header = [c, erros](Band& b, const Row& r, Print& pr) {
        const double w = pr.width;
        b.text(0, 2, w, 14, "Lote: " + r.text("AH_LOTE"), kTitulo);
        b.text(c.aih, 18, 90, 14, "AIH", kTitulo).text(c.id, 18, 28, 14, erros ? "Id" : "Ident", kTitulo);
        b.text(c.principal, 18, 76, 14, "Principal", kTitulo).text(c.alta, 18, 60, 14, "Alta", kTitulo);
        b.text(c.msg, 18, c.larguraMsg(w, erros), 14, erros ? "Mensagem de erro" : "Mensagem de Advertencia", kTitulo);
        b.text(c.linha(w, erros), 18, 36, 14, "Linha", kTitulo, Align::Right);
        if (erros) b.text(c.valor(w), 18, 80, 14, "Valor Prévia", kTitulo, Align::Right);
        b.line(0, 33, w, 33, 0.5);
    };
    d.groups = {gestor, municipio, cnes, lote};

    // The finding's message: the description of its code, and the complement of an error. The
    // detail band works it out and the row's spreadsheet values, filled right after it, take it
    // again.
    auto mensagem = std::make_shared<std::string>();
    // The detail's columns by position, found at the first row of a run (a line is printed for
    // every finding of the month).
    struct Posicoes {
        // `de` is the column set the indexes were read from. A different set makes the detail band
        // look every index up again before using them.
        const RowColumns* de = nullptr;
        std::size_t cod = 0, numAih = 0, compl_ = 0, ident = 0, principal = 0, alta = 0, indx = 0, valor = 0;
    };
    auto pos = std::make_shared<Posicoes>();
    d.detailHeight = 13;
    d.detail = [c, erros, p, mensagem, pos](Band& b, const Row& r, Print& pr) {
        Posicoes& k = *pos;
        if (k.de != &r.columns()) {
            const RowColumns& cols = r.columns();
            auto at = [&cols](const std::string& n) { return static_cast<std::size_t>(cols.index(n)); };
            // The values follow the field order of `Posicoes`. For warnings `compl_` and `valor`
            // stay 0, and they are only read under `erros`.
            k = {&cols, at(p + "COD"), at(p + "NUM_AIH"), erros ? at("ER_COMPL") : 0, at("AH_IDENT"),
                 at("AH_PROC_REALIZADO"), at("AH_DT_SAIDA"), at(p + "PA_INDX"), erros ? at("VALOR") : 0};
        }
        const auto& v = r.values();
        *mensagem = pr.names.codigo("0027", r.text(k.cod));
        if (erros) {
            const std::string compl_ = trim(r.text(k.compl_));
            if (!compl_.empty()) *mensagem += " (" + compl_ + ")";
        }
        const double w = pr.width, mw = c.larguraMsg(w, erros);
        b.text(c.aih, 0, 90, 12, r.text(k.numAih), kLinha);
        b.text(c.id, 0, 28, 12, trim(r.text(k.ident)), kLinha);
        b.text(c.principal, 0, 76, 12, trim(r.text(k.principal)), kLinha);
        b.text(c.alta, 0, 60, 12, dataDMA(r.text(k.alta)), kLinha);
        b.text(c.msg, 0, mw, 12, cortaTexto(*mensagem, mw, kLinha), kLinha);
        // PA_INDX may hold null, a 64-bit integer or another kind of value. Null prints blank, an
        // integer prints directly, and anything else goes through `r.integer` by name.
        const auto* linha = std::get_if<std::int64_t>(&v[k.indx]);
        b.text(c.linha(w, erros), 0, 36, 12,
               std::holds_alternative<db::Null>(v[k.indx]) ? ""
               : linha                                     ? std::to_string(*linha)
                                                           : std::to_string(r.integer(p + "PA_INDX")),
               kLinha, Align::Right);
        if (erros) {
            // Same three cases as Linha for the preview value: null prints blank, a double is used
            // as it is, and anything else goes through `r.real`.
            const auto* valor = std::get_if<double>(&v[k.valor]);
            const bool nulo = std::holds_alternative<db::Null>(v[k.valor]);
            b.text(c.valor(w), 0, 80, 12, nulo ? "" : shell::fmt::number(valor ? *valor : r.real("VALOR"), 2), kLinha,
                   Align::Right);
        }
    };

    d.data = {
        {"Gestor", ColumnType::Text, p + "OE_GESTOR"},
        {"Município", ColumnType::Text, "AH_MUN_HOSP"},
        {"CNES", ColumnType::Text, p + "CNES"},
        {"Lote", ColumnType::Text, "AH_LOTE"},
        {"AIH", ColumnType::Text, p + "NUM_AIH"},
        {erros ? "Id" : "Ident", ColumnType::Text, "AH_IDENT"},
        {"Principal", ColumnType::Text, "AH_PROC_REALIZADO"},
        {"Alta", ColumnType::Date, "AH_DT_SAIDA"},
        {"Código", ColumnType::Text, p + "COD"},
        {erros ? "Mensagem de erro" : "Mensagem de Advertencia", ColumnType::Text, {},
         [mensagem](const Row&, Print&) { return db::Value(*mensagem); }},
        {"Linha", ColumnType::Integer, p + "PA_INDX"},
    };
    // Warnings have no value column, so Valor Prévia is only appended, as the last column, for
    // errors.
    if (erros) d.data.push_back({"Valor Prévia", ColumnType::Money, "VALOR"});
    return d;
}

} // namespace zav::reports::laih02r
