#include "reports/laih22/distribuicao_procedimento.hpp"

#include "util/text.hpp"

#include "db/session.hpp"
#include "db/statement.hpp"
#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_engine.hpp"
#include "shell/format.hpp"
#include "shell/text_functions.hpp"

#include <array>
#include <map>
#include <memory>

namespace zav::reports::laih22 {

namespace {

// The statement of each level; the advanced filter's predicate goes where the token is.
const char* const kGestor =
    "select count(*) as freq, ah_especialidade as esp, ah_proc_realizado as proced, ah_oe_gestor as GESTOR from "
    "tb_aih where ah_cmpt = :pcmpt and ah_oe_gestor like :pgestor and {FILTRO} ah_mun_hosp like '%' and ah_cnes like "
    "'%' group by 4, 3, 2 order by 4, 1 desc, 3, 2";
const char* const kMunicipio =
    "select count(*) as freq, ah_especialidade as esp, ah_proc_realizado as proced, ah_oe_gestor as GESTOR, "
    "ah_mun_hosp as MUN from tb_aih where ah_cmpt = :pcmpt and ah_oe_gestor like :pgestor and {FILTRO} ah_mun_hosp "
    "like :pMUN and ah_cnes like '%' group by 4, 5, 3, 2 order by 4, 5, 1 desc, 3, 2";
const char* const kEstabelecimento =
    "select count(*) as freq, ah_especialidade as esp, ah_proc_realizado as proced, ah_oe_gestor as GESTOR, "
    "ah_mun_hosp as MUN, ah_cnes as CNES from tb_aih where ah_cmpt = :pcmpt and ah_oe_gestor like :pGestor and "
    "{FILTRO} ah_mun_hosp like :pMUN and ah_cnes like :pCNES group by 4, 5, 6, 3, 2 order by 4, 5, 6, 1 desc, 3, 2";

// The denominators: all AIHs of the month of the group's manager, and within it of the group's
// municipality or hospital (a hospital is the manager's CNES), the advanced filter applied, so
// that the shares of a group add up to 100. Counted for every group of the depth in one statement
// at its first group, not once per group: a level with hundreds of hospitals would otherwise read
// the month once for each.
const std::array<const char*, 3> kTotalPor = {
    "select ah_oe_gestor, count(*) as freqtot from tb_aih where ah_cmpt = :pcmpt and {FILTRO} ah_oe_gestor is not "
    "null group by 1",
    "select ah_oe_gestor, ah_mun_hosp, count(*) as freqtot from tb_aih where ah_cmpt = :pcmpt and {FILTRO} "
    "ah_oe_gestor is not null and ah_mun_hosp is not null group by 1, 2",
    "select ah_oe_gestor, ah_mun_hosp, ah_cnes, count(*) as freqtot from tb_aih where ah_cmpt = :pcmpt and {FILTRO} "
    "ah_oe_gestor is not null and ah_mun_hosp is not null and ah_cnes is not null group by 1, 2, 3"};
const std::array<const char*, 3> kColuna = {"GESTOR", "MUN", "CNES"};
const std::array<const char*, 3> kRotuloTotal = {"Total do Gestor", "Total do Municipio ", "Total do CNES"};

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 8, true}, kLinha{"Arial", 8};

// Columns of the detail line, from the left margin.
struct Colunas {
    double proc = 0, descricao = 80, especialidade, frequencia, percentual;
    explicit Colunas(double width)
        : especialidade(width - 260), frequencia(width - 170), percentual(width - 80) {}
};

// The denominator of an open group (0 manager, 1 municipality, 2 establishment).
struct Grupo {
    std::int64_t total = 0;
    bool contado = false;                         // the depth's counts were read
    std::map<std::string, std::int64_t> porChave;  // AIHs of the month by the group's key
};

void cabecalhoColunas(Band& b, double y, double width) {
    const Colunas c(width);
    b.text(c.proc, y, 78, 14, "Procedimento", kTitulo).text(c.descricao, y, c.especialidade - c.descricao - 4, 14,
                                                            "Descrição", kTitulo);
    b.text(c.especialidade, y, 86, 14, "Especialidade", kTitulo);
    b.text(c.frequencia, y, 170, 14, "Frequencia             %", kTitulo);
    b.line(0, y + 15, width, y + 15, 0.5);
}

} // namespace

