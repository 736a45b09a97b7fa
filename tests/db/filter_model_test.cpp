// The report filter model on a small consolidated database: preparation, the cascade
// manager -> municipality -> hospital -> AIH, competência changes, totals buttons, type-ahead.
#include "db/session.hpp"
#include "reports/framework/filter_model.hpp"
#include "support/db_fixture.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zav;
using namespace zav::reports;

// model is built over the fixture's session when the fixture is constructed. Each test then
// prepares it for a window through prepare, and SetUp replaces the rows it reads with the small
// known set below.
class FilterModel : public test::FullDatabaseTest {
  public:
    TDMFiltroRelatorio model{s};


    void SetUp() override {
        // Emptied so that only the rows inserted below exist. TB_C_D loses only the four code
        // tables the tests read.
        for (const char* t : {"TB_PR", "TB_GESTOR", "TB_HA", "TB_AIH", "TB_HAIH"})
            s.exec(std::string("delete from ") + t);
        s.exec("delete from TB_C_D where C_D_COD_TAB in ('0029', '0025', '0004', '0013')");
        // 201202 and 201201 are processed (situação '1') and 201112 is not, so the competência
        // list holds two months. PR_CONCLUIDO 'N' keeps the open month 201202 in the current table
        // until a test sets it to 'S'.
        for (const auto& [cmpt, situacao] : {std::pair{"201202", "1"}, {"201201", "1"}, {"201112", "0"}})
            s.exec(
                "insert into TB_PR (PR_CMPT, PR_NUM, PR_SITUACAO, PR_CONCLUIDO) values (:c, '0001', :s, 'N')",
                {{"c", std::string(cmpt)}, {"s", std::string(situacao)}});
        // One state manager, E35, and two municipal managers. The municipality filters expected
        // later tie M355030 to 355030 and M330455 to 330455.
        for (const auto& [code, name] : {std::pair{"E35", "SES São Paulo"},
                                         {"M355030", "SMS São Paulo"},
                                         {"M330455", "SMS Rio de Janeiro"}})
            s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, :n)",
                   {{"c", std::string(code)}, {"n", std::string(name)}});
        // gestor defaults to E35, so only the last two rows belong to M355030. HA_CMPT_INI and
        // HA_CMPT_FIM bound the months a hospital is valid. BETA ends in 201201 and GAMA starts in
        // 201202, so the hospital lists of the two months differ.
        struct Ha {
            const char *cnes, *ini, *fim, *razao, *mun;
            const char* gestor = "E35";
        };
        // HOSPITAL ALFA is registered under both managers of São Paulo with the same CNES.
        for (const Ha& h : {Ha{"1000001", "201101", "999999", "HOSPITAL ALFA", "355030"},
                            Ha{"1000002", "201101", "201201", "HOSPITAL BETA", "355030"},
                            Ha{"1000003", "201202", "999999", "HOSPITAL GAMA", "355030"},
                            Ha{"1000004", "201101", "999999", "HOSPITAL SANTOS", "354850"},
                            Ha{"1000001", "201101", "999999", "HOSPITAL ALFA", "355030", "M355030"},
                            Ha{"1000005", "201101", "999999", "HOSPITAL MUNICIPAL", "355030", "M355030"}})
            s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, "
                   "HA_UF_COD) values (:g, :c, :i, :f, :r, :m, '35')",
                   {{"g", std::string(h.gestor)},
                    {"c", std::string(h.cnes)},
                    {"i", std::string(h.ini)},
                    {"f", std::string(h.fim)},
                    {"r", std::string(h.razao)},
                    {"m", std::string(h.mun)}});
        // The open month 201202 in the current table, 201201 in the history; both managers have
        // AIHs in the shared CNES, with one number in common. A leftover 201201 row in the current
        // table and a 201202 row in the history belong to the table that does not hold the month.
        struct Aih {
            const char* table;
            const char* gestor;
            int seq;
            const char *cmpt, *num, *cnes;
        };
        // 3512000000004 belongs to CNES 1000004, HOSPITAL SANTOS in 354850, which lies outside the
        // São Paulo hospitals every AIH test picks.
        for (const Aih& a : {Aih{"TB_AIH", "E35", 1, "201202", "3512000000001", "1000001"},
                             Aih{"TB_AIH", "E35", 2, "201202", "3512000000002", "1000001"},
                             Aih{"TB_AIH", "E35", 4, "201202", "3512000000004", "1000004"},
                             Aih{"TB_AIH", "M355030", 1, "201202", "3512000000001", "1000001"},
                             Aih{"TB_AIH", "M355030", 2, "201202", "3512000000005", "1000001"},
                             Aih{"TB_AIH", "E35", 9, "201201", "3512000000009", "1000001"},
                             Aih{"TB_HAIH", "E35", 3, "201201", "3512000000003", "1000001"},
                             Aih{"TB_HAIH", "M355030", 3, "201201", "3512000000006", "1000001"},
                             Aih{"TB_HAIH", "E35", 7, "201202", "3512000000007", "1000001"}})
            s.exec(std::string("insert into ") + a.table +
                       " (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES) values (:g, :s, :c, :n, :h)",
                   {{"g", std::string(a.gestor)},
                    {"s", std::int64_t{a.seq}},
                    {"c", std::string(a.cmpt)},
                    {"n", std::string(a.num)},
                    {"h", std::string(a.cnes)}});
        struct Cd {
            const char *tab, *item, *fim, *descr;
        };
        // Code table 0013's item 040002 ended in 201012, before both processed months, which is
        // why clntFAEC leaves it out. Every other row runs to 999999.
        for (const Cd& c :
             {Cd{"0029", "010", "999999", "BRASILEIRO"}, Cd{"0029", "020", "999999", "ARGENTINO"},
              Cd{"0025", "01", "999999", "ATENCAO BASICA"}, Cd{"0025", "03", "999999", "ALTA"},
              Cd{"0004", "01", "999999", "ATENCAO BASICA"}, Cd{"0004", "04", "999999", "FAEC"},
              Cd{"0013", "040001", "999999", "FAEC EM VIGOR"}, Cd{"0013", "040002", "201012", "FAEC ANTIGO"}})
            s.exec("insert into TB_C_D (C_D_COD_TAB, C_D_COD_ITEM, C_D_CMPT_INI, C_D_CMPT_FIM, "
                   "C_D_DESCRICAO) values "
                   "(:t, :i, '200801', :f, :d)",
                   {{"t", std::string(c.tab)},
                    {"i", std::string(c.item)},
                    {"f", std::string(c.fim)},
                    {"d", std::string(c.descr)}});
    }

    void prepare(FilterWindow w, FilterDefaults d = {}) {
        // An empty cmptAberta becomes the open month 201202. The other defaults go to
        // PreparaFiltro as given.
        if (d.cmptAberta.empty()) d.cmptAberta = "201202";
        model.PreparaFiltro(w, d);
    }

    // Rows are 1-based and only visible rows are searched. When no row matches, the failure is
    // recorded and row 1 is returned, so the test goes on without moving to an arbitrary row.
    template <class Row, class Pred> static int rowOf(const ClientList<Row>& list, Pred pred) {
        for (int r = 1; r <= list.rowCount(); ++r)
            if (pred(list.row(r))) return r;
        ADD_FAILURE() << "row not visible";
        return 1;
    }
    void chooseGestor(const std::string& code) {
        // Moves the list's current row through moveTo, so the cascade to the lists below runs as
        // it would for a user's choice. The same holds for the other choose helpers.
        model.moveTo(FilterList::Gestor,
                     rowOf(model.clntGestor(), [&](const GestorRow& r) { return r.GE_COD_OE == code; }));
    }
    void chooseMun(const std::string& code) {
        model.moveTo(FilterList::Municipio,
                     rowOf(model.clntMN(), [&](const MunRow& r) { return r.MUN_COD == code; }));
    }
    void chooseHa(const std::string& razao) {
        model.moveTo(FilterList::Hospital,
                     rowOf(model.clntHA(), [&](const HaRow& r) { return r.HA_RAZAO == razao; }));
    }
    std::vector<std::string> cnes() const {
        std::vector<std::string> v;
        for (int r = 1; r <= model.clntHA().rowCount(); ++r)
            v.push_back(model.clntHA().row(r).HA_CNES + " " + model.clntHA().row(r).HA_OE_GESTOR);
        return v;
    }
    void chooseAih(const std::string& num) {
        model.moveTo(FilterList::Aih,
                     rowOf(model.clntAIH(), [&](const AihRow& r) { return r.AH_NUM_AIH == num; }));
    }
    std::vector<std::string> hospitals() const {
        std::vector<std::string> v;
        for (int r = 1; r <= model.clntHA().rowCount(); ++r)
            v.push_back(model.clntHA().row(r).HA_RAZAO);
        return v;
    }
    std::vector<std::string> aihs() const {
        std::vector<std::string> v;
        for (int r = 1; r <= model.clntAIH().rowCount(); ++r)
            v.push_back(model.clntAIH().row(r).AH_NUM_AIH);
        return v;
    }
};

