// The report engine on a small table of known rows: group changes, header and footer bands,
// declared totals per group and for the report, levels, in-memory narrowing and order, the
// spreadsheet rows, the empty answer from the catalogue, cancelling; and the option checks the
// front ends rely on.
#include "db/session.hpp"
#include "db/sql_literal.hpp"
#include "error.hpp"
#include "progress.hpp"
#include "reports/framework/data_table.hpp"
#include "reports/framework/report_engine.hpp"
#include "support/db_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace zav;
using namespace zav::reports;

// Any report code of the catalogue gives the engine its caption, empty message and tables; this
// one answers an empty result with an error box.
const char* const kCodigo = "LAIH23";

class Engine : public test::FullDatabaseTest {
protected:
    void SetUp() override {
        s.exec("create table TT_LINHA (G varchar(4), M char(4), V numeric(12,2), N integer)");
        s.commit();
        // Two managers; G1 has two municipalities; a value of 0.1 repeated to show exact sums.
        const char* rows[][4] = {{"G1", "M1", "0.10", "1"}, {"G1", "M1", "0.10", "2"}, {"G1", "M2", "10.25", "3"},
                                 {"G2", "M1", "0.10", "4"}, {"G2", "M1", "1000000.05", "5"}};
        for (const auto& r : rows)
            s.exec("insert into TT_LINHA values (:g, :m, :v, :n)",
                      {{"g", r[0]}, {"m", r[1]}, {"v", std::stod(r[2])}, {"n", std::int64_t{std::stoi(r[3])}}});
        s.commit();
    }

    // A definition printing one text per band: "H<level>:<key>", "D:<n>", "F<level>:<sum>/<rows>",
    // "S:<sum>/<count>".
    ReportDefinition definicao() {
        ReportDefinition d;
        d.code = kCodigo;
        d.query.sql = "select G, M, V, N from TT_LINHA where G like :pG order by G, M, N";
        d.query.gestorParam = "pG";
        d.totals = {{"valor", "V", Aggregate::Sum, ValueFormat::Money},
                    {"linhas", "", Aggregate::Count, ValueFormat::Integer}};
        auto grupo = [](const char* name, std::vector<std::string> keys, bool newPage) {
            GroupDef g{name, std::move(keys)};
            g.newPage = newPage;
            g.headerHeight = 14;
            g.header = [](Band& b, const Row& r, Print& p) {
                b.text(0, 0, 200, 12, "H" + std::to_string(p.level) + ":" + r.text("G") + r.text("M"));
            };
            g.footerHeight = 14;
            g.footer = [](Band& b, const Row& r, Print& p) {
                b.text(0, 0, 300, 12,
                       "F" + std::to_string(p.level) + ":" + r.text("G") + r.text("M") + "=" + p.totals->text("valor") +
                           "/" + p.totals->text("linhas"));
            };
            return g;
        };
        d.groups = {grupo("gestor", {"G"}, true), grupo("municipio", {"M"}, false)};
        d.detailHeight = 14;
        d.detail = [](Band& b, const Row& r, Print&) { b.text(0, 0, 100, 12, "D:" + r.text("N")); };
        d.summaryHeight = 14;
        d.summary = [](Band& b, const Row&, Print& p) {
            b.text(0, 0, 300, 12, "S:" + p.totals->text("valor") + "/" + p.totals->text("linhas"));
        };
        d.data = {{"Gestor", ColumnType::Text, "G"},
                  {"Valor", ColumnType::Money, "V"},
                  {"Dobro", ColumnType::Integer, {}, [](const Row& r, Print&) { return db::Value(2 * r.integer("N")); }}};
        return d;
    }

    RunResult run(const ReportDefinition& d, Selection sel = {}, Progress* progress = nullptr) {
        sel.cmpt = "201202";
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.caption = "Teste";
        ctx.progress = progress;
        return runReport(d, ctx);
    }

    static std::vector<std::string> textos(const RunResult& r) {
        std::vector<std::string> out;
        for (const auto& t : std::get<PreparedReport>(r).allTexts())
            if (t.size() > 1 && (t[0] == 'H' || t[0] == 'D' || t[0] == 'F' || t[0] == 'S') &&
                (t[1] == ':' || std::isdigit(static_cast<unsigned char>(t[1]))))
                out.push_back(t);
        return out;
    }
};

