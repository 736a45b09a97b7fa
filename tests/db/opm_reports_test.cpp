// The three material (OPM) reports on a small consolidated database with known figures: two
// managers holding the same CNES, AIH numbers and sequences in one month; the same item of an AIH
// with and without contract; an item of value 0; a rejected AIH; a line without invoice; a
// supplier with contract lines only; another month's rows; the hospital register of an earlier
// month. Each report's pages are compared line by line below the standard header.
#include "db/session.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih66/procedimento_opm.hpp"
#include "reports/registry.hpp"
#include "support/db_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace zav;
using namespace zav::reports;

// Builds a small consolidated database with known figures, runs the three OPM reports on it and
// compares each page's printed lines with expected text. The Opm fixture writes rows through
// insert, which turns column/value pairs into one parameterised statement. aih and linha write AIH
// and item rows into the history or current tables that tabelas picks. SetUp fills the registers
// and the month's data and commits before any report runs. run turns a manager, municipality,
// hospital and month into a RunContext and runs a report by code, and paginas flattens its pages
// into lines for comparison.
const std::string kE = "E355030000";
const std::string kM = "M355030000";
const std::string kMes = "201201";     // concluded: history tables
const std::string kAberta = "201204";  // open and not concluded: current tables
// kN1 is used by both managers with sequence 1 at the same CNES, so the reports must tell the two
// AIHs apart by manager alone; kN3 differs from kN1 only in its last digit.
const std::string kN1 = "3512100012345", kN2 = "3512100012399", kN3 = "3512100012346";
// Supplier CNPJs as they go into PA_PJ_DOC (14 digits); the supplier register stores them with a
// leading "0" (see prestador).
const std::string kA = "12345678000195", kB = "98765432000110";

using Cols = std::vector<std::pair<std::string, db::Value>>;

