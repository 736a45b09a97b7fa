/*
 * Builds the LAIH68 definition: a query over the material lines of approved AIHs that splits each
 * value into a without-contract and a with-contract column, three summed totals, and three nested
 * groups (manager, supplier, CNES). Each supplier opens a page with a header naming the supplier
 * and its manager. The CNES group has no header and prints one footer line per hospital with its
 * three sums, and the supplier and manager footers print their own sums below it. No detail band
 * is set here. Colunas and valores keep the amount columns aligned in every footer.
 */
#include "reports/laih68/fornecedor_por_cnes.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"
#include "shell/text_functions.hpp"

namespace zav::reports::laih68 {

namespace {

// Each material line with its value split by contract: a line whose contract is "0000" counts
// without contract, any other (none included) with contract. The AIH is found by its manager,
// month and sequence.
const char* const kSql =
    "select pa_oe_gestor, pa_pj_doc, pa_cnes, pa_num_aih, pa_procedimento, pa_contrato, ah_mun_hosp, pa_valor, "
    "case when pa_contrato = '0000' then pa_valor else 0 end sem_contrato, "
    "case when pa_contrato = '0000' then 0 else pa_valor end com_contrato "
    "from tb_pa, tb_aih where pa_grupo = '07' and pa_cmpt = :pcmpt and ah_situacao = '0' and ah_seq = pa_seq_princ and "
    "ah_cmpt = pa_cmpt and ah_cmpt like :pcmpt and pa_cnes like :pah_cnes and pa_oe_gestor like :poe_gestor and "
    "ah_mun_hosp like :pmun_cod and ah_oe_gestor = pa_oe_gestor order by pa_oe_gestor, pa_pj_doc, pa_cnes, pa_num_aih, "
    "pa_procedimento, pa_contrato, ah_mun_hosp";

const Font kTitulo{"Arial", 9, true}, kCabeca{"Arial", 8, true}, kLinha{"Arial", 8};

// Columns: CNES, corporate name, and the three amounts hanging from the right margin.
struct Colunas {
    // The amount columns are measured back from the page width w and are each 130 wide. For w =
    // 800, sem starts at 380, com at 520 and total at 660, ending at 790. The name column then
    // gets 380 - 100 - 10 = 270.
    double cnes = 40, razao = 100;
    double sem(double w) const { return w - 420; }
    double com(double w) const { return w - 280; }
    double total(double w) const { return w - 140; }
    double larguraRazao(double w) const { return sem(w) - razao - 10; }
};

// The three sums of a line (hospital, supplier, manager).
void valores(Band& b, double y, const Totals& t, double w, const Font& f) {
    // Reads the current group's sums by the keys declared in d.totals, so the keys "sem", "com"
    // and "total" must match them.
    const Colunas c;
    b.text(c.sem(w), y, 130, 13, shell::fmt::money(t.sum("sem")), f, Align::Right);
    b.text(c.com(w), y, 130, 13, shell::fmt::money(t.sum("com")), f, Align::Right);
    b.text(c.total(w), y, 130, 13, shell::fmt::money(t.sum("total")), f, Align::Right);
}

} // namespace

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH68";
    d.query.sql = kSql;
    d.query.gestorParam = "poe_gestor";
    d.query.munParam = "pmun_cod";
    d.query.cnesParam = "pah_cnes";
    d.printingText = "Impressão";
    // Each query row puts its value in exactly one of the two case columns, so at every level sem
    // + com equals total. A null pa_contrato fails the '0000' test and lands in com_contrato.
    d.totals = {{"sem", "SEM_CONTRATO", Aggregate::Sum, ValueFormat::Money},
                {"com", "COM_CONTRATO", Aggregate::Sum, ValueFormat::Money},
                {"total", "PA_VALOR", Aggregate::Sum, ValueFormat::Money}};

