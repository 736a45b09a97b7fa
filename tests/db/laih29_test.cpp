// "Demonstrativo de Procedência Analítico" on a small consolidated database with known figures:
// two managers numbering an AIH alike, an AIH whose lines carry two complexity/financing pairs, a
// line of half a real, an origin whose lines are all without value, a rejected AIH, two executing
// municipalities of one manager and the open month in the current tables; and the work table the
// runs share: keys, the rows each run removes and the rows it leaves to others.
#include "db/session.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih29/execucao.hpp"
#include "reports/laih29/procedencia_analitica.hpp"
#include "reports/registry.hpp"
#include "support/db_fixture.hpp"
#include "support/report_lines.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

using namespace zav;
using namespace zav::reports;
using test::lines::Aih;
using Linha = std::vector<std::string>;

const std::string kSP = "M355030000";
const std::string kE = "E355030000";
const std::string kMun = "355030", kOutro = "350950";
const std::string kAlfa = "2077485", kGama = "2080001";
const std::string kProc = "0303140151";

struct Pa {
    double valor;
    std::string complexidade, financiamento;
};

struct Caso {
    Aih aih;
    std::string origem;
    std::vector<Pa> linhas;
    bool historico = true;
};

class Analitico : public test::FullDatabaseTest {
protected:
    test::ScratchDir estacao;