// Every test gets the rows written by SetUp; further rows added inside a test need their own
// commit before run.
class Opm : public test::FullDatabaseTest {
protected:
    // Names and placeholders are numbered in pair order, so {{"A", x}, {"B", y}} gives "insert
    // into T (A, B) values (:p0, :p1)" with p0 = x and p1 = y.
    void insert(const std::string& table, const Cols& cols) {
        std::string names, marks;
        db::Params params;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            names += (i ? ", " : "") + cols[i].first;
            marks += (i ? ", :p" : ":p") + std::to_string(i);
            params.emplace_back("p" + std::to_string(i), cols[i].second);
        }
        s.exec("insert into " + table + " (" + names + ") values (" + marks + ")", params);
    }

    // History tables unless `atuais`.
    struct Tabelas {
        // Table names for one month's AIHs, item lines and invoices.
        std::string aih, pa, opm;
    };
    static Tabelas tabelas(bool atuais) {
        return atuais ? Tabelas{"TB_AIH", "TB_PA", "TB_OPM"} : Tabelas{"TB_HAIH", "TB_HPA", "TB_HOPM"};
    }

    // The remittance name is "R", the manager's first letter and the month, e.g. "RE201201". The
    // municipality and main procedure are fixed for every AIH. situacao "0" is the approved state
    // the reports count; "1" is used below for a rejected AIH.
    void aih(const std::string& g, std::int64_t seq, const std::string& cmpt, const std::string& num,
             const std::string& cnes, const std::string& situacao = "0", bool atuais = false) {
        insert(tabelas(atuais).aih, {{"AH_OE_GESTOR", g}, {"AH_SEQ", seq}, {"AH_CMPT", cmpt}, {"AH_NUM_AIH", num},
                                     {"AH_CNES", cnes}, {"AH_MUN_HOSP", std::string("355030")},
                                     {"AH_PROC_REALIZADO", std::string("0408010010")}, {"AH_SITUACAO", situacao},
                                     {"AH_NO_ARQ_REMESSA", std::string("R") + g[0] + cmpt}});
    }

    // Brace initialisers in SetUp fill these fields in declaration order, so reordering them
    // silently changes every fixture line. Example: {2, "0702030015", 1234.5, kA, "0000",
    // "000123", "06", "000000", 2} gives index 2, quantity 2, financing "06".
    struct Linha {
        std::int64_t indx;
        std::string proc;
        double valor;
        std::string pj, contrato;
        std::string nota;  // empty: no invoice row
        std::string fin = "06", faec = "000000";
        std::int64_t qtd = 1;
    };
    // Group and subgroup come from the procedure code: "0702030015" gives group "07" and subgroup
    // "02". The invoice row repeats the item's manager, sequence, index and code, with OPM_LINHA
    // as "00" plus the index, e.g. "002".
    void linha(const std::string& g, std::int64_t seq, const std::string& cmpt, const std::string& num,
               const std::string& cnes, const Linha& l, bool atuais = false) {
        const Tabelas t = tabelas(atuais);
        insert(t.pa, {{"PA_OE_GESTOR", g}, {"PA_SEQ_PRINC", seq}, {"PA_INDX", l.indx}, {"PA_CMPT", cmpt},
                      {"PA_NUM_AIH", num}, {"PA_CNES", cnes}, {"PA_PROCEDIMENTO", l.proc},
                      {"PA_PROCEDIMENTO_QTD", l.qtd}, {"PA_VALOR", l.valor}, {"PA_GRUPO", l.proc.substr(0, 2)},
                      {"PA_SUBGRUPO", l.proc.substr(2, 2)}, {"PA_COMPLEXIDADE", std::string("03")},
                      {"PA_FINANCIAMENTO", l.fin}, {"PA_TIPO_FAEC", l.faec}, {"PA_CONTRATO", l.contrato},
                      {"PA_PJ_IDENT", std::string("3")}, {"PA_PJ_DOC", l.pj},
                      {"PA_NO_ARQ_REMESSA", std::string("R") + g[0] + cmpt}});
        // Only an empty nota skips the invoice row; "000000" still writes one, which then prints
        // as an empty invoice.
        if (!l.nota.empty())
            insert(t.opm, {{"OPM_OE_GESTOR", g}, {"OPM_SEQ_PRINC", seq}, {"OPM_INDX", l.indx}, {"OPM_CMPT", cmpt},
                           {"OPM_NUM_AIH", num}, {"OPM_CNES", cnes}, {"OPM_LINHA", "00" + std::to_string(l.indx)},
                           {"OPM_CODIGO", l.proc}, {"OPM_NOTA_FISCAL", l.nota},
                           {"OPM_NO_ARQ_REMESSA", std::string("R") + g[0] + cmpt}});
    }

    void SetUp() override {
        // Only kMes is marked concluded. kAberta gets no TB_PR row, so it stays open and not
        // concluded and its data is read from the current tables.
        insert("TB_PR", {{"PR_CMPT", kMes}, {"PR_CONCLUIDO", std::string("S")}, {"PR_SITUACAO", std::string("1")}});
        insert("TB_GESTOR", {{"GE_COD_OE", kE}, {"GE_NOME", std::string("SECRETARIA ESTADUAL")}});
        insert("TB_GESTOR", {{"GE_COD_OE", kM}, {"GE_NOME", std::string("SECRETARIA MUNICIPAL")}});
        auto ha = [&](const std::string& g, const std::string& cnes, const char* ini, const char* fim, const char* razao) {
            insert("TB_HA", {{"HA_OE_GESTOR", g}, {"HA_CNES", cnes}, {"HA_CMPT_INI", std::string(ini)},
                             {"HA_CMPT_FIM", std::string(fim)}, {"HA_RAZAO", std::string(razao)},
                             {"HA_MN_COD", std::string("355030")}, {"HA_UF_COD", std::string("35")},
                             {"HA_NO_ARQ_REMESSA", std::string("R")}});
        };
        // The municipal manager's register for CNES 1234567 changes name at 201201, so the January
        // reports must print HOSPITAL MUNICIPAL, never HOSPITAL ANTIGO.
        ha(kM, "1234567", "200801", "201112", "HOSPITAL ANTIGO");
        ha(kM, "1234567", "201201", "999999", "HOSPITAL MUNICIPAL");
        // Same CNES under the state manager with its own name; the expected pages show each
        // manager's name under its own pages.
        ha(kE, "1234567", "200801", "999999", "HOSPITAL ESTADUAL");
        ha(kM, "7654321", "200801", "999999", "HOSPITAL PEQUENO");
        auto prestador = [&](const std::string& g, const std::string& doc, const char* nome) {
            insert("TB_PRESTADOR", {{"PREST_OE_GESTOR", g}, {"PREST_IDENT", std::string("3")}, {"PREST_DOC", "0" + doc},
                                    {"PREST_CMPT_INI", std::string("200801")}, {"PREST_CMPT_FIM", std::string("999999")},
                                    {"PREST_DESCRICAO", std::string(nome)}, {"PREST_NO_ARQ_REMESSA", std::string("R")}});
        };
        // kA is registered under both managers with different names: FORNECEDOR ALFA on municipal
        // pages, ALFA ESTADUAL on state pages.
        prestador(kM, kA, "FORNECEDOR ALFA");
        prestador(kE, kA, "ALFA ESTADUAL");
        prestador(kM, kB, "FORNECEDOR BETA");
        // Code descriptions the LAIH66 headers show: table 0025 for complexity, 0004 for
        // financing, 0013 for the FAEC type, e.g. "FINANCIAMENTO: FAEC | TIPO
        // FINANC:ESTRATÉGICOS".
        auto codigo = [&](const char* tab, const char* item, const char* desc) {
            insert("TB_C_D", {{"C_D_COD_TAB", std::string(tab)}, {"C_D_COD_ITEM", std::string(item)},
                              {"C_D_CMPT_INI", std::string("200801")}, {"C_D_CMPT_FIM", std::string("999999")},
                              {"C_D_DESCRICAO", std::string(desc)}});
        };
        codigo("0025", "03", "ALTA COMPLEXIDADE");
        codigo("0004", "04", "FAEC");
        codigo("0004", "06", "MAC");
        codigo("0013", "040001", "ESTRATÉGICOS");
        auto proc = [&](const char* cod, const char* nome) {
            insert("TU_PROCEDIMENTO", {{"CO_PROCEDIMENTO", std::string(cod)}, {"NO_PROCEDIMENTO", std::string(nome)},
                                       {"DT_INICIO_VIGENCIA", std::string("200801")},
                                       {"DT_FIM_VIGENCIA", std::string("999999")}});
        };
        proc("0408010010", "ARTROPLASTIA TOTAL");
        proc("0702030015", "PRÓTESE ALFA");
        proc("0702040010", "ÓRTESE BETA");
        proc("0701010029", "MATERIAL GAMA");

        // The state manager: an AIH of FAEC financing and one of MAC, both at CNES 1234567.
        aih(kE, 1, kMes, kN1, "1234567");
        linha(kE, 1, kMes, kN1, "1234567", {1, "0408010010", 900, "", "0000", ""});
        linha(kE, 1, kMes, kN1, "1234567", {2, "0702030015", 777, kA, "0000", "000888"});
        aih(kE, 2, kMes, kN2, "1234567");
        // Financing "04" with FAEC type "040001"; this AIH's page prints before the MAC one
        // although its number is higher.
        linha(kE, 2, kMes, kN2, "1234567", {1, "0702040010", 55.5, kA, "0000", "000555", "04", "040001"});
        // The municipal manager: the same AIH number and sequence at the same CNES, with the same
        // item on the same line as the state manager's; an item with and without contract; an
        // invoice of zeros; an item of another subgroup without invoice; an item of value 0.
        aih(kM, 1, kMes, kN1, "1234567");
        linha(kM, 1, kMes, kN1, "1234567", {1, "0408010010", 800, "", "0000", ""});
        // Quantity 2 prints in the Qtd column of LAIH66; invoice "000123" prints as "123".
        linha(kM, 1, kMes, kN1, "1234567", {2, "0702030015", 1234.5, kA, "0000", "000123", "06", "000000", 2});
        // Contract "0123" marks the line SIM in LAIH67 and counts under Com Contrato in LAIH68;
        // its all-zero invoice prints empty after the slash.
        linha(kM, 1, kMes, kN1, "1234567", {3, "0702040010", 100, kA, "0123", "000000"});
        // Subgroup 01 with no invoice: it appears in LAIH67 and LAIH68 (group 07) but not in
        // LAIH66, which prints subgroup 02 lines only.
        linha(kM, 1, kMes, kN1, "1234567", {4, "0701010029", 50, kA, "0000", ""});
        // Value 0 is left out of LAIH66. In LAIH67 it merges with the 1234,50 line of the same
        // code without contract, which stays at 1.234,50.
        linha(kM, 1, kMes, kN1, "1234567", {5, "0702030015", 0, kA, "0000", "000077"});
        // Municipal totals at 1234567: 50 + 1234,50 + 0 + 100 + 10 = 1394,50 in all; without
        // contract 50 + 1234,50 = 1284,50; with contract 100 + 10 = 110,00.
        linha(kM, 1, kMes, kN1, "1234567", {6, "0702030015", 10, kA, "0123", "0000042"});
        // A supplier with contract lines only, at another hospital.
        aih(kM, 2, kMes, kN3, "7654321");
        // Supplier kB has this contract line only, so LAIH68 prints R$ 0,00 for it without
        // contract.
        linha(kM, 2, kMes, kN3, "7654321", {1, "0702030015", 300, kB, "0123", "4567"});
        // Not in the report: a rejected AIH, and the next month.
        aih(kM, 3, kMes, "3512100012347", "1234567", "1");
        // Rejected (situation "1"): its 999 appears in no report.
        linha(kM, 3, kMes, "3512100012347", "1234567", {1, "0702030015", 999, kA, "0000", "1"});
        aih(kM, 1, "201202", "3512200012345", "1234567");
        // Next month's row; a run for kMes must not pick up its 5000.
        linha(kM, 1, "201202", "3512200012345", "1234567", {1, "0702030015", 5000, kA, "0000", "9"});
        s.commit();
    }

    // An empty manager, municipality or hospital leaves that part of the selection unset; the
    // month defaults to the concluded one.
    RunResult run(const std::string& code, const std::string& g = "", const std::string& mun = "",
                  const std::string& cnes = "", const std::string& cmpt = kMes) {
        RunContext ctx{s};
        ctx.selection.cmpt = cmpt;
        if (!g.empty()) ctx.selection.gestor = {g, true};
        if (!mun.empty()) ctx.selection.municipio = {mun, true};
        if (!cnes.empty()) ctx.selection.hospital = {cnes, true};
        ctx.cmptAberta = kAberta;
        ctx.caption = findReport(code)->hint;
        ctx.impressoEm = db::Timestamp{2012, 5, 2, 9, 0, 0, 0};
        return runReport(code, ctx);
    }

    // Each page's lines below the standard header: the texts at one height joined by " | ".
    static std::vector<std::vector<std::string>> paginas(const RunResult& r) {
        const auto& rep = std::get<PreparedReport>(r);
        std::vector<std::vector<std::string>> out;
        for (std::size_t p = 0; p < rep.pages.size(); ++p) {
            const Page page = rep.pages[p];
            std::vector<const TextItem*> items;
            for (const auto& item : page.items)
                if (const auto* t = std::get_if<TextItem>(&item); t && t->y >= kCabecalhoAltura) items.push_back(t);
            std::stable_sort(items.begin(), items.end(), [](const TextItem* a, const TextItem* b) {
                const double ya = std::round(a->y), yb = std::round(b->y);
                return ya != yb ? ya < yb : a->x < b->x;
            });
            std::vector<std::string> linhas;
            double y = -1;
            for (const auto* t : items) {
                // Each new page starts a fresh line list, so the first item always opens a line
                // even if its height rounds to -1.
                if (linhas.empty() || std::round(t->y) != y) linhas.emplace_back();
                else linhas.back() += " | ";
                y = std::round(t->y);
                linhas.back() += t->text;
            }
            out.push_back(std::move(linhas));
        }
        return out;
    }
};

