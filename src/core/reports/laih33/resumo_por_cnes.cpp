#include "reports/laih33/resumo_por_cnes.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih30/valores_por_classe.hpp"
#include "shell/format.hpp"

#include <array>
#include <cmath>

namespace zav::reports::laih33 {

namespace {

// Three parts: the AIHs presented (TIPO 1), the approved AIHs (TIPO 2) and the approved values
// by class (TIPO 3), each under its manager's hospital as registered in the month. A hospital is
// its manager's CNES: another manager may hold the same one. A hospital not registered for its
// manager in the month still counts, under municipality "000000", in all three, as in the other
// reports of approved AIHs and values. The admissions and value lines drive the joins (an outer
// join keeps the engine from starting at TB_HA and reading the month's admissions once per
// hospital).
const char* const kSql =
    "select '1' tipo, ah_oe_gestor gestor, coalesce(ha_mn_cod, '000000') mun, ah_cnes cnes, count(*) contador, "
    "cast(0 as double precision) valor, '0' ind_tipo_valor, '0' ind_rateio, '0' ind_prestador "
    "from tb_aih left join tb_ha on (ha_oe_gestor = ah_oe_gestor and ha_cnes = ah_cnes and ha_cmpt_ini <= :pCMPT "
    "and ha_cmpt_fim >= :pCMPT) "
    "where ah_cmpt = :pCMPT and ah_oe_gestor like :pOE_GESTOR and coalesce(ha_mn_cod, '000000') like :pMUN_COD "
    "and ah_cnes like :pCNES "
    "group by 2, 3, 4 "
    "union all "
    "select '2', ah_oe_gestor, coalesce(ha_mn_cod, '000000'), ah_cnes, count(*), cast(0 as double precision), '0', "
    "'0', '0' "
    "from tb_aih left join tb_ha on (ha_oe_gestor = ah_oe_gestor and ha_cnes = ah_cnes and ha_cmpt_ini <= :pCMPT "
    "and ha_cmpt_fim >= :pCMPT) "
    "where ah_cmpt = :pCMPT and ah_situacao = '0' and ah_oe_gestor like :pOE_GESTOR "
    "and coalesce(ha_mn_cod, '000000') like :pMUN_COD and ah_cnes like :pCNES "
    "group by 2, 3, 4 "
    "union all "
    "select '3', la_oe_gestor, coalesce(ha_mn_cod, '000000'), la_cnes, cast(0 as integer), sum(la_valor), "
    "la_ind_tipo_valor, la_ind_rateio, la_ind_prestador "
    "from tb_la left join tb_ha on (ha_oe_gestor = la_oe_gestor and ha_cnes = la_cnes and ha_cmpt_ini <= :pCMPT "
    "and ha_cmpt_fim >= :pCMPT) "
    "where la_cmpt = :pCMPT and la_oe_gestor like :pOE_GESTOR and coalesce(ha_mn_cod, '000000') like :pMUN_COD "
    "and la_cnes like :pCNES "
    "group by 2, 3, 4, 7, 8, 9 "
    "order by 2, 3, 4, 7, 8, 9";

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 8, true}, kNormal{"Arial", 8};
constexpr double kLinha = 13, kConta = 60, kValor = 95, kTotal = 110;

// The four value columns and the classes each takes.
struct Coluna {
    const char* total;
    std::array<const char*, 2> classes;
};
constexpr std::array<Coluna, 4> kValores = {{{"hp", {"111", "111"}},
                                             {"ht", {"112", "112"}},
                                             {"pp", {"211", "221"}},
                                             {"pt", {"212", "222"}}}};

// Where the columns start: the counts, the percentage, the four values and the total.
struct Colunas {
    double width;
    double conta(int i) const { return width - kTotal - 4 * kValor - 3 * kConta + kConta * i; }  // 0 1 2
    double valor(int i) const { return width - kTotal - 4 * kValor + kValor * i; }
    double total() const { return width - kTotal; }
};

bool tipo(const Row& r, const char* t) { return r.trimmed("TIPO") == t; }

// The figures of a line: presented (blank when none), approved, the rejection percentage (blank
// without presented AIHs), the values and their total (blank when zero).
void figuras(Band& b, double y, const Totals& t, const Colunas& c, const Font& f) {
    const std::int64_t apres = t.count("apres"), aprov = t.count("aprov");
    if (apres != 0) b.text(c.conta(0), y, kConta, kLinha, shell::fmt::integer(apres), f, Align::Right);
    b.text(c.conta(1), y, kConta, kLinha, shell::fmt::integer(aprov), f, Align::Right);
    if (apres != 0)
        b.text(c.conta(2), y, kConta, kLinha,
               shell::fmt::number(100.0 - static_cast<double>(aprov) / static_cast<double>(apres) * 100.0, 2), f,
               Align::Right);
    for (std::size_t i = 0; i < kValores.size(); ++i)
        if (t.sum(kValores[i].total) != 0)
            b.text(c.valor(static_cast<int>(i)), y, kValor, kLinha, t.text(kValores[i].total), f, Align::Right);
    if (t.sum("soma") != 0) b.text(c.total(), y, kTotal, kLinha, t.text("soma"), f, Align::Right);
}

BandFill rodape(const char* titulo) {
    return [titulo](Band& b, const Row&, Print& pr) {
        const Colunas c{pr.width};
        b.line(c.conta(0), 1, pr.width, 1, 0.5);
        b.text(0, 3, c.conta(0) - 4, kLinha, titulo, kTitulo);
        figuras(b, 3, *pr.totals, c, kTitulo);
    };
}

} // namespace

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH33";
    d.query.sql = kSql;
    d.query.gestorParam = "pOE_GESTOR";
    d.query.munParam = "pMUN_COD";
    d.query.cnesParam = "pCNES";

    d.totals = {{"apres", "CONTADOR", Aggregate::Sum, ValueFormat::Integer, [](const Row& r) { return tipo(r, "1"); }},
                {"aprov", "CONTADOR", Aggregate::Sum, ValueFormat::Integer, [](const Row& r) { return tipo(r, "2"); }}};
    const laih30::Classe classeDe("");
    for (const Coluna& col : kValores) {
        const auto classes = col.classes;
        d.totals.push_back({col.total, "VALOR", Aggregate::Sum, ValueFormat::Money, [classeDe, classes](const Row& r) {
                                if (!tipo(r, "3")) return false;
                                const std::string k = classeDe(r);
                                return k == classes[0] || k == classes[1];
                            }});
    }
    d.totals.push_back({"soma", "VALOR", Aggregate::Sum, ValueFormat::Money,
                        [classeDe](const Row& r) { return tipo(r, "3") && classeDe.impressa(r); }});

    GroupDef gestor{"gestor", {"GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 20;
    gestor.keepWithNext = 44 + kLinha;
    gestor.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 2, pr.width, 16, tituloGestor(r.text("GESTOR"), pr.names), kGrupo);
    };
    gestor.footerHeight = kLinha + 5;
    gestor.footer = rodape("Total do Gestor");

    GroupDef municipio{"municipio", {"MUN"}};
    municipio.headerHeight = 46;
    municipio.keepWithNext = kLinha;
    municipio.header = [](Band& b, const Row& r, Print& pr) {
        const Colunas c{pr.width};
        b.text(0, 1, pr.width, 16, tituloMunicipio(r.text("MUN"), pr.names), kGrupo);
        b.text(c.conta(2), 18, kConta, 12, "%", kTitulo, Align::Right);
        b.text(c.valor(0), 18, 2 * kValor, 12, "Serviço Hospitalar", kTitulo, Align::Center);
        b.text(c.valor(2), 18, 2 * kValor, 12, "Serviço Profissional", kTitulo, Align::Center);
        b.line(c.valor(0) + 4, 30, c.valor(1) + kValor, 30, 0.5);
        b.line(c.valor(2) + 4, 30, c.valor(3) + kValor, 30, 0.5);
        b.text(0, 31, 60, 12, "CNES", kTitulo);
        b.text(c.conta(0), 31, kConta, 12, "Apres", kTitulo, Align::Right);
        b.text(c.conta(1), 31, kConta, 12, "Aprov", kTitulo, Align::Right);
        b.text(c.conta(2), 31, kConta, 12, "rejeição", kTitulo, Align::Right);
        for (int i = 0; i < 4; ++i)
            b.text(c.valor(i), 31, kValor, 12, i % 2 == 0 ? "Próprio" : "Terceiro", kTitulo, Align::Right);
        b.text(c.total(), 31, kTotal, 12, "TOTAL", kTitulo, Align::Right);
        b.line(0, 44, pr.width, 44, 0.5);
    };
    municipio.footerHeight = kLinha + 5;
    municipio.footer = rodape("Total do Município");

    // The hospital's line closes its rows.
    GroupDef cnes{"cnes", {"CNES"}};
    cnes.footerHeight = kLinha;
    cnes.footer = [](Band& b, const Row& r, Print& pr) {
        const Colunas c{pr.width};
        const std::string h = r.trimmed("CNES");
        const std::string t = h + " - " + pr.names.hospital(r.text("GESTOR"), h);
        b.text(0, 0, c.conta(0) - 4, kLinha, cortaTexto(t, c.conta(0) - 4, kNormal), kNormal);
        figuras(b, 0, *pr.totals, c, kNormal);
    };
    d.groups = {gestor, municipio, cnes};

    // A row per hospital, as its printed line: the AIHs presented and approved, the rejection
    // percentage (empty without presented AIHs), the four values and their total.
    d.dataGroup = "cnes";
    auto total = [](const char* nome) {
        return [nome](const Row&, Print& pr) { return db::Value(pr.totals->sum(nome)); };
    };
    d.data = {
        {"Gestor", ColumnType::Text, "GESTOR"},
        {"Município", ColumnType::Text, "MUN"},
        {"CNES", ColumnType::Text, "CNES"},
        {"AIHs apresentadas", ColumnType::Integer, {},
         [](const Row&, Print& pr) { return db::Value(pr.totals->count("apres")); }},
        {"AIHs aprovadas", ColumnType::Integer, {},
         [](const Row&, Print& pr) { return db::Value(pr.totals->count("aprov")); }},
        {"% rejeição", ColumnType::Number, {}, [](const Row&, Print& pr) {
             const std::int64_t apres = pr.totals->count("apres"), aprov = pr.totals->count("aprov");
             if (apres == 0) return db::Value(db::Null{});
             return db::Value(std::round((100.0 - static_cast<double>(aprov) / static_cast<double>(apres) * 100.0) * 100.0) / 100.0);
         }},
        {"SH próprio", ColumnType::Money, {}, total("hp")},
        {"SH terceiro", ColumnType::Money, {}, total("ht")},
        {"SP próprio", ColumnType::Money, {}, total("pp")},
        {"SP terceiro", ColumnType::Money, {}, total("pt")},
        {"Total", ColumnType::Money, {}, total("soma")},
    };
    return d;
}

} // namespace zav::reports::laih33