std::string percentual(double parte, double todo) {
    if (todo <= 0) return {};
    std::string t = shell::fmt::number(shell::roundto2(parte / todo * 100.0), 2);
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == shell::fmt::kDecimal) t.pop_back();
    return t;
}

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH22";
    // The grouping buttons stand as they are (manager first), the lists restrict independently.
    d.selectionWindow = FilterWindow::Report;
    d.clearsFilterOnClose = true;
    d.filterFooter = true;
    auto nivel = [](const char* sql) {
        QueryDef q;
        q.sql = sql;
        q.gestorParam = "pgestor";
        q.munParam = "pMUN";
        q.cnesParam = "pCNES";
        q.independentSelection = true;
        return q;
    };
    d.levels = {{Nivel::Gestor, nivel(kGestor)},
                {Nivel::Municipio, nivel(kMunicipio)},
                {Nivel::Estabelecimento, nivel(kEstabelecimento)}};
    d.effectiveLevel = levelBySelection;
    d.totals = {{"freq", "FREQ", Aggregate::Sum, ValueFormat::Integer}};

    // The denominators of the groups open now, by depth.
    auto totais = std::make_shared<std::array<Grupo, 3>>();
    auto conta = [totais](int k, const Row& r, Print& p) {
        Grupo& g = (*totais)[static_cast<std::size_t>(k)];
        if (!g.contado) {
            db::Statement st(p.ctx.session.transaction(), p.forRun(kTotalPor[static_cast<std::size_t>(k)]));
            st.set("pcmpt", p.ctx.selection.cmpt);
            auto rs = st.open();
            while (rs.next()) {
                std::string chave;
                for (int c = 0; c <= k; ++c) chave += util::rtrim(rs.text(c)) + '\x1f';
                g.porChave[chave] = rs.integer(k + 1);
            }
            g.contado = true;
        }
        std::string chave;
        for (int c = 0; c <= k; ++c) chave += r.text(kColuna[static_cast<std::size_t>(c)]) + '\x1f';
        const auto it = g.porChave.find(chave);
        g.total = it == g.porChave.end() ? 0 : it->second;
    };
    auto grupo = [&](int k) {
        static const char* const nomes[] = {"gestor", "municipio", "estabelecimento"};
        GroupDef g{nomes[k], {kColuna[static_cast<std::size_t>(k)]}};
        g.when = [k](Nivel n) { return static_cast<int>(n) >= k; };
        g.newPage = k == 0;
        g.headerHeight = 35;
        g.keepWithNext = 14;
        g.header = [k, conta](Band& b, const Row& r, Print& p) {
            conta(k, r, p);
            const double w = p.width;
            if (k == 0) {
                const std::string ge = r.text("GESTOR");
                b.text(0, 4, w, 16, "Gestor : " + ge + " - " + p.names.gestor(ge), kGrupo);
            } else if (k == 1) {
                b.text(0, 4, w, 16, "Municipio : " + p.names.municipio(r.text("MUN")), kGrupo);
            } else {
                const std::string cnes = r.text("CNES");
                b.text(0, 4, w, 16, "CNES : " + cnes + " - " + p.names.hospital(r.text("GESTOR"), cnes), kGrupo);
            }
            // The column heads go under the innermost group of the level.
            if (static_cast<int>(p.nivel) == k) {
                b.setHeight(42);
                cabecalhoColunas(b, 22, w);
            }
        };
        // A footer shows unless the selection narrowed the report to one group below it: the
        // manager's total only when neither a municipality nor a hospital is chosen, the
        // municipality's only when no hospital is.
        g.footerHeight = 18;
        g.footer = [k, totais](Band& b, const Row&, Print& p) {
            const Selection& s = p.ctx.selection;
            const bool mostra = (k == 2) || (k == 1 && !s.hospital.chosen) ||
                                (k == 0 && !s.hospital.chosen && !s.municipio.chosen) ||
                                static_cast<int>(p.nivel) == k;
            if (!mostra) {
                b.setVisible(false);
                return;
            }
            const Colunas c(p.width);
            const std::int64_t soma = p.totals->count("freq");
            const std::int64_t todo = (*totais)[static_cast<std::size_t>(k)].total;
            b.line(c.frequencia, 1, p.width, 1, 0.5);
            b.text(c.descricao, 3, c.frequencia - c.descricao, 14, kRotuloTotal[static_cast<std::size_t>(k)], kTitulo);
            b.text(c.frequencia, 3, 76, 14, shell::fmt::integer(soma), kTitulo, Align::Right);
            b.text(c.percentual, 3, 80, 14, percentual(static_cast<double>(soma), static_cast<double>(todo)), kTitulo,
                   Align::Right);
        };
        return g;
    };
    d.groups = {grupo(0), grupo(1), grupo(2)};

    d.detailHeight = 14;
    d.detail = [totais](Band& b, const Row& r, Print& p) {
        const Colunas c(p.width);
        const std::string proc = r.text("PROCED");
        // The share of the innermost group open at the level.
        const std::int64_t todo = (*totais)[static_cast<std::size_t>(p.nivel)].total;
        b.text(c.proc, 0, 78, 13, proc, kLinha);
        const double dw = c.especialidade - c.descricao - 4;
        b.text(c.descricao, 0, dw, 13, cortaTexto(p.names.procedimento(proc).substr(0, 80), dw, kLinha), kLinha);
        b.text(c.especialidade, 0, 60, 13, r.text("ESP"), kLinha);
        b.text(c.frequencia, 0, 76, 13, shell::fmt::integer(r.integer("FREQ")), kLinha, Align::Right);
        b.text(c.percentual, 0, 80, 13, percentual(static_cast<double>(r.integer("FREQ")), static_cast<double>(todo)),
               kLinha, Align::Right);
    };
    d.data = {
        {"Gestor", ColumnType::Text, "GESTOR"},
        {"Município", ColumnType::Text, "MUN"},
        {"CNES", ColumnType::Text, "CNES"},
        {"Procedimento", ColumnType::Text, "PROCED"},
        {"Descrição", ColumnType::Text, {}, [](const Row& r, Print& p) { return db::Value(p.names.procedimento(r.text("PROCED"))); }},
        {"Especialidade", ColumnType::Text, "ESP"},
        {"Frequência", ColumnType::Integer, "FREQ"},
        {"%", ColumnType::Number, {}, [totais](const Row& r, Print& p) {
             const std::int64_t todo = (*totais)[static_cast<std::size_t>(p.nivel)].total;
             return todo > 0 ? db::Value(shell::roundto2(static_cast<double>(r.integer("FREQ")) / todo * 100.0))
                             : db::Value(db::Null{});
         }},
    };
    return d;
}

} // namespace zav::reports::laih22
