/*
 * Builds the LAIH67 report definition. A grouped statement sums the value of the group "07" items
 * of approved AIHs for each manager, supplier document, CNES, AIH, item, contract and
 * municipality. Its ORDER BY begins with the same columns the groups break on: manager, supplier,
 * CNES, AIH. Each supplier starts a page headed by its name and its manager. Each CNES and each
 * AIH prints a heading, and every group closes with a line from linhaDeTotal showing the report's
 * single "valor" sum as the framework gives it in that footer. The detail prints the item code,
 * its name, its summed value and a contract mark.
 */
#include "reports/laih67/opm_por_fornecedor.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"
#include "shell/text_functions.hpp"

namespace zav::reports::laih67 {

namespace {

// The AIH is found by its manager, month and sequence; "ah_cmpt = pa_cmpt" lets the AIH's key
// serve the join (the month compared by "like" alone cannot).
const char* const kSql =
    "select pa_oe_gestor, pa_pj_doc, pa_cnes, pa_num_aih, pa_procedimento, pa_contrato, ah_mun_hosp, sum(pa_valor) "
    "valor from tb_pa, tb_aih where pa_grupo = '07' and pa_cmpt = :pcmpt and ah_situacao = '0' and ah_seq = "
    "pa_seq_princ and ah_cmpt = pa_cmpt and ah_cmpt like :pcmpt and pa_cnes like :pah_cnes and pa_oe_gestor like "
    ":poe_gestor and ah_mun_hosp like :pmun_cod and ah_oe_gestor = pa_oe_gestor group by pa_oe_gestor, pa_pj_doc, "
    "pa_cnes, pa_num_aih, pa_procedimento, pa_contrato, ah_mun_hosp order by pa_oe_gestor, pa_pj_doc, pa_cnes, "
    "pa_num_aih, pa_procedimento, pa_contrato, ah_mun_hosp";

const Font kTitulo{"Arial", 9, true}, kCabeca{"Arial", 8, true}, kLinha{"Arial", 8};

// Columns of the item lines: code, name, value, contract.
struct Colunas {
    // Value and contract columns are placed from the right edge. For a width of 800, the value
    // spans 540 to 670, the contract spans 680 to 780, and the name spans 110 to 530 (a width of
    // 420).
    double codigo = 20, nome = 110, valor(double w) const { return w - 260; }
    double contrato(double w) const { return w - 120; }
    double larguraNome(double w) const { return valor(w) - nome - 10; }
};

// A total line: the caption and the amount under the value column.
void linhaDeTotal(Band& b, const std::string& rotulo, double valor, double width, const Font& font) {
    const Colunas c;
    // The rule sits over the 130-unit value column only. The caption is right-aligned in the name
    // column, so it ends just before the amount.
    b.line(c.valor(width), 1, c.valor(width) + 130, 1, 0.5);
    b.text(c.nome, 3, c.larguraNome(width), 13, rotulo, font, Align::Right);
    b.text(c.valor(width), 3, 130, 13, shell::fmt::money(valor), font, Align::Right);
}

} // namespace

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH67";
    d.query.sql = kSql;
    d.query.gestorParam = "poe_gestor";
    d.query.munParam = "pmun_cod";
    d.query.cnesParam = "pah_cnes";
    d.printingText = "Impressão";
    // A single total, summing the VALOR column that the statement already aggregates per item. It
    // is formatted as money, and all four footers print it.
    d.totals = {{"valor", "VALOR", Aggregate::Sum, ValueFormat::Money}};

