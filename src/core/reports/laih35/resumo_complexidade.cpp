/*
 * Builds LAIH35, a competence's approved values per manager. The query sums TB_LA by complexity,
 * financing, FAEC type and contract. The report splits every sum into a column without contract
 * (contract "0000") and one with. Under each manager, a complexity's header names it from table
 * 0025 and heads both columns. Each financing, or each FAEC type under financing "04", prints one
 * line, and the complexity closes with its total. The manager closes with the pair of each of
 * financings 01, 04 and 06, read from totals kept per financing code.
 */
#include "reports/laih35/resumo_complexidade.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"

namespace zav::reports::laih35 {

namespace {

// Only the manager filters. Rows come sorted in the nesting order of the groups (manager,
// complexity, financing, FAEC type), with the contract last so that a line's rows stay together.
const char* const kSql =
    "Select LA_OE_GESTOR, LA_COMPLEXIDADE, LA_FINANCIAMENTO, LA_TIPO_FAEC, LA_CONTRATO, sum(LA_VALOR) VALOR "
    "from TB_LA where LA_oe_gestor like :pOE_GESTOR and LA_cmpt = :pCMPT "
    "group by LA_OE_GESTOR, LA_COMPLEXIDADE, LA_FINANCIAMENTO, LA_TIPO_FAEC, LA_CONTRATO "
    "order by LA_OE_GESTOR, LA_COMPLEXIDADE, LA_FINANCIAMENTO, LA_TIPO_FAEC, LA_CONTRATO";

// The contract code of a value line without contract.
const char* const kSemContrato = "0000";

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 8, true}, kNormal{"Arial", 8};
// kValor is the width of each of the two amount columns, which sit flush right.
constexpr double kLinha = 14, kValor = 140;

bool semContrato(const Row& r) { return r.trimmed("LA_CONTRATO") == kSemContrato; }

// The manager's closing lines: the financing codes and their captions.
struct Bloco {
    const char* financiamento;
    const char* titulo;
};
constexpr Bloco kBlocos[] = {
    {"01", "Atenção Básica (PAB)"},
    {"04", "FAEC"},
    {"06", "Média e Alta Complexidade (MAC)"},
};

// A caption and its pair of amounts, without and with contract.
void par(Band& b, double y, const std::string& titulo, const Totals& t, const std::string& sufixo, double width,
         const Font& f) {
    // The caption gets the width less both amount columns and an 8-point gap; on a 500-wide band
    // that is 500 - 280 - 8 = 212.
    const double x = width - 2 * kValor;
    b.text(0, y, x - 8, kLinha, cortaTexto(titulo, x - 8, f), f);
    // With an empty suffix the pair reads "sem" and "com", the current group's sums; with a code
    // such as "04" it reads "sem04" and "com04".
    b.text(x, y, kValor, kLinha, shell::fmt::money(t.sum("sem" + sufixo)), f, Align::Right);
    b.text(x + kValor, y, kValor, kLinha, shell::fmt::money(t.sum("com" + sufixo)), f, Align::Right);
}

} // namespace

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH35";
    d.query.sql = kSql;
    d.query.gestorParam = "pOE_GESTOR";

    // Every row lands in exactly one of these two, so together they hold the group's whole value.
    d.totals = {{"sem", "VALOR", Aggregate::Sum, ValueFormat::Money, {}, semContrato},
                {"com", "VALOR", Aggregate::Sum, ValueFormat::Money, {}, [](const Row& r) { return !semContrato(r); }}};
    // Each closing financing gets its own pair, named "sem"/"com" plus its code, which the
    // manager's footer rebuilds from the same kBlocos entry.
    for (const Bloco& bl : kBlocos) {
        const std::string f = bl.financiamento;
        d.totals.push_back({"sem" + f, "VALOR", Aggregate::Sum, ValueFormat::Money, {},
                            [f](const Row& r) { return r.trimmed("LA_FINANCIAMENTO") == f && semContrato(r); }});
        d.totals.push_back({"com" + f, "VALOR", Aggregate::Sum, ValueFormat::Money, {},
                            [f](const Row& r) { return r.trimmed("LA_FINANCIAMENTO") == f && !semContrato(r); }});
    }

    GroupDef gestor{"gestor", {"LA_OE_GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 22;
    gestor.keepWithNext = 22 + kLinha;
    gestor.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 3, pr.width, 16, tituloGestor(r.text("LA_OE_GESTOR"), pr.names), kGrupo);
    };
    // A heading line plus one line per block: the last block ends at 6 + 4 * 14 = 62, inside the
    // 64 points given.
    gestor.footerHeight = 8 + 4 * kLinha;
    gestor.footer = [](Band& b, const Row&, Print& pr) {
        b.line(0, 2, pr.width, 2, 0.5);
        b.text(0, 6, pr.width, kLinha, "Total Gestor", kGrupo);
        double y = 6 + kLinha;
        for (const Bloco& bl : kBlocos) {
            par(b, y, bl.titulo, *pr.totals, bl.financiamento, pr.width, kTitulo);
            y += kLinha;
        }
    };

    GroupDef complexidade{"complexidade", {"LA_COMPLEXIDADE"}};
    complexidade.headerHeight = 22;
    complexidade.keepWithNext = kLinha;
    complexidade.header = [](Band& b, const Row& r, Print& pr) {
        const double x = pr.width - 2 * kValor;
        const std::string t = pr.names.codigo("0025", r.trimmed("LA_COMPLEXIDADE"));
        b.text(0, 4, x - 8, kLinha, cortaTexto(t, x - 8, kGrupo), kGrupo);
        b.text(x, 4, kValor, kLinha, "SEM CONTRATO", kTitulo, Align::Right);
        b.text(x + kValor, 4, kValor, kLinha, "COM CONTRATO", kTitulo, Align::Right);
        b.line(0, 20, pr.width, 20, 0.5);
    };
    complexidade.footerHeight = kLinha + 8;
    complexidade.footer = [](Band& b, const Row&, Print& pr) {
        b.line(pr.width - 2 * kValor, 1, pr.width, 1, 0.5);
        par(b, 3, "Total", *pr.totals, "", pr.width, kTitulo);
    };

    // A financing (FAEC by its type) is a line.
    GroupDef linha{"linha", {"LA_FINANCIAMENTO", "LA_TIPO_FAEC"}};
    linha.footerHeight = kLinha;
    linha.footer = [](Band& b, const Row& r, Print& pr) {
        // Under financing "04" the line is named by its FAEC type from table 0013. Any other
        // financing is named by its code in table 0004, and its FAEC type only takes part in the
        // break.
        const std::string fin = r.trimmed("LA_FINANCIAMENTO");
        const std::string t = fin == "04" ? "FAEC - " + pr.names.codigo("0013", r.trimmed("LA_TIPO_FAEC"))
                                          : pr.names.codigo("0004", fin);
        par(b, 0, t, *pr.totals, "", pr.width, kNormal);
    };
    d.groups = {gestor, complexidade, linha};

    d.data = {
        {"Gestor", ColumnType::Text, "LA_OE_GESTOR"},
        {"Complexidade", ColumnType::Text, "LA_COMPLEXIDADE"},
        {"Financiamento", ColumnType::Text, "LA_FINANCIAMENTO"},
        {"Tipo do FAEC", ColumnType::Text, "LA_TIPO_FAEC"},
        {"Contrato", ColumnType::Text, "LA_CONTRATO"},
        {"Valor", ColumnType::Money, "VALOR"},
    };
    return d;
}

} // namespace zav::reports::laih35