    void SetUp() override {
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'N', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS SAO PAULO')", {{"c", kSP}});
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SES SAO PAULO')", {{"c", kE}});
        s.exec("delete from TB_MUN where MUN_COD in ('355030', '350950')");
        s.exec("insert into TB_MUN (MUN_COD, MUN_NOME, MUN_UF) values ('355030', 'SAO PAULO', '35')");
        s.exec("insert into TB_MUN (MUN_COD, MUN_NOME, MUN_UF) values ('350950', 'CAMPINAS', '35')");
        s.exec("delete from TB_UF where UF_COD = 35");
        s.exec("insert into TB_UF (UF_COD, UF_SIGLA, UF_NOME) values (35, 'SP', 'SAO PAULO')");
        test::lines::hospital(s, kSP, kAlfa, "HOSPITAL ALFA", kMun);
        test::lines::hospital(s, kSP, kGama, "HOSPITAL GAMA", kOutro);
        test::lines::hospital(s, kE, kAlfa, "HOSPITAL ESTADUAL ALFA", kMun);
        s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) "
               "values (:c, 'TRATAMENTO DE PNEUMONIAS OU INFLUENZA (GRIPE) EM ADULTOS', '200801', '999999')",
               {{"c", kProc}});

        const std::vector<Caso> casos = {
            // Two lines of one pair and one of another: two AIH lines, one AIH.
            {{kSP, 1, "201201", "3512100000001", kAlfa, kMun, kProc}, kMun, {{100, "02", "06"}, {50, "02", "06"}, {200, "03", "04"}}},
            // Half a real: a blank line whose value still counts.
            {{kSP, 2, "201201", "3512100000002", kAlfa, kMun, kProc}, kMun, {{0.50, "02", "04"}}},
            // Only lines without value: the origin is in the summary table alone.
            {{kSP, 3, "201201", "3512100000003", kAlfa, kMun, kProc}, kOutro, {{0, "02", "06"}}},
            // Rejected.
            {{kSP, 4, "201201", "3512100000004", kAlfa, kMun, kProc, "1"}, kMun, {{999, "02", "06"}}},
            // The manager's second executing municipality.
            {{kSP, 5, "201201", "3512100000005", kGama, kOutro, kProc}, kOutro, {{300, "03", "06"}}},
            // The other manager: the same AIH number and sequence.
            {{kE, 1, "201201", "3512100000001", kAlfa, kMun, kProc}, kMun, {{1000, "02", "06"}}},
            // The open month: history rows the current tables replace.
            {{kSP, 1, "201202", "3512100000099", kAlfa, kMun, kProc}, kMun, {{5000, "02", "06"}}},
            {{kSP, 1, "201202", "3512100000201", kAlfa, kMun, kProc}, kMun, {{42, "02", "06"}}, false},
        };
        for (const auto& c : casos) {
            test::lines::aih(s, c.aih, c.historico);
            s.exec(std::string("update ") + (c.historico ? "TB_HAIH" : "TB_AIH") +
                       " set AH_PACIENTE_LOGR_MUNICIPIO = :o where AH_OE_GESTOR = :g and AH_CMPT = :c and AH_SEQ = :s",
                   {{"o", c.origem}, {"g", c.aih.gestor}, {"c", c.aih.cmpt}, {"s", c.aih.seq}});
            std::int64_t i = 0;
            for (const auto& l : c.linhas) {
                test::lines::linha(s, c.aih, ++i, l.valor, c.historico);
                s.exec(std::string("update ") + (c.historico ? "TB_HPA" : "TB_PA") +
                           " set PA_COMPLEXIDADE = :x, PA_FINANCIAMENTO = :f where PA_OE_GESTOR = :g and PA_CMPT = :c "
                           "and PA_SEQ_PRINC = :s and PA_INDX = :i",
                       {{"x", l.complexidade}, {"f", l.financiamento}, {"g", c.aih.gestor}, {"c", c.aih.cmpt},
                        {"s", c.aih.seq}, {"i", i}});
            }
        }
        s.commit();
    }

    laih29::MemoriaDaEstacao memoria() const { return laih29::MemoriaDaEstacao(estacao / "execucoes"); }

    RunResult roda(const Selection& sel) {
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.cmptAberta = "201202";
        ctx.caption = "Demonstrativo de Procedência Analítico";
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        return runReport(laih29::definicao([this] { return memoria(); }), ctx);
    }

    std::vector<test::lines::Line> linhas(const std::string& cmpt, const std::string& gestor = {},
                                          const std::string& mun = {}, const std::string& cnes = {}) {
        Selection sel;
        sel.cmpt = cmpt;
        if (!gestor.empty()) sel.gestor = {gestor, true};
        if (!mun.empty()) sel.municipio = {mun, true};
        if (!cnes.empty()) sel.hospital = {cnes, true};
        const auto r = roda(sel);
        if (const auto* pr = std::get_if<PreparedReport>(&r)) return test::lines::linesOf(*pr);
        ADD_FAILURE() << "no pages";
        return {};
    }

    std::int64_t linhasDeTrabalho(const std::string& where = "1 = 1") {
        auto rs = s.query("select count(*) from TB_LAIH29 where " + where);
        rs.next();
        const auto n = rs.integer(0);
        rs.close();
        s.commit();
        return n;
    }

    static std::vector<Linha> textos(const std::vector<test::lines::Line>& l) {
        std::vector<Linha> out;
        for (const auto& x : l) out.push_back(x.texts);
        return out;
    }

    // Each expected line appears, in this order, among the printed ones.
    static void emOrdem(const std::vector<Linha>& impressas, const std::vector<Linha>& esperadas) {
        std::size_t i = 0;
        for (const auto& e : esperadas) {
            while (i < impressas.size() && impressas[i] != e) ++i;
            ASSERT_LT(i, impressas.size()) << "missing or out of order: " << ::testing::PrintToString(e);
            ++i;
        }
    }
};

const Linha kCabecalhoAih = {"Municipio / UF de ORIGEM", "AIH", "PROCEDIMENTO", "COMPLEX", "FINANC", "CNES EXECUTANTE",
                             "VALOR"};
const Linha kCabecalhoResumo = {"Municipio/UF de ORIGEM",   "TOTAL AIHS",
                                "MEDIA COMPLEXIDADE(MAC)",  "MEDIA COMPLEXIDADE(FAEC)",
                                "ALTA COMPLEXIDADE(MAC)",   "ALTA COMPLEXIDADE(FAEC)",
                                "TOTAL"};
