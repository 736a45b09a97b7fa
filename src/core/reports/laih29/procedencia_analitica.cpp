#include "reports/laih29/procedencia_analitica.hpp"

#include "db/session.hpp"
#include "db/statement.hpp"
#include "error.hpp"
#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/laih29/execucao.hpp"
#include "shell/format.hpp"
#include "util/text.hpp"

#include <array>
#include <cmath>
#include <map>
#include <optional>

namespace zav::reports::laih29 {

namespace {

// An AIH is its manager, month and sequence: the procedure lines are joined on all three (two
// managers number their AIHs alike).
// The month is compared whole, so that its index serves.
#define ZAV_LAIH29_AIH_PA                                                                                         \
    " from tb_pa, tb_aih where {FILTRO} pa_oe_gestor = ah_oe_gestor and pa_cmpt = ah_cmpt and pa_seq_princ = "    \
    "ah_seq and ah_num_aih = pa_num_aih and ah_situacao = '0' and ah_oe_gestor like :pah_oe_gestor and ah_cmpt "  \
    "= :pcmpt1 and ah_mun_hosp like :pmun_cod and pa_cmpt = :pcmpt2 and ah_cnes like :pah_cnes"

// The AIH lines: one row per AIH and complexity/financing pair of its valued procedure lines.
const char* const kLinhas =
    "insert into TB_LAIH29 select '0', '1', ah_oe_gestor, ah_mun_hosp, coalesce(ah_paciente_logr_municipio, ''), "
    "pa_num_aih, ah_cnes, ah_cmpt, coalesce(ah_proc_realizado, ''), coalesce(pa_complexidade, ''), "
    "pa_financiamento, ah_seq, sum(pa_valor), :pts" ZAV_LAIH29_AIH_PA
    " and pa_valor <> 0 group by 3, 4, 5, 6, 7, 8, 9, 10, 11, 12";

// A subtotal per manager, executing municipality, municipality of origin and month of the run's
// AIH lines.
std::string subtotal(const char* cod, const char* valor, const char* condicao) {
    return std::string("insert into TB_LAIH29 select '0', '") + cod +
           "', laih29_oe_gestor, laih29_munhosp, laih29_munpac, '0000000000', '0000000', laih29_cmpt, "
           "'0000000000', '00', '00', 0, " +
           valor + ", :pts from tb_laih29 where laih29_timestamp = :pts and laih29_super = '0' and laih29_cod = '1'" +
           condicao + " group by laih29_oe_gestor, laih29_munhosp, laih29_munpac, laih29_cmpt";
}

// One summary row per municipality of origin with any procedure line, valued or not.
const char* const kResumo =
    "insert into TB_LAIH29 select '3', '4', ah_oe_gestor, ah_mun_hosp, coalesce(ah_paciente_logr_municipio, ''), "
    "'0000000000', '0000000', ah_cmpt, '0000000000', '00', '00', 0, sum(pa_valor), :pts" ZAV_LAIH29_AIH_PA
    " group by 3, 4, 5, 8";

// The heading of the summary table and the executing municipality's total, per manager,
// executing municipality and month of the run's rows.
std::string porMunicipio(const char* super, const char* cod) {
    return std::string("insert into TB_LAIH29 select '") + super + "', '" + cod +
           "', laih29_oe_gestor, laih29_munhosp, '000000', '0000000000000', '0000000', laih29_cmpt, '0000000000', "
           "'00', '00', 0, sum(laih29_valor), :pts from tb_laih29 where laih29_timestamp = :pts group by "
           "laih29_oe_gestor, laih29_munhosp, laih29_cmpt";
}

#undef ZAV_LAIH29_AIH_PA

// The run's rows in print order: per manager and executing municipality, each origin's AIH
// lines (by number and pair, so that every run prints them alike) and subtotals, then the
// summary table, then the municipality's total.
const char* const kLeitura =
    "select * from tb_laih29 where laih29_timestamp = :pts order by laih29_oe_gestor, laih29_munhosp, "
    "laih29_super, laih29_munpac, laih29_cod, laih29_num_aih, laih29_complexidade, laih29_financiamento";

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 7, true}, kLinha{"Arial", 7}, kTotal{"Arial", 7, true},
    kTituloResumo{"Arial", 5.5, true};

// The five values of an origin and of the totals: medium complexity MAC and FAEC, high
// complexity MAC and FAEC, all.
constexpr std::array<const char*, 5> kCodValores = {"3", "4", "5", "6", "8"};
constexpr std::array<const char*, 5> kRotulos = {
    "VALOR TOTAL DE MEDIA COMPLEXIDADE (MAC)", "VALOR TOTAL DE MEDIA COMPLEXIDADE (FAEC)",
    "VALOR TOTAL DE ALTA COMPLEXIDADE (MAC)", "VALOR TOTAL DE ALTA COMPLEXIDADE (FAEC)", "TOTAL DO MUNICIPIO DE ORIGEM"};
constexpr std::array<const char*, 5> kTotais = {"mmac", "mfaec", "amac", "afaec", "total"};

// What the summary table prints for a municipality of origin: its subtotal rows.
struct Figuras {
    std::optional<std::int64_t> aihs;
    std::array<std::int64_t, 5> cents{};
};

struct Estado {
    bool primeiroMunicipio = true;
    std::map<std::string, Figuras> origens;  // of the executing municipality being printed
    std::optional<Execucao> execucao;
};

std::int64_t centsDe(double v) { return std::llround(v * 100.0); }
std::string dinheiro(std::int64_t cents) { return shell::fmt::number(static_cast<double>(cents) / 100.0, 2); }

bool tipo(const Row& r, const char* super, const char* cod) {
    return r.text("LAIH29_SUPER") == super && r.text("LAIH29_COD") == cod;
}

// Columns of the AIH lines, from the left margin (a landscape page is some 1,050 units wide).
struct Colunas {
    double origem = 0, aih, proc, complex, financ, cnes, valor, fim;
    explicit Colunas(double w)
        : aih(w * 0.212), proc(w * 0.302), complex(w * 0.612), financ(w * 0.666), cnes(w * 0.714), valor(w * 0.92),
          fim(w) {}
};

// Columns of the summary table: the origin, the AIH count and five values, right-aligned.
struct Resumo {
    double origem = 0, fim;
    std::array<double, 7> x{};  // left of the count, of the five values, and the end
    explicit Resumo(double w) : fim(w) {
        x[0] = w * 0.23;
        x[1] = w * 0.293;
        for (std::size_t i = 2; i < 7; ++i) x[i] = x[1] + (w - x[1]) * static_cast<double>(i - 1) / 5.0;
    }
    double left(std::size_t i) const { return x[i] + 4; }
    double width(std::size_t i) const { return (i + 1 < x.size() ? x[i + 1] : fim) - x[i] - 4; }
};

void cabecalhoResumo(Band& b, double y, double w, const std::array<std::string, 7>& heads) {
    const Resumo c(w);
    b.text(c.origem, y, c.x[0] - 4, 13, cortaTexto(heads[0], c.x[0] - 4, kTituloResumo), kTituloResumo);
    for (std::size_t i = 0; i < 6; ++i)
        b.text(c.left(i), y, c.width(i), 13, cortaTexto(heads[i + 1], c.width(i), kTituloResumo), kTituloResumo,
               Align::Right);
}

void figurasResumo(Band& b, double y, double w, const std::string& primeira, const std::string& aihs,
                   const std::array<std::string, 5>& valores, const Font& f) {
    const Resumo c(w);
    b.text(c.origem, y, c.x[0] - 4, 13, cortaTexto(primeira, c.x[0] - 4, f), f);
    b.text(c.left(0), y, c.width(0), 13, aihs, f, Align::Right);
    for (std::size_t i = 0; i < 5; ++i) b.text(c.left(i + 1), y, c.width(i + 1), 13, valores[i], f, Align::Right);
}

std::string complexidade(const std::string& c) { return c == "02" ? "MEDIA" : c == "03" ? "ALTA" : ""; }
std::string financiamento(const std::string& f) {
    return f == "01" ? "PAB" : f == "04" ? "FAEC" : f == "06" ? "MAC" : "";
}

std::string origemComUf(const std::string& cod, NameCache& names) {
    return trim(names.municipio(cod)) + " / " + names.siglaUf(cod.substr(0, std::min<std::size_t>(2, cod.size())));
}

// The statements a run executes, in order, over the current tables.
std::vector<std::string> montaStatements() {
    return {kLinhas,
            subtotal("3", "sum(laih29_valor)", " and laih29_complexidade = '02' and laih29_financiamento = '06'"),
            subtotal("2", "count(distinct laih29_seq)", ""),
            subtotal("4", "sum(laih29_valor)", " and laih29_complexidade = '02' and laih29_financiamento = '04'"),
            subtotal("5", "sum(laih29_valor)", " and laih29_complexidade = '03' and laih29_financiamento = '06'"),
            subtotal("6", "sum(laih29_valor)", " and laih29_complexidade = '03' and laih29_financiamento = '04'"),
            subtotal("8", "sum(laih29_valor)", ""),
            // The dashed line closing each origin: the same grouping and value as its total.
            subtotal("9", "sum(laih29_valor)", ""),
            kResumo,
            porMunicipio("4", "1"),
            porMunicipio("3", "3")};
}

} // namespace

