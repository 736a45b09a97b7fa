/*
 * Builds the definitions of two reports of a month's approved values, one per classification
 * (group/subgroup/form or complexity/financing/FAEC type), nested as manager, municipality, CNES,
 * two classification levels and a line per third-level code. Classe sorts each query row into a
 * class, a three-character key from the first characters of the row's three indicator columns.
 * Per-class sums and counts fill six amount columns and an optional total. definicao picks the
 * query and code and hands a Fonte to valoresPorClasse, which sets up totals, groups, bands and
 * spreadsheet columns. Colunas places the columns from the page width, known only when printing.
 */
#include "reports/laih30/valores_por_classe.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"

#include <algorithm>
#include <memory>

namespace zav::reports::laih30 {

namespace {

// A value line belongs to its manager's hospital (another manager may hold the same CNES) as
// registered in the month. A line whose hospital is not registered in the month still counts:
// it goes under municipality "000000", so that every approved value of the month is in the
// manager's totals.
const char* const kPorGrupo =
    "SELECT la_oe_gestor, coalesce(ha_mn_cod, '000000') ha_mn_cod, la_cnes, la_grupo, la_subgrupo, la_fo, "
    "la_ind_tipo_valor, la_ind_rateio, la_ind_prestador, sum(la_valor) TOTAL "
    "FROM TB_LA left join TB_HA on (HA_OE_GESTOR = LA_OE_GESTOR and HA_CNES = LA_CNES and HA_CMPT_INI <= :pCMPT "
    "and HA_CMPT_FIM >= :pCMPT) "
    "WHERE LA_CMPT = :pCMPT and coalesce(HA_MN_COD, '000000') like :pMUN_COD and LA_OE_GESTOR like :poe_gestor "
    "and LA_CNES like :pCNES "
    "GROUP BY la_oe_gestor, coalesce(ha_mn_cod, '000000'), la_cnes, la_grupo, la_subgrupo, la_fo, la_ind_tipo_valor, "
    "la_ind_rateio, la_ind_prestador "
    "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9";
// Same join and filters as kPorGrupo, grouped by complexity, financing and FAEC type instead; both
// sort on their nine columns in the nesting of the report's groups.
const char* const kPorComplexidade =
    "SELECT la_oe_gestor, coalesce(ha_mn_cod, '000000') ha_mn_cod, la_cnes, la_complexidade, la_financiamento, "
    "la_tipo_faec, la_ind_tipo_valor, la_ind_rateio, la_ind_prestador, sum(la_valor) TOTAL "
    "FROM TB_LA left join TB_HA on (HA_OE_GESTOR = LA_OE_GESTOR and HA_CNES = LA_CNES and HA_CMPT_INI <= :pCMPT "
    "and HA_CMPT_FIM >= :pCMPT) "
    "WHERE LA_CMPT = :pCMPT and coalesce(HA_MN_COD, '000000') like :pMUN_COD and LA_OE_GESTOR like :poe_gestor "
    "and LA_CNES like :pCNES "
    "GROUP BY la_oe_gestor, coalesce(ha_mn_cod, '000000'), la_cnes, la_complexidade, la_financiamento, la_tipo_faec, "
    "la_ind_tipo_valor, la_ind_rateio, la_ind_prestador "
    "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9";

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 7, true}, kNormal{"Arial", 8};

constexpr double kColuna = 80;  // one amount column
// Height of one line band, and the last term of each group's keepWithNext.
constexpr double kLinha = 13;

// Where the columns stand on a page of the report's width.
struct Colunas {
    double width = 0;
    // With the total column, seven columns end at the page's right edge; e.g. width 1050 puts the
    // first class column at 1050 − 560 = 490, or at 570 without the total.
    bool total = true;
    double inicio() const { return width - kColuna * (total ? 7 : 6); }  // first class column
    // Left edge of class column i; x(6) is the total column.
    double x(int i) const { return inicio() + kColuna * i; }
};

// i must be 0..5, the index into kClasses.
std::string classe(int i) { return kClasses[static_cast<std::size_t>(i)]; }

// The heads of the amount columns, three lines from y; `primeira` heads the description column.
void cabecalhoColunas(Band& b, double y, const Colunas& c, const std::string& primeira) {
    // Head rows stand 12 apart: service heads at y, Direto/Rateado at y+12, Próprio/Terceiro at
    // y+24; a 50-high band leaves room for a title at 39.
    const double l = 12;
    b.text(c.x(0), y, 2 * kColuna, l, "Serviço Hospitalar", kTitulo, Align::Center);
    b.text(c.x(2), y, 4 * kColuna, l, "Serviço Profissional", kTitulo, Align::Center);
    b.text(c.x(0), y + l, 2 * kColuna, l, "Direto", kTitulo, Align::Center);
    b.text(c.x(2), y + l, 2 * kColuna, l, "Direto", kTitulo, Align::Center);
    b.text(c.x(4), y + l, 2 * kColuna, l, "Rateado", kTitulo, Align::Center);
    if (!primeira.empty()) b.text(0, y + 2 * l, c.inicio() - 4, l, primeira, kTitulo);
    for (int i = 0; i < 6; ++i)
        b.text(c.x(i), y + 2 * l, kColuna, l, i % 2 == 0 ? "Próprio" : "Terceiro", kTitulo, Align::Right);
    if (c.total) b.text(c.x(6), y + 2 * l, kColuna, l, "Total", kTitulo, Align::Right);
    // Underlines the first-row spans, inset 4 from their left edge.
    b.line(c.x(0) + 4, y + l - 1, c.x(1) + kColuna, y + l - 1, 0.5);
    b.line(c.x(2) + 4, y + l - 1, c.x(5) + kColuna, y + l - 1, 0.5);
    // Full-width rule under the third row, at y+37.
    b.line(0, y + 3 * l + 1, c.width, y + 3 * l + 1, 0.5);
}

// A line: its description, the classes it has (a class without a row stays blank) and its
// total, which takes every class.
void linha(Band& b, const std::string& descricao, const Totals& t, const Colunas& c) {
    b.text(0, 0, c.inicio() - 4, kLinha, cortaTexto(descricao, c.inicio() - 4, kNormal), kNormal);
    // Testing the row count rather than the sum lets a class whose rows add up to zero still print
    // its amount on the line, unlike in the footers.
    for (int i = 0; i < 6; ++i)
        if (t.count("n" + classe(i)) > 0)
            b.text(c.x(i), 0, kColuna, kLinha, t.text(classe(i)), kNormal, Align::Right);
    // 'linha' sums every row of the line, including rows of a class outside the six, so it can
    // differ from the sum of the printed columns.
    if (c.total) b.text(c.x(6), 0, kColuna, kLinha, t.text("linha"), kNormal, Align::Right);
}

// A level's footer: a class whose total is zero stays blank; "Total" is the sum of the six.
BandFill rodape(std::string titulo, Colunas c) {
    // The 'classes' total takes only rows of the six classes, so a footer's Total matches its
    // columns, unlike a line's 'linha'.
    return [titulo, c](Band& b, const Row&, Print& pr) {
        const Totals& t = *pr.totals;
        b.line(c.inicio(), 1, c.width, 1, 0.5);
        b.text(0, 3, c.inicio() - 4, kLinha, titulo, kTitulo);
        for (int i = 0; i < 6; ++i)
            if (t.sum(classe(i)) != 0) b.text(c.x(i), 3, kColuna, kLinha, t.text(classe(i)), kTitulo, Align::Right);
        if (c.total) b.text(c.x(6), 3, kColuna, kLinha, t.text("classes"), kTitulo, Align::Right);
    };
}

} // namespace

