#include "reports/laih36/cirurgias_cardiacas.hpp"

#include "db/session.hpp"
#include "db/statement.hpp"
#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"

#include <map>
#include <memory>
#include <utility>

namespace zav::reports::laih36 {

namespace {

std::string nomeDaContagem(std::size_t mes, int col) {
    return "Q" + std::to_string(mes + 1) + std::to_string(col);
}

// The cell a message counts in, 1 to 24 (0 for none): four per month, in the order of the
// months; within the average paid as MAC ("000003", financing "06") or as FAEC ("000003",
// "04"); above the average reclassified to the cardiac FAEC ("000002", FAEC type "040049") or in
// another FAEC ("000002", any other type).
std::string celula() {
    std::string mes = "case AMS_CMPT";
    for (std::size_t m = 0; m < kMeses.size(); ++m)
        mes += std::string(" when '") + kMeses[m].cmpt + "' then " + std::to_string(m * 4);
    mes += " end";
    return "coalesce((" + mes +
           ") + (case when AMS_COD = '000003' and AH_FINANCIAMENTO = '06' then 1 when AMS_COD = '000003' and "
           "AH_FINANCIAMENTO = '04' then 2 when AMS_COD = '000002' and AH_TIPO_FAEC = '040049' then 3 when AMS_COD = "
           "'000002' then 4 end), 0) CELULA";
}

// The messages of one table set: those of the six months, and those of the other months loaded
// (each processed month in TB_PR), which count nowhere but still print their hospital (with zeros
// when it has no other). Both are read through the month that leads the history table's key.
std::string ramo(const char* mensagens, const char* aihs, bool naJanela) {
    std::string meses;
    for (const auto& m : kMeses) meses += std::string(meses.empty() ? "" : ", ") + "'" + m.cmpt + "'";
    const std::string mes = naJanela ? std::string(" where AMS_CMPT in (") + meses + ")"
                                     : std::string(", TB_PR where PR_CMPT not in (") + meses + ") and AMS_CMPT = PR_CMPT";
    return std::string("select ams_oe_gestor, ams_CNES, AH_MUN_HOSP, AMS_CMPT, AMS_NUM_AIH, AMS_COD, "
                       "ah_financiamento, ah_tipo_faec, ") +
           celula() + " from " + mensagens + ", " + aihs + mes +
           " and AMS_CNES like :pAH_CNES and AH_MUN_HOSP like :pMUN_COD and AMS_OE_GESTOR like :pOE_GESTOR and "
           "AH_SEQ = AMS_SEQ_PRINC AND AH_CMPT= AMS_CMPT AND AH_OE_GESTOR = AMS_OE_GESTOR AND AMS_TIPO_MSG = '4' "
           "AND AMS_COD IN ('000002', '000003')";
}

// Column positions (layout units): the establishment, its average, then four columns per month.
struct Colunas {
    static constexpr double nome = 0, larguraNome = 214, media = 218, larguraMedia = 40, primeira = 262;
    static double largura(double width) { return (width - primeira) / 24; }
    static double x(double width, std::size_t mes, int col) {
        return primeira + (static_cast<double>(mes) * 4 + (col - 1)) * largura(width);
    }
};

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 7, true}, kLinha{"Arial", 7}, kTotal{"Arial", 7, true},
    kCabeca{"Arial", 5.5};

// The 24 counts of a line, month by month, column by column.
void contagens(Band& b, double width, double y, const Totals& t, const Font& f) {
    const double w = Colunas::largura(width);
    for (std::size_t m = 0; m < kMeses.size(); ++m)
        for (int c = 1; c <= 4; ++c)
            b.text(Colunas::x(width, m, c), y, w - 3, 12, t.text(nomeDaContagem(m, c)), f, Align::Right);
}

// What a run keeps between rows (made anew as each run starts): the names by month, the statement
// of the averages and where the cell column is in the rows.
struct Estado {
    std::map<std::string, std::unique_ptr<NameCache>> nomes;
    std::unique_ptr<db::Statement> medias;
    int celula = -1;
};

// The establishment's average: the first restriction of code 3 that starts in 201011 for its
// CNES (restrictions belong to the CNES alone).
std::string media(Estado& e, db::Transaction& tr, const std::string& cnes) {
    if (!e.medias)
        e.medias = std::make_unique<db::Statement>(
            tr, "select rstr_aih_ini from tb_rstr where rstr_cmpt_ini = '201011' and rstr_cnes = :pCNES and "
                "rstr_cod = 3");
    e.medias->set("pCNES", cnes);
    auto rs = e.medias->open();
    const std::string m = rs.next() && !rs.isNull(0) ? trim(rs.text(0)) : std::string("*****");
    rs.close();
    return m;
}

BandFill rodape(const char* titulo) {
    return [titulo](Band& b, const Row&, Print& pr) {
        b.line(0, 0, pr.width, 0, 0.5);
        b.text(Colunas::nome, 2, Colunas::larguraNome, 12, titulo, kTotal);
        contagens(b, pr.width, 2, *pr.totals, kTotal);
    };
}

} // namespace