TEST_F(Engine, GroupsTotalsAndSummaryInPrintOrder) {
    const auto r = run(definicao());
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
    const std::vector<std::string> esperado = {
        "H0:G1M1", "H1:G1M1", "D:1", "D:2", "F1:G1M1=0,20/2", "H1:G1M2", "D:3", "F1:G1M2=10,25/1",
        "F0:G1M2=10,45/3", "H0:G2M1", "H1:G2M1", "D:4", "D:5", "F1:G2M1=1.000.000,15/2", "F0:G2M1=1.000.000,15/2",
        "S:1.000.010,60/5"};
    EXPECT_EQ(textos(r), esperado);
    // The manager group starts a page: the second manager's header opens page 2.
    const auto& rep = std::get<PreparedReport>(r);
    ASSERT_EQ(rep.pages.size(), 2u);
    const auto p2 = rep.texts(1);
    EXPECT_NE(std::find(p2.begin(), p2.end(), "H0:G2M1"), p2.end());

    // The spreadsheet rows: one per detail row, columns as declared, what the run was for.
    ASSERT_TRUE(rep.data);
    ASSERT_EQ(rep.data->rowCount(), 5u);
    std::vector<std::vector<db::Value>> linhas;
    rep.data->forEach([&](const std::vector<db::Value>& v) { linhas.push_back(v); });
    EXPECT_EQ(std::get<std::string>(linhas[4][0]), "G2");
    EXPECT_DOUBLE_EQ(std::get<double>(linhas[4][1]), 1000000.05);
    EXPECT_EQ(std::get<std::int64_t>(linhas[4][2]), 10);
    EXPECT_EQ(rep.data->about.front().first, "Relatório");
    EXPECT_NE(std::find(rep.data->about.begin(), rep.data->about.end(),
                        std::pair<std::string, std::string>{"Competência", "02/2012"}),
              rep.data->about.end());
}

// A group changes when its key's value changes, whatever the key's type: integer keys, nulls
// (one group for the rows without a key) and decimals compared as printed.
TEST_F(Engine, GroupKeysOfNumbersAndNulls) {
    const struct {
        const char* chave;
        std::vector<std::string> cabecalhos;
    } casos[] = {
        {"cast(N / 3 as integer)", {"K:0", "K:1", "K:2"}},
        {"iif(N <= 2, null, 7)", {"K:", "K:7"}},
        {"N / 2", {"K:0,50", "K:1,00", "K:1,50", "K:2,00", "K:2,50"}},
    };
    for (const auto& c : casos) {
        ReportDefinition d;
        d.code = kCodigo;
        d.query.sql = std::string("select G, N, ") + c.chave + " as K from TT_LINHA where G like :pG order by N";
        d.query.gestorParam = "pG";
        GroupDef g{"k", {"K"}};
        g.headerHeight = 14;
        g.header = [](Band& b, const Row& r, Print&) { b.text(0, 0, 200, 12, "K:" + r.text("K")); };
        d.groups = {g};
        d.detailHeight = 14;
        d.detail = [](Band& b, const Row& r, Print&) { b.text(0, 0, 100, 12, "D:" + r.text("N")); };
        const auto r = run(d);
        ASSERT_TRUE(std::holds_alternative<PreparedReport>(r)) << c.chave;
        std::vector<std::string> cabecalhos;
        for (const auto& t : std::get<PreparedReport>(r).allTexts())
            if (t.rfind("K:", 0) == 0) cabecalhos.push_back(t);
        EXPECT_EQ(cabecalhos, c.cabecalhos) << c.chave;
    }
}

