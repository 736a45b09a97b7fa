/*
 * Builds the LAIH16 report definition: one query sums the month's values by manager, municipality,
 * executor kind and document, CNES, complexity, financing, FAEC type and contract, and four nested
 * groups (manager, municipality, executor, establishment) wrap one detail line per row. Each row's
 * amount goes into one of two right-hand columns, chosen by whether its contract code is "0000".
 * Totals are registered as filtered pairs named with a "Sem" or "Com" suffix, and the footers read
 * them through Totals::sum by that name. The manager footer also reads one pair per executor kind,
 * each filtered by tipoExecutor.
 */
#include "reports/laih16/producao_bruta.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"

#include <array>

namespace zav::reports::laih16 {

namespace {

// A value belongs to its manager's hospital (another manager may hold the same CNES) as
// registered in the month. A value whose hospital is not registered in the month still counts,
// under municipality "000000", so that the manager's totals hold all of its production.
const char* const kSql =
    "SELECT la_oe_gestor, coalesce(ha_mn_cod, '000000') ha_mn_cod, la_ident, la_doc, la_cnes, la_complexidade, "
    "la_financiamento, la_tipo_faec, la_contrato, sum(la_valor) VALOR "
    "FROM TB_LA left join TB_HA on (HA_OE_GESTOR = LA_OE_GESTOR and HA_CNES = LA_CNES and HA_CMPT_INI <= :pCMPT "
    "and HA_CMPT_FIM >= :pCMPT) "
    "WHERE LA_CMPT = :pCMPT and coalesce(HA_MN_COD, '000000') like :pMUN_COD and LA_OE_GESTOR like :poe_gestor "
    "and LA_CNES like :pAH_CNES "
    "GROUP BY la_oe_gestor, coalesce(ha_mn_cod, '000000'), la_ident, la_doc, la_cnes, la_complexidade, "
    "la_financiamento, la_tipo_faec, la_contrato "
    "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9";

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 8, true}, kNormal{"Arial", 8};
constexpr double kLinha = 13;
constexpr double kColuna = 100;  // one amount column

// The two amount columns at the right of the page.
double xSem(double width) { return width - 2 * kColuna; }
// The two amount columns sit flush with the right edge: for a page width of 500, "SEM CONTRATO"
// spans 300 to 400 and "COM CONTRATO" spans 400 to 500.
double xCom(double width) { return width - kColuna; }

// Only a trimmed contract of exactly "0000" counts as without contract; any other code, an empty
// one included, counts as with contract.
bool semContrato(const Row& r) { return r.trimmed("LA_CONTRATO") == "0000"; }

struct TipoLinha {
    Tipo tipo;
    const char* nome;  // the total's name
    const char* titulo;
};
// The array's order is the order of the manager footer's kind lines, and each nome prefixes that
// kind's totals, as in "cpfSem" and "cpfCom".
const std::array<TipoLinha, 4> kTipos = {{
    {Tipo::CpfCns, "cpf", "CPF / CNS"},
    {Tipo::Cnpj, "cnpj", "CNPJ"},
    {Tipo::CnesTerceiros, "terceiros", "CNES - Terceiros"},
    {Tipo::CnesHospital, "hospital", "CNES - Hospital"},
}};

// The kind's tag before the document ("(CPF)  "); empty for an unlisted kind.
std::string etiqueta(const std::string& ident) {
    // Every tag is seven characters wide, so the documents after the different tags start at the
    // same character.
    if (ident == "1") return "(CPF)  ";
    if (ident == "2") return "(CNS)  ";
    if (ident == "3") return "(CNPJ) ";
    if (ident == "5") return "(CNES) ";
    return "";
}

// A pair as printed: "###,##0.00", "0,00" for zero.
std::string valor(double v) { return shell::fmt::number(v, 2); }

// A line with its title and the pair `prefixo`Sem / `prefixo`Com of the totals.
void par(Band& b, double y, const std::string& titulo, const Totals& t, const std::string& prefixo, double width,
         const Font& f) {
    // The title's box stops 4 short of the first amount column, so a long title cannot overlap the
    // amounts.
    b.text(0, y, xSem(width) - 4, kLinha, titulo, f);
    b.text(xSem(width), y, kColuna, kLinha, valor(t.sum(prefixo + "Sem")), f, Align::Right);
    b.text(xCom(width), y, kColuna, kLinha, valor(t.sum(prefixo + "Com")), f, Align::Right);
}

BandFill rodape(std::string titulo) {
    // The title is captured by value because the returned callback runs long after rodape has
    // returned.
    return [titulo](Band& b, const Row&, Print& pr) {
        b.line(xSem(pr.width), 1, pr.width, 1, 0.5);
        // An empty prefix reads the overall pair, "Sem" and "Com", which every level's footer
        // shows.
        par(b, 3, titulo, *pr.totals, "", pr.width, kTitulo);
    };
}

} // namespace

