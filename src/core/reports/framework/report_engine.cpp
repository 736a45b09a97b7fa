/*
 * Runs a catalogued report definition against the database and turns its rows into a paged printed
 * report, with an optional spreadsheet table beside it. runReport first resolves the definition's
 * adapters (customRun, byOptions, byRun) by recursing on adapted copies. It then opens the
 * statement for the chosen level, possibly over history tables, and reads rows through RowSource.
 * It finds group breaks by key comparison and places header, detail, footer and summary bands
 * through a BandWriter while adding up totals. TrabalhoDaExecucao pairs beforeRun with afterRun
 * for the length of a run, runStatementOnly runs the same statement only to count its rows, and
 * checkOptions checks command options against the definition's declared ones.
 */
#include "reports/framework/report_engine.hpp"

#include "db/session.hpp"
#include "db/statement.hpp"
#include "error.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/name_cache.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <type_traits>

namespace zav::reports {

namespace {

// The catalogue's current tables of a report ("TB_ERR, TB_AIH") as a list.
std::vector<std::string> tabelasDoCatalogo(const CatalogueEntry& e) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // Empty pieces are skipped: "TB_ERR, TB_AIH," (15 characters) yields "TB_ERR" from 0..6 and
    // "TB_AIH" trimmed from 7..14, then `from` becomes 15 and the loop stops.
    while (from < e.tables.size()) {
        auto comma = e.tables.find(',', from);
        if (comma == std::string::npos) comma = e.tables.size();
        const std::string t = trim(e.tables.substr(from, comma - from));
        if (!t.empty()) out.push_back(t);
        from = comma + 1;
    }
    return out;
}

const CatalogueEntry& entradaDe(const ReportDefinition& def) {
    const CatalogueEntry* e = findReport(def.code);
    // Every run path needs the entry, so a code unknown to the catalogue fails here, before any
    // statement is opened.
    if (!e) throw zav::Error("Relatório fora do catálogo: " + def.code);
    return *e;
}

// A statement's text for the run: the advanced filter's predicate in place of its token, over
// the history tables the catalogue names when the run reads history.
std::string textoDaExecucao(std::string sql, const CatalogueEntry& e, const RunContext& ctx, bool historico) {
    // Only the first occurrence of the token is replaced; with the filter inactive the token is
    // removed, leaving no predicate.
    if (const auto at = sql.find(kFiltroToken); at != std::string::npos)
        sql.replace(at, std::string(kFiltroToken).size(), ctx.filtro.ativo ? ctx.filtro.sql : std::string());
    // The swap passes the catalogue's table list to trocaTabelas; without history the text is
    // returned with only the token handled.
    return historico ? trocaTabelas(std::move(sql), tabelasDoCatalogo(e), true) : sql;
}

bool leHistorico(const CatalogueEntry& e, RunContext& ctx) {
    // Reports whose catalogue variant is None never read history, whatever the month; the others
    // ask usaHistorico with the chosen competência and ctx.cmptAberta.
    return e.variant != Variant::None && usaHistorico(ctx.session.transaction(), ctx.selection.cmpt, ctx.cmptAberta);
}

// The statement of the run: the level's or the report's, over the history tables unless the
// chosen month is the open, unconcluded one; competência and selection parameters set.
db::Statement abreConsulta(const ReportDefinition& def, const CatalogueEntry& e, RunContext& ctx, Nivel nivel,
                           bool historico) {
    const auto lv = def.levels.find(nivel);
    // A query declared for this level replaces the report's general one.
    const QueryDef& q = lv != def.levels.end() ? lv->second : def.query;
    db::Transaction& tr = ctx.session.transaction();
    // A query's own historySql is used as written, with only the filter token replaced (historico
    // false), while plain sql gets the table swap when the run reads history.
    const std::string sql = historico && !q.historySql.empty() ? textoDaExecucao(q.historySql, e, ctx, false)
                                                                 : textoDaExecucao(q.sql, e, ctx, historico);
    db::Statement st(tr, sql);
    setCompetencia(st, ctx.selection.cmpt);
    // With independent selection each parameter is set on its own: a name left empty or absent
    // from the statement is skipped, and an unchosen item binds "%".
    if (q.independentSelection) {
        const Selection& s = ctx.selection;
        auto set = [&](const std::string& name, const Choice& c) {
            if (!name.empty() && st.hasParam(name)) st.set(name, c.chosen ? c.code : std::string("%"));
        };
        set(q.gestorParam, s.gestor);
        set(q.munParam, s.municipio);
        set(q.cnesParam, s.hospital);
    } else {
        setSelecao(st, ctx.selection, q.gestorParam, q.munParam, q.cnesParam);
    }
    // Runs after the competência and selection parameters, so its sets come last.
    if (def.bindParams) def.bindParams(st);
    return st;
}

// Starts a run's own work (beforeRun), or takes over what the caller started, and undoes it
// (afterRun) when the run ends, however it ends.
class TrabalhoDaExecucao {
public:
    enum class Inicio { Agora, PeloChamador };
    // afterRun is armed only when beforeRun exists, so a definition with afterRun alone never has
    // it called; PeloChamador arms it without calling beforeRun here.
    TrabalhoDaExecucao(const ReportDefinition& def, RunContext& ctx, Inicio inicio = Inicio::Agora)
        : def_(def), ctx_(ctx) {
        if (!def_.beforeRun) return;
        armed_ = static_cast<bool>(def_.afterRun);
        if (inicio == Inicio::PeloChamador) return;
        try {
            def_.beforeRun(ctx_);
        } catch (...) {
            // A throwing constructor means the destructor never runs, so afterRun is called here
            // before the exception goes on.
            desfaz();
            throw;
        }
    }
    ~TrabalhoDaExecucao() { desfaz(); }
    TrabalhoDaExecucao(const TrabalhoDaExecucao&) = delete;
    TrabalhoDaExecucao& operator=(const TrabalhoDaExecucao&) = delete;

private:
    // Disarming before the call keeps afterRun to a single call; noexcept because it runs from the
    // destructor, possibly during unwinding.
    void desfaz() noexcept {
        if (!armed_) return;
        armed_ = false;
        try {
            def_.afterRun(ctx_);
        } catch (...) {
            // What is left behind is removed by the report's next runs.
        }
    }
    const ReportDefinition& def_;
    RunContext& ctx_;
    bool armed_ = false;
};

// A null Progress means the run can never be cancelled.
void checkCancel(Progress* p) {
    if (p && p->cancelled()) throw zav::Error("Relatório cancelado.");
}

// The rows in print order: straight from the statement, or all read first when the definition
// narrows or orders them in memory.
class RowSource {
public:
    RowSource(db::Statement& st, const ReportDefinition& def, const RunContext& ctx, Nivel nivel)
        : rs_(st.open()), def_(def), ctx_(ctx), nivel_(nivel) {
        std::vector<std::string> names;
        for (int i = 0; i < rs_.columnCount(); ++i) names.push_back(rs_.column(i).name);
        columns_ = std::make_shared<RowColumns>(std::move(names));
        // Rows are read whole up front only when a filter or an in-memory order is defined;
        // otherwise they stream from the result set, one at a time.
        inMemory_ = static_cast<bool>(def.accept) || static_cast<bool>(def.orderBefore);
        if (inMemory_) {
            while (auto r = readOne()) {
                // Cancellation is checked after each row read, so a long up-front read can be
                // stopped before any page is made.
                if (!def.accept || def.accept(*r, ctx_, nivel_)) rows_.push_back(std::move(*r));
                checkCancel(ctx.progress);
            }
            // stable_sort keeps the statement's order among rows the definition calls equal.
            if (def.orderBefore)
                std::stable_sort(rows_.begin(), rows_.end(),
                                 [&](const Row& a, const Row& b) { return def_.orderBefore(a, b, nivel_); });
        }
    }

