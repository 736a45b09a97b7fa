/*
 * Builds the LAIH23 report: the statement sums the procedure-line values of each approved AIH
 * whose number has '5' as its fifth character, and rows arrive sorted by manager, municipality,
 * CNES, procedure and AIH number. definicao wires the statement's filter parameters, three nested
 * groups that each have a header and a footer with the money total "valor", one detail line per
 * row, and the export columns. A per-run map is shared by beforeRun and detail, so each
 * procedure's description is looked up and cut to its column only once per run.
 */
#include "reports/laih23/cirurgia_eletiva.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"

#include <map>
#include <memory>

namespace zav::reports::laih23 {

namespace {

// One line per manager, municipality, CNES, performed procedure and AIH number, its value the
// sum of its procedure lines: an AIH's lines are found by manager, month and sequence, so two
// sequences of one number in a hospital make one line.
const char* const kConsulta =
    "select pa_num_aih, sum (pa_valor) as Valor, ah_oe_gestor as Gestor, ah_mun_hosp, ah_cnes as CNES, "
    "ah_proc_realizado from tb_pa, tb_aih where pa_oe_gestor like :pah_oe_gestor and ah_oe_gestor = pa_oe_gestor and "
    "ah_situacao = '0' and ah_seq = pa_seq_princ and ah_cmpt = pa_cmpt and AH_MUN_HOSP like :pmun_cod and pa_cmpt = "
    ":pcmpt2 and ah_cmpt = :pcmpt1 and PA_CNES like :pah_cnes and substring (pa_num_aih from 5 for 1) = '5' group by "
    "3,4,5,6,1 order by 3,4,5,6,1";

// Column positions (layout units); the value hangs from the right margin.
struct Colunas {
    // The AIH number starts at the left margin, the procedure code at 96 and the description at
    // 172, and the value column is 90 wide.
    static constexpr double aih = 0, proc = 96, desc = 172, larguraValor = 90;
    // The value column ends at the right margin: with a width of 540 it starts at 450.
    static double valor(double width) { return width - larguraValor; }
    // The description runs up to 8 units before the value column: with a width of 540 it is 450 -
    // 172 - 8 = 270 wide.
    static double larguraDesc(double width) { return valor(width) - desc - 8; }
};

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 8, true}, kLinha{"Arial", 8};

// A footer: its caption and the total of the lines under it.
BandFill rodape(const char* titulo) {
    // Only the pointer is captured, so the caption must outlive the band fill; each caller passes
    // a string literal.
    return [titulo](Band& b, const Row&, Print& pr) {
        const double x = Colunas::valor(pr.width);
        b.line(x, 0, pr.width, 0, 0.5);
        b.text(Colunas::desc, 2, Colunas::larguraDesc(pr.width), 12, titulo, kTitulo);
        // The text of the "valor" total that definicao declares, right-aligned under the detail
        // values.
        b.text(x, 2, Colunas::larguraValor, 12, pr.totals->text("valor"), kTitulo, Align::Right);
    };
}

} // namespace

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH23";
    d.query.sql = kConsulta;
    // These names must match the statement's placeholders. Each placeholder is used with "like",
    // so the bound text may be a pattern.
    d.query.gestorParam = "pah_oe_gestor";
    d.query.munParam = "pmun_cod";
    d.query.cnesParam = "pah_cnes";

    GroupDef gestor{"gestor", {"GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 22;
    // 65 = the municipality header (18) + the CNES header (34) + one detail line (13), so a
    // manager header is not left alone at the bottom of a page.
    gestor.keepWithNext = 18 + 34 + 13;
    gestor.header = [](Band& b, const Row& r, Print& pr) {
        const std::string g = r.text("GESTOR");
        b.text(0, 4, pr.width, 16, cortaTexto("GESTOR : " + trim(g) + " - " + pr.names.gestor(g), pr.width, kGrupo),
               kGrupo);
    };
    gestor.footerHeight = 18;
    gestor.footer = rodape("Total do Gestor");

    GroupDef municipio{"municipio", {"AH_MUN_HOSP"}};
    municipio.headerHeight = 18;
    // 47 = the CNES header plus one detail line.
    municipio.keepWithNext = 34 + 13;
    municipio.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 2, pr.width, 16, "Municipio: " + pr.names.municipio(r.text("AH_MUN_HOSP")), kGrupo);
    };
    municipio.footerHeight = 18;
    municipio.footer = rodape("Total do Municipio");

    GroupDef cnes{"cnes", {"CNES"}};
    cnes.headerHeight = 34;
    cnes.keepWithNext = 13;
    cnes.header = [](Band& b, const Row& r, Print& pr) {
        const double w = pr.width;
        const std::string h = r.text("CNES");
        b.text(0, 2, 40, 14, "CNES:", kTitulo);
        b.text(40, 2, 60, 14, h, kTitulo);
        // The hospital name is looked up by manager and CNES, then cut so it fits from the
        // procedure column to the margin.
        b.text(Colunas::proc, 2, w - Colunas::proc, 14,
               cortaTexto(pr.names.hospital(r.text("GESTOR"), h), w - Colunas::proc, kTitulo), kTitulo);
        b.text(Colunas::aih, 18, 90, 14, "AIH", kTitulo);
        b.text(Colunas::proc, 18, 72, 14, "Procedimento", kTitulo);
        b.text(Colunas::desc, 18, Colunas::larguraDesc(w), 14, "Descrição", kTitulo);
        b.text(Colunas::valor(w), 18, Colunas::larguraValor, 14, "Valor", kTitulo, Align::Right);
        // The rule sits at y 33, at the bottom of the 34-unit header.
        b.line(0, 33, w, 33, 0.5);
    };
    cnes.footerHeight = 18;
    cnes.footer = rodape("Total do CNES");
    // The groups run outer to inner in the same order as the statement's sort keys 3, 4 and 5,
    // which the group breaks depend on.
    d.groups = {gestor, municipio, cnes};

    // One money total summing the VALOR column, with no row filter.
    d.totals = {{"valor", "VALOR", Aggregate::Sum, ValueFormat::Money, {}}};

    d.detailHeight = 13;
    // The descriptions as they fit their column, by procedure, for one run.
    auto descricoes = std::make_shared<std::map<std::string, std::string>>();
    // The cached texts depend on the print width, so the cache is emptied at the start of each
    // run.
    d.beforeRun = [descricoes](RunContext&) { descricoes->clear(); };
    d.detail = [descricoes](Band& b, const Row& r, Print& pr) {
        const double w = pr.width, dw = Colunas::larguraDesc(w);
        const std::string proc = r.trimmed("AH_PROC_REALIZADO");
        // try_emplace inserts an empty entry only for a new procedure. nova is true just that
        // once, so the name lookup and the cut happen once per procedure.
        auto [desc, nova] = descricoes->try_emplace(proc);
        if (nova) desc->second = cortaTexto(pr.names.procedimento(proc), dw, kLinha);
        b.text(Colunas::aih, 0, 90, 12, r.text("PA_NUM_AIH"), kLinha);
        b.text(Colunas::proc, 0, 72, 12, proc, kLinha);
        b.text(Colunas::desc, 0, dw, 12, desc->second, kLinha);
        // The row's summed value, formatted with two decimals.
        b.text(Colunas::valor(w), 0, Colunas::larguraValor, 12, shell::fmt::number(r.real("VALOR"), 2), kLinha, Align::Right);
    };

    // The export columns; the description column is computed from the full procedure name, without
    // the cut used in print.
    d.data = {
        {"Gestor", ColumnType::Text, "GESTOR"},
        {"Município", ColumnType::Text, "AH_MUN_HOSP"},
        {"CNES", ColumnType::Text, "CNES"},
        {"AIH", ColumnType::Text, "PA_NUM_AIH"},
        {"Procedimento", ColumnType::Text, "AH_PROC_REALIZADO"},
        {"Descrição", ColumnType::Text, {},
         [](const Row& r, Print& pr) { return db::Value(pr.names.procedimento(r.trimmed("AH_PROC_REALIZADO"))); }},
        {"Valor", ColumnType::Money, "VALOR"},
    };
    return d;
}

} // namespace zav::reports::laih23