TEST_F(FilterModel, PreparationLeavesEveryListOnItsAllRow) {
    // The four windows share this preparation; Reduzida is checked apart because it has no "all"
    // manager row.
    for (FilterWindow w : {FilterWindow::Report, FilterWindow::AihMirror, FilterWindow::ErrorTotals,
                           FilterWindow::WarningTotals}) {
        SCOPED_TRACE(static_cast<int>(w));
        prepare(w);
        ASSERT_EQ(model.clntCMPT().rowCount(), 2); // only processed months, most recent first
        EXPECT_EQ(model.clntCMPT().row(1).PR_CMPT, "201202");
        EXPECT_EQ(model.clntCMPT().row(2).PR_CMPT, "201201");
        EXPECT_EQ(model.RelCMPT(), "201202");
        // Four rows: the "all" row plus the three managers.
        EXPECT_EQ(model.clntGestor().rowCount(), 4);
        EXPECT_EQ(model.clntGestor().current()->GE_NOME, "* (todos)");
        EXPECT_EQ(model.clntGestor().current()->GE_COD_OE, "0");
        EXPECT_EQ(model.clntUF().current()->UF_NOME, "* (todos)");
        // Below the "all" manager only the "all" rows are offered.
        ASSERT_EQ(model.clntMN().rowCount(), 1);
        EXPECT_EQ(model.clntMN().current()->MUN_NOME, "* (todos)");
        EXPECT_EQ(hospitals(), std::vector<std::string>{"* (todos)"});
        const Selection sel = model.selection();
        EXPECT_EQ(sel.cmpt, "201202");
        EXPECT_FALSE(sel.gestor.chosen);
        EXPECT_FALSE(sel.municipio.chosen);
        EXPECT_FALSE(sel.hospital.chosen);
        EXPECT_EQ(sel.nivel, Nivel::Gestor);
        // Only the AIH mirror window has an AIH grid, and it starts with just its "0" row.
        if (w == FilterWindow::AihMirror) {
            EXPECT_EQ(aihs(), std::vector<std::string>{"0"});
            EXPECT_FALSE(sel.aih.chosen);
        }
    }
}