// CNES, AIH, CNPJ and value/invoice formatting. Leading zeros and surrounding blanks are dropped
// before grouping. An all-zero or empty CNES prints "* ERRO *". The AIH's last digit follows a
// hyphen. CNPJs are padded to 14 digits. Values round to two decimals, so 1234567.891 gives
// "1234567,89".
TEST(OpmFormats, CodesAsTheReportShowsThem) {
    using namespace zav::reports::laih66;
    const struct {
        std::string cnes, esperado;
    } cnes[] = {{"1234567", "123.456-7"}, {"0001234", "123-4"}, {"0000000", "* ERRO *"},
                {"", "* ERRO *"},         {"  1234 ", "123-4"}, {"0100000", "10.000-0"}};
    for (const auto& c : cnes) EXPECT_EQ(cnesImpresso(c.cnes), c.esperado) << c.cnes;
    const struct {
        std::string aih, esperado;
    } aihs[] = {{"3512100012345", "351210001234-5"}, {"0000000000123", "12-3"}, {"123", "12-3"}};
    for (const auto& a : aihs) EXPECT_EQ(aihImpressa(a.aih), a.esperado) << a.aih;
    const struct {
        std::string doc, esperado;
    } docs[] = {{"12345678000195", "12.345.678/0001-95"}, {"345678000195", "00.345.678/0001-95"},
                {"", "00.000.000/0000-00"}};
    for (const auto& d : docs) EXPECT_EQ(cnpjImpresso(d.doc), d.esperado) << d.doc;
    const struct {
        double valor;
        std::string nota, esperado;
    } notas[] = {{1234.5, "000123", "1234,50 / 123"}, {100, "000000", "100,00 / "}, {0.05, "4567 ", "0,05 / 4567"},
                 {1234567.891, "", "1234567,89 / "}};
    for (const auto& n : notas) EXPECT_EQ(valorENota(n.valor, n.nota), n.esperado) << n.nota;
}

