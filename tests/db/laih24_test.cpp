// The procedure-list reports on a small consolidated database with known figures: LAIH24 counts
// each approved admission whose principal procedure is listed once, as FAEC or MAC by the
// admission's financing, and values it with all its procedure lines; LAIH26 takes the listed
// lines themselves, by the line's own financing, with the quantity only for lines of team
// position 0 or 1 that came with the admission. Two managers share a CNES and a sequence number,
// another month reuses a sequence, the closed month reads the history tables and the open one the
// current tables; a definition written straight into the table holding SQL is refused before any
// statement of the report is prepared.
#include "db/session.hpp"
#include "db/statement.hpp"
#include "reports/definicoes/definicoes.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih24/busca_procedimentos.hpp"
#include "reports/registry.hpp"
#include "support/db_fixture.hpp"
#include "support/report_lines.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav;
using namespace zav::reports;
using definicoes::Familia;
using test::lines::Aih;

const std::string kSP = "M355030000";
const std::string kE = "E355030000";
const std::string kMun = "355030";
const std::string kAlfa = "2077485", kBeta = "2077396";
const std::string kP1 = "0415010012", kP2 = "0301060088", kP3 = "0201010569";

using Linha = std::vector<std::string>;

// A procedure line with the columns LAIH26 reads.
struct Pa {
    std::string proc;
    double valor;
    std::string financiamento = "06";
    std::string equipe = "0";
    std::string origem = "1";
    std::int64_t qtd = 1;
};

class ProcedimentosConfiguraveis : public test::FullDatabaseTest {
protected:
    void SetUp() override {
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'N', '1')");
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201203', 'S', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS SAO PAULO')", {{"c", kSP}});
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SES SAO PAULO')", {{"c", kE}});
        test::lines::hospital(s, kSP, kAlfa, "HOSPITAL ALFA", kMun);
        test::lines::hospital(s, kSP, kBeta, "HOSPITAL BETA", kMun);
        test::lines::hospital(s, kE, kAlfa, "HOSPITAL ESTADUAL ALFA", kMun);
        procedimento(kP1, "CIRURGIA UM");
        procedimento(kP2, "CONSULTA DOIS");
        procedimento(kP3, "EXAME TRES");

        // 201201, concluded: the history tables.
        add({kSP, 1, "201201", "3512100000001", kAlfa, kMun, kP1, "0", "04"},
            {{kP1, 100.00, "04", "0", "1", 1}, {kP3, 50.25, "06", "1", "1", 2}});
        add({kSP, 2, "201201", "3512100000002", kAlfa, kMun, kP1}, {{kP1, 10.00, "06", "2", "1", 3}});
        add({kSP, 3, "201201", "3512100000003", kAlfa, kMun, kP3}, {{kP1, 7.00, "06", "1", "2", 1}, {kP3, 1.00}});
        add({kSP, 4, "201201", "3512100000004", kAlfa, kMun, kP2, "1"}, {{kP2, 999.00}});  // rejected
        add({kSP, 5, "201201", "3512100000005", kBeta, kMun, kP2}, {{kP2, 20.00, "04", "0", "1", 4}});
        // The state manager: the same CNES and the same sequences as the municipal one.
        add({kE, 1, "201201", "3512100000101", kAlfa, kMun, kP1}, {{kP1, 30.00, "06", "0", "1", 1}});
        add({kE, 2, "201201", "3512100000102", kAlfa, kMun, kP2, "0", "04"}, {{kP2, 5.00, "04", "1", "1", 1}});
        // 201203, concluded, reuses sequence 1.
        add({kSP, 1, "201203", "3512100000301", kAlfa, kMun, kP1, "0", "04"}, {{kP1, 5000.00, "04"}});
        // 201202, the open month: the current tables.
        add({kSP, 1, "201202", "3512100000201", kAlfa, kMun, kP1}, {{kP1, 42.00}}, false);

        definicoes::gravar(s, Familia::Laih24, "TESTE", {kP1, kP2});
        definicoes::gravar(s, Familia::Laih26, "TESTE", {kP1, kP2});
    }

    void procedimento(const std::string& cod, const std::string& nome) {
        s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) "
               "values (:c, :n, '200801', '999999')",
               {{"c", cod}, {"n", nome}});
    }

    void add(const Aih& a, const std::vector<Pa>& linhas, bool historico = true) {
        test::lines::aih(s, a, historico);
        std::int64_t i = 0;
        for (const auto& l : linhas)
            s.exec(std::string("insert into ") + (historico ? "TB_HPA" : "TB_PA") +
                       " (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, PA_PROCEDIMENTO, PA_VALOR, "
                       "PA_FINANCIAMENTO, PA_PF_EQUIPE, PA_IND_ORIGEM, PA_PROCEDIMENTO_QTD, PA_NO_ARQ_REMESSA) values "
                       "(:g, :s, :i, :c, :n, :h, :p, :v, :f, :e, :o, :q, 'R')",
                   {{"g", a.gestor}, {"s", a.seq}, {"i", ++i}, {"c", a.cmpt}, {"n", a.num}, {"h", a.cnes},
                    {"p", l.proc}, {"v", l.valor}, {"f", l.financiamento}, {"e", l.equipe}, {"o", l.origem},
                    {"q", l.qtd}});
    }

    RunResult run(const std::string& code, Selection sel, const std::string& titulo = "TESTE",
                  AdvancedFilter filtro = {}) {
        RunContext ctx{s};
        ctx.selection = sel;
        ctx.cmptAberta = "201202";
        ctx.caption = "legenda do menu";
        ctx.filtro = filtro;
        ctx.options.set("definicao", titulo);
        ctx.impressoEm = db::Timestamp{2012, 3, 28, 10, 5, 0, 0};
        return runReport(code, ctx);
    }

    // The printed procedure lines and totals, in print order.
    std::vector<Linha> linhas(const std::string& code, Selection sel, const std::string& titulo = "TESTE",
                              AdvancedFilter filtro = {}) {
        const auto r = run(code, sel, titulo, filtro);
        EXPECT_TRUE(std::holds_alternative<PreparedReport>(r));
        std::vector<Linha> out;
        if (const auto* pr = std::get_if<PreparedReport>(&r))
            for (const auto& l : test::lines::linesOf(*pr)) {
                const std::string& t = l.texts.front();
                if ((t.size() == 10 && t.find_first_not_of("0123456789") == std::string::npos) ||
                    t.rfind("Total", 0) == 0)
                    out.push_back(l.texts);
            }
        return out;
    }
};

