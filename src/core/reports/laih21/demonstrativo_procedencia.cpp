/*
 * Builds the LAIH21 report definition: one query sums procedure values and counts distinct AIH
 * sequences per manager, executing municipality, CNES, municipality of origin and speciality, and
 * the groups manager, municipality and CNES wrap one detail line per row. A single Estado, shared
 * by every callback, holds count and cents per speciality slot for each of the three levels. Each
 * detail adds to the establishment level. Each footer prints its level's slots, adds them into the
 * enclosing level and zeroes its own, so the figures roll up from CNES to manager. beforeRun and
 * each group header zero the state first, and amounts are carried as integer cents so that
 * repeated additions do not drift.
 */
#include "reports/laih21/demonstrativo_procedencia.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_engine.hpp"
#include "shell/format.hpp"
#include "shell/text_functions.hpp"

#include <array>
#include <cmath>
#include <memory>

namespace zav::reports::laih21 {

namespace {

// One line per manager, executing municipality, establishment, municipality of origin and
// speciality of the month's approved AIHs, over their procedure lines of the month with a value.
// An AIH is its manager, month and sequence: the lines are joined on all three.
const char* const kSql =
    "select PA_OE_GESTOR as GESTOR, ah_mun_hosp, pA_CNES as CNES, AH_PACIENTE_LOGR_MUNICIPIO, ah_especialidade, "
    "sum(pA_VALOR) as Valor, count(distinct(ah_seq)) as TotAIH from TB_PA, TB_AIH where {FILTRO} ah_oe_gestor like "
    ":pah_oe_gestor and AH_SITUACAO = '0' and AH_CMPT = :pcmpt1 and AH_MUN_HOSP like :pmun_cod and PA_OE_GESTOR = "
    "AH_OE_GESTOR and PA_SEQ_PRINC = AH_SEQ and PA_CMPT = :pcmpt2 and PA_CNES like :pah_cnes and PA_VALOR <> 0 "
    "group by PA_OE_GESTOR, ah_mun_hosp, PA_CNES, AH_PACIENTE_LOGR_MUNICIPIO, ah_especialidade order by 1,2,3,4,5, 7 "
    "desc";

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 8, true}, kLinha{"Arial", 8};

// Columns from the left margin: origin, speciality, then the three figures right-aligned.
struct Colunas {
    // The columns are fractions of the page width: for a width of 500, speciality starts at 180,
    // QTD ends at 340, TOTAL at 380 and the average at 440, and the page ends at 500.
    double origem = 0, especialidade, qtd, total, media, fim;
    explicit Colunas(double width)
        : especialidade(width * 0.36), qtd(width * 0.68), total(width * 0.76), media(width * 0.88), fim(width) {}
};

// Count and value (in cents) of each speciality slot at one level.
struct Nivel3 {
    // The arrays have kSlots + 1 entries so that speciality e indexes slot e directly; slot 0 is
    // never added to.
    std::array<std::int64_t, kSlots + 1> qtd{}, cents{};
    void zera() {
        qtd.fill(0);
        cents.fill(0);
    }
};

struct Estado {
    std::array<Nivel3, 3> nivel;  // 0 manager, 1 executing municipality, 2 establishment
    // The origin printed last: a detail row repeating it leaves the origin column blank. It is
    // cleared at each establishment header and after each summary, so the first line after either
    // prints the origin again.
    std::string ultimaOrigem;
    void zera() {
        for (auto& n : nivel) n.zera();
        ultimaOrigem.clear();
    }
};

// Rounds to the nearest cent, so 10.5 becomes 1050.
std::int64_t centsDe(double v) { return std::llround(v * 100.0); }

std::string valor(std::int64_t cents) { return shell::fmt::number(static_cast<double>(cents) / 100.0, 2); }

// Value over count, kept to four decimals as the line's average is, printed with two.
std::string media(std::int64_t cents, std::int64_t qtd) {
    if (qtd == 0) return {};
    // For 100000 cents over 3 AIHs, 1000 / 3 is kept as 333.3333 and printed with two decimals; a
    // zero count prints nothing.
    const double m = std::round(static_cast<double>(cents) / 100.0 / static_cast<double>(qtd) * 10000.0) / 10000.0;
    return shell::fmt::number(m, 2);
}

void cabecalhoColunas(Band& b, double y, double width) {
    const Colunas c(width);
    b.text(c.origem, y, c.especialidade - 4, 14, "MUN. ORIGEM", kTitulo);
    // The speciality box stops 64 short of the QTD edge, leaving 4 clear before the 60-wide QTD
    // box that starts at qtd - 60.
    b.text(c.especialidade, y, c.qtd - c.especialidade - 64, 14, "ESPECIALIDADE  ", kTitulo);
    b.text(c.qtd - 60, y, 60, 14, "QTD", kTitulo, Align::Right);
    b.text(c.total - 4, y, c.media - c.total - 4, 14, "TOTAL", kTitulo, Align::Right);
    b.text(c.media, y, c.fim - c.media, 14, "Custo Médio", kTitulo, Align::Right);
    b.line(0, y + 15, width, y + 15, 0.5);
}

// The three figures of a line: count, value, average.
void figuras(Band& b, double y, double width, std::int64_t qtd, std::int64_t cents, const Font& f) {
    const Colunas c(width);
    b.text(c.qtd - 60, y, 60, 13, std::to_string(qtd), f, Align::Right);
    b.text(c.total - 4, y, c.media - c.total - 4, 13, valor(cents), f, Align::Right);
    b.text(c.media, y, c.fim - c.media, 13, media(cents, qtd), f, Align::Right);
}

} // namespace

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH21";
    d.filterFooter = true;
    d.query.sql = kSql;
    d.query.gestorParam = "pah_oe_gestor";
    d.query.munParam = "pmun_cod";
    d.query.cnesParam = "pah_cnes";

    // One state for every callback of the definition; the values left from an earlier run are
    // reset when the next run starts.
    auto st = std::make_shared<Estado>();
    d.beforeRun = [st](RunContext&) { st->zera(); };

    // A level's summary: one line per summarised speciality with AIHs, then all of them; the
    // level's figures go up into the enclosing level.
    auto resumo = [st](int k, const char* rotulo) {
        return [st, k, rotulo](Band& b, const Row&, Print& p) {
            Nivel3& n = st->nivel[static_cast<std::size_t>(k)];
            const Colunas c(p.width);
            b.line(0, 1, p.width, 1, 0.5);
            b.text(c.origem, 4, c.especialidade - 4, 14, rotulo, kTitulo);
            double y = 4;
            std::int64_t qtd = 0, cents = 0;
            int linhas = 0;
            // Only slots 1 to kUltimaResumida (14) are printed and carried up; slot 15 gathers
            // figures at the establishment level and is only zeroed.
            for (int e = 1; e <= kUltimaResumida; ++e) {
                const auto i = static_cast<std::size_t>(e);
                // A slot without AIHs prints no line and adds nothing to the enclosing level.
                if (n.qtd[i] <= 0) continue;
                // The manager level (0) has no enclosing level, so only municipality and CNES
                // carry their figures up.
                if (k > 0) {
                    st->nivel[static_cast<std::size_t>(k - 1)].qtd[i] += n.qtd[i];
                    st->nivel[static_cast<std::size_t>(k - 1)].cents[i] += n.cents[i];
                }
                qtd += n.qtd[i];
                cents += n.cents[i];
                const double dw = c.qtd - c.especialidade - 64;
                b.text(c.especialidade, y, dw,
                       13, cortaTexto(p.names.codigo("0007", shell::lpad(std::to_string(e), 2, '0')), dw, kLinha),
                       kLinha);
                figuras(b, y, p.width, n.qtd[i], n.cents[i], kLinha);
                y += 16;
                ++linhas;
            }
            b.text(c.especialidade, y, c.qtd - c.especialidade - 64, 13, "TODAS AS ESPECIALIDADES", kTitulo);
            figuras(b, y, p.width, qtd, cents, kTitulo);
            ++linhas;
            // A summary with only the "TODAS" line keeps 44, and every further line adds 16: three
            // specialities plus the total give 44 + 48 = 92.
            b.setHeight(44 + 16.0 * (linhas - 1));
            // Zeroed after printing so the level's next group starts from zero; the figures
            // already live on in the enclosing level.
            n.zera();
            st->ultimaOrigem.clear();
        };
    };

    GroupDef gestor{"gestor", {"GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 22;
    gestor.header = [st](Band& b, const Row& r, Print& p) {
        st->nivel[0].zera();
        const std::string ge = r.text("GESTOR");
        b.text(0, 4, p.width, 16, "Gestor: " + ge + " - " + p.names.gestor(ge), kGrupo);
    };
    gestor.footerHeight = 44;
    gestor.footer = resumo(0, "Total do Gestor");

    GroupDef municipio{"municipio", {"AH_MUN_HOSP"}};
    municipio.headerHeight = 20;
    municipio.keepWithNext = 50;
    municipio.header = [st](Band& b, const Row& r, Print& p) {
        st->nivel[1].zera();
        b.text(0, 3, p.width, 16, "MUNICIPIO : " + p.names.municipio(r.text("AH_MUN_HOSP")), kGrupo);
    };
    municipio.footerHeight = 44;
    municipio.footer = resumo(1, "Total do Municipio");

    GroupDef cnes{"cnes", {"CNES"}};
    cnes.headerHeight = 40;
    cnes.keepWithNext = 14;
    cnes.header = [st](Band& b, const Row& r, Print& p) {
        // Zeroes the establishment's slots and its last origin so that its first detail starts a
        // fresh sum and prints its origin.
        st->nivel[2].zera();
        st->ultimaOrigem.clear();
        const std::string h = r.text("CNES");
        b.text(0, 3, 40, 16, "CNES", kGrupo);
        b.text(40, 3, 70, 16, h, kGrupo);
        b.text(110, 3, p.width - 110, 16, p.names.hospital(r.text("GESTOR"), h), kGrupo);
        cabecalhoColunas(b, 21, p.width);
    };
    cnes.footerHeight = 44;
    cnes.footer = resumo(2, "Total do CNES");
    d.groups = {gestor, municipio, cnes};

    d.detailHeight = 14;
    d.detail = [st](Band& b, const Row& r, Print& p) {
        const Colunas c(p.width);
        const std::string origem = r.text("AH_PACIENTE_LOGR_MUNICIPIO");
        // The origin prints only when it changes; the query orders rows by origin within the
        // establishment, so repeated origins are adjacent.
        if (origem != st->ultimaOrigem) {
            const double w = c.especialidade - 4;
            b.text(c.origem, 0, w, 13, cortaTexto(origem + " " + p.names.municipio(origem), w, kLinha), kLinha);
            st->ultimaOrigem = origem;
        }
        const std::string esp = r.text("AH_ESPECIALIDADE");
        const double dw = c.qtd - c.especialidade - 64;
        b.text(c.especialidade, 0, dw, 13, cortaTexto(p.names.codigo("0007", esp), dw, kLinha), kLinha);
        // TOTAIH is the count of distinct AIH sequences on the row, and the value is turned into
        // cents before any sum.
        const std::int64_t qtd = r.integer("TOTAIH"), cents = centsDe(r.real("VALOR"));
        figuras(b, 0, p.width, qtd, cents, kLinha);
        // A speciality outside the slots prints as its line only.
        int e = 0;
        try {
            // A speciality that is not a number gets e 0, which fits no slot.
            e = std::stoi(esp);
        } catch (...) {
            e = 0;
        }
        // For example, "03" gives 3 and adds to slot 3; specialities above kSlots print their line
        // but add to no slot.
        if (e >= 1 && e <= kSlots) {
            st->nivel[2].qtd[static_cast<std::size_t>(e)] += qtd;
            st->nivel[2].cents[static_cast<std::size_t>(e)] += cents;
        }
    };

    d.data = {
        {"Gestor", ColumnType::Text, "GESTOR"},
        {"Município executante", ColumnType::Text, "AH_MUN_HOSP"},
        {"CNES", ColumnType::Text, "CNES"},
        {"Município de origem", ColumnType::Text, "AH_PACIENTE_LOGR_MUNICIPIO"},
        {"Nome do município de origem", ColumnType::Text, {},
         [](const Row& r, Print& p) { return db::Value(p.names.municipio(r.text("AH_PACIENTE_LOGR_MUNICIPIO"))); }},
        {"Especialidade", ColumnType::Text, "AH_ESPECIALIDADE"},
        {"QTD", ColumnType::Integer, "TOTAIH"},
        {"Total", ColumnType::Money, "VALOR"},
        {"Custo médio", ColumnType::Money, {},
         [](const Row& r, Print&) {
             const std::int64_t q = r.integer("TOTAIH");
             // The export's average rounds to four decimals from the row's own value, as the
             // printed line does, and is null when the count is zero.
             return q > 0 ? db::Value(std::round(r.real("VALOR") / static_cast<double>(q) * 10000.0) / 10000.0)
                          : db::Value(db::Null{});
         }},
    };
    return d;
}

} // namespace zav::reports::laih21