// LAIH66 with no selection: one page per manager, financing and hospital context, each with its
// header lines before its AIH and item lines.
TEST_F(Opm, ProcedimentoPorOrtese) {
    const auto r = run("LAIH66");
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
    EXPECT_EQ(std::get<PreparedReport>(r).setup.orientation, Orientation::Landscape);
    const std::string colunas1 = "CNPJ/CNES | Núm AIH | Proc Princ / | Procedimento Principal /";
    const std::string colunas2 = "Produto   | Qtd | Produto | Fornecedor | Valor / Nota Fiscal";
    auto cabecalho = [&](const std::string& g, const std::string& fin, const std::string& faec,
                         const std::string& estab) {
        return std::vector<std::string>{"Gestor: " + g, "São Paulo | São Paulo",
                                        "COMPLEXIDADE: ALTA COMPLEXIDADE | FINANCIAMENTO: " + fin + " | TIPO FINANC:" + faec,
                                        "Estabelecimento:" + estab, colunas1, colunas2};
    };
    auto pagina = [&](std::vector<std::string> cab, std::vector<std::string> linhas) {
        cab.insert(cab.end(), linhas.begin(), linhas.end());
        return cab;
    };
    // Main procedure columns shared by every AIH line of the fixture.
    const std::string aih = " | 0408010010 | ARTROPLASTIA TOTAL";
    // One page per context, the state manager first; its FAEC AIH before its MAC one. The
    // municipal manager's AIH shares number, CNES, line and item with the state manager's last
    // line and still prints, under its own manager, hospital name and invoices.
    const std::vector<std::vector<std::string>> esperado = {
        pagina(cabecalho("E355030000 - SECRETARIA ESTADUAL", "FAEC", "ESTRATÉGICOS", "123.456-7 HOSPITAL ESTADUAL"),
               {"351210001239-9" + aih,
                "12.345.678/0001-95 | 0702040010 | 1 | ÓRTESE BETA | ALFA ESTADUAL | 55,50 / 555"}),
        pagina(cabecalho("E355030000 - SECRETARIA ESTADUAL", "MAC", "", "123.456-7 HOSPITAL ESTADUAL"),
               {"351210001234-5" + aih,
                "12.345.678/0001-95 | 0702030015 | 1 | PRÓTESE ALFA | ALFA ESTADUAL | 777,00 / 888"}),
        pagina(cabecalho("M355030000 - SECRETARIA MUNICIPAL", "MAC", "", "123.456-7 HOSPITAL MUNICIPAL"),
               {"351210001234-5" + aih,
                "12.345.678/0001-95 | 0702030015 | 2 | PRÓTESE ALFA | FORNECEDOR ALFA | 1234,50 / 123",
                "12.345.678/0001-95 | 0702030015 | 1 | PRÓTESE ALFA | FORNECEDOR ALFA | 10,00 / 42",
                "12.345.678/0001-95 | 0702040010 | 1 | ÓRTESE BETA | FORNECEDOR ALFA | 100,00 / "}),
        pagina(cabecalho("M355030000 - SECRETARIA MUNICIPAL", "MAC", "", "765.432-1 HOSPITAL PEQUENO"),
               {"351210001234-6" + aih,
                "98.765.432/0001-10 | 0702030015 | 1 | PRÓTESE ALFA | FORNECEDOR BETA | 300,00 / 4567"}),
    };
    EXPECT_EQ(paginas(r), esperado);

    // The selection: a manager, then its hospital; nothing for a hospital of another manager.
    const auto m = paginas(run("LAIH66", kM));
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m, (std::vector<std::vector<std::string>>{esperado[2], esperado[3]}));
    EXPECT_EQ(paginas(run("LAIH66", kM, "355030", "7654321")), (std::vector<std::vector<std::string>>{esperado[3]}));
    // The state manager has no AIH at 7654321, so the result is empty and shown in a box.
    const auto vazio = run("LAIH66", kE, "355030", "7654321");
    ASSERT_TRUE(std::holds_alternative<EmptyResult>(vazio));
    EXPECT_EQ(std::get<EmptyResult>(vazio).message, "Não há registros de Órteses e Próteses pagas.");
    EXPECT_TRUE(std::get<EmptyResult>(vazio).box);
}