// Totals computed from the row (a count that depends on a column's value) and the report's own
// page footer, on every page above the "FILTRO : " line.
TEST_F(Engine, ComputedTotalsAndTheReportsPageFooter) {
    ReportDefinition d = definicao();
    TotalDef impares{"impares", {}, Aggregate::Sum, ValueFormat::Integer, {}};
    impares.value = [](const Row& r) { return r.integer("N") % 2 ? 1.0 : 0.0; };
    TotalDef dobro{"dobro", {}, Aggregate::Sum, ValueFormat::Money, {}};
    dobro.value = [](const Row& r) { return 2 * r.real("V"); };
    d.totals = {impares, dobro};
    d.groups[0].footer = [](Band& b, const Row& r, Print& p) {
        b.text(0, 0, 300, 12, "F0:" + r.text("G") + "=" + p.totals->text("impares") + "/" + p.totals->text("dobro"));
    };
    d.groups[1].footer = nullptr;
    d.summary = [](Band& b, const Row&, Print& p) {
        b.text(0, 0, 300, 12, "S:" + p.totals->text("impares") + "/" + p.totals->text("dobro"));
    };
    d.filterFooter = true;
    d.pageFooterHeight = 14;
    d.pageFooter = [](Band& b, const Row& r, Print& p) {
        b.text(0, 0, 300, 12, std::string("P:") + (r.empty() && !p.totals && p.level == -1 ? "ok" : "?"));
    };
    const auto r = run(d);
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
    const auto t = textos(r);
    EXPECT_NE(std::find(t.begin(), t.end(), "F0:G1=2/20,90"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "F0:G2=1/2.000.000,30"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "S:3/2.000.021,20"), t.end());
    const auto& rep = std::get<PreparedReport>(r);
    ASSERT_EQ(rep.pages.size(), 2u);
    for (std::size_t i = 0; i < rep.pages.size(); ++i) {
        const Page page = rep.pages[i];
        double yNota = -1, yFiltro = -1;
        for (const auto& item : page.items)
            if (const auto* x = std::get_if<TextItem>(&item)) {
                if (x->text == "P:ok") yNota = x->y;
                if (x->text.rfind("FILTRO : ", 0) == 0) yFiltro = x->y;
            }
        EXPECT_GT(yNota, 0) << i;
        EXPECT_GT(yFiltro, yNota + 12) << i;
        // Nothing else reaches into the footer's room.
        for (const auto& item : page.items)
            if (const auto* x = std::get_if<TextItem>(&item); x && x->text[0] == 'D') { EXPECT_LT(x->y + x->h, yNota) << i; }
    }
}

// A definition run twice (as a window runs it) starts each run afresh: what its bands keep
// between rows is reset before the statement.
TEST_F(Engine, EveryRunStartsAfresh) {
    ReportDefinition d = definicao();
    auto vistas = std::make_shared<int>(0);
    d.beforeRun = [vistas](RunContext& ctx) {
        EXPECT_EQ(ctx.selection.cmpt, "201202");
        *vistas = 0;
    };
    d.detail = [vistas](Band& b, const Row& r, Print&) {
        b.text(0, 0, 100, 12, "D:" + r.text("N") + "#" + std::to_string(++*vistas));
    };
    for (int i = 0; i < 2; ++i) {
        const auto t = textos(run(d));
        EXPECT_NE(std::find(t.begin(), t.end(), "D:1#1"), t.end()) << i;
        EXPECT_NE(std::find(t.begin(), t.end(), "D:5#5"), t.end()) << i;
    }
}

