#include "reports/laih32/aihs_aprovadas.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"

#include <array>

namespace zav::reports::laih32 {

namespace {

// Each approved AIH gives one row per complexity (TIPO 1) and one per financing (TIPO 2) of its
// procedure lines, each with the sum of their values; its hospital is its manager's, registered
// in the month. An AIH whose hospital is not registered for its manager in the month still counts,
// under municipality "000000", as in the other reports of approved AIHs and values. The
// admissions drive the join to the hospitals (an outer join keeps the engine from starting at
// TB_HA).
std::string parte(const char* tipo, const char* rubrica) {
    return std::string("select ah_oe_gestor, coalesce(ha_mn_cod, '000000') ha_mn_cod, ah_cnes, ah_num_aih, "
                       "pa_seq_princ, '") + tipo + "' as TIPO, " +
           rubrica + " as rubrica, sum(pa_valor) as soma "
           "from tb_aih join tb_pa on (ah_oe_gestor = pa_oe_gestor and ah_seq = pa_seq_princ and ah_cmpt = pa_cmpt) "
           "left join tb_ha on (ha_oe_gestor = ah_oe_gestor and AH_CNES = HA_CNES and HA_CMPT_INI <= :pCMPT "
           "and HA_CMPT_FIM >= :pCMPT) "
           "where ah_situacao = '0' and ah_cmpt = :pCMPT and coalesce(HA_MN_COD, '000000') like :pMUN_COD "
           "and AH_OE_GESTOR like :poe_gestor and AH_CNES like :pCNES "
           "group by 1, 2, 3, 4, 5, 7 ";
}
std::string sql() {
    return parte("1", "pa_complexidade") + "Union " + parte("2", "pa_financiamento") + "order by 1, 2, 3, 4, 5, 6";
}

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 8, true}, kNormal{"Arial", 8};
constexpr double kLinha = 13, kAih = 100;

// The amount columns after the AIH number: the admission's value, three complexities, two
// financings; each with its total's name and the count telling whether the line has it.
struct Coluna {
    const char* titulo;
    const char* total;
};
constexpr std::array<Coluna, 6> kColunas = {{{"VALOR", "valor"},
                                             {"Média", "media"},
                                             {"Alta", "alta"},
                                             {"Não se Aplica", "na"},
                                             {"MAC/OUTROS", "mac"},
                                             {"FAEC", "faec"}}};

double largura(double width) { return (width - kAih) / 6; }
double xDe(std::size_t i, double width) { return kAih + largura(width) * static_cast<double>(i); }

bool tipo(const Row& r, const char* t) { return r.trimmed("TIPO") == t; }

// Which amount column a row fills besides the admission's value; empty for a complexity that
// has no column.
std::string colunaDe(const Row& r) {
    const std::string rub = r.trimmed("RUBRICA");
    if (tipo(r, "1")) return rub == "02" ? "media" : rub == "03" ? "alta" : rub == "00" ? "na" : "";
    return rub == "04" ? "faec" : "mac";
}

// A group's footer: its caption and every column, zeros included.
BandFill rodape(const char* titulo) {
    return [titulo](Band& b, const Row&, Print& pr) {
        b.line(kAih, 1, pr.width, 1, 0.5);
        b.text(0, 3, kAih + largura(pr.width), kLinha, titulo, kTitulo);
        for (std::size_t i = 0; i < kColunas.size(); ++i)
            b.text(xDe(i, pr.width), 3, largura(pr.width), kLinha, pr.totals->text(kColunas[i].total), kTitulo,
                   Align::Right);
    };
}

} // namespace

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH32";
    d.query.sql = sql();
    d.query.gestorParam = "poe_gestor";
    d.query.munParam = "pMUN_COD";
    d.query.cnesParam = "pCNES";

    // The admission's value is the sum of its financing rows, i.e. of all its procedure lines.
    d.totals.push_back({"valor", "SOMA", Aggregate::Sum, ValueFormat::Money, [](const Row& r) { return tipo(r, "2"); }});
    for (std::size_t i = 1; i < kColunas.size(); ++i) {
        const std::string nome = kColunas[i].total;
        auto daColuna = [nome](const Row& r) { return colunaDe(r) == nome; };
        d.totals.push_back({nome, "SOMA", Aggregate::Sum, ValueFormat::Money, daColuna});
        d.totals.push_back({"n" + nome, "", Aggregate::Count, ValueFormat::Integer, daColuna});
    }

    GroupDef gestor{"gestor", {"AH_OE_GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 20;
    gestor.keepWithNext = 18 + 36 + kLinha;
    gestor.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 2, pr.width, 16, tituloGestor(r.text("AH_OE_GESTOR"), pr.names), kGrupo);
    };
    gestor.footerHeight = kLinha + 5;
    gestor.footer = rodape("TOTAL DO GESTOR");
    GroupDef municipio{"municipio", {"HA_MN_COD"}};
    municipio.headerHeight = 18;
    municipio.keepWithNext = 36 + kLinha;
    municipio.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 1, pr.width, 16, tituloMunicipio(r.text("HA_MN_COD"), pr.names), kGrupo);
    };
    municipio.footerHeight = kLinha + 5;
    municipio.footer = rodape("TOTAL DO MUNICÍPIO");
    GroupDef cnes{"cnes", {"AH_CNES"}};
    cnes.headerHeight = 46;
    cnes.keepWithNext = kLinha;
    cnes.header = [](Band& b, const Row& r, Print& pr) {
        const double w = pr.width, l = largura(w);
        const std::string h = r.trimmed("AH_CNES");
        const std::string t = "CNES : " + h + " - " + pr.names.hospital(r.text("AH_OE_GESTOR"), h);
        b.text(0, 1, w, 16, cortaTexto(t, w, kGrupo), kGrupo);
        b.text(xDe(1, w), 18, 3 * l, 12, "COMPLEXIDADE", kTitulo, Align::Center);
        b.text(xDe(4, w), 18, 2 * l, 12, "FINANCIAMENTO", kTitulo, Align::Center);
        b.line(xDe(1, w) + 4, 30, xDe(3, w) + l, 30, 0.5);
        b.line(xDe(4, w) + 4, 30, w, 30, 0.5);
        b.text(0, 31, kAih, 12, "AIH", kTitulo);
        for (std::size_t i = 0; i < kColunas.size(); ++i)
            b.text(xDe(i, w), 31, l, 12, kColunas[i].titulo, kTitulo, Align::Right);
        b.line(0, 44, w, 44, 0.5);
    };
    cnes.footerHeight = kLinha + 5;
    cnes.footer = rodape("TOTAL DO CNES");

    // The admission's line: its number, its value and the columns it has rows for.
    GroupDef aih{"aih", {"AH_NUM_AIH", "PA_SEQ_PRINC"}};
    aih.footerHeight = kLinha;
    aih.footer = [](Band& b, const Row& r, Print& pr) {
        const double w = pr.width, l = largura(w);
        const Totals& t = *pr.totals;
        b.text(0, 0, kAih, kLinha, r.trimmed("AH_NUM_AIH"), kNormal);
        b.text(xDe(0, w), 0, l, kLinha, t.text("valor"), kNormal, Align::Right);
        for (std::size_t i = 1; i < kColunas.size(); ++i)
            if (t.count(std::string("n") + kColunas[i].total) > 0)
                b.text(xDe(i, w), 0, l, kLinha, t.text(kColunas[i].total), kNormal, Align::Right);
    };
    d.groups = {gestor, municipio, cnes, aih};

    // A row per AIH, as its printed line: its value, then the complexities and financings it has
    // lines of (empty where it has none).
    d.dataGroup = "aih";
    d.data = {
        {"Gestor", ColumnType::Text, "AH_OE_GESTOR"},
        {"Município", ColumnType::Text, "HA_MN_COD"},
        {"CNES", ColumnType::Text, "AH_CNES"},
        {"AIH", ColumnType::Text, "AH_NUM_AIH"},
        {"Valor", ColumnType::Money, {}, [](const Row&, Print& pr) { return db::Value(pr.totals->sum("valor")); }},
    };
    for (std::size_t i = 1; i < kColunas.size(); ++i) {
        const std::string nome = kColunas[i].total;
        d.data.push_back({kColunas[i].titulo, ColumnType::Money, {}, [nome](const Row&, Print& pr) {
                              return pr.totals->count("n" + nome) > 0 ? db::Value(pr.totals->sum(nome))
                                                                       : db::Value(db::Null{});
                          }});
    }
    return d;
}

} // namespace zav::reports::laih32