// The open month that is not concluded reads the current tables, the invoices included.
TEST_F(Opm, OpenMonthReadsTheCurrentTables) {
    aih(kM, 1, kAberta, kN1, "7654321", "0", true);
    // Quantity 3 and invoice "0099" print as "3" and "99".
    linha(kM, 1, kAberta, kN1, "7654321", {2, "0702030015", 12.34, kB, "0000", "0099", "06", "000000", 3}, true);
    s.commit();
    const auto p = paginas(run("LAIH66", "", "", "", kAberta));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].back(), "98.765.432/0001-10 | 0702030015 | 3 | PRÓTESE ALFA | FORNECEDOR BETA | 12,34 / 99");
    const auto f = paginas(run("LAIH68", "", "", "", kAberta));
    ASSERT_EQ(f.size(), 1u);
    // No contract on the line, so its 12,34 shows under Sem Contrato and in the total.
    EXPECT_EQ(f[0].back(), "Total Gestor | R$ 12,34 | R$ 0,00 | R$ 12,34");
}

// LAIH67: one page per supplier and manager, items in code order under each AIH, with CNES,
// supplier and manager totals.
TEST_F(Opm, OpmPorFornecedor) {
    const auto r = run("LAIH67");
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
    EXPECT_EQ(std::get<PreparedReport>(r).setup.orientation, Orientation::Landscape);
    const std::string heads = "OPM | Valor | Contrato";
    // A page per supplier; the same item of an AIH with and without contract prints as two
    // lines; an item of value 0 adds to its line; the rejected AIH and the next month are out.
    const std::vector<std::vector<std::string>> esperado = {
        {"Fornecedor : 12345678000195 ALFA ESTADUAL", "GESTOR : E355030000 - SECRETARIA ESTADUAL",
         "CNES | 1234567 | HOSPITAL ESTADUAL", "AIH: | 3512100012345", heads,
         "0702030015 | PRÓTESE ALFA | R$ 777,00", "Total AIH: | R$ 777,00", "AIH: | 3512100012399", heads,
         "0702040010 | ÓRTESE BETA | R$ 55,50", "Total AIH: | R$ 55,50", "Total CNES | R$ 832,50",
         "Total Fornecedor | R$ 832,50", "Total do Gestor | R$ 832,50"},
        {"Fornecedor : 12345678000195 FORNECEDOR ALFA", "GESTOR : M355030000 - SECRETARIA MUNICIPAL",
         "CNES | 1234567 | HOSPITAL MUNICIPAL", "AIH: | 3512100012345", heads,
         "0701010029 | MATERIAL GAMA | R$ 50,00", "0702030015 | PRÓTESE ALFA | R$ 1.234,50",
         "0702030015 | PRÓTESE ALFA | R$ 10,00 | SIM", "0702040010 | ÓRTESE BETA | R$ 100,00 | SIM",
         "Total AIH: | R$ 1.394,50", "Total CNES | R$ 1.394,50", "Total Fornecedor | R$ 1.394,50"},
        {"Fornecedor : 98765432000110 FORNECEDOR BETA", "GESTOR : M355030000 - SECRETARIA MUNICIPAL",
         "CNES | 7654321 | HOSPITAL PEQUENO", "AIH: | 3512100012346", heads,
         "0702030015 | PRÓTESE ALFA | R$ 300,00 | SIM", "Total AIH: | R$ 300,00", "Total CNES | R$ 300,00",
         "Total Fornecedor | R$ 300,00", "Total do Gestor | R$ 1.694,50"},
    };
    EXPECT_EQ(paginas(r), esperado);

    // The municipal manager alone gives its two supplier pages, the manager total included.
    EXPECT_EQ(paginas(run("LAIH67", kM)), (std::vector<std::vector<std::string>>{esperado[1], esperado[2]}));
    // No state AIH at hospital 7654321, so the report returns its empty message.
    const auto vazio = run("LAIH67", kE, "355030", "7654321");
    ASSERT_TRUE(std::holds_alternative<EmptyResult>(vazio));
    EXPECT_EQ(std::get<EmptyResult>(vazio).message, "Não há valores.");
}