TEST_F(FilterModel, ReduzidaWindowHasNoAllManagerRow) {
    // In the Reduzida window the cursor lands on the first real manager, and the municipality and
    // manager defaults are not applied.
    prepare(FilterWindow::Reduzida, {35, "355030", "E35"});
    ASSERT_EQ(model.clntGestor().rowCount(), 3);
    for (int r = 1; r <= 3; ++r)
        EXPECT_NE(model.clntGestor().row(r).GE_NOME, "* (todos)");
    EXPECT_EQ(model.rowNumber(FilterList::Gestor), 1);
    // The defaults are not applied: the municipality list stays on its "all" row.
    EXPECT_EQ(model.clntMN().current()->MUN_NOME, "* (todos)");
    EXPECT_EQ(model.selection().gestor.code, model.clntGestor().row(1).GE_COD_OE);
}

TEST_F(FilterModel, ManagerNarrowsMunicipalities) {
    const struct {
        const char* gestor;
        int rows;         // visible municipalities, "all" row included
        const char* only; // the single real municipality, when one
        const char* filter;
    } cases[] = {
        {"E35", 646, nullptr, "(MUN_UF = '0') or (MUN_UF = '35')"},
        {"M355030", 2, "355030", "(MUN_COD = '0') or (MUN_COD = '355030')"},
        {"M330455", 2, "330455", "(MUN_COD = '0') or (MUN_COD = '330455')"},
        {"0", 1, nullptr, "(MUN_COD = '0') or (MUN_COD = '')"},
    };
    prepare(FilterWindow::Report);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gestor);
        // The managers are chosen one after another without preparing again. Each choice sends the
        // municipality back to its "all" row and the hospitals back to "all".
        chooseGestor(c.gestor);
        EXPECT_EQ(model.clntMN().filterText(), c.filter);
        ASSERT_EQ(model.clntMN().rowCount(), c.rows);
        EXPECT_EQ(model.clntMN().row(1).MUN_NOME, "* (todos)");
        for (int r = 2; r <= model.clntMN().rowCount(); ++r) {
            if (c.only)
                EXPECT_EQ(model.clntMN().row(r).MUN_COD, c.only);
            else
                EXPECT_EQ(model.clntMN().row(r).MUN_UF, "35");
        }
        EXPECT_EQ(model.rowNumber(FilterList::Municipio), 1);
        EXPECT_EQ(hospitals(), std::vector<std::string>{"* (todos)"});
    }
}