const std::vector<std::string>& statementsDeTrabalho() {
    static const std::vector<std::string> s = montaStatements();
    return s;
}

ReportDefinition definicao() { return definicao([] { return MemoriaDaEstacao(MemoriaDaEstacao::arquivoPadrao()); }); }

ReportDefinition definicao(std::function<MemoriaDaEstacao()> memoria) {
    ReportDefinition d;
    d.code = "LAIH29";
    d.filterFooter = true;
    d.query.sql = kLeitura;

    auto st = std::make_shared<Estado>();
    d.beforeRun = [st, memoria](RunContext& ctx) {
        st->primeiroMunicipio = true;
        st->origens.clear();
        // A run begun without its end (a benchmark's statement alone) ends before the next.
        if (st->execucao) {
            Execucao anterior = std::move(*st->execucao);
            st->execucao.reset();
            anterior.fecha();
        }
        st->execucao.emplace(ctx.session, memoria());
        ReportDefinition catalogo;  // what makes the statements ready: the catalogue row's tables
        catalogo.code = "LAIH29";
        for (const auto& sql : statementsDeTrabalho()) {
            db::Statement s(ctx.session.transaction(), statementForRun(catalogo, ctx, sql));
            setCompetencia(s, ctx.selection.cmpt);
            setSelecao(s, ctx.selection, s.hasParam("pah_oe_gestor") ? "pah_oe_gestor" : "",
                       s.hasParam("pmun_cod") ? "pmun_cod" : "", s.hasParam("pah_cnes") ? "pah_cnes" : "");
            s.set("pts", st->execucao->chave());
            s.execute();
            if (ctx.progress && ctx.progress->cancelled()) throw zav::Error("Relatório cancelado.");
        }
        // Committed like every change the program makes: the rows are the run's until its end
        // removes them; those of a run killed while it prints go with the station's next run or
        // with any run a day later.
        ctx.session.commit();
    };
    d.bindParams = [st](db::Statement& s) {
        if (st->execucao) s.set("pts", st->execucao->chave());
    };
    d.afterRun = [st](RunContext&) {
        if (!st->execucao) return;
        Execucao e = std::move(*st->execucao);
        st->execucao.reset();
        e.fecha();
    };

    GroupDef gestor{"gestor", {"LAIH29_OE_GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 22;
    gestor.header = [st](Band& b, const Row& r, Print& p) {
        st->primeiroMunicipio = true;
        const std::string ge = r.text("LAIH29_OE_GESTOR");
        b.text(0, 4, p.width, 16, "Gestor: " + ge + " - " + p.names.gestor(ge), kGrupo);
    };
    gestor.footerHeight = 52;
    gestor.footer = [](Band& b, const Row& r, Print& p) {
        b.line(0, 2, p.width, 2, 0.5);
        b.text(0, 5, p.width, 14, "TOTAL DO GESTOR:", kGrupo);
        cabecalhoResumo(b, 21, p.width,
                        {"Municipio / UF de ORIGEM", "TOTAL AIHS", "MEDIA COMPLEXIDADE (MAC)",
                         "MEDIA COMPLEXIDADE (FAEC)", "ALTA COMPLEXIDADE (MAC)", "ALTA COMPLEXIDADE(FAEC)", "TOTAL"});
        std::array<std::string, 5> v;
        for (std::size_t i = 0; i < 5; ++i) v[i] = "R$ " + p.totals->text(kTotais[i]);
        const std::string nome = primeirosComMarca(p.names.gestor(r.text("LAIH29_OE_GESTOR")), 30);
        figurasResumo(b, 36, p.width, nome, p.totals->text("aihs"), v, kTotal);
    };

    GroupDef municipio{"municipio", {"LAIH29_MUNHOSP"}};
    municipio.headerHeight = 38;
    municipio.keepWithNext = 14;
    municipio.header = [st](Band& b, const Row& r, Print& p) {
        // Every executing municipality after a manager's first starts a page of its own.
        b.newPageBefore = !st->primeiroMunicipio;
        st->primeiroMunicipio = false;
        st->origens.clear();
        b.text(0, 3, p.width, 16, "MUNICIPIO EXECUTANTE : " + p.names.municipio(r.text("LAIH29_MUNHOSP")), kGrupo);
        const Colunas c(p.width);
        const double y = 22;
        b.text(c.origem, y, c.aih - 4, 13, "Municipio / UF de ORIGEM", kTitulo);
        b.text(c.aih, y, c.proc - c.aih - 4, 13, "AIH", kTitulo);
        b.text(c.proc, y, c.complex - c.proc - 4, 13, "PROCEDIMENTO", kTitulo);
        b.text(c.complex, y, c.financ - c.complex - 2, 13, "COMPLEX", kTitulo);
        b.text(c.financ, y, c.cnes - c.financ - 2, 13, "FINANC", kTitulo);
        b.text(c.cnes, y, c.valor - c.cnes - 4, 13, "CNES EXECUTANTE", kTitulo);
        b.text(c.valor, y, c.fim - c.valor, 13, "VALOR", kTitulo, Align::Right);
        b.line(0, y + 14, p.width, y + 14, 0.5);
    };
    // The executing municipality's total closes its rows (the run's "4"/"1" row is its last).
    municipio.footerHeight = 18;
    municipio.footer = [](Band& b, const Row&, Print& p) {
        std::array<std::string, 5> v;
        for (std::size_t i = 0; i < 5; ++i) v[i] = p.totals->text(kTotais[i]);
        b.line(0, 1, p.width, 1, 0.5);
        figurasResumo(b, 3, p.width, "TOTAL DO MUNICIPIO EXECUTANTE", p.totals->text("aihs"), v, kTotal);
    };
    d.groups = {gestor, municipio};

    // The totals of the executing municipality and the manager: the subtotals of every origin.
    d.totals.push_back(TotalDef{"aihs", "LAIH29_VALOR", Aggregate::Sum, ValueFormat::Integer,
                                [](const Row& r) { return tipo(r, "0", "2"); },
                                [](const Row& r) { return std::round(r.real("LAIH29_VALOR")); }});
    for (std::size_t i = 0; i < 5; ++i)
        d.totals.push_back(TotalDef{kTotais[i], "LAIH29_VALOR", Aggregate::Sum, ValueFormat::Money,
                                    [cod = kCodValores[i]](const Row& r) { return tipo(r, "0", cod); }});

    d.detailHeight = 13;
    d.detail = [st](Band& b, const Row& r, Print& p) {
        const std::string super = r.text("LAIH29_SUPER"), cod = r.text("LAIH29_COD");
        const Colunas c(p.width);
        const std::string origem = r.text("LAIH29_MUNPAC");
        if (super == "0" && cod == "1") {
            const double v = r.real("LAIH29_VALOR");
            // A line of half a real or less stays blank; its value counts in the totals all the same.
            if (v <= 0.5) return;
            const std::string proc = r.text("LAIH29_REALIZADO"), cnes = r.text("LAIH29_CNES");
            b.text(c.origem, 0, c.aih - 4, 12, cortaTexto(origem + " " + origemComUf(origem, p.names), c.aih - 4, kLinha),
                   kLinha);
            b.text(c.aih, 0, c.proc - c.aih - 4, 12, r.text("LAIH29_NUM_AIH"), kLinha);
            b.text(c.proc, 0, c.complex - c.proc - 4, 12,
                   cortaTexto(proc + " - " + primeirosComMarca(p.names.procedimento(proc), 30), c.complex - c.proc - 4, kLinha),
                   kLinha);
            b.text(c.complex, 0, c.financ - c.complex - 2, 12, complexidade(r.text("LAIH29_COMPLEXIDADE")), kLinha);
            b.text(c.financ, 0, c.cnes - c.financ - 2, 12, financiamento(r.text("LAIH29_FINANCIAMENTO")), kLinha);
            b.text(c.cnes, 0, c.valor - c.cnes - 4, 12,
                   cortaTexto(cnes + " - " + primeirosComMarca(p.names.hospital(r.text("LAIH29_OE_GESTOR"), cnes), 20),
                              c.valor - c.cnes - 4, kLinha),
                   kLinha);
            b.text(c.valor, 0, c.fim - c.valor, 12, dinheiro(centsDe(v)), kLinha, Align::Right);
            return;
        }
        if (super == "0" && cod == "9") {
            b.line(0, 6, p.width, 6, 0.3);
            return;
        }
        if (super == "0") {
            Figuras& f = st->origens[origem];
            std::string rotulo, valor;
            if (cod == "2") {
                f.aihs = std::llround(r.real("LAIH29_VALOR"));
                rotulo = "QTD TOTAL DE AIH";
                valor = std::to_string(*f.aihs);
            } else {
                for (std::size_t i = 0; i < 5; ++i)
                    if (cod == kCodValores[i]) {
                        f.cents[i] = centsDe(r.real("LAIH29_VALOR"));
                        rotulo = kRotulos[i];
                        valor = dinheiro(f.cents[i]);
                    }
            }
            if (rotulo.empty()) return;
            b.text(c.proc, 0, c.valor - c.proc - 4, 12, rotulo, kTotal);
            b.text(c.valor, 0, c.fim - c.valor, 12, valor, kTotal, Align::Right);
            return;
        }
        if (super == "3" && cod == "3") {
            b.setHeight(18);
            cabecalhoResumo(b, 4, p.width,
                            {"Municipio/UF de ORIGEM", "TOTAL AIHS", "MEDIA COMPLEXIDADE(MAC)",
                             "MEDIA COMPLEXIDADE(FAEC)", "ALTA COMPLEXIDADE(MAC)", "ALTA COMPLEXIDADE(FAEC)", "TOTAL"});
            return;
        }
        if (super == "3" && cod == "4") {
            // An origin without valued lines has no subtotals: an empty count and zeros.
            const auto it = st->origens.find(origem);
            const Figuras f = it != st->origens.end() ? it->second : Figuras{};
            std::array<std::string, 5> v;
            for (std::size_t i = 0; i < 5; ++i) v[i] = dinheiro(f.cents[i]);
            figurasResumo(b, 0, p.width, origemComUf(origem, p.names), f.aihs ? std::to_string(*f.aihs) : "", v,
                          kLinha);
            return;
        }
        // The executing municipality's total prints as the group's footer.
        b.setVisible(false);
    };

    // The spreadsheet takes the AIH lines, also those of half a real or less that print blank:
    // its values add up to the printed totals.
    d.dataWhen = [](const Row& r) { return tipo(r, "0", "1"); };
    d.data = {
        {"Gestor", ColumnType::Text, "LAIH29_OE_GESTOR"},
        {"Município executante", ColumnType::Text, "LAIH29_MUNHOSP"},
        {"Município de origem", ColumnType::Text, "LAIH29_MUNPAC"},
        {"Município/UF de origem", ColumnType::Text, {},
         [](const Row& r, Print& p) { return db::Value(origemComUf(r.text("LAIH29_MUNPAC"), p.names)); }},
        {"AIH", ColumnType::Text, "LAIH29_NUM_AIH"},
        {"Procedimento", ColumnType::Text, "LAIH29_REALIZADO"},
        {"Complexidade", ColumnType::Text, {},
         [](const Row& r, Print&) { return db::Value(complexidade(r.text("LAIH29_COMPLEXIDADE"))); }},
        {"Financiamento", ColumnType::Text, {},
         [](const Row& r, Print&) { return db::Value(financiamento(r.text("LAIH29_FINANCIAMENTO"))); }},
        {"CNES", ColumnType::Text, "LAIH29_CNES"},
        {"Valor", ColumnType::Money, "LAIH29_VALOR"},
    };
    return d;
}

} // namespace zav::reports::laih29