    std::optional<Row> next() {
        Row r;
        if (!next(r)) return std::nullopt;
        return r;
    }
    // The next row written over `into` (a row read before, whose room is used again).
    bool next(Row& into) {
        if (inMemory_) {
            if (pos_ >= rows_.size()) return false;
            // Rows are moved out, so each in-memory row is handed out once.
            into = std::move(rows_[pos_++]);
            return true;
        }
        return readInto(into);
    }

private:
    std::optional<Row> readOne() {
        Row r;
        if (!readInto(r)) return std::nullopt;
        return r;
    }
    bool readInto(Row& into) {
        if (!rs_.next()) return false;
        // Every row shares the one column list built in the constructor; the value vector is
        // resized to the column count and filled in place.
        auto& values = into.refill(columns_);
        values.resize(static_cast<std::size_t>(rs_.columnCount()));
        for (int i = 0; i < rs_.columnCount(); ++i) rs_.valueInto(i, values[static_cast<std::size_t>(i)]);
        return true;
    }

    db::ResultSet rs_;
    const ReportDefinition& def_;
    const RunContext& ctx_;
    Nivel nivel_;
    std::shared_ptr<const RowColumns> columns_;
    bool inMemory_ = false;
    std::vector<Row> rows_;
    std::size_t pos_ = 0;
};

// The columns of a group's key, by position in the statement's rows.
std::vector<std::size_t> colunasDaChave(const GroupDef& g, const RowColumns& cols) {
    std::vector<std::size_t> out;
    // Resolved once per run by runReport, since the statement's columns are the same on every row.
    for (const auto& c : g.keys) out.push_back(static_cast<std::size_t>(cols.index(c)));
    return out;
}

// Whether two rows have the same key: the key columns compared as right-trimmed text (integers
// and nulls as they are, which gives the same answer without making the text).
bool mesmaChave(const std::vector<std::size_t>& cols, const Row& a, const Row& b) {
    for (std::size_t c : cols) {
        const db::Value& va = a.values()[c];
        const db::Value& vb = b.values()[c];
        const bool exatos = std::holds_alternative<std::int64_t>(va) || std::holds_alternative<db::Null>(va);
        // Both int64 or both Null compare directly, so Null equals Null; any other pair, such as
        // int 5 against string "5", falls back to comparing text.
        if (va.index() == vb.index() && exatos) {
            if (va != vb) return false;
        } else if (a.text(c) != b.text(c)) {
            return false;
        }
    }
    return true;
}

std::string nomeDoNivel(Nivel n) {
    switch (n) {
    case Nivel::Gestor: return "Gestor";
    case Nivel::Municipio: return "Município";
    case Nivel::Estabelecimento: return "Estabelecimento";
    }
    // Reached only by a value outside the three enumerators.
    return {};
}

// What the run was for, as the spreadsheet's first sheet shows it.
void sobreOsDados(DataTable& t, const ReportDefinition& def, const RunContext& ctx, NameCache& names, Nivel nivel,
                  const std::string& title) {
    const Selection& s = ctx.selection;
    t.about.emplace_back("Relatório", def.code + " - " + title);
    // Drops as many leading characters as "Competência: " has, since the sheet's own label names
    // the field.
    t.about.emplace_back("Competência", textoCompetencia(s.cmpt).substr(std::string("Competência: ").size()));
    t.about.emplace_back("Gestor", s.gestor.chosen ? trim(s.gestor.code) + " - " + names.gestor(s.gestor.code) : "Todos");
    t.about.emplace_back("Município",
                         s.municipio.chosen ? trim(s.municipio.code) + " - " + names.municipio(s.municipio.code) : "Todos");
    t.about.emplace_back("Estabelecimento", s.hospital.chosen ? trim(s.hospital.code) + " - " +
                                                                    names.hospital(s.gestor.code, s.hospital.code)
                                                              : "Todos");
    // Definitions without levels show no Nível row.
    if (!def.levels.empty()) t.about.emplace_back("Nível", nomeDoNivel(nivel));
    if (ctx.filtro.ativo) t.about.emplace_back("Filtro", ctx.filtro.texto);
}

// A spreadsheet cell, written into the table's row: computed, or the row's column (text
// without the padding of CHAR columns). `coluna` is the column's position in the row, -1 when
// the statement lacks it.
void celulaDaPlanilha(DataTable& data, const DataColumnDef& c, int coluna, const Row& r, Print& p) {
    // Precedence is text callback, then value callback, then the statement's column, then a null
    // cell.
    if (c.text) return data.text(c.text(r, p));
    if (c.value) return data.cell(c.value(r, p));
    if (coluna < 0) return data.cell(db::Null{});
    const db::Value& v = r.values()[static_cast<std::size_t>(coluna)];
    if (const auto* s = std::get_if<std::string>(&v)) {
        std::string_view t = *s;
        while (!t.empty() && util::isBlank(t.back())) t.remove_suffix(1);
        return data.text(t);
    }
    data.cell(v);
}

} // namespace