    // The manager prints only its total; its name goes with each supplier's page.
    GroupDef gestor{"gestor", {"PA_OE_GESTOR"}};
    gestor.footerHeight = 20;
    // The manager has no header band; its name appears in each supplier's header instead.
    gestor.footer = [](Band& b, const Row&, Print& p) {
        linhaDeTotal(b, "Total do Gestor", p.totals->sum("valor"), p.width, kTitulo);
    };
    GroupDef fornecedor{"fornecedor", {"PA_PJ_DOC"}};
    fornecedor.newPage = true;
    fornecedor.headerHeight = 40;
    fornecedor.keepWithNext = 16 + 30 + 13;
    fornecedor.header = [](Band& b, const Row& r, Print& p) {
        const std::string doc = r.trimmed("PA_PJ_DOC"), g = r.text("PA_OE_GESTOR");
        const std::string nome =
            p.names.terceiro("3", shell::lpad(doc, 15, '0'), g, r.text("PA_CNES"));
        b.text(0, 2, p.width, 16, cortaTexto("Fornecedor : " + doc + " " + nome, p.width, kTitulo), kTitulo);
        b.text(0, 20, p.width, 16, cortaTexto("GESTOR : " + trim(g) + " - " + p.names.gestor(g), p.width, kTitulo),
               kTitulo);
        b.line(0, 38, p.width, 38, 1);
    };
    fornecedor.footerHeight = 20;
    fornecedor.footer = [](Band& b, const Row&, Print& p) {
        linhaDeTotal(b, "Total Fornecedor", p.totals->sum("valor"), p.width, kTitulo);
    };
    GroupDef cnes{"cnes", {"PA_CNES"}};
    cnes.headerHeight = 18;
    cnes.keepWithNext = 30 + 13;
    // The hospital name is looked up with the trimmed CNES under the row's manager, and the text
    // is cut to the page width left after the 110-unit label area.
    cnes.header = [](Band& b, const Row& r, Print& p) {
        const std::string h = r.trimmed("PA_CNES");
        b.text(0, 2, 40, 14, "CNES", kCabeca);
        b.text(44, 2, 60, 14, h, kCabeca);
        b.text(110, 2, p.width - 110, 14, cortaTexto(p.names.hospital(r.text("PA_OE_GESTOR"), h), p.width - 110, kCabeca),
               kCabeca);
    };
    cnes.footerHeight = 18;
    cnes.footer = [](Band& b, const Row&, Print& p) {
        linhaDeTotal(b, "Total CNES", p.totals->sum("valor"), p.width, kCabeca);
    };
    GroupDef aih{"aih", {"PA_NUM_AIH"}};
    aih.headerHeight = 32;
    aih.keepWithNext = 13;
    // Each AIH repeats the column heads of the item lines, ending with a rule from the code column
    // to the right edge.
    aih.header = [](Band& b, const Row& r, Print& p) {
        const Colunas c;
        const double w = p.width;
        b.text(20, 2, 30, 14, "AIH:", kCabeca).text(54, 2, 120, 14, r.trimmed("PA_NUM_AIH"), kCabeca);
        b.text(c.codigo, 17, 80, 13, "OPM", kCabeca);
        b.text(c.valor(w), 17, 130, 13, "Valor", kCabeca, Align::Right);
        b.text(c.contrato(w), 17, 100, 13, "Contrato", kCabeca, Align::Center);
        b.line(c.codigo, 31, w, 31, 0.5);
    };
    aih.footerHeight = 17;
    aih.footer = [](Band& b, const Row&, Print& p) {
        linhaDeTotal(b, "Total AIH:", p.totals->sum("valor"), p.width, kLinha);
    };
    d.groups = {gestor, fornecedor, cnes, aih};

    d.detailHeight = 13;
    d.detail = [](Band& b, const Row& r, Print& p) {
        const Colunas c;
        const double w = p.width;
        const std::string codigo = r.trimmed("PA_PROCEDIMENTO");
        b.text(c.codigo, 0, 86, 12, codigo, kLinha);
        b.text(c.nome, 0, c.larguraNome(w), 12, cortaTexto(p.names.procedimento(codigo), c.larguraNome(w), kLinha),
               kLinha);
        b.text(c.valor(w), 0, 130, 12, shell::fmt::money(r.real("VALOR")), kLinha, Align::Right);
        // The contract text is compared untrimmed. Only exactly "0000" leaves the column blank;
        // any other value prints "SIM".
        if (r.text("PA_CONTRATO") != "0000") b.text(c.contrato(w), 0, 100, 12, "SIM", kLinha, Align::Center);
    };

    d.data = {
        {"Gestor", ColumnType::Text, "PA_OE_GESTOR"},
        {"Fornecedor", ColumnType::Text, "PA_PJ_DOC"},
        {"CNES", ColumnType::Text, "PA_CNES"},
        {"AIH", ColumnType::Text, "PA_NUM_AIH"},
        {"OPM", ColumnType::Text, "PA_PROCEDIMENTO"},
        {"Nome", ColumnType::Text, {},
         [](const Row& r, Print& p) { return db::Value(p.names.procedimento(r.trimmed("PA_PROCEDIMENTO"))); }},
        {"Valor", ColumnType::Money, "VALOR"},
        {"Contrato", ColumnType::Text, "PA_CONTRATO"},
        {"Município", ColumnType::Text, "AH_MUN_HOSP"},
    };
    return d;
}

} // namespace zav::reports::laih67