// A run that fills a work table before its statement: the statement reads only its run's rows
// (the key set by bindParams), and the rows go when the run ends, however it ends.
TEST_F(Engine, WorkRowsOfARunAreReadByItsKeyAndRemovedWhateverTheEnd) {
    s.exec("create table TT_TRABALHO (K varchar(8), G varchar(4), M char(4), V numeric(12,2), N integer)");
    s.commit();
    // Another run's row, under another key, stays and never prints.
    s.exec("insert into TT_TRABALHO values ('OUTRA', 'G9', 'M9', 99, 9)");
    s.commit();
    auto restantes = [&](const std::string& k) {
        auto rs = s.query("select count(*) from TT_TRABALHO where K = :k", {{"k", k}});
        rs.next();
        const auto n = rs.integer(0);
        rs.close();
        s.commit();
        return n;
    };
    enum class Fim { Paginas, Vazio, ErroNaBanda, ErroAoPreencher };
    struct {
        const char* nome;
        Fim fim;
    } casos[] = {{"pages", Fim::Paginas}, {"empty answer", Fim::Vazio}, {"error in a band", Fim::ErroNaBanda},
                 {"error while filling", Fim::ErroAoPreencher}};
    int execucao = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string chave = "RUN" + std::to_string(++execucao);
        auto d = definicao();
        d.query.sql = "select G, M, V, N from TT_TRABALHO where K = :pK and G like :pG order by G, M, N";
        auto lidas = std::make_shared<std::int64_t>(-1);
        d.beforeRun = [&, chave, c](RunContext& ctx) {
            const std::string sql = statementForRun(d, ctx, "insert into TT_TRABALHO select :k, G, M, V, N from "
                                                            "TT_LINHA where {FILTRO} G like :pG");
            EXPECT_EQ(sql.find(kFiltroToken), std::string::npos);
            db::Statement st(ctx.session.transaction(), sql);
            st.set("k", chave).set("pG", c.fim == Fim::Vazio ? std::string("G7") : std::string("%"));
            st.execute();
            ctx.session.commit();
            if (c.fim == Fim::ErroAoPreencher) throw zav::Error("falhou ao preencher");
        };
        d.bindParams = [chave](db::Statement& st) { st.set("pK", chave); };
        d.afterRun = [&, chave, lidas](RunContext& ctx) {
            *lidas = restantes(chave);
            ctx.session.exec("delete from TT_TRABALHO where K = :k", {{"k", chave}});
        };
        if (c.fim == Fim::ErroNaBanda)
            d.detail = [](Band&, const Row& r, Print&) {
                if (r.integer("N") == 3) throw zav::Error("falhou na banda");
            };
        switch (c.fim) {
        case Fim::Paginas: {
            const auto t = textos(run(d));
            EXPECT_EQ(t.back(), "S:1.000.010,60/5");  // this run's five rows, not the other run's
            break;
        }
        case Fim::Vazio: EXPECT_TRUE(std::holds_alternative<EmptyResult>(run(d))); break;
        case Fim::ErroNaBanda:
        case Fim::ErroAoPreencher: EXPECT_THROW(run(d), zav::Error); break;
        }
        EXPECT_EQ(*lidas, c.fim == Fim::Vazio ? 0 : 5);  // afterRun saw the run's rows
        EXPECT_EQ(restantes(chave), 0);
        EXPECT_EQ(restantes("OUTRA"), 1);
    }

    // The statement alone (a benchmark's reference): the caller fills, the statement reads the
    // run's rows, and its end removes them.
    auto d = definicao();
    d.query.sql = "select G, M, V, N from TT_TRABALHO where K = :pK and G like :pG order by G, M, N";
    d.beforeRun = [](RunContext& ctx) {
        ctx.session.exec("insert into TT_TRABALHO select 'SO', G, M, V, N from TT_LINHA");
    };
    d.bindParams = [](db::Statement& st) { st.set("pK", std::string("SO")); };
    d.afterRun = [](RunContext& ctx) { ctx.session.exec("delete from TT_TRABALHO where K = 'SO'"); };
    RunContext ctx{s};
    ctx.selection.cmpt = "201202";
    d.beforeRun(ctx);
    EXPECT_EQ(runStatementOnly(d, ctx), 5);
    EXPECT_EQ(restantes("SO"), 0);
    EXPECT_EQ(restantes("OUTRA"), 1);
}

TEST_F(Engine, SelectionLevelsNarrowingAndOrder) {
    // The manager chosen reaches the statement; an empty result is the catalogue's box.
    Selection g2;
    g2.gestor = {"G2", true};
    EXPECT_EQ(textos(run(definicao(), g2)).back(), "S:1.000.000,15/2");
    Selection nenhum;
    nenhum.gestor = {"G9", true};
    const auto vazio = run(definicao(), nenhum);
    ASSERT_TRUE(std::holds_alternative<EmptyResult>(vazio));
    EXPECT_EQ(std::get<EmptyResult>(vazio).message, "Não há valores.");
    EXPECT_TRUE(std::get<EmptyResult>(vazio).box);

    // A group out of force at the level is skipped; narrowing and ordering in memory: the
    // rows of M1 only, highest N first.
    auto d = definicao();
    d.groups[1].when = [](Nivel n) { return n == Nivel::Municipio; };
    d.accept = [](const Row& r, const RunContext&, Nivel) { return r.text("M") == "M1"; };
    d.orderBefore = [](const Row& a, const Row& b, Nivel) { return a.integer("N") > b.integer("N"); };
    EXPECT_EQ(textos(run(d)), (std::vector<std::string>{"H0:G2M1", "D:5", "D:4", "F0:G2M1=1.000.000,15/2", "H0:G1M1",
                                                        "D:2", "D:1", "F0:G1M1=0,20/2", "S:1.000.000,35/4"}));
    // Narrowed to nothing: the empty answer too.
    d.accept = [](const Row&, const RunContext&, Nivel) { return false; };
    EXPECT_TRUE(std::holds_alternative<EmptyResult>(run(d)));

    // One statement per level, the level from the selection.
    auto porNivel = definicao();
    porNivel.levels[Nivel::Gestor].sql = "select G, '' M, sum(V) V, count(*) N from TT_LINHA group by G";
    porNivel.levels[Nivel::Municipio] = porNivel.query;
    Selection nivel;
    nivel.nivel = Nivel::Gestor;
    EXPECT_EQ(textos(run(porNivel, nivel)).back(), "S:1.000.010,60/2");
    nivel.nivel = Nivel::Municipio;
    EXPECT_EQ(textos(run(porNivel, nivel)).back(), "S:1.000.010,60/5");
}

