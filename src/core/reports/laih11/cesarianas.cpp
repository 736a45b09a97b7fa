#include "reports/laih11/cesarianas.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"

namespace zav::reports::laih11 {

namespace {

// One line per establishment: a hospital is its manager's CNES, so the normal and caesarean
// counts are those of the manager's own AIHs (another manager holding the same CNES has its
// own line and its own counts), and the three counts of a line always add up. The programmed
// percentage is the manager's row for the CNES valid in the month (the one that started last
// should two overlap); the reference table has no history twin, so both table sets read it.
std::string consulta(const std::string& aih) {
    const std::string partos = std::string(kPartosNormais) + ", " + kCesarianas;
    return "select AH_OE_GESTOR, AH_MUN_HOSP, AH_CNES, AH_CMPT, count(*) TOT_PARTOS, "
           "sum(case when AH_PROC_REALIZADO in (" + std::string(kPartosNormais) + ") then 1 else 0 end) TOT_NORMAIS, "
           "sum(case when AH_PROC_REALIZADO in (" + std::string(kCesarianas) + ") then 1 else 0 end) TOT_CESAREAS, "
           "(select first 1 CE_PERCENT from TB_CESAREA where CE_OE_GESTOR = AH_OE_GESTOR and CE_CNES = AH_CNES and "
           "CE_CMPT_INI <= AH_CMPT and CE_CMPT_FIM >= AH_CMPT order by CE_CMPT_INI desc) CE_PERCENT "
           "from " + aih + " where AH_CNES like :pAH_CNES and AH_MUN_HOSP like :pMUN_COD and AH_OE_GESTOR like "
           ":poe_gestor and AH_CMPT = :pCMPT3 and AH_SITUACAO = '0' and AH_PROC_REALIZADO in (" + partos + ") "
           "group by AH_OE_GESTOR, AH_MUN_HOSP, AH_CNES, AH_CMPT order by AH_OE_GESTOR, AH_MUN_HOSP, AH_CNES";
}

// Column positions (layout units): code and name on the left, the five figures hang from the
// right margin.
struct Colunas {
    static constexpr double cnes = 0, nome = 62, larguraNumero = 66, passo = 72;
    // The figure columns, 0 (births) to 4 (programmed percentage).
    static double numero(double width, int i) { return width - (5 - i) * passo + (passo - larguraNumero); }
    static double larguraNome(double width) { return numero(width, 0) - nome - 8; }
};

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 8, true}, kLinha{"Arial", 8};

std::string programado(const Row& r) {
    return r.isNull("CE_PERCENT") ? std::string() : shell::fmt::number(r.real("CE_PERCENT"), 2) + "%";
}

// A line of the five figures: births, normal births, caesareans, their percentage and the
// programmed one.
void figuras(Band& b, double width, double y, std::int64_t partos, std::int64_t normais, std::int64_t cesarianas,
             const std::string& prog, const Font& f) {
    const std::string t[] = {shell::fmt::integer(partos), shell::fmt::integer(normais), shell::fmt::integer(cesarianas),
                             percentual(cesarianas, partos), prog};
    for (int i = 0; i < 5; ++i)
        if (!t[i].empty()) b.text(Colunas::numero(width, i), y, Colunas::larguraNumero, 12, t[i], f, Align::Right);
}

// A footer: its caption and the sums of what it closes.
BandFill rodape(const char* titulo) {
    return [titulo](Band& b, const Row&, Print& pr) {
        const Totals& t = *pr.totals;
        b.line(Colunas::numero(pr.width, 0), 0, pr.width, 0, 0.5);
        b.text(Colunas::nome, 2, Colunas::larguraNome(pr.width), 12, titulo, kTitulo);
        figuras(b, pr.width, 2, t.count("partos"), t.count("normais"), t.count("cesareas"), {}, kTitulo);
    };
}

} // namespace