    GroupDef gestor{"gestor", {"PA_OE_GESTOR"}};
    gestor.footerHeight = 20;
    // The rule spans only the amount columns, and the caption ends 10 points before the first of
    // them.
    gestor.footer = [](Band& b, const Row&, Print& p) {
        const Colunas c;
        b.line(c.sem(p.width), 1, p.width, 1, 0.5);
        b.text(c.razao, 4, c.larguraRazao(p.width), 13, "Total Gestor", kTitulo, Align::Right);
        valores(b, 4, *p.totals, p.width, kTitulo);
    };
    GroupDef fornecedor{"fornecedor", {"PA_PJ_DOC"}};
    fornecedor.newPage = true;
    fornecedor.headerHeight = 58;
    fornecedor.keepWithNext = 15;
    fornecedor.header = [](Band& b, const Row& r, Print& p) {
        const Colunas c;
        const double w = p.width;
        const std::string doc = r.trimmed("PA_PJ_DOC"), g = r.text("PA_OE_GESTOR");
        // The supplier's name is looked up with kind "3" and its document left-padded with zeros
        // to 15 characters, so a 14-digit document gets one leading zero.
        const std::string nome = p.names.terceiro("3", shell::lpad(doc, 15, '0'), g, r.text("PA_CNES"));
        b.text(0, 2, w, 16, cortaTexto("Fornecedor : " + doc + " " + nome, w, kTitulo), kTitulo);
        b.text(0, 20, w, 16, cortaTexto("GESTOR : " + trim(g) + " - " + p.names.gestor(g), w, kTitulo), kTitulo);
        b.text(c.sem(w), 40, 130, 14, "Sem Contrato", kCabeca, Align::Right);
        b.text(c.com(w), 40, 130, 14, "Com Contrato", kCabeca, Align::Right);
        b.text(c.total(w), 40, 130, 14, "Total", kCabeca, Align::Right);
        b.line(0, 56, w, 56, 0.5);
    };
    fornecedor.footerHeight = 20;
    fornecedor.footer = [](Band& b, const Row&, Print& p) {
        const Colunas c;
        b.line(c.sem(p.width), 1, p.width, 1, 0.5);
        b.text(c.razao, 4, c.larguraRazao(p.width), 13, "Total Fornecedor", kCabeca, Align::Right);
        valores(b, 4, *p.totals, p.width, kCabeca);
    };
    // The hospital's line closes its rows.
    GroupDef cnes{"cnes", {"PA_CNES"}};
    cnes.footerHeight = 15;
    // PA_OE_GESTOR and PA_CNES are keys of this group or of an enclosing one, so any row of the
    // group gives the same hospital for the lookup.
    cnes.footer = [](Band& b, const Row& r, Print& p) {
        const Colunas c;
        const double w = p.width;
        const std::string h = r.trimmed("PA_CNES");
        b.text(0, 1, 36, 13, "CNES", kLinha).text(c.cnes, 1, 56, 13, h, kLinha);
        b.text(c.razao, 1, c.larguraRazao(w),
               13, cortaTexto(p.names.hospital(r.text("PA_OE_GESTOR"), h), c.larguraRazao(w), kLinha), kLinha);
        valores(b, 1, *p.totals, w, kLinha);
    };
    // This nesting follows the query's sort (pa_oe_gestor, pa_pj_doc, pa_cnes), which keeps each
    // group's rows contiguous.
    d.groups = {gestor, fornecedor, cnes};

    // The spreadsheet takes one row per query line, including the contract split of each value.
    d.data = {
        {"Gestor", ColumnType::Text, "PA_OE_GESTOR"},
        {"Fornecedor", ColumnType::Text, "PA_PJ_DOC"},
        {"CNES", ColumnType::Text, "PA_CNES"},
        {"AIH", ColumnType::Text, "PA_NUM_AIH"},
        {"OPM", ColumnType::Text, "PA_PROCEDIMENTO"},
        {"Contrato", ColumnType::Text, "PA_CONTRATO"},
        {"Sem Contrato", ColumnType::Money, "SEM_CONTRATO"},
        {"Com Contrato", ColumnType::Money, "COM_CONTRATO"},
        {"Valor", ColumnType::Money, "PA_VALOR"},
    };
    return d;
}

} // namespace zav::reports::laih68