// Totals limited to some rows: each group and the report add only the rows the total takes,
// the others keep counting every row.
TEST_F(Engine, TotalsTakeOnlyTheRowsTheyAreFor) {
    auto d = definicao();
    d.totals.push_back({"m1", "V", Aggregate::Sum, ValueFormat::Money, [](const Row& r) { return r.text("M") == "M1"; }});
    d.totals.push_back(
        {"pares", "", Aggregate::Count, ValueFormat::Integer, [](const Row& r) { return r.integer("N") % 2 == 0; }});
    d.groups.pop_back();
    d.groups[0].footer = [](Band& b, const Row& r, Print& p) {
        b.text(0, 0, 300, 12,
               "F0:" + r.text("G") + "=" + p.totals->text("m1") + "/" + p.totals->text("pares") + "/" +
                   p.totals->text("valor"));
    };
    d.summary = [](Band& b, const Row&, Print& p) {
        b.text(0, 0, 300, 12, "S:" + p.totals->text("m1") + "/" + p.totals->text("pares") + "/" + p.totals->text("linhas"));
    };
    d.detail = nullptr;
    EXPECT_EQ(textos(run(d)), (std::vector<std::string>{"H0:G1M1", "F0:G1=0,20/1/10,45", "H0:G2M1",
                                                        "F0:G2=1.000.000,15/1/1.000.000,15", "S:1.000.000,35/2/5"}));
}

TEST_F(Engine, CancelStopsTheRunAndUnknownColumnsAreNamed) {
    class Cancela : public Progress {
    public:
        void start(const std::string&, std::int64_t) override {}
        void advance(std::int64_t n) override { done += n; }
        void finish() override {}
        bool cancelled() override { return done >= 2; }
        std::int64_t done = 0;
    } cancela;
    try {
        run(definicao(), {}, &cancela);
        FAIL() << "not cancelled";
    } catch (const zav::Error& e) {
        EXPECT_STREQ(e.what(), "Relatório cancelado.");
    }
    EXPECT_EQ(cancela.done, 2);

    auto d = definicao();
    d.groups[0].keys = {"GX"};
    try {
        run(d);
        FAIL() << "unknown column accepted";
    } catch (const zav::Error& e) {
        EXPECT_NE(std::string(e.what()).find("GX"), std::string::npos) << e.what();
    }
}

