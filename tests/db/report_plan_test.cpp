// Every statement a built report prepares, on a database holding several months of two
// managers, must reach the tables that grow with the months through an index: a full scan of
// one of them makes the report slower with every month loaded.
#include "db/statement.hpp"
#include "import_fixture.hpp"
#include "reports/definicoes/definicoes.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih25/campos.hpp"
#include "reports/registry.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

using namespace zav;

// Tables that gain rows with every month loaded.
bool growsWithTheMonths(const std::string& table) {
    static const std::set<std::string> reference = {"TB_HA",  "TB_C_D", "TB_PRESTADOR", "TB_TETO",
                                                    "TB_CESAREA", "TB_TC"};
    return reference.count(table) > 0 || table.rfind("TB_H", 0) == 0;
}

// The tables a detailed plan reads without an index.
std::set<std::string> fullScans(const std::string& plan) {
    static const std::regex line(R"re(Table "([A-Z0-9_$]+)"(?: as "[^"]*")? Full Scan)re");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(plan.begin(), plan.end(), line); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

// The indexes a detailed plan walks from end to end (an ORDER BY served by walking an index
// of every month loaded grows with the months as a full scan does, also on the hospitals and
// code tables).
std::set<std::string> fullIndexWalks(const std::string& plan) {
    static const std::regex line(R"re(Index "([A-Z0-9_$]+)" Full Scan)re");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(plan.begin(), plan.end(), line); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

struct Prepared {
    std::string report, sql, plan;
};

class Recorder : public db::PrepareObserver {
public:
    std::string report;
    std::vector<Prepared> seen;
    void prepared(const std::string& sql, const std::string& plan) override { seen.push_back({report, sql, plan}); }
};

TEST(ReportPlanParsing, FindsFullScansWithAndWithoutAlias) {
    const std::string plan = "Select Expression\n"
                             "    -> Nested Loop Join (outer)\n"
                             "        -> Table \"TB_HERR\" as \"E\" Full Scan\n"
                             "        -> Filter\n"
                             "            -> Table \"TB_HA\" Access By ID\n"
                             "                -> Bitmap\n"
                             "                    -> Index \"RDB$PRIMARY12\" Range Scan (partial match: 2/3)\n"
                             "        -> Table \"TB_C_D\" Full Scan\n";
    EXPECT_EQ(fullScans(plan), (std::set<std::string>{"TB_HERR", "TB_C_D"}));
    EXPECT_TRUE(fullIndexWalks(plan).empty());
    EXPECT_EQ(fullIndexWalks("-> Table \"TB_HAIH\" Access By ID\n    -> Index \"TB_HAIH_INDEX_1\" Full Scan\n"),
              (std::set<std::string>{"TB_HAIH_INDEX_1"}));
    EXPECT_TRUE(growsWithTheMonths("TB_HAIH"));
    EXPECT_TRUE(growsWithTheMonths("TB_PRESTADOR"));
    EXPECT_FALSE(growsWithTheMonths("TB_UF"));
    EXPECT_FALSE(growsWithTheMonths("TB_MUN"));
    EXPECT_TRUE(growsWithTheMonths("TB_HA"));
}

class ReportPlans : public test::ImportTest {};

TEST_F(ReportPlans, NoBuiltReportScansATableThatGrowsWithTheMonths) {
    // Three concluded months of a state and a municipal manager of one municipality.
    std::vector<std::filesystem::path> archives;
    std::uint64_t seed = 1;
    for (const char* month : {"201201", "201202", "201203"})
        for (char kind : {'E', 'M'}) {
            auto o = test::smallDts(month, kind, seed++);
            o.admissions = 40;
            archives.push_back(archive(o));
        }
    ASSERT_TRUE(import(archives)) << lastFailure;

    const std::string gestor = dtsgen::managerCode(test::smallDts("201202", 'M'));
    std::string cnes;
    {
        auto rs = session->query("select first 1 ha_cnes from tb_ha where ha_oe_gestor = :g", {{"g", gestor}});
        ASSERT_TRUE(rs.next());
        cnes = rs.text(0);
        rs.close();
        session->commit();
    }

    std::vector<reports::Selection> selections;
    for (auto nivel : {reports::Nivel::Gestor, reports::Nivel::Municipio, reports::Nivel::Estabelecimento}) {
        reports::Selection all;
        all.nivel = nivel;
        selections.push_back(all);
        reports::Selection one = all;
        one.gestor = {gestor, true};
        selections.push_back(one);
        one.municipio = {"355030", true};
        selections.push_back(one);
        one.hospital = {cnes, true};
        selections.push_back(one);
    }

    // The AIH data and CID reports have no delivered definition: one of every field, one of a
    // few codes.
    {
        std::vector<std::string> campos;
        for (const auto& c : reports::laih25::campos()) campos.emplace_back(c.legenda);
        reports::definicoes::gravar(*session, reports::definicoes::Familia::Laih25, "PLANO", campos);
        reports::definicoes::gravar(*session, reports::definicoes::Familia::Laih28, "PLANO", {"A000", "J180", "K800"});
        session->commit();
    }

    Recorder rec;
    int ran = 0;
    for (const auto& entry : reports::catalogue()) {
        const auto def = reports::findDefinition(entry.code);
        if (!def) continue;
        ++ran;
        rec.report = entry.code;
        // A report run from a stored definition runs the family's first one.
        reports::OptionValues opcoes;
        if (const auto familia = reports::definicoes::familiaDoRelatorio(entry.code);
            familia && reports::offersOption(*def, "definicao")) {
            const auto lista = reports::definicoes::listar(*session, *familia);
            ASSERT_FALSE(lista.empty()) << entry.code << ": no stored definition to run";
            opcoes.set("definicao", lista.front().titulo);
            session->commit();
        }
        for (auto sel : selections) {
            sel.cmpt = "201202";
            reports::RunContext ctx{*session};
            ctx.selection = sel;
            ctx.caption = entry.hint;
            ctx.options = opcoes;
            ASSERT_NO_THROW(reports::runReport(*def, ctx)) << entry.code;
            session->commit();
        }
    }
    EXPECT_GE(ran, 7);
    ASSERT_FALSE(rec.seen.empty());

    auto tableOfIndex = [&](const std::string& index) {
        auto rs = session->query("select rdb$relation_name from rdb$indices where rdb$index_name = :i", {{"i", index}});
        const std::string t = util::rtrim(rs.next() ? rs.text(0) : std::string());
        rs.close();
        session->commit();
        return t;
    };
    int offending = 0;
    for (const auto& p : rec.seen) {
        for (const auto& table : fullScans(p.plan))
            if (growsWithTheMonths(table)) {
                ++offending;
                ADD_FAILURE() << p.report << " reads " << table << " in full:\n" << p.sql << "\n" << p.plan;
            }
        for (const auto& index : fullIndexWalks(p.plan))
            if (growsWithTheMonths(tableOfIndex(index))) {
                ++offending;
                ADD_FAILURE() << p.report << " walks the whole index " << index << ":\n" << p.sql << "\n" << p.plan;
            }
    }
    EXPECT_EQ(offending, 0);
}

} // namespace