// Column names are the prefix plus the indicator names, e.g. "LA_" gives "LA_IND_TIPO_VALOR".
Classe::Classe(const std::string& p) : tipo_(p + "IND_TIPO_VALOR"), rateio_(p + "IND_RATEIO"), prestador_(p + "IND_PRESTADOR") {}

const Classe::Colunas& Classe::colunas(const Row& r) const {
    Colunas& c = *colunas_;
    // Indexes are looked up again only when a row brings a different column set, compared by
    // address, so rows sharing one set reuse one lookup.
    if (c.de != &r.columns()) {
        c.de = &r.columns();
        c.tipo = c.de->index(tipo_);
        c.rateio = c.de->index(rateio_);
        c.prestador = c.de->index(prestador_);
    }
    return c;
}

std::string Classe::operator()(const Row& r) const {
    const Colunas& c = colunas(r);
    auto primeiro = [&r](int coluna) {
        // A value that is not a string, or an empty one, becomes a space; e.g. "1", "2" and ""
        // give "12 ".
        const auto* t = std::get_if<std::string>(&r.values()[static_cast<std::size_t>(coluna)]);
        return t && !t->empty() ? (*t)[0] : ' ';
    };
    return {primeiro(c.tipo), primeiro(c.rateio), primeiro(c.prestador)};
}