Selection selecao(const std::string& cmpt, const std::string& g = {}, const std::string& m = {},
                  const std::string& h = {}) {
    Selection s;
    s.cmpt = cmpt;
    if (!g.empty()) s.gestor = {g, true};
    if (!m.empty()) s.municipio = {m, true};
    if (!h.empty()) s.hospital = {h, true};
    return s;
}

// LAIH24: the admission counts once in the class of its own financing; its value is every line it
// has (the secondary EXAME TRES of sequence 1 too); the admission whose principal is not listed,
// the rejected one, the other manager's admissions of the same sequence and the other months'
// stay out.
TEST_F(ProcedimentosConfiguraveis, PrincipalProcedureTotalsOfTheMonth) {
    const std::vector<Linha> esperadas = {
        // The state manager first.
        {kP2, "CONSULTA DOIS", "1", "5,00", "0", "0,00"},
        {kP1, "CIRURGIA UM", "0", "0,00", "1", "30,00"},
        {"Total CNES", "1", "5,00", "1", "30,00"},
        {"Total Municipio ", "1", "5,00", "1", "30,00"},
        {"Total Gestor", "1", "5,00", "1", "30,00"},
        // The municipal manager: BETA (2077396), then ALFA.
        {kP2, "CONSULTA DOIS", "0", "0,00", "1", "20,00"},
        {"Total CNES", "0", "0,00", "1", "20,00"},
        {kP1, "CIRURGIA UM", "1", "150,25", "1", "10,00"},
        {"Total CNES", "1", "150,25", "1", "10,00"},
        {"Total Municipio ", "1", "150,25", "2", "30,00"},
        {"Total Gestor", "1", "150,25", "2", "30,00"},
    };
    EXPECT_EQ(linhas("LAIH24A", selecao("201201")), esperadas);

    const auto pr = std::get<PreparedReport>(run("LAIH24A", selecao("201201")));
    ASSERT_EQ(pr.pages.size(), 2u);
    EXPECT_EQ(pr.title, "TESTE");  // the definition's title, not the menu's
    const auto p2 = pr.texts(1);
    for (const std::string& t : {"Gestor: " + kSP + " - SMS SAO PAULO", "Municipio : " + kMun + " - São Paulo",
                                std::string("CNES : "), kAlfa, std::string("HOSPITAL ALFA"), std::string("FAEC"),
                                std::string("MAC"), std::string("Qtde"), std::string("Procedimento "),
                                std::string("Descrição "), std::string("TESTE")})
        EXPECT_NE(std::find(p2.begin(), p2.end(), t), p2.end()) << t;
    const auto p1 = pr.texts(0);
    EXPECT_NE(std::find(p1.begin(), p1.end(), "HOSPITAL ESTADUAL ALFA"), p1.end());
}