const Linha kCabecalhoGestor = {"Municipio / UF de ORIGEM",  "TOTAL AIHS",
                                "MEDIA COMPLEXIDADE (MAC)",  "MEDIA COMPLEXIDADE (FAEC)",
                                "ALTA COMPLEXIDADE (MAC)",   "ALTA COMPLEXIDADE(FAEC)",
                                "TOTAL"};
// The procedure as a line prints it: code and the first 30 characters of its name.
const std::string kProcLinha = kProc + " - TRATAMENTO DE PNEUMONIAS OU IN…";

TEST_F(Analitico, AihLinesSubtotalsSummaryAndTotals) {
    const auto impressas = linhas("201201");
    const auto l = textos(impressas);
    const std::string sp = "355030 SAO PAULO / SP", cps = "350950 CAMPINAS / SP";
    emOrdem(l, {
                   {"Gestor: " + kE + " - SES SAO PAULO"},
                   {"MUNICIPIO EXECUTANTE : SAO PAULO"},
                   kCabecalhoAih,
                   // The other manager's AIH of the same number and sequence keeps its own line.
                   {sp, "3512100000001", kProcLinha, "MEDIA", "MAC", kAlfa + " - HOSPITAL ESTADUAL AL…", "1.000,00"},
                   {"QTD TOTAL DE AIH", "1"},
                   {"VALOR TOTAL DE MEDIA COMPLEXIDADE (MAC)", "1.000,00"},
                   {"TOTAL DO MUNICIPIO DE ORIGEM", "1.000,00"},
                   kCabecalhoResumo,
                   {"SAO PAULO / SP", "1", "1.000,00", "0,00", "0,00", "0,00", "1.000,00"},
                   {"TOTAL DO MUNICIPIO EXECUTANTE", "1", "1.000,00", "0,00", "0,00", "0,00", "1.000,00"},
                   {"TOTAL DO GESTOR:"},
                   kCabecalhoGestor,
                   {"SES SAO PAULO", "1", "R$ 1.000,00", "R$ 0,00", "R$ 0,00", "R$ 0,00", "R$ 1.000,00"},

                   {"Gestor: " + kSP + " - SMS SAO PAULO"},
                   {"MUNICIPIO EXECUTANTE : CAMPINAS"},
                   {cps, "3512100000005", kProcLinha, "ALTA", "MAC", kGama + " - HOSPITAL GAMA", "300,00"},
                   {"QTD TOTAL DE AIH", "1"},
                   {"VALOR TOTAL DE ALTA COMPLEXIDADE (MAC)", "300,00"},
                   {"TOTAL DO MUNICIPIO DE ORIGEM", "300,00"},
                   kCabecalhoResumo,
                   {"CAMPINAS / SP", "1", "0,00", "0,00", "300,00", "0,00", "300,00"},
                   {"TOTAL DO MUNICIPIO EXECUTANTE", "1", "0,00", "0,00", "300,00", "0,00", "300,00"},

                   {"MUNICIPIO EXECUTANTE : SAO PAULO"},
                   // AIH 1: one line per complexity/financing pair, its two MAC lines summed.
                   {sp, "3512100000001", kProcLinha, "MEDIA", "MAC", kAlfa + " - HOSPITAL ALFA", "150,00"},
                   {sp, "3512100000001", kProcLinha, "ALTA", "FAEC", kAlfa + " - HOSPITAL ALFA", "200,00"},
                   // AIH 1 counted once; AIH 2's blank line of 0,50 counted and summed.
                   {"QTD TOTAL DE AIH", "2"},
                   {"VALOR TOTAL DE MEDIA COMPLEXIDADE (MAC)", "150,00"},
                   {"VALOR TOTAL DE MEDIA COMPLEXIDADE (FAEC)", "0,50"},
                   {"VALOR TOTAL DE ALTA COMPLEXIDADE (FAEC)", "200,00"},
                   {"TOTAL DO MUNICIPIO DE ORIGEM", "350,50"},
                   kCabecalhoResumo,
                   // An origin whose lines are all without value: in the summary alone, no count.
                   {"CAMPINAS / SP", "", "0,00", "0,00", "0,00", "0,00", "0,00"},
                   {"SAO PAULO / SP", "2", "150,00", "0,50", "0,00", "200,00", "350,50"},
                   {"TOTAL DO MUNICIPIO EXECUTANTE", "2", "150,00", "0,50", "0,00", "200,00", "350,50"},
                   {"TOTAL DO GESTOR:"},
                   kCabecalhoGestor,
                   {"SMS SAO PAULO", "3", "R$ 150,00", "R$ 0,50", "R$ 300,00", "R$ 200,00", "R$ 650,50"},
               });
    // Exactly the four AIH lines above: no line for the 0,50 one, none for the origin without
    // values, none for the rejected AIH; no subtotal without lines of its kind.
    std::size_t aihLines = 0, altaMac = 0;
    for (const auto& x : l) {
        if (x.size() == 7 && (x.front() == sp || x.front() == cps)) ++aihLines;
        for (const auto& t : x) {
            EXPECT_NE(t, "999,00");
            EXPECT_NE(t, "5.000,00");
        }
        if (!x.empty() && x.front() == "VALOR TOTAL DE ALTA COMPLEXIDADE (MAC)") ++altaMac;
    }
    EXPECT_EQ(aihLines, 4u);
    EXPECT_EQ(altaMac, 1u);  // CAMPINAS's; SAO PAULO has no line of that pair

    // A manager's first executing municipality shares its page; every other one starts a page.
    std::vector<std::pair<std::string, std::size_t>> paginas;
    for (const auto& x : impressas)
        if (!x.texts.empty() &&
            (x.texts.front().rfind("Gestor: ", 0) == 0 || x.texts.front().rfind("MUNICIPIO EXECUTANTE", 0) == 0))
            paginas.emplace_back(x.texts.front(), x.page);
    EXPECT_EQ(paginas, (std::vector<std::pair<std::string, std::size_t>>{
                           {"Gestor: " + kE + " - SES SAO PAULO", 0},
                           {"MUNICIPIO EXECUTANTE : SAO PAULO", 0},
                           {"Gestor: " + kSP + " - SMS SAO PAULO", 1},
                           {"MUNICIPIO EXECUTANTE : CAMPINAS", 1},
                           {"MUNICIPIO EXECUTANTE : SAO PAULO", 2},
                       }));
}