std::string percentual(std::int64_t cesarianas, std::int64_t partos) {
    if (partos <= 0) return " ";
    return shell::fmt::number(static_cast<double>(cesarianas) * 100.0 / static_cast<double>(partos), 2) + "%";
}

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH11";
    d.query.sql = consulta("TB_AIH");
    d.query.historySql = consulta("TB_HAIH");
    d.query.gestorParam = "poe_gestor";
    d.query.munParam = "pMUN_COD";
    d.query.cnesParam = "pAH_CNES";

    GroupDef gestor{"gestor", {"AH_OE_GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 22;
    gestor.keepWithNext = 48 + 14;
    gestor.header = [](Band& b, const Row& r, Print& pr) {
        const std::string g = r.text("AH_OE_GESTOR");
        b.text(0, 4, pr.width, 16, cortaTexto("Gestor: " + trim(g) + " - " + pr.names.gestor(g), pr.width, kGrupo),
               kGrupo);
    };
    gestor.footerHeight = 18;
    gestor.footer = rodape("Total do Gestor");

    GroupDef municipio{"municipio", {"AH_MUN_HOSP"}};
    municipio.headerHeight = 48;
    municipio.keepWithNext = 14;
    municipio.header = [](Band& b, const Row& r, Print& pr) {
        const double w = pr.width;
        b.text(0, 2, w, 16, "MUNICIPIO : " + pr.names.municipio(r.text("AH_MUN_HOSP")), kGrupo);
        b.text(Colunas::cnes, 32, 60, 12, "CNES", kTitulo);
        b.text(Colunas::nome, 32, Colunas::larguraNome(w), 12, "NOME ", kTitulo);
        const char* const cima[] = {"Total de", "Partos", "", "Percentual", "Percentual"};
        const char* const baixo[] = {"partos", "normais", "Cesarianas", "cesarianas", "programado"};
        for (int i = 0; i < 5; ++i) {
            const double x = Colunas::numero(w, i);
            b.text(x, 20, Colunas::larguraNumero, 12, cima[i], kTitulo, Align::Right);
            b.text(x, 32, Colunas::larguraNumero, 12, baixo[i], kTitulo, Align::Right);
        }
        b.line(0, 46, w, 46, 0.5);
    };
    municipio.footerHeight = 18;
    municipio.footer = rodape("Total do municipio");
    d.groups = {gestor, municipio};

    d.totals = {{"partos", "TOT_PARTOS", Aggregate::Sum, ValueFormat::Integer, {}},
                {"normais", "TOT_NORMAIS", Aggregate::Sum, ValueFormat::Integer, {}},
                {"cesareas", "TOT_CESAREAS", Aggregate::Sum, ValueFormat::Integer, {}}};

    d.detailHeight = 13;
    d.detail = [](Band& b, const Row& r, Print& pr) {
        const double w = pr.width, nw = Colunas::larguraNome(w);
        const std::string cnes = r.text("AH_CNES");
        b.text(Colunas::cnes, 0, 60, 12, cnes, kLinha);
        b.text(Colunas::nome, 0, nw, 12, cortaTexto(pr.names.hospital(r.text("AH_OE_GESTOR"), cnes), nw, kLinha), kLinha);
        figuras(b, w, 0, r.integer("TOT_PARTOS"), r.integer("TOT_NORMAIS"), r.integer("TOT_CESAREAS"), programado(r), kLinha);
    };

    d.data = {
        {"Gestor", ColumnType::Text, "AH_OE_GESTOR"},
        {"Município", ColumnType::Text, "AH_MUN_HOSP"},
        {"CNES", ColumnType::Text, "AH_CNES"},
        {"Nome", ColumnType::Text, {},
         [](const Row& r, Print& pr) { return db::Value(pr.names.hospital(r.text("AH_OE_GESTOR"), r.text("AH_CNES"))); }},
        {"Total de partos", ColumnType::Integer, "TOT_PARTOS"},
        {"Partos normais", ColumnType::Integer, "TOT_NORMAIS"},
        {"Cesarianas", ColumnType::Integer, "TOT_CESAREAS"},
        {"Percentual cesarianas", ColumnType::Number, {},
         [](const Row& r, Print&) {
             const std::int64_t p = r.integer("TOT_PARTOS");
             return p > 0 ? db::Value(static_cast<double>(r.integer("TOT_CESAREAS")) * 100.0 / static_cast<double>(p))
                          : db::Value(db::Null{});
         }},
        {"Percentual programado", ColumnType::Number, {},
         [](const Row& r, Print&) { return r.isNull("CE_PERCENT") ? db::Value(db::Null{}) : db::Value(r.real("CE_PERCENT")); }},
    };
    return d;
}

} // namespace zav::reports::laih11