// LAIH26: the listed lines by their own financing; quantities only of team position 0 or 1 with
// origin 1 (sequence 2's line is position 2, sequence 3's came from elsewhere: values only).
TEST_F(ProcedimentosConfiguraveis, PerformedProceduresOfTheMonth) {
    const std::vector<Linha> esperadas = {
        {kP2, "CONSULTA DOIS", "1", "5,00", "0", "0,00"},
        {kP1, "CIRURGIA UM", "0", "0,00", "1", "30,00"},
        {"Total CNES", "1", "5,00", "1", "30,00"},
        {"Total Municipio ", "1", "5,00", "1", "30,00"},
        {"Total Gestor", "1", "5,00", "1", "30,00"},
        {kP2, "CONSULTA DOIS", "4", "20,00", "0", "0,00"},
        {"Total CNES", "4", "20,00", "0", "0,00"},
        {kP1, "CIRURGIA UM", "1", "100,00", "0", "17,00"},
        {"Total CNES", "1", "100,00", "0", "17,00"},
        {"Total Municipio ", "5", "120,00", "0", "17,00"},
        {"Total Gestor", "5", "120,00", "0", "17,00"},
    };
    EXPECT_EQ(linhas("LAIH26A", selecao("201201")), esperadas);

    // Without a filter the page footer reads "FILTRO : " alone; with one, its description, and
    // the filter narrows the admissions (over the history tables of the closed month).
    const auto sem = std::get<PreparedReport>(run("LAIH26A", selecao("201201")));
    for (std::size_t p = 0; p < sem.pages.size(); ++p) {
        const auto t = sem.texts(p);
        EXPECT_NE(std::find(t.begin(), t.end(), "FILTRO : "), t.end()) << p;
    }
    AdvancedFilter faec;
    faec.ativo = true;
    faec.sql = " tb_aih.ah_financiamento = '04' and ";
    faec.texto = "Financiamento = FAEC";
    const std::vector<Linha> filtradas = {
        {kP2, "CONSULTA DOIS", "1", "5,00", "0", "0,00"},
        {"Total CNES", "1", "5,00", "0", "0,00"},
        {"Total Municipio ", "1", "5,00", "0", "0,00"},
        {"Total Gestor", "1", "5,00", "0", "0,00"},
        {kP1, "CIRURGIA UM", "1", "100,00", "0", "0,00"},
        {"Total CNES", "1", "100,00", "0", "0,00"},
        {"Total Municipio ", "1", "100,00", "0", "0,00"},
        {"Total Gestor", "1", "100,00", "0", "0,00"},
    };
    EXPECT_EQ(linhas("LAIH26A", selecao("201201"), "TESTE", faec), filtradas);
    const auto com = std::get<PreparedReport>(run("LAIH26A", selecao("201201"), "TESTE", faec));
    for (std::size_t p = 0; p < com.pages.size(); ++p) {
        const auto t = com.texts(p);
        EXPECT_NE(std::find(t.begin(), t.end(), "FILTRO : Financiamento = FAEC"), t.end()) << p;
    }
    // LAIH24 offers no filter: the same filter changes nothing there.
    EXPECT_EQ(linhas("LAIH24A", selecao("201201"), "TESTE", faec), linhas("LAIH24A", selecao("201201")));
}