// The blank line of an AIH line of 0,50 (the origin's last, by AIH number) still takes its room:
// two lines between the last AIH line printed and the count under the origin.
TEST_F(Analitico, HalfARealLineStaysBlankButTakesItsRoom) {
    Selection sel;
    sel.cmpt = "201201";
    sel.gestor = {kSP, true};
    sel.municipio = {kMun, true};
    const auto r = roda(sel);
    const auto* pr = std::get_if<PreparedReport>(&r);
    ASSERT_NE(pr, nullptr);
    ASSERT_EQ(pr->pages.size(), 1u);
    double yUltima = -1, yQtd = -1, yPrimeira = -1;
    for (const auto& item : pr->pages[0].items)
        if (const auto* t = std::get_if<TextItem>(&item)) {
            if (t->text == "3512100000001") (yPrimeira < 0 ? yPrimeira : yUltima) = t->y;
            if (t->text == "QTD TOTAL DE AIH") yQtd = t->y;
        }
    ASSERT_GT(yPrimeira, 0);
    ASSERT_GT(yUltima, yPrimeira);
    const double linha = yUltima - yPrimeira;
    EXPECT_DOUBLE_EQ(yQtd - yUltima, 2 * linha);
}

TEST_F(Analitico, SelectionsAndTheTablesOfTheMonth) {
    struct {
        const char* nome;
        std::string cmpt, gestor, mun, cnes;
        std::vector<Linha> gestores;  // each manager's total line, in order
    } casos[] = {
        {"concluded month, all managers", "201201", "", "", "",
         {{"SES SAO PAULO", "1", "R$ 1.000,00", "R$ 0,00", "R$ 0,00", "R$ 0,00", "R$ 1.000,00"},
          {"SMS SAO PAULO", "3", "R$ 150,00", "R$ 0,50", "R$ 300,00", "R$ 200,00", "R$ 650,50"}}},
        {"municipal manager", "201201", kSP, "", "",
         {{"SMS SAO PAULO", "3", "R$ 150,00", "R$ 0,50", "R$ 300,00", "R$ 200,00", "R$ 650,50"}}},
        {"municipal manager, other municipality", "201201", kSP, kOutro, "",
         {{"SMS SAO PAULO", "1", "R$ 0,00", "R$ 0,00", "R$ 300,00", "R$ 0,00", "R$ 300,00"}}},
        {"municipal manager, hospital", "201201", kSP, kMun, kAlfa,
         {{"SMS SAO PAULO", "2", "R$ 150,00", "R$ 0,50", "R$ 0,00", "R$ 200,00", "R$ 350,50"}}},
        {"state manager, shared CNES", "201201", kE, kMun, kAlfa,
         {{"SES SAO PAULO", "1", "R$ 1.000,00", "R$ 0,00", "R$ 0,00", "R$ 0,00", "R$ 1.000,00"}}},
        {"municipality without a manager restricts nothing", "201201", "", kOutro, "",
         {{"SES SAO PAULO", "1", "R$ 1.000,00", "R$ 0,00", "R$ 0,00", "R$ 0,00", "R$ 1.000,00"},
          {"SMS SAO PAULO", "3", "R$ 150,00", "R$ 0,50", "R$ 300,00", "R$ 200,00", "R$ 650,50"}}},
        {"open month reads the current tables", "201202", "", "", "",
         {{"SMS SAO PAULO", "1", "R$ 42,00", "R$ 0,00", "R$ 0,00", "R$ 0,00", "R$ 42,00"}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Selection sel;
        sel.cmpt = c.cmpt;
        if (!c.gestor.empty()) sel.gestor = {c.gestor, true};
        if (!c.mun.empty()) sel.municipio = {c.mun, true};
        if (!c.cnes.empty()) sel.hospital = {c.cnes, true};
        const auto r = roda(sel);
        const auto* pr = std::get_if<PreparedReport>(&r);
        ASSERT_NE(pr, nullptr);
        std::vector<Linha> gestores;
        for (const auto& x : textos(test::lines::linesOf(*pr)))
            if (x.size() == 7 && x[2].rfind("R$ ", 0) == 0) gestores.push_back(x);
        EXPECT_EQ(gestores, c.gestores);
        EXPECT_EQ(linhasDeTrabalho(), 0);
    }
}

TEST_F(Analitico, MonthWithoutValuesGivesTheEmptyAnswer) {
    Selection sel;
    sel.cmpt = "201203";
    const auto r = roda(sel);
    const auto* e = std::get_if<EmptyResult>(&r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->message, "Não há valores.");
    EXPECT_TRUE(e->box);
    EXPECT_EQ(linhasDeTrabalho(), 0);
}

// What a run finds in the work table: rows of runs started more than a day earlier and of this
// station's killed runs go; rows of runs still going (another station's, another of this
// program's) stay and never print.
TEST_F(Analitico, RunRemovesStaleRowsAndKeepsThoseOfRunsStillGoing) {
    db::Timestamp agora;
    std::string banco;
    {
        auto rs = s.query("select current_timestamp, m.mon$database_name from rdb$database cross join mon$database m");
        ASSERT_TRUE(rs.next());
        agora = rs.timestamp(0);
        banco = util::trim(rs.text(1));
        rs.close();
        s.commit();
    }
    const std::string antiga = laih29::chave({2020, 1, 1, 8, 0, 0, 0}, 5);
    const std::string legada = "20120328100500";
    const std::string outraEstacao = laih29::chave(agora, 999999);
    const std::string morta = laih29::chave(agora, 888888);
    const std::string irma = laih29::chave(agora, 777777);
    for (const auto& k : {antiga, legada, outraEstacao, morta, irma})
        s.exec("insert into TB_LAIH29 values ('0', '1', :g, '355030', '355030', '3512100000001', :h, '201201', :p, "
               "'02', '06', 1, 77777, :k)",
               {{"g", kSP}, {"h", kAlfa}, {"p", kProc}, {"k", k}});
    s.commit();
    {
        // This station's runs: one of a program that ended, one of this program still going.
        std::ofstream f(estacao / "execucoes");
        f << banco << "\t99999999\t" << morta << "\n" << banco << "\t" << ::getpid() << "\t" << irma << "\n";
    }

    const auto l = textos(linhas("201201", kSP));
    for (const auto& x : l)
        for (const auto& t : x) EXPECT_EQ(t.find("77.777"), std::string::npos) << t;

    struct {
        const std::string& chave;
        std::int64_t ficam;
    } casos[] = {{antiga, 0}, {legada, 0}, {morta, 0}, {outraEstacao, 1}, {irma, 1}};
    for (const auto& c : casos)
        EXPECT_EQ(linhasDeTrabalho("LAIH29_TIMESTAMP = '" + c.chave + "'"), c.ficam) << c.chave;
    EXPECT_EQ(linhasDeTrabalho(), 2);
    // The station forgot the ended program's run and its own, and keeps the one still going.
    std::ifstream f(estacao / "execucoes");
    std::string conteudo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(conteudo, banco + "\t" + std::to_string(::getpid()) + "\t" + irma + "\n");
}

TEST(Laih29Chave, KeysAreUniqueOrderedByTimeAndAgeByTheDay) {
    const db::Timestamp t{2012, 3, 28, 10, 5, 7, 0};
    const std::string k = laih29::chave(t, 123456);
    ASSERT_EQ(k.size(), 14u);
    EXPECT_EQ(k.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << k;
    const struct {
        const char* nome;
        db::Timestamp inicio;
        std::uint64_t transacao;
        bool antes;  // sorts before k
    } casos[] = {
        {"same second, earlier transaction", t, 123455, true},
        {"same second, later transaction", t, 123457, false},
        {"a second earlier, a much later transaction", {2012, 3, 28, 10, 5, 6, 0}, 99999999, true},
        {"a second later, an earlier transaction", {2012, 3, 28, 10, 5, 8, 0}, 1, false},
        {"across a month's end", {2012, 2, 29, 23, 59, 59, 0}, 5000000, true},
    };
    for (const auto& c : casos) {
        const std::string o = laih29::chave(c.inicio, c.transacao);
        EXPECT_NE(o, k) << c.nome;
        EXPECT_EQ(o < k, c.antes) << c.nome << " " << o << " " << k;
    }
    // A day's limit: runs started more than 24 hours earlier fall below it, later ones do not,
    // nor does the run itself; the older stamps of digits fall below it too.
    const std::string limite = laih29::limiteDeUmDia(t);
    EXPECT_LT(laih29::chave({2012, 3, 27, 10, 5, 6, 0}, 4000000000ULL), limite);
    EXPECT_GE(laih29::chave({2012, 3, 27, 10, 5, 8, 0}, 0), limite);
    EXPECT_GE(k, limite);
    EXPECT_LT(std::string("20120328100507"), limite);
}

} // namespace