// A fixed note at the foot of every page, above the advanced filter's line when a filter is in
// force; a definition changed by the run's options (its statement and groups) before it runs.
TEST_F(Engine, PageNoteAndDefinitionByOptions) {
    ReportDefinition d = definicao();
    d.pageNote = "NOTA DE RODAPE";
    d.filterFooter = true;
    d.byOptions = [](ReportDefinition& def, const OptionValues& o) {
        if (o.text("ordem") != "inversa") return;
        def.query.sql = "select G, M, V, N from TT_LINHA where G like :pG order by G desc, M, N";
    };
    RunContext ctx{s};
    ctx.selection.cmpt = "201202";
    ctx.caption = "Teste";
    ctx.filtro.ativo = true;
    ctx.filtro.texto = "SEXO = FEMININO";
    const auto r = runReport(d, ctx);
    const auto& rep = std::get<PreparedReport>(r);
    ASSERT_EQ(rep.pages.size(), 2u);
    for (std::size_t p = 0; p < rep.pages.size(); ++p) {
        const Page page = rep.pages[p];
        double nota = -1, filtro = -1, ultimaLinha = 0;
        for (const auto& item : page.items)
            if (const auto* t = std::get_if<TextItem>(&item)) {
                if (t->text == "NOTA DE RODAPE") nota = t->y;
                else if (t->text.find("FILTRO : ") == 0) filtro = t->y;
                else if (t->text.size() > 1 && t->text[1] == ':') ultimaLinha = std::max(ultimaLinha, t->y);
            }
        EXPECT_GT(nota, ultimaLinha) << p;
        EXPECT_GT(filtro, nota) << p;
    }
    EXPECT_EQ(textos(r).front(), "H0:G1M1");
    ctx.options.set("ordem", "inversa");
    EXPECT_EQ(textos(runReport(d, ctx)).front(), "H0:G2M1");
    // Without the option the definition runs as declared.
    ctx.options = {};
    EXPECT_EQ(textos(runReport(d, ctx)).front(), "H0:G1M1");
}

// The report's own page-header lines show the row whose band opened the page, on every page
// (pages opened by a group header, a detail line or a footer alike), and the bands start below
// them.
TEST_F(Engine, OwnPageHeaderLinesFollowTheRowThatOpensThePage) {
    auto d = definicao();
    d.pageHeaderHeight = 20;
    d.pageHeader = [](Band& b, const Row& r, Print& p) { b.text(0, 2, p.width, 14, "P:" + r.text("N")); };
    // Every band names its row; a detail line takes most of a page, so pages open on all kinds.
    for (auto& g : d.groups) {
        g.header = [](Band& b, const Row& r, Print&) { b.text(0, 0, 200, 12, "B:" + r.text("N")); };
        g.footer = [](Band& b, const Row& r, Print&) { b.text(0, 0, 200, 12, "B:" + r.text("N")); };
        g.footerHeight = 300;
    }
    d.detailHeight = 500;
    d.detail = [](Band& b, const Row& r, Print&) { b.text(0, 0, 100, 12, "B:" + r.text("N")); };
    const auto r = run(d);
    const auto& rep = std::get<PreparedReport>(r);
    ASSERT_GE(rep.pages.size(), 6u);
    for (std::size_t i = 0; i < rep.pages.size(); ++i) {
        SCOPED_TRACE(i);
        const Page page = rep.pages[i];
        const TextItem* proprio = nullptr;
        const TextItem* primeira = nullptr;
        for (const auto& item : page.items) {
            const auto* t = std::get_if<TextItem>(&item);
            if (!t) continue;
            if (t->text.rfind("P:", 0) == 0) {
                EXPECT_EQ(proprio, nullptr) << "two own header lines on a page";
                proprio = t;
            } else if (t->text.rfind("B:", 0) == 0 && (!primeira || t->y < primeira->y)) {
                primeira = t;
            }
        }
        ASSERT_NE(proprio, nullptr) << "page without its own header line";
        ASSERT_NE(primeira, nullptr);
        EXPECT_GE(proprio->y, kCabecalhoAltura);
        EXPECT_GE(primeira->y, kCabecalhoAltura + d.pageHeaderHeight);
        EXPECT_EQ(proprio->text.substr(2), primeira->text.substr(2));
    }
    // Without its own lines the report keeps the standard header alone.
    const auto padrao = run(definicao());
    for (const auto& t : std::get<PreparedReport>(padrao).allTexts()) EXPECT_NE(t.rfind("P:", 0), 0u) << t;
}