TEST_F(ProcedimentosConfiguraveis, SelectionsMonthsAndTables) {
    const struct {
        const char* nome;
        const char* code;
        Selection sel;
        std::vector<Linha> esperadas;
    } casos[] = {
        {"24 municipal ALFA", "LAIH24A", selecao("201201", kSP, kMun, kAlfa),
         {{kP1, "CIRURGIA UM", "1", "150,25", "1", "10,00"},
          {"Total CNES", "1", "150,25", "1", "10,00"},
          {"Total Municipio ", "1", "150,25", "1", "10,00"},
          {"Total Gestor", "1", "150,25", "1", "10,00"}}},
        {"26 estadual", "LAIH26A", selecao("201201", kE),
         {{kP2, "CONSULTA DOIS", "1", "5,00", "0", "0,00"},
          {kP1, "CIRURGIA UM", "0", "0,00", "1", "30,00"},
          {"Total CNES", "1", "5,00", "1", "30,00"},
          {"Total Municipio ", "1", "5,00", "1", "30,00"},
          {"Total Gestor", "1", "5,00", "1", "30,00"}}},
        // The open month: the current tables only.
        {"24 aberto", "LAIH24A", selecao("201202"),
         {{kP1, "CIRURGIA UM", "0", "0,00", "1", "42,00"},
          {"Total CNES", "0", "0,00", "1", "42,00"},
          {"Total Municipio ", "0", "0,00", "1", "42,00"},
          {"Total Gestor", "0", "0,00", "1", "42,00"}}},
        // A later closed month that reuses sequence 1: only its own line.
        {"26 fechado depois", "LAIH26A", selecao("201203"),
         {{kP1, "CIRURGIA UM", "1", "5.000,00", "0", "0,00"},
          {"Total CNES", "1", "5.000,00", "0", "0,00"},
          {"Total Municipio ", "1", "5.000,00", "0", "0,00"},
          {"Total Gestor", "1", "5.000,00", "0", "0,00"}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(linhas(c.code, c.sel), c.esperadas);
    }
    // Nothing listed in the month: the catalogue's answer.
    definicoes::gravar(s, Familia::Laih24, "NADA", {"0101010010"});
    const auto vazio = run("LAIH24A", selecao("201201"), "NADA");
    ASSERT_TRUE(std::holds_alternative<EmptyResult>(vazio));
    EXPECT_EQ(std::get<EmptyResult>(vazio).message, "SELEÇÃO EFETUADA NÃO ENCONTROU REGISTRO");
}

// The delivered definition and lists longer than one IN condition: with the listed code last in
// a list of 999, 1000 and 1999 codes the figures are those of the short list.
TEST_F(ProcedimentosConfiguraveis, LongListsAndTheDeliveredDefinition) {
    const auto curta = linhas("LAIH24A", selecao("201201"));
    const auto curta26 = linhas("LAIH26A", selecao("201201"));
    for (std::size_t n : {999u, 1000u, 1999u}) {
        SCOPED_TRACE(n);
        std::vector<std::string> codigos;
        for (std::size_t i = 0; codigos.size() + 2 < n; ++i) codigos.push_back(std::to_string(9000000000 + i));
        codigos.push_back(kP2);
        codigos.push_back(kP1);
        const std::string titulo = "LONGA " + std::to_string(n);
        definicoes::gravar(s, Familia::Laih24, titulo, codigos);
        definicoes::gravar(s, Familia::Laih26, titulo, codigos);
        EXPECT_EQ(linhas("LAIH24A", selecao("201201"), titulo), curta);
        EXPECT_EQ(linhas("LAIH26A", selecao("201201"), titulo), curta26);
    }
    // The delivered elective-surgery list holds EXAME TRES (not the other two): sequence 3 with
    // both its lines, by any case of the title.
    const std::vector<Linha> entregue = {
        {kP3, "EXAME TRES", "0", "0,00", "1", "8,00"},
        {"Total CNES", "0", "0,00", "1", "8,00"},
        {"Total Municipio ", "0", "0,00", "1", "8,00"},
        {"Total Gestor", "0", "0,00", "1", "8,00"},
    };
    EXPECT_EQ(linhas("LAIH24A", selecao("201201", kSP, kMun, kAlfa), "procedimentos de cirurgia eletiva"), entregue);
}

// Every statement prepared while a block runs.
class Preparados : public db::PrepareObserver {
public:
    std::vector<std::string> sql;
    void prepared(const std::string& text, const std::string&) override { sql.push_back(text); }
};

// A row written straight into TB_RELATORIO holding a quote and a comment marker: the run stops
// with the refusal before it prepares any statement on the admissions; an unknown title and a
// missing one are refused too.
TEST_F(ProcedimentosConfiguraveis, TamperedOrMissingDefinitionsNeverRun) {
    s.exec("insert into TB_RELATORIO values ('LAIH24', 'INJETADO', :q, '1')",
           {{"q", std::string("'0415010012') or (1=1) --")}});
    s.exec("insert into TB_RELATORIO values ('LAIH26', 'INJETADO', :q, '1')",
           {{"q", std::string("'0415010012'/*,'0301060088'*/")}});
    const struct {
        const char* code;
        const char* titulo;
        const char* inicio;
    } casos[] = {
        {"LAIH24A", "INJETADO", "definição inválida: "},
        {"LAIH26A", "injetado", "definição inválida: "},
        {"LAIH24A", "NAO EXISTE", "Não existe definição LAIH24"},
        {"LAIH26A", "", "Informe a definição"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.code) + " " + c.titulo);
        Preparados vistos;
        try {
            run(c.code, selecao("201201"), c.titulo);
            ADD_FAILURE() << "ran";
        } catch (const zav::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.inicio, 0), 0u) << e.what();
        }
        // The definition was read (the observer sees the statements of the run) ...
        if (*c.titulo) { EXPECT_FALSE(vistos.sql.empty()); }
        // ... and nothing on the admissions was prepared.
        for (const auto& sql : vistos.sql) {
            std::string upper = sql;
            for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(upper.find("TB_HAIH"), std::string::npos) << sql;
            EXPECT_EQ(upper.find("TB_AIH"), std::string::npos) << sql;
        }
    }
}