// LAIH68: per hospital, supplier and manager, the sums without contract, with contract and in all.
TEST_F(Opm, ValoresDeFornecedorPorCnes) {
    const auto r = run("LAIH68");
    ASSERT_TRUE(std::holds_alternative<PreparedReport>(r));
    EXPECT_EQ(std::get<PreparedReport>(r).setup.orientation, Orientation::Landscape);
    const std::string heads = "Sem Contrato | Com Contrato | Total";
    // A supplier with contract lines only prints R$ 0,00 without contract.
    const std::vector<std::vector<std::string>> esperado = {
        {"Fornecedor : 12345678000195 ALFA ESTADUAL", "GESTOR : E355030000 - SECRETARIA ESTADUAL", heads,
         "CNES | 1234567 | HOSPITAL ESTADUAL | R$ 832,50 | R$ 0,00 | R$ 832,50",
         "Total Fornecedor | R$ 832,50 | R$ 0,00 | R$ 832,50", "Total Gestor | R$ 832,50 | R$ 0,00 | R$ 832,50"},
        {"Fornecedor : 12345678000195 FORNECEDOR ALFA", "GESTOR : M355030000 - SECRETARIA MUNICIPAL", heads,
         "CNES | 1234567 | HOSPITAL MUNICIPAL | R$ 1.284,50 | R$ 110,00 | R$ 1.394,50",
         "Total Fornecedor | R$ 1.284,50 | R$ 110,00 | R$ 1.394,50"},
        {"Fornecedor : 98765432000110 FORNECEDOR BETA", "GESTOR : M355030000 - SECRETARIA MUNICIPAL", heads,
         "CNES | 7654321 | HOSPITAL PEQUENO | R$ 0,00 | R$ 300,00 | R$ 300,00",
         "Total Fornecedor | R$ 0,00 | R$ 300,00 | R$ 300,00", "Total Gestor | R$ 1.284,50 | R$ 410,00 | R$ 1.694,50"},
    };
    EXPECT_EQ(paginas(r), esperado);

    // A hospital chosen under its manager and municipality; a municipality chosen without a
    // manager is no restriction.
    EXPECT_EQ(paginas(run("LAIH68", kM, "355030", "7654321")),
              (std::vector<std::vector<std::string>>{
                  {esperado[2][0], esperado[2][1], heads, esperado[2][3], esperado[2][4],
                   "Total Gestor | R$ 0,00 | R$ 300,00 | R$ 300,00"}}));
    // Municipality "999999" with no manager gives the same pages as no selection.
    EXPECT_EQ(paginas(run("LAIH68", "", "999999")), esperado);
}

} // namespace