std::string consulta() {
    // The union drops a message stored in both table sets. The rows come in the order of the
    // groups (manager, municipality, CNES): ordered by CNES before the municipality, the
    // hospitals of two municipalities would interleave and each municipality would close and
    // reopen with part of its figures.
    std::string sql;
    for (const bool naJanela : {true, false})
        for (const auto& [mensagens, aihs] : {std::pair{"TB_AIH_MSG", "TB_AIH"}, std::pair{"TB_HAIH_MSG", "TB_HAIH"}})
            sql += (sql.empty() ? "" : " union ") + ramo(mensagens, aihs, naJanela);
    return sql + " ORDER BY 1, 3, 2, 4";
}

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH36";
    d.query.sql = consulta();
    d.query.gestorParam = "pOE_GESTOR";
    d.query.munParam = "pMUN_COD";
    d.query.cnesParam = "pAH_CNES";
    auto estado = std::make_shared<Estado>();
    d.beforeRun = [estado](RunContext&) { *estado = Estado{}; };
    // A message row counts 1 in the cell of its month and column.
    for (std::size_t m = 0; m < kMeses.size(); ++m)
        for (int c = 1; c <= 4; ++c) {
            TotalDef t{nomeDaContagem(m, c), {}, Aggregate::Sum, ValueFormat::Integer, {}};
            const std::int64_t k = static_cast<std::int64_t>(m) * 4 + c;
            t.value = [k, estado](const Row& r) {
                if (estado->celula < 0) estado->celula = r.columns().index("CELULA");
                const auto* v = std::get_if<std::int64_t>(&r.values()[static_cast<std::size_t>(estado->celula)]);
                return v && *v == k ? 1.0 : 0.0;
            };
            d.totals.push_back(std::move(t));
        }

    GroupDef gestor{"gestor", {"AMS_OE_GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 22;
    gestor.keepWithNext = 74 + 14;
    gestor.header = [](Band& b, const Row& r, Print& pr) {
        const std::string g = r.text("AMS_OE_GESTOR");
        b.text(0, 4, pr.width, 16, cortaTexto("Gestor: " + trim(g) + " - " + pr.names.gestor(g), pr.width, kGrupo),
               kGrupo);
    };
    gestor.footerHeight = 16;
    gestor.footer = rodape("Total do Gestor");

    GroupDef municipio{"municipio", {"AH_MUN_HOSP"}};
    municipio.headerHeight = 78;
    municipio.keepWithNext = 14;
    municipio.header = [](Band& b, const Row& r, Print& pr) {
        const double w = pr.width, cw = Colunas::largura(w);
        b.text(0, 2, w, 16, "MUNICIPIO : " + pr.names.municipio(r.text("AH_MUN_HOSP")), kGrupo);
        const double topo = 22, meio = 36, base = 76;
        b.text(Colunas::nome, base - 12, Colunas::larguraNome, 11, "CNES", kTitulo);
        b.text(Colunas::media, base - 12, Colunas::larguraMedia, 11, "MÉDIA", kTitulo, Align::Center);
        const std::vector<std::vector<const char*>> cabecas = {{"Dentro da", "Média", "MAC"},
                                                              {"Dentro da", "Média", "FAEC"},
                                                              {"Excede a", "Média", "FAEC", "Card."},
                                                              {"Excede a", "Média", "FAEC", "Outros"}};
        for (std::size_t m = 0; m < kMeses.size(); ++m) {
            const double x0 = Colunas::x(w, m, 1), x1 = x0 + 4 * cw;
            b.line(x0, topo, x1, topo, 0.5).line(x0, meio, x1, meio, 0.5).line(x0, base, x1, base, 0.5);
            b.line(x0, topo, x0, base, 0.5).line(x1, topo, x1, base, 0.5);
            b.text(x0, topo + 2, 4 * cw, 11, kMeses[m].titulo, kTitulo, Align::Center);
            for (int c = 1; c <= 4; ++c) {
                const double x = Colunas::x(w, m, c);
                if (c > 1) b.line(x, meio, x, base, 0.25);
                double y = meio + 1;
                for (const char* t : cabecas[static_cast<std::size_t>(c - 1)]) {
                    b.text(x, y, cw, 9, t, kCabeca, Align::Center);
                    y += 9;
                }
            }
        }
    };
    municipio.footerHeight = 16;
    municipio.footer = rodape("Total do Municipio");

    // The establishment prints only its footer: every message row adds to the counts.
    GroupDef cnes{"cnes", {"AMS_CNES"}};
    cnes.footerHeight = 13;
    cnes.footer = [estado](Band& b, const Row& r, Print& pr) {
        // The establishment's name as its manager registered it in the month of its last message
        // (the rows of an establishment come by month).
        const std::string mes = r.text("AMS_CMPT");
        auto& nomes = estado->nomes[mes];
        if (!nomes) nomes = std::make_unique<NameCache>(pr.ctx.session.transaction(), mes);
        const std::string h = r.text("AMS_CNES");
        const std::string t = h + " - " + nomes->hospital(r.text("AMS_OE_GESTOR"), h);
        b.text(Colunas::nome, 0, Colunas::larguraNome, 12, cortaTexto(t, Colunas::larguraNome, kLinha), kLinha);
        b.text(Colunas::media, 0, Colunas::larguraMedia, 12, media(*estado, pr.ctx.session.transaction(), h), kLinha,
               Align::Center);
        contagens(b, pr.width, 0, *pr.totals, kLinha);
    };
    d.groups = {gestor, municipio, cnes};

    d.pageFooterHeight = 48;
    d.pageFooter = [](Band& b, const Row&, Print& pr) {
        const char* const notas[] = {
            "Notas: Dentro da Média - MAC: AIHs aprovadas pagas como MAC, dentro da média definida.",
            "Dentro da Média - FAEC: AIHs aprovadas pagas como FAEC (CNRAC), dentro da média definida.",
            "Excede a Média - FAEC Card.: AIHs aprovadas reclassificadas para o FAEC de cirurgia cardíaca pediátrica "
            "(PT 3430).",
            "Excede a Média - FAEC Outros: AIHs aprovadas já financiadas pelo FAEC (CNRAC).",
        };
        b.line(0, 2, pr.width, 2, 0.5);
        double y = 5;
        for (const char* n : notas) {
            b.text(0, y, pr.width, 10, n, Font{"Arial", 7});
            y += 10;
        }
    };

    d.data = {
        {"Gestor", ColumnType::Text, "AMS_OE_GESTOR"},
        {"Município", ColumnType::Text, "AH_MUN_HOSP"},
        {"CNES", ColumnType::Text, "AMS_CNES"},
        {"Competência", ColumnType::Text, "AMS_CMPT"},
        {"AIH", ColumnType::Text, "AMS_NUM_AIH"},
        {"Código", ColumnType::Text, "AMS_COD"},
        {"Financiamento", ColumnType::Text, "AH_FINANCIAMENTO"},
        {"Tipo FAEC", ColumnType::Text, "AH_TIPO_FAEC"},
        {"Mês", ColumnType::Text, {},
         [](const Row& r, Print&) -> db::Value {
             const std::int64_t k = r.integer("CELULA");
             if (k <= 0) return db::Null{};
             return std::string(kMeses[static_cast<std::size_t>((k - 1) / 4)].titulo);
         }},
        {"Coluna", ColumnType::Integer, {},
         [](const Row& r, Print&) -> db::Value {
             const std::int64_t k = r.integer("CELULA");
             if (k <= 0) return db::Null{};
             return (k - 1) % 4 + 1;
         }},
    };
    return d;
}

} // namespace zav::reports::laih36