// Lets other code build SQL under the same filter and history rules as the run's statement.
std::string statementForRun(const ReportDefinition& def, RunContext& ctx, const std::string& sql) {
    const CatalogueEntry& e = entradaDe(def);
    return textoDaExecucao(sql, e, ctx, leHistorico(e, ctx));
}

Nivel levelBySelection(const Selection& sel) {
    // A chosen hospital outranks a chosen municipality: municipality chosen with nivel Gestor
    // gives Municipio.
    if (sel.hospital.chosen || sel.nivel == Nivel::Estabelecimento) return Nivel::Estabelecimento;
    if (sel.municipio.chosen || sel.nivel == Nivel::Municipio) return Nivel::Municipio;
    return Nivel::Gestor;
}

Nivel levelOf(const ReportDefinition& def, const Selection& sel) {
    if (def.effectiveLevel) return def.effectiveLevel(sel);
    // Without effectiveLevel, a definition with no levels always runs at Gestor; otherwise the
    // selection's level is used.
    return def.levels.empty() ? Nivel::Gestor : sel.nivel;
}

bool offersOption(const ReportDefinition& def, const std::string& key) {
    return std::any_of(def.options.begin(), def.options.end(), [&](const ReportOption& o) { return o.key == key; });
}

// Returns the first problem found as a message, or an empty string when every given option passes;
// options not given are not checked.
std::string checkOptions(const ReportDefinition& def, const OptionValues& values, bool filterActive) {
    auto find = [&](const std::string& key) -> const ReportOption* {
        for (const auto& o : def.options)
            if (o.key == key) return &o;
        return nullptr;
    };
    for (const auto& [key, value] : values.all()) {
        const ReportOption* o = find(key);
        if (!o) return "O relatório " + def.code + " não tem a opção --" + key + ".";
        // A maxLength of zero means no limit.
        if (o->kind == OptionKind::Text && o->maxLength && value.size() > o->maxLength)
            return "--" + key + " tem no máximo " + std::to_string(o->maxLength) + " caracteres.";
        if (o->kind == OptionKind::Text && value.empty()) return "--" + key + " não pode ser vazio.";
        if (o->kind == OptionKind::Choice &&
            std::none_of(o->choices.begin(), o->choices.end(), [&](const auto& c) { return c.first == value; })) {
            std::string valores;
            // The error lists every accepted choice key, comma separated.
            for (const auto& c : o->choices) valores += (valores.empty() ? "" : ", ") + c.first;
            return "--" + key + " aceita: " + valores + ".";
        }
        if (o->kind == OptionKind::List && values.list(key).empty())
            return "Informe os valores de --" + key + " separados por vírgula.";
        if (!o->needs.empty() && !values.has(o->needs))
            return "--" + key + " só vale com --" + o->needs + ".";
        // When both excluded options are given, the message names whichever comes first in
        // values.all().
        for (const auto& x : o->excludes)
            if (values.has(x)) return "Use --" + key + " ou --" + x + ", não os dois.";
        if (o->excludesFilter && filterActive) return "--filtro não vale com --" + key + ".";
    }
    return {};
}