TEST(ReportOptions, CheckedAsTheDefinitionDeclares) {
    ReportDefinition d;
    d.code = "X";
    ReportOption numero{"aih", OptionKind::Text, "N", "n", ""};
    numero.maxLength = 13;
    numero.excludes = {"aihs"};
    numero.excludesFilter = true;
    ReportOption resposta{"historico", OptionKind::Flag, "Q", "", ""};
    resposta.needs = "aih";
    d.options = {numero, resposta, {"aihs", OptionKind::List, "L", "l", ""}, {"opm", OptionKind::Flag, "O", "o", ""}};
    ReportOption agrupamento{"agrupamento", OptionKind::Choice, "A", "a", ""};
    agrupamento.choices = {{"cnes", "Por CNES"}, {"cooperativa", "Por Cooperativa"}};
    d.options.push_back(agrupamento);
    struct Caso {
        const char* name;
        std::vector<std::pair<std::string, std::string>> values;
        bool filtro;
        const char* problema;  // "" when accepted
    } casos[] = {
        {"nothing", {}, false, ""},
        {"all that fits", {{"aih", "1234567890123"}, {"historico", "1"}, {"opm", "1"}}, false, ""},
        {"unknown option", {{"registro", "1"}}, false, "não tem a opção --registro"},
        {"text too long", {{"aih", "12345678901234"}}, false, "no máximo 13"},
        {"needs another", {{"historico", "1"}}, false, "--historico só vale com --aih"},
        {"excluded pair", {{"aih", "1"}, {"aihs", "2"}}, false, "Use --aih ou --aihs"},
        {"excluded by the filter", {{"aih", "1"}}, true, "--filtro não vale com --aih"},
        {"empty list", {{"aihs", ","}}, false, "separados por vírgula"},
        {"one of the choices", {{"agrupamento", "cooperativa"}}, false, ""},
        {"not one of the choices", {{"agrupamento", "Por CNES"}}, false, "--agrupamento aceita: cnes, cooperativa."},
    };
    for (const auto& c : casos) {
        OptionValues v;
        for (const auto& [k, val] : c.values) v.set(k, val);
        const std::string p = checkOptions(d, v, c.filtro);
        if (std::string(c.problema).empty()) EXPECT_EQ(p, "") << c.name;
        else EXPECT_NE(p.find(c.problema), std::string::npos) << c.name << ": " << p;
    }
    OptionValues l;
    l.set("aihs", "1,,2,3");
    EXPECT_EQ(l.list("aihs"), (std::vector<std::string>{"1", "2", "3"}));
}


// A definition whose statement is made at each run from what the run reads: the manager an
// option names is looked up in the run's own database, the statement and the printed title are
// those of that run, and a failure stops the run before the report's statement. The statement
// alone (what the benchmarks time) is the same changed statement.
TEST_F(Engine, ByRunMakesTheStatementFromWhatTheRunReads) {
    s.exec("create table TT_ESCOLHA (NOME varchar(10), G varchar(4))");
    s.commit();
    s.exec("insert into TT_ESCOLHA values ('B', 'G2')");
    s.commit();
    auto d = definicao();
    ReportOption escolha;
    escolha.key = "escolha";
    escolha.kind = OptionKind::Text;
    d.options = {escolha};
    d.byRun = [](ReportDefinition& def, RunContext& ctx) {
        auto rs = ctx.session.query("select G from TT_ESCOLHA where NOME = :n", {{"n", ctx.options.text("escolha")}});
        if (!rs.next()) throw zav::Error("escolha desconhecida: " + ctx.options.text("escolha"));
        def.query.sql = "select G, M, V, N from TT_LINHA where G = " + db::sqlLiteral(rs.text(0)) +
                        " and G like :pG order by G, M, N";
        ctx.caption = "Escolha " + ctx.options.text("escolha");
    };
    RunContext ctx{s};
    ctx.selection.cmpt = "201202";
    ctx.options.set("escolha", "B");
    auto r = runReport(d, ctx);
    EXPECT_EQ(textos(r).back(), "S:1.000.000,15/2");
    EXPECT_EQ(std::get<PreparedReport>(r).title, "ESCOLHA B");
    EXPECT_EQ(runStatementOnly(d, ctx), 2);

    // Read again at the next run.
    s.exec("update TT_ESCOLHA set G = 'G1'");
    s.commit();
    EXPECT_EQ(textos(runReport(d, ctx)).back(), "S:10,45/3");
    EXPECT_EQ(runStatementOnly(d, ctx), 3);

    ctx.options.set("escolha", "X");
    try {
        runReport(d, ctx);
        ADD_FAILURE() << "ran";
    } catch (const zav::Error& e) {
        EXPECT_STREQ(e.what(), "escolha desconhecida: X");
    }
}

} // namespace