Tipo tipoExecutor(const std::string& ident, const std::string& doc, const std::string& cnes) {
    if (ident == "1" || ident == "2") return Tipo::CpfCns;
    if (ident == "3") return Tipo::Cnpj;
    if (ident != "5") return Tipo::Nenhum;
    // The document is padded to 15 characters so that substr(8, 7) cannot throw on a short
    // document; for example, doc "000000001234567" with cnes "1234567" gives CnesHospital.
    std::string d = doc;
    d.resize(15, ' ');
    return d.substr(8, 7) == cnes ? Tipo::CnesHospital : Tipo::CnesTerceiros;
}

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH16";
    d.query.sql = kSql;
    d.query.gestorParam = "poe_gestor";
    d.query.munParam = "pMUN_COD";
    d.query.cnesParam = "pAH_CNES";
    d.printingText = "Impressão";

    // The pair of every level, and the manager's pairs by kind of executor.
    auto parDe = [&d](const std::string& nome, std::function<bool(const Row&)> da) {
        // Each total keeps only the rows of its contract state and, when `da` is set, of its kind;
        // an empty `da` lets every row through.
        d.totals.push_back({nome + "Sem", "VALOR", Aggregate::Sum, ValueFormat::Money,
                            [da](const Row& r) { return (!da || da(r)) && semContrato(r); }});
        d.totals.push_back({nome + "Com", "VALOR", Aggregate::Sum, ValueFormat::Money,
                            [da](const Row& r) { return (!da || da(r)) && !semContrato(r); }});
    };
    // The unprefixed pair holds every row, whatever its kind, including kinds that tipoExecutor
    // maps to Nenhum.
    parDe("", {});
    for (const auto& k : kTipos)
        parDe(k.nome, [tipo = k.tipo](const Row& r) {
            // LA_DOC is passed untrimmed so that the character positions tipoExecutor compares
            // stay where they are stored.
            return tipoExecutor(r.trimmed("LA_IDENT"), r.text("LA_DOC"), r.trimmed("LA_CNES")) == tipo;
        });

    GroupDef gestor{"gestor", {"LA_OE_GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 20;
    // The space kept below the manager header is the municipality header (18), the executor header
    // (18), the establishment header (32) and one detail line (13), 81 in all.
    gestor.keepWithNext = 18 + 18 + 32 + kLinha;
    gestor.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 2, pr.width, 16, tituloGestor(r.text("LA_OE_GESTOR"), pr.names), kGrupo);
    };
    // The total line starts at 3, a gap of 4 follows, and then come four kind lines of 13, ending
    // at 72, inside the 73 given here.
    gestor.footerHeight = 5 * kLinha + 8;
    gestor.footer = [](Band& b, const Row&, Print& pr) {
        const Totals& t = *pr.totals;
        b.line(xSem(pr.width), 1, pr.width, 1, 0.5);
        par(b, 3, "Total do Gestor", t, "", pr.width, kTitulo);
        double y = 3 + kLinha + 4;
        for (const auto& k : kTipos) {
            par(b, y, k.titulo, t, k.nome, pr.width, kNormal);
            y += kLinha;
        }
    };

    GroupDef municipio{"municipio", {"HA_MN_COD"}};
    municipio.headerHeight = 18;
    // Keeps the executor header (18), the establishment header (32) and one detail line together
    // with the municipality header.
    municipio.keepWithNext = 18 + 32 + kLinha;
    municipio.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 1, pr.width, 16, tituloMunicipio(r.text("HA_MN_COD"), pr.names), kGrupo);
    };
    municipio.footerHeight = kLinha + 5;
    municipio.footer = rodape("Total do Município");

    GroupDef executor{"executor", {"LA_IDENT", "LA_DOC"}};
    executor.headerHeight = 18;
    // Keeps the establishment header (32) and one detail line under the executor header.
    executor.keepWithNext = 32 + kLinha;
    executor.header = [](Band& b, const Row& r, Print& pr) {
        const std::string ident = r.trimmed("LA_IDENT"), doc = r.trimmed("LA_DOC");
        const std::string nome =
            pr.names.terceiro(ident, r.text("LA_DOC"), r.text("LA_OE_GESTOR"), r.trimmed("LA_CNES"));
        // The printed document is trimmed, but the name lookup above gets the untrimmed LA_DOC.
        const std::string t = "EXECUTOR : " + etiqueta(ident) + doc + " - " + nome;
        b.text(0, 1, pr.width, 16, cortaTexto(t, pr.width, kGrupo), kGrupo);
    };
    executor.footerHeight = kLinha + 5;
    executor.footer = rodape("Total do Executor");

    GroupDef cnes{"cnes", {"LA_CNES"}};
    cnes.headerHeight = 32;
    cnes.keepWithNext = kLinha;
    cnes.header = [](Band& b, const Row& r, Print& pr) {
        const std::string h = r.trimmed("LA_CNES");
        const std::string t = "ESTABELECIMENTO : " + h + " - " + pr.names.hospital(r.text("LA_OE_GESTOR"), h);
        b.text(0, 1, pr.width, 14, cortaTexto(t, pr.width, kTitulo), kTitulo);
        b.text(0, 17, xSem(pr.width) - 4, 12, "COMPLEXIDADE / FINANCIAMENTO", kTitulo);
        b.text(xSem(pr.width), 17, kColuna, 12, "SEM CONTRATO", kTitulo, Align::Right);
        b.text(xCom(pr.width), 17, kColuna, 12, "COM CONTRATO", kTitulo, Align::Right);
        b.line(0, 30, pr.width, 30, 0.5);
    };
    // Every footer below the manager's is one pair line of 13 at y 3, above a rule at y 1.
    cnes.footerHeight = kLinha + 5;
    cnes.footer = rodape("Total do Estabelecimento");
    d.groups = {gestor, municipio, executor, cnes};

    // A line per complexity, financing and FAEC type: its amount in the column of its contract
    // state, "0,00" in the other.
    d.detailHeight = kLinha;
    d.detail = [](Band& b, const Row& r, Print& pr) {
        const std::string fin = r.trimmed("LA_FINANCIAMENTO");
        std::string descricao = pr.names.codigo("0025", r.trimmed("LA_COMPLEXIDADE"));
        // Financing "04" prints as " / FAEC - ", and any other financing prints as its coded name;
        // the FAEC type's name below is added whenever the row has one.
        descricao += fin == "04" ? " / FAEC - " : " / " + pr.names.codigo("0004", fin);
        const std::string faec = r.text("LA_TIPO_FAEC");
        if (!faec.empty()) descricao += pr.names.codigo("0013", r.trimmed("LA_TIPO_FAEC"));
        const double w = pr.width;
        const std::string v = valor(r.real("VALOR"));
        const bool sem = semContrato(r);
        // The description is indented 12 and cut to end 4 before the first amount column.
        b.text(12, 0, xSem(w) - 16, kLinha, cortaTexto(descricao, xSem(w) - 16, kNormal), kNormal);
        b.text(xSem(w), 0, kColuna, kLinha, sem ? v : "0,00", kNormal, Align::Right);
        b.text(xCom(w), 0, kColuna, kLinha, sem ? "0,00" : v, kNormal, Align::Right);
    };

    d.data = {
        {"Gestor", ColumnType::Text, "LA_OE_GESTOR"},
        {"Município", ColumnType::Text, "HA_MN_COD"},
        {"Tipo do Executor", ColumnType::Text, "LA_IDENT"},
        {"Documento do Executor", ColumnType::Text, "LA_DOC"},
        {"CNES", ColumnType::Text, "LA_CNES"},
        {"Complexidade", ColumnType::Text, "LA_COMPLEXIDADE"},
        {"Financiamento", ColumnType::Text, "LA_FINANCIAMENTO"},
        {"Tipo do FAEC", ColumnType::Text, "LA_TIPO_FAEC"},
        {"Contrato", ColumnType::Text, "LA_CONTRATO"},
        {"Valor", ColumnType::Money, "VALOR"},
    };
    return d;
}

} // namespace zav::reports::laih16