// True only for a key found in kClasses; rows of other keys still count in 'linha' but have no
// column.
bool Classe::impressa(const Row& r) const {
    const std::string k = (*this)(r);
    return std::find(kClasses.begin(), kClasses.end(), k) != kClasses.end();
}

ReportDefinition valoresPorClasse(Classificacao cl, const Fonte& fonte) {
    const std::string p = fonte.prefixo;
    const bool porGrupo = cl == Classificacao::GrupoSubgrupoForma;
    ReportDefinition d;
    d.code = fonte.code;
    d.query = fonte.query;

    // Per class: its amount and whether the line has a row of it; the line's total of every
    // class; the sum of the six printed classes.
    const Classe classeDe(p);
    // Each class gets a sum under its key and a row count under "n" plus its key; the count
    // decides whether a line prints the class, the sum whether a footer does.
    for (int i = 0; i < 6; ++i) {
        const std::string k = classe(i);
        auto daClasse = [classeDe, k](const Row& r) { return classeDe(r) == k; };
        d.totals.push_back({k, "TOTAL", Aggregate::Sum, ValueFormat::Money, daClasse});
        d.totals.push_back({"n" + k, "", Aggregate::Count, ValueFormat::Integer, daClasse});
    }
    // No filter: every row of the group.
    d.totals.push_back({"linha", "TOTAL", Aggregate::Sum, ValueFormat::Money, {}});
    d.totals.push_back({"classes", "TOTAL", Aggregate::Sum, ValueFormat::Money,
                        [classeDe](const Row& r) { return classeDe.impressa(r); }});

    // The columns stand where the page's width puts them; the width is known at the first band.
    auto colunas = [total = fonte.colunaTotal](const Print& pr) { return Colunas{pr.width, total}; };

    GroupDef gestor{"gestor", {p + "OE_GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 20;
    // 3×18 + 50 + 13 = 117 reserves room for the municipality, CNES and first-level headers, the
    // 50-high column head and one line; each lower group drops one 18, down to nivel2's single
    // line.
    gestor.keepWithNext = 3 * 18 + 50 + kLinha;
    gestor.header = [p](Band& b, const Row& r, Print& pr) {
        b.text(0, 2, pr.width, 16, tituloGestor(r.text(p + "OE_GESTOR"), pr.names), kGrupo);
    };
    // Keyed on the query's ha_mn_cod alias without the prefix, since the municipality comes from
    // TB_HA ('000000' when the hospital is not registered in the month).
    GroupDef municipio{"municipio", {"HA_MN_COD"}};
    municipio.headerHeight = 18;
    municipio.keepWithNext = 2 * 18 + 50 + kLinha;
    municipio.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 1, pr.width, 16, tituloMunicipio(r.text("HA_MN_COD"), pr.names), kGrupo);
    };
    GroupDef cnes{"cnes", {p + "CNES"}};
    cnes.headerHeight = 18;
    cnes.keepWithNext = 18 + 50 + kLinha;
    cnes.header = [p](Band& b, const Row& r, Print& pr) {
        // The trimmed code goes in the title and the hospital lookup; the manager code is passed
        // as read.
        const std::string h = r.trimmed(p + "CNES");
        const std::string t = "CNES : " + h + " - " + pr.names.hospital(r.text(p + "OE_GESTOR"), h);
        b.text(0, 1, pr.width, 16, cortaTexto(t, pr.width, kGrupo), kGrupo);
    };

    // The two classification levels above the line: a title line, then the column heads with
    // the second level's title.
    const std::string c1 = p + (porGrupo ? "GRUPO" : "COMPLEXIDADE");
    const std::string c2 = p + (porGrupo ? "SUBGRUPO" : "FINANCIAMENTO");
    const std::string c3 = p + (porGrupo ? "FO" : "TIPO_FAEC");
    GroupDef nivel1{"nivel1", {c1}};
    nivel1.headerHeight = 18;
    nivel1.keepWithNext = 50 + kLinha;
    nivel1.header = [c1, porGrupo](Band& b, const Row& r, Print& pr) {
        const std::string cod = r.trimmed(c1);
        const std::string t = porGrupo ? "Grupo: " + cod + " - " + pr.names.codigo("0001", cod)
                                       : "Complexidade: " + pr.names.codigo("0025", cod);
        b.text(0, 2, pr.width, 14, cortaTexto(t, pr.width, kGrupo), kGrupo);
    };
    GroupDef nivel2{"nivel2", {c2}};
    nivel2.headerHeight = 50;
    nivel2.keepWithNext = kLinha;
    nivel2.header = [c1, c2, porGrupo, colunas](Band& b, const Row& r, Print& pr) {
        const Colunas c = colunas(pr);
        const std::string a = r.trimmed(c1), cod = r.trimmed(c2);
        // The first column's head is set for forms of organization, or under financing code "04",
        // whose lines are FAEC types; otherwise it stays empty.
        const std::string primeira = porGrupo ? "Forma de Organização:" : (cod == "04" ? "Tipo do FAEC" : "");
        cabecalhoColunas(b, 0, c, primeira);
        // The subgroup's name is looked up by group code followed by subgroup code, as the form's
        // name below takes all three codes.
        const std::string t = porGrupo ? "Subgrupo: " + cod + " - " + pr.names.codigo("0002", a + cod)
                                       : "Financiamento: " + pr.names.codigo("0004", cod);
        // At y 39, under the three head rows and their rule at 37.
        b.text(0, 39, pr.width, 12, cortaTexto(t, pr.width, kTitulo), kTitulo);
    };

    // The line closes with its classes.
    GroupDef linhaDef{"linha", {c3}};
    linhaDef.footerHeight = kLinha;
    linhaDef.footer = [c1, c2, c3, porGrupo, colunas](Band& b, const Row& r, Print& pr) {
        const Colunas c = colunas(pr);
        const Totals& t = *pr.totals;
        const bool temClasse = std::any_of(kClasses.begin(), kClasses.end(),
                                           [&](const char* k) { return t.count(std::string("n") + k) > 0; });
        // Without a total column, a line with no row in the six classes would print only its
        // description, so it is hidden; with the column, its 'linha' total still shows.
        if (!c.total && !temClasse) {
            b.setVisible(false);
            return;
        }
        const std::string cod = r.trimmed(c3);
        std::string descricao;
        if (porGrupo)
            descricao = cod + " - " + pr.names.codigo("0003", r.trimmed(c1) + r.trimmed(c2) + cod);
        else
            descricao = cod.empty() ? pr.names.codigo("0004", r.trimmed(c2)) : pr.names.codigo("0013", cod);
        linha(b, descricao, t, c);
    };

    // Captured by reference only while the five calls below run; each footer keeps the title
    // pointer and a copy of colunas and builds its rodape at print time, when the width is known.
    auto comRodape = [&](GroupDef& g, const char* titulo) {
        g.footerHeight = kLinha + 5;
        g.footer = [titulo, colunas](Band& b, const Row& r, Print& pr) { rodape(titulo, colunas(pr))(b, r, pr); };
    };
    comRodape(gestor, "Total do Gestor");
    comRodape(municipio, "Total do Município");
    comRodape(cnes, "Total do CNES");
    comRodape(nivel1, porGrupo ? "Total do Grupo" : "Total da Complexidade");
    comRodape(nivel2, porGrupo ? "Total do Subgrupo" : "Total do Financiamento");
    // Outer to inner, in the order of the queries' ORDER BY columns, so that each group's rows
    // come together.
    d.groups = {gestor, municipio, cnes, nivel1, nivel2, linhaDef};

    // One spreadsheet row per query row, with the class key computed as it is for the totals.
    d.data = {
        {"Gestor", ColumnType::Text, p + "OE_GESTOR"},
        {"Município", ColumnType::Text, "HA_MN_COD"},
        {"CNES", ColumnType::Text, p + "CNES"},
        {porGrupo ? "Grupo" : "Complexidade", ColumnType::Text, c1},
        {porGrupo ? "Subgrupo" : "Financiamento", ColumnType::Text, c2},
        {porGrupo ? "Forma de Organização" : "Tipo do FAEC", ColumnType::Text, c3},
        {"Classe", ColumnType::Text, {}, [classeDe](const Row& r, Print&) { return db::Value(classeDe(r)); }},
        {"Valor", ColumnType::Money, "TOTAL"},
    };
    return d;
}

ReportDefinition definicao(Classificacao c) {
    Fonte f;
    const bool porGrupo = c == Classificacao::GrupoSubgrupoForma;
    f.code = porGrupo ? "LAIH30" : "LAIH31";
    // LAIH30 groups by group/subgroup/form and LAIH31 by complexity/financing/FAEC type; both read
    // TB_LA with the "LA_" prefix and name their filter parameters for the framework.
    f.query.sql = porGrupo ? kPorGrupo : kPorComplexidade;
    f.query.gestorParam = "poe_gestor";
    f.query.munParam = "pMUN_COD";
    f.query.cnesParam = "pCNES";
    f.prefixo = "LA_";
    return valoresPorClasse(c, f);
}

} // namespace zav::reports::laih30