std::int64_t runStatementOnly(const ReportDefinition& def, RunContext& ctx) {
    // -1 marks a custom run, whose rows this path cannot count.
    if (def.customRun) return -1;
    if (def.byRun) {
        ReportDefinition adapted = def;
        adapted.byRun = nullptr;
        // byRun edits a copy with byRun cleared, so the recursion runs the adapted definition
        // once.
        def.byRun(adapted, ctx);
        return runStatementOnly(adapted, ctx);
    }
    const CatalogueEntry& e = entradaDe(def);
    // beforeRun is not called here, but afterRun still runs when this returns or throws, provided
    // beforeRun and afterRun are both defined.
    TrabalhoDaExecucao trabalho(def, ctx, TrabalhoDaExecucao::Inicio::PeloChamador);
    db::Statement st = abreConsulta(def, e, ctx, levelOf(def, ctx.selection), leHistorico(e, ctx));
    auto rs = st.open();
    std::int64_t rows = 0;
    std::vector<db::Value> values(static_cast<std::size_t>(rs.columnCount()));
    while (rs.next()) {
        // Every column of every row is fetched into one reused vector, so the count covers rows
        // fully read.
        for (int i = 0; i < rs.columnCount(); ++i) rs.valueInto(i, values[static_cast<std::size_t>(i)]);
        ++rows;
    }
    return rows;
}