// The design windows' search: the family's registration instruments, the procedure and its
// registration valid in the month (a renamed procedure shows once, with the month's name), by the
// start of the code or a part of the name as typed or in capitals.
TEST_F(ProcedimentosConfiguraveis, ProcedureSearchOfTheDesignWindows) {
    const std::string kP4 = "0201010577";
    s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) "
           "values (:c, 'exame velho', '200801', '201112')",
           {{"c", kP4}});
    s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) "
           "values (:c, 'EXAME NOVO', '201201', '999999')",
           {{"c", kP4}});
    const std::pair<std::string, const char*> registros[] = {{kP1, "03"}, {kP2, "04"}, {kP4, "03"}, {kP3, "01"}};
    for (const auto& [cod, reg] : registros)
        s.exec("insert into TU_PROCEDIMENTO_REGISTRO (CO_PROCEDIMENTO, CO_REGISTRO, TU_PROCREG_CMPT_INI, "
               "TU_PROCREG_CMPT_FIM) values (:c, :r, '200801', '999999')",
               {{"c", cod}, {"r", std::string(reg)}});
    using laih24::ModoBusca;
    const struct {
        Familia familia;
        ModoBusca modo;
        const char* texto;
        const char* cmpt;
        std::vector<std::string> itens;
    } casos[] = {
        {Familia::Laih24, ModoBusca::Codigo, "04", "201201", {kP1 + " CIRURGIA UM"}},
        {Familia::Laih24, ModoBusca::Codigo, " 0", "201201", {kP4 + " EXAME NOVO", kP1 + " CIRURGIA UM"}},
        {Familia::Laih26, ModoBusca::Codigo, "0", "201201",
         {kP4 + " EXAME NOVO", kP2 + " CONSULTA DOIS", kP1 + " CIRURGIA UM"}},
        {Familia::Laih24, ModoBusca::Codigo, "0", "201112", {kP4 + " exame velho", kP1 + " CIRURGIA UM"}},
        {Familia::Laih24, ModoBusca::Nome, "exame", "201201", {kP4 + " EXAME NOVO"}},
        {Familia::Laih24, ModoBusca::Nome, "velho", "201112", {kP4 + " exame velho"}},
        {Familia::Laih26, ModoBusca::Nome, "dois", "201201", {kP2 + " CONSULTA DOIS"}},
        {Familia::Laih24, ModoBusca::Nome, "dois", "201201", {}},
        {Familia::Laih24, ModoBusca::Nome, "' or ''='", "201201", {}},
        {Familia::Laih24, ModoBusca::Codigo, "   ", "201201", {}},
        {Familia::Laih24, ModoBusca::Codigo, "0415010012", "201201", {kP1 + " CIRURGIA UM"}},
        {Familia::Laih24, ModoBusca::Codigo, "04150100120", "201201", {}},
        {Familia::Laih24, ModoBusca::Codigo, "04%", "201201", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(definicoes::codigo(c.familia)) + " [" + c.texto + "] " + c.cmpt);
        std::vector<std::string> itens;
        for (const auto& p : laih24::procuraProcedimentos(s, c.familia, c.modo, c.texto, c.cmpt)) itens.push_back(p.item());
        EXPECT_EQ(itens, c.itens);
    }
}

} // namespace