TEST_F(FilterModel, HospitalsValidInTheChosenCompetencia) {
    const struct {
        const char* cmpt;
        std::vector<std::string> hospitals;
    } cases[] = {
        {"201202", {"* (todos)", "HOSPITAL ALFA", "HOSPITAL GAMA"}},
        {"201201", {"* (todos)", "HOSPITAL ALFA", "HOSPITAL BETA"}},
    };
    prepare(FilterWindow::Report);
    chooseGestor("E35");
    chooseMun("355030");
    for (const auto& c : cases) {
        ASSERT_TRUE(model.setRelCMPT(c.cmpt));
        EXPECT_EQ(hospitals(), c.hospitals) << c.cmpt;
        EXPECT_EQ(model.selection().cmpt, c.cmpt);
    }
    // 201112 is not processed, so setRelCMPT returns false and the month stays at 201201.
    EXPECT_FALSE(model.setRelCMPT("201112")); // not processed: not offered
    EXPECT_EQ(model.RelCMPT(), "201201");
}

TEST_F(FilterModel, CompetenciaChangeKeepsAHospitalThatIsStillValid) {
    const struct {
        const char* from;
        const char* hospital;
        const char* to;
        const char* stands;
    } cases[] = {
        {"201202", "HOSPITAL ALFA", "201201", "HOSPITAL ALFA"},
        {"201201", "HOSPITAL BETA", "201202", "* (todos)"},
        {"201202", "HOSPITAL GAMA", "201201", "* (todos)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hospital);
        prepare(FilterWindow::Report);
        chooseGestor("E35");
        chooseMun("355030");
        model.setRelCMPT(c.from);
        chooseHa(c.hospital);
        ASSERT_TRUE(model.selection().hospital.chosen);
        model.setRelCMPT(c.to);
        EXPECT_EQ(model.clntHA().current()->HA_RAZAO, c.stands);
        EXPECT_EQ(model.selection().hospital.chosen, std::string(c.stands) != "* (todos)");
    }
}

// Each manager is offered its own hospitals of a municipality, each once, also where the other
// manager registers the same CNES there.
TEST_F(FilterModel, HospitalsOfTheChosenManagerOnly) {
    const struct {
        const char* gestor;
        const char* cmpt;
        std::vector<std::string> cnes;
    } cases[] = {
        {"E35", "201202", {"0 ", "1000001 E35", "1000003 E35"}},
        {"E35", "201201", {"0 ", "1000001 E35", "1000002 E35"}},
        {"M355030", "201202", {"0 ", "1000001 M355030", "1000005 M355030"}},
        {"M355030", "201201", {"0 ", "1000001 M355030", "1000005 M355030"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.gestor) + " " + c.cmpt);
        prepare(FilterWindow::Report);
        chooseGestor(c.gestor);
        chooseMun("355030");
        ASSERT_TRUE(model.setRelCMPT(c.cmpt));
        EXPECT_EQ(cnes(), c.cnes);
    }
}

// The AIH grid lists the chosen manager's AIHs of the chosen hospital in the chosen month, read
// from the table that holds the month: the current one for the open month while it is not
// concluded, the history for every other month.
TEST_F(FilterModel, AihGridOfTheManagerFromTheTableOfTheMonth) {
    const struct {
        const char* gestor;
        const char* cmpt;
        const char* concluido;
        std::vector<std::string> aihs;
    } cases[] = {
        {"E35", "201202", "N", {"0", "3512000000001", "3512000000002"}},
        {"M355030", "201202", "N", {"0", "3512000000001", "3512000000005"}},
        {"E35", "201201", "N", {"0", "3512000000003"}},
        {"M355030", "201201", "N", {"0", "3512000000006"}},
        {"E35", "201202", "S", {"0", "3512000000007"}}, // concluded: its history
        {"M355030", "201202", "S", {"0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.gestor) + " " + c.cmpt + " " + c.concluido);
        // Set before each preparation, so every case starts from the flag it names.
        s.exec("update TB_PR set PR_CONCLUIDO = :c where PR_CMPT = '201202'", {{"c", std::string(c.concluido)}});
        prepare(FilterWindow::AihMirror);
        chooseGestor(c.gestor);
        chooseMun("355030");
        model.setRelCMPT(c.cmpt);
        chooseHa("HOSPITAL ALFA");
        // The ALFA row chosen is the chosen manager's own, so the AIH grid is filtered by that
        // manager as well as by the CNES.
        EXPECT_EQ(model.clntHA().current()->HA_OE_GESTOR, c.gestor);
        EXPECT_EQ(aihs(), c.aihs);
    }
}

TEST_F(FilterModel, AihMirrorFollowsHospitalAndCompetencia) {
    prepare(FilterWindow::AihMirror);
    chooseGestor("E35");
    chooseMun("355030");
    EXPECT_EQ(aihs(), std::vector<std::string>{"0"});
    chooseHa("HOSPITAL ALFA");
    EXPECT_EQ(aihs(), (std::vector<std::string>{"0", "3512000000001", "3512000000002"}));
    chooseAih("3512000000002");
    Selection sel = model.selection();
    EXPECT_TRUE(sel.aih.chosen);
    EXPECT_EQ(sel.aih.code, "3512000000002");
    EXPECT_EQ(sel.hospital.code, "1000001");
    EXPECT_EQ(sel.municipio.code, "355030");
    EXPECT_EQ(sel.gestor.code, "E35");

    // The month change reloads the grid from the history and drops the chosen AIH, even though
    // ALFA stays valid in 201201.
    model.setRelCMPT("201201");
    EXPECT_EQ(aihs(), (std::vector<std::string>{"0", "3512000000003"}));
    EXPECT_FALSE(model.selection().aih.chosen);

    // With the hospital back on "all", the grid keeps only its "0" row.
    chooseHa("* (todos)");
    EXPECT_EQ(aihs(), std::vector<std::string>{"0"});
}

TEST_F(FilterModel, TotalsWindowGroupingButtons) {
    using R = RadioState;
    const struct {
        const char* step;
        std::function<void(FilterModel&)> action;
        R gestor, municipio, estabelecimento;
    } steps[] = {
        {"prepared", [](FilterModel&) {}, R{true, true}, R{false, true}, R{false, true}},
        {"manager chosen", [](FilterModel& t) { t.chooseGestor("E35"); }, R{true, true}, R{false, true},
         R{false, true}},
        {"municipality chosen", [](FilterModel& t) { t.chooseMun("355030"); }, R{false, false}, R{true, true},
         R{false, true}},
        {"hospital chosen", [](FilterModel& t) { t.chooseHa("HOSPITAL ALFA"); }, R{false, false},
         R{false, false}, R{true, true}},
        {"hospital back on all", [](FilterModel& t) { t.chooseHa("* (todos)"); }, R{false, false},
         R{true, true}, R{false, true}},
        {"user tries the disabled Gestor", [](FilterModel& t) { t.model.setNivel(Nivel::Gestor); },
         R{false, false}, R{true, true}, R{false, true}},
        {"user picks Estabelecimento", [](FilterModel& t) { t.model.setNivel(Nivel::Estabelecimento); },
         R{false, false}, R{false, true}, R{true, true}},
        {"municipality back on all", [](FilterModel& t) { t.chooseMun("0"); }, R{true, true}, R{false, true},
         R{false, true}},
    };
    prepare(FilterWindow::WarningTotals);
    for (const auto& st : steps) {
        st.action(*this);
        EXPECT_EQ(model.radios().gestor, st.gestor) << st.step;
        EXPECT_EQ(model.radios().municipio, st.municipio) << st.step;
        EXPECT_EQ(model.radios().estabelecimento, st.estabelecimento) << st.step;
    }
    // Returning the municipality to "all" brings the level back to Gestor, whatever
    // Estabelecimento the user picked before.
    EXPECT_EQ(model.selection().nivel, Nivel::Gestor);
}

TEST_F(FilterModel, MainWindowDefaults) {
    const struct {
        FilterWindow window;
        FilterDefaults defaults;
        const char* gestor;
        const char* mun;
    } cases[] = {
        {FilterWindow::Report, {0, "000000", " "}, "0", "0"}, // the usual defaults: nothing chosen
        {FilterWindow::Report, {35, "355030", "M355030"}, "M355030", "355030"},
        {FilterWindow::Report, {35, "354850", "E35"}, "E35", "0"},        // a state manager starts on all
        {FilterWindow::Report, {99, "999999", "X1"}, "0", "0"},           // unknown codes: silently left
        {FilterWindow::ErrorTotals, {35, "355030", "M355030"}, "0", "0"}, // error totals: first manager
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.defaults.codGestor) + "/" + c.defaults.codMun);
        prepare(c.window, c.defaults);
        EXPECT_EQ(model.clntGestor().current()->GE_COD_OE, c.gestor);
        EXPECT_EQ(model.clntMN().current()->MUN_COD, c.mun);
        const Selection sel = model.selection();
        EXPECT_EQ(sel.municipio.chosen, std::string(c.mun) != "0");
        EXPECT_EQ(sel.hospital.chosen, false);
    }
}

TEST_F(FilterModel, TypeAheadPositionsTheMunicipalityGrid) {
    prepare(FilterWindow::Report);
    chooseGestor("E35");
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    // The clock is injected, and each key advances it by 300 ms, so the keys join one search. "SAO
    // P" finds "São Paulo" because letter case and accents are not compared.
    TypeAheadSearch search([&] { return now; });
    std::optional<std::string> text;
    for (char32_t k : {U'S', U'A', U'O', U' ', U'P'}) {
        now += std::chrono::milliseconds(300);
        text = search.key(k, true);
    }
    ASSERT_EQ(text, "SAO P");
    ASSERT_TRUE(model.typeAhead(FilterList::Municipio, *text));
    EXPECT_EQ(model.clntMN().current()->MUN_COD, "355030");
    EXPECT_EQ(model.clntMN().current()->MUN_NOME, "São Paulo");
    // The cascade followed: hospitals of São Paulo.
    EXPECT_EQ(hospitals(), (std::vector<std::string>{"* (todos)", "HOSPITAL ALFA", "HOSPITAL GAMA"}));

    now += std::chrono::seconds(4); // a pause starts a new search
    // After the pause the lower-case "santos" starts a new text, and it still finds "Santos".
    text = search.key(U's', true);
    for (char32_t k : {U'a', U'n', U't', U'o', U's'})
        text = search.key(k, true);
    ASSERT_TRUE(model.typeAhead(FilterList::Municipio, *text));
    EXPECT_EQ(model.clntMN().current()->MUN_NOME, "Santos");

    // A text with no match returns false and leaves the cursor where it was.
    EXPECT_FALSE(model.typeAhead(FilterList::Municipio, "XYZ"));
    EXPECT_EQ(model.clntMN().current()->MUN_NOME, "Santos");
}

TEST_F(FilterModel, AdvancedFilterCodeListsHoldTheirRows) {
    prepare(FilterWindow::Report);
    auto has = [](const std::vector<CodeItem>& list, CodeItem item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    // The rows of the tables only: the "TODOS" entry is the window's own, so that every row,
    // the first included, can be chosen.
    EXPECT_EQ(model.clntNacionalidade(), (std::vector<CodeItem>{{"020", "ARGENTINO"}, {"010", "BRASILEIRO"}}));
    EXPECT_EQ(model.clntComplexidade(), (std::vector<CodeItem>{{"01", "ATENCAO BASICA"}, {"03", "ALTA"}}));
    EXPECT_EQ(model.clntFinanciamento(), (std::vector<CodeItem>{{"01", "ATENCAO BASICA"}, {"04", "FAEC"}}));
    EXPECT_TRUE(has(model.clntFAEC(), {"040001", "FAEC EM VIGOR"}));
    EXPECT_FALSE(has(model.clntFAEC(), {"040002", "FAEC ANTIGO"})); // no longer in force
}

TEST_F(FilterModel, NewPreparationDiscardsTheChoice) {
    prepare(FilterWindow::Report);
    chooseGestor("E35");
    chooseMun("355030");
    model.setRelCMPT("201201");
    chooseHa("HOSPITAL BETA");
    // Preparing again returns to the open month and drops every choice, including a hospital valid
    // only in 201201.
    prepare(FilterWindow::Report);
    EXPECT_EQ(model.RelCMPT(), "201202");
    const Selection sel = model.selection();
    EXPECT_EQ(sel.cmpt, "201202");
    EXPECT_FALSE(sel.gestor.chosen || sel.municipio.chosen || sel.hospital.chosen);
    EXPECT_EQ(hospitals(), std::vector<std::string>{"* (todos)"});
}

TEST_F(FilterModel, NoProcessedCompetencia) {
    // With no processed month the competência list is empty and the month is "", both in the model
    // and in the selection.
    s.exec("update TB_PR set PR_SITUACAO = '0'");
    prepare(FilterWindow::Report);
    EXPECT_EQ(model.clntCMPT().rowCount(), 0);
    EXPECT_EQ(model.RelCMPT(), "");
    EXPECT_EQ(model.selection().cmpt, "");
}

} // namespace