RunResult runReport(const ReportDefinition& def, RunContext& ctx) {
    // The catalogue lookup comes before customRun, so even custom runs fail for an uncatalogued
    // code.
    const CatalogueEntry& e = entradaDe(def);
    if (def.customRun) return def.customRun(ctx);
    // byOptions is applied before byRun; each adapter clears itself on the copy so the recursion
    // moves on to the next step.
    if (def.byOptions) {
        ReportDefinition adapted = def;
        adapted.byOptions = nullptr;
        def.byOptions(adapted, ctx.options);
        return runReport(adapted, ctx);
    }
    if (def.byRun) {
        ReportDefinition adapted = def;
        adapted.byRun = nullptr;
        def.byRun(adapted, ctx);
        return runReport(adapted, ctx);
    }
    // Runs beforeRun on the fully adapted definition; afterRun follows on every exit below,
    // including the empty result.
    TrabalhoDaExecucao trabalho(def, ctx);

    const Nivel nivel = levelOf(def, ctx.selection);
    const bool historico = leHistorico(e, ctx);
    db::Statement st = abreConsulta(def, e, ctx, nivel, historico);
    // Started with a total of 0; advance is called per row.
    if (ctx.progress) ctx.progress->start(kAguardeRelatorio, 0);
    RowSource rows(st, def, ctx, nivel);
    std::optional<Row> row = rows.next();
    if (!row) {
        if (ctx.progress) ctx.progress->finish();
        // No pages are prepared for an empty result.
        return EmptyResult{e.emptyMessage, e.emptyIsBox()};
    }

    PreparedReport report;
    report.setup.orientation = e.orientation;
    BandWriter w(report);
    int paginas = 0;  // pages told to the progress so far
    // Orientation comes from the catalogue before the pages are prepared, and the width is read
    // from the resulting setup.
    preparaPaginas(report, w, ctx);
    const double width = report.setup.width();
    NameCache names(ctx.session.transaction(), ctx.selection.cmpt);
    Print print{ctx, names, width, ctx.options, nivel};
    // Lets band callbacks build statements under the same filter token and history tables as the
    // run.
    print.forRun = [&e, &ctx, historico](const std::string& sql) { return textoDaExecucao(sql, e, ctx, historico); };
    // The page footer: the report's own band, its fixed note, then the advanced filter in force.
    const double proprio = def.pageFooter ? def.pageFooterHeight : 0, nota = def.pageNote.empty() ? 0 : 14;
    // Example: pageFooterHeight 20, a note (14) and the filter footer (18) give 52; the note is
    // drawn at y 22, the filter at 34.
    if (def.filterFooter || proprio + nota > 0) {
        w.footerHeight = proprio + nota + (def.filterFooter ? 18 : 0);
        // The height is set again after the report's band, so its callback cannot change the
        // footer's size; it gets an empty row, level -1 and no totals.
        w.pageFooter = [&ctx, &def, &print, width, proprio, nota, altura = w.footerHeight](Band& b, int) {
            b.setHeight(altura);
            if (def.pageFooter) {
                Print p = print;
                p.level = -1;
                p.totals = nullptr;
                def.pageFooter(b, Row(), p);
                b.setHeight(altura);
            }
            if (nota > 0) {
                const Font f{"Arial", 7};
                b.text(0, proprio + 2, width, 12, cortaTexto(def.pageNote, width, f), f);
            }
            if (def.filterFooter) rodapeFiltro(b, ctx.filtro, width, proprio + nota);
        };
    }

    // The row of the band being placed: a page it opens shows the report's lines for that row.
    const Row* linhaDaPagina = &*row;
    if (def.pageHeader) {
        // The earlier page header is kept and drawn first; the report's band is then moved down by
        // its height.
        auto padrao = w.pageHeader;
        w.pageHeader = [&def, &print, &linhaDaPagina, padrao](Band& b, int page) {
            padrao(b, page);
            const double topo = b.height();
            Band proprio(def.pageHeaderHeight);
            // Level and totals are set aside while the header draws and restored, so the band in
            // progress keeps what it was given.
            const int level = print.level;
            const Totals* totals = print.totals;
            print.level = -1;
            print.totals = nullptr;
            def.pageHeader(proprio, *linhaDaPagina, print);
            print.level = level;
            print.totals = totals;
            // An invisible band adds nothing, leaving the height at the earlier header's.
            if (!proprio.visible()) return;
            for (Item item : proprio.items()) {
                std::visit(
                    [topo](auto& it) {
                        using T = std::decay_t<decltype(it)>;
                        if constexpr (std::is_same_v<T, LineItem>) {
                            it.y1 += topo;
                            it.y2 += topo;
                        } else {
                            it.y += topo;
                        }
                    },
                    item);
                b.items().push_back(std::move(item));
            }
            b.setHeight(topo + proprio.height());
        };
    }

    // The groups in force at this level, each with its totals.
    std::vector<const GroupDef*> groups;
    // Groups are filtered by `when` for this level; each kept group and the grand total get the
    // same declared totals.
    for (const auto& g : def.groups)
        if (!g.when || g.when(nivel)) groups.push_back(&g);
    std::vector<Totals> totals(groups.size());
    for (auto& t : totals) t.declare(def.totals);
    Totals grand;
    grand.declare(def.totals);

    std::shared_ptr<DataTable> data;
    if (!def.data.empty()) {
        data = std::make_shared<DataTable>();
        std::vector<DataColumn> cols;
        for (const auto& c : def.data) cols.push_back(DataColumn{c.title, c.type});
        data->setColumns(std::move(cols));
        sobreOsDados(*data, def, ctx, names, nivel, report.title);
    }

    // One band for each group's header and footer, filled again at each group: their room is
    // allocated once per run.
    std::vector<Band> cabecalhos(groups.size()), rodapes(groups.size());
    auto header = [&](std::size_t i, const Row& r) {
        const GroupDef& g = *groups[i];
        // A group without a header callback or with height of 0 or less places no header.
        if (!g.header || g.headerHeight <= 0) return;
        linhaDaPagina = &r;
        Band& b = cabecalhos[i];
        b.reset(g.headerHeight);
        b.newPageBefore = g.newPage;
        b.keepWithNext = g.keepWithNext;
        print.level = static_cast<int>(i);
        print.totals = nullptr;
        g.header(b, r, print);
        w.place(b);
    };
    std::vector<int> colunasDaPlanilha;  // set below, with the statement's columns
    auto linhaDaPlanilha = [&](const Row& r) {
        data->beginRow();
        for (std::size_t i = 0; i < def.data.size(); ++i)
            celulaDaPlanilha(*data, def.data[i], colunasDaPlanilha[i], r, print);
        data->endRow();
    };
    auto footer = [&](std::size_t i, const Row& r) {
        const GroupDef& g = *groups[i];
        print.level = static_cast<int>(i);
        print.totals = &totals[i];
        // The spreadsheet row for dataGroup is written at that group's footer with its last row,
        // even when the group has no footer band.
        if (data && !def.dataGroup.empty() && g.name == def.dataGroup) linhaDaPlanilha(r);
        if (!g.footer) return;
        linhaDaPagina = &r;
        Band& b = rodapes[i];
        b.reset(g.footerHeight);
        g.footer(b, r, print);
        w.place(b);
    };

    // The statement's columns are the same on every row: the groups' keys and the spreadsheet's
    // columns are looked up once.
    const RowColumns& colunas = row->columns();
    std::vector<std::vector<std::size_t>> chaves;
    for (const GroupDef* g : groups) chaves.push_back(colunasDaChave(*g, colunas));
    // Computed columns get -1 and read no statement column.
    for (const auto& c : def.data) colunasDaPlanilha.push_back(c.value || c.text ? -1 : colunas.find(c.column));
    Band detalhe;
    std::vector<std::int64_t> soma;  // what a row adds to the totals, its room kept

    // A group changes when its own or an outer key does.
    Row previous;
    do {
        const Row& r = *row;
        std::size_t changed = groups.size();
        // Finds the outermost changed group; the first row sets changed to 0, opening every
        // header. Groups A,B going (1,x) to (1,y) give 1; (1,y) to (2,y) give 0.
        for (std::size_t i = 0; i < groups.size() && changed == groups.size(); ++i)
            if (previous.empty() || !mesmaChave(chaves[i], r, previous)) changed = i;
        if (!previous.empty())
            for (std::size_t i = groups.size(); i-- > changed;) footer(i, previous);
        for (std::size_t i = changed; i < groups.size(); ++i) {
            // Reset before the row is added, so a new group's totals start with it; the grand
            // total is never reset.
            totals[i].reset();
            header(i, r);
        }
        Totals::amounts(def.totals, r, soma);
        for (auto& t : totals) t.add(soma);
        grand.add(soma);
        if (def.detail) {
            linhaDaPagina = &r;
            detalhe.reset(def.detailHeight);
            print.level = static_cast<int>(groups.size());
            print.totals = nullptr;
            def.detail(detalhe, r, print);
            w.place(detalhe);
        }
        // Without a dataGroup each detail row can become a spreadsheet row, filtered by dataWhen.
        if (data && def.dataGroup.empty() && (!def.dataWhen || def.dataWhen(r))) linhaDaPlanilha(r);
        if (ctx.progress) {
            ctx.progress->advance();
            // Pages are reported only when the writer's page number changes.
            if (const int n = w.pageNumber(); n != paginas) ctx.progress->pages(paginas = n);
        }
        checkCancel(ctx.progress);
        // The row just printed becomes the previous one; the one before it takes the next row.
        std::swap(previous, *row);
    } while (rows.next(*row));
    // After the last row every group closes, innermost first, over that row.
    for (std::size_t i = groups.size(); i-- > 0;) footer(i, previous);
    if (def.summary) {
        // The summary gets the last row, level -1 and the grand totals.
        linhaDaPagina = &previous;
        Band b(def.summaryHeight);
        print.level = -1;
        print.totals = &grand;
        def.summary(b, previous, print);
        w.place(std::move(b));
    }
    // The final page count comes from the finished report's pages, not the writer's running
    // number.
    w.finish();
    report.data = std::move(data);
    if (ctx.progress) {
        ctx.progress->pages(static_cast<std::int64_t>(report.pages.size()));
        ctx.progress->finish();
    }
    return report;
}

} // namespace zav::reports
