// The spreadsheet rows of every report that keeps them, on a consolidated database like a real
// one (two managers sharing CNES and AIH numbers, three months loaded, a hospital missing from
// the hospital table): each row is one fact of one kind, so the sum of each numeric column over
// the rows equals the figure the report prints for it on its total lines (one line per manager,
// summed), and money columns are typed as money. A numeric column with no such total (an
// ordinal, a percentage, an average) is named as such; a numeric column named nowhere, or a
// report with rows left out of the table, fails the test.
#include "db/session.hpp"
#include "reports/definicoes/definicoes.hpp"
#include "reports/definicoes/opcao_definicao.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/data_table.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "shell/money.hpp"
#include "support/months_fixture.hpp"
#include "support/months_report.hpp"
#include "support/printed_rows.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace {

using namespace zav;
using namespace zav::reports;
using definicoes::Familia;
namespace m = zav::test::months;

// Where a column's total is printed: its position among the figures of the total lines (from
// the end when negative), or kEspalhada for a column whose values the report spreads over several
// printed columns by a category of the row (financing, class): its sum is that of every figure of
// its kind on the total lines.
constexpr int kEspalhada = 1000;

// A column the report prints a total for, and the kind of figure it is.
struct Medida {
    std::string titulo;
    ColumnType tipo;
    int posicao;
};

struct Caso {
    std::string codigo;
    // The printed lines whose first text is this carry the totals: summed over all of them (one
    // per manager, or per municipality where the report has no manager's total) they are the
    // report's grand totals. Empty: the report prints no totals.
    std::string linhaDeTotal;
    std::vector<Medida> medidas;
    // Numeric columns without a printed total of their own (an ordinal, a percentage, an average,
    // a figure of a report that prints no totals).
    std::set<std::string> semTotal{};
};

constexpr ColumnType kInteiro = ColumnType::Integer, kDinheiro = ColumnType::Money;

// A figure as printed: "1.234" (an integer) or "R$ 1.234,56" / "1.234,56" (in cents).
struct Figura {
    bool decimais;
    long long valor;
};

std::optional<Figura> figura(const std::string& texto) {
    std::string t = trim(texto);
    if (t.compare(0, 3, "R$ ") == 0) t.erase(0, 3);
    const bool negativo = !t.empty() && t.front() == '-';
    if (negativo) t.erase(0, 1);
    if (t.empty() || t.find_first_not_of("0123456789.,") != std::string::npos || !std::isdigit(t.front()))
        return std::nullopt;
    const std::size_t virgula = t.find(',');
    if (virgula != std::string::npos && (t.size() - virgula != 3 || t.find(',', virgula + 1) != std::string::npos))
        return std::nullopt;
    long long v = 0;
    for (char c : t)
        if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    return Figura{virgula != std::string::npos, negativo ? -v : v};
}

// The month every report runs for: the one with the hospital missing from the hospital table.
const std::string kMes = "201203";

class PlanilhaInvariants : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::ScratchDir();
        arquivo_ = (dir_->path() / "meses.fdb").string();
        std::filesystem::copy_file(m::database(), arquivo_);
        db::Session s(params());
        // Definitions listing everything the months hold, for the configurable reports.
        for (const auto& [familia, sql] : std::vector<std::pair<Familia, std::string>>{
                 {Familia::Laih24, "select distinct ah_proc_realizado from tb_haih order by 1"},
                 {Familia::Laih26, "select distinct pa_procedimento from tb_hpa order by 1"},
                 {Familia::Laih28, "select distinct ah_diag_pri from tb_haih order by 1"}}) {
            std::vector<std::string> itens;
            auto rs = s.query(sql);
            while (rs.next()) itens.push_back(rtrim(rs.text(0)));
            rs.close();
            s.commit();
            definicoes::gravar(s, familia, kDefinicao, itens);
        }
        definicoes::gravar(s, Familia::Laih25, kDefinicao, {"SITUACAO", "VALOR AIH"});
        // Lines whose quantity LAIH26 counts (no team or its first professional, lines of the
        // admission itself) beside lines it does not, and elective AIHs (a 5 as fifth digit) for
        // LAIH23: rows the generated months do not bring.
        s.exec("update tb_hpa set pa_pf_equipe = '1', pa_ind_origem = '1', pa_procedimento_qtd = 2 where pa_cmpt = '" +
               kMes + "' and mod(pa_seq_princ, 3) = 0");
        s.exec("update tb_hpa set pa_num_aih = substring(pa_num_aih from 1 for 4) || '5' || substring(pa_num_aih from 6) "
               "where pa_cmpt = '" + kMes + "' and mod(pa_seq_princ, 4) = 0");
        s.commit();
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static db::ConnectParams params() {
        db::ConnectParams p;
        p.database = arquivo_;
        return p;
    }

    // A run of the whole month, with the stored definition for the configurable reports.
    RunResult executa(const std::string& codigo) {
        OptionValues opcoes;
        if (definicoes::familiaDoRelatorio(codigo)) opcoes.set(definicoes::kOpcaoDefinicao, kDefinicao);
        RunResult r = m::executa(s, codigo, m::Selecao{"mes inteiro", "", "", ""}, kMes, opcoes);
        s.commit();
        return r;
    }

    db::Session s{params()};

    static constexpr const char* kDefinicao = "TODOS";
    static test::ScratchDir* dir_;
    static std::string arquivo_;
};

test::ScratchDir* PlanilhaInvariants::dir_ = nullptr;
std::string PlanilhaInvariants::arquivo_;

const std::vector<Caso>& casos() {
    static const std::vector<Caso> c = {
        // Criticism lists and the OPM list print lines without totals.
        {"LAIH02E", "", {}, {"Linha"}},
        {"LAIH04E", "", {}, {"Linha"}},
        {"LAIH02R", "", {}, {"Linha", "Valor Prévia"}},
        {"LAIH04R", "", {}, {"Linha"}},
        {"LAIH03R", "", {}, {"Quantidade"}},
        {"LAIH05R", "", {}, {"Quantidade"}},
        {"LAIH66", "", {}, {"Qtd", "Valor"}},
        {"LAIH28A", "", {}, {"Prévia"}},
        {"LAIH36", "Total do Gestor", {}, {"Coluna"}},
        {"LAIH11", "Total do Gestor",
         {{"Total de partos", kInteiro, 0}, {"Partos normais", kInteiro, 1}, {"Cesarianas", kInteiro, 2}},
         {"Percentual cesarianas", "Percentual programado"}},
        {"LAIH13", "Total", {{"Aprovado Média", kDinheiro, 2}, {"Aprovado Alta", kDinheiro, 3}}},
        {"LAIH15", "Total do Gestor", {{"Valor", kDinheiro, kEspalhada}}},
        {"LAIH16", "Total do Gestor", {{"Valor", kDinheiro, 0}}},
        {"LAIH17", "Total do Gestor", {{"Valor", kDinheiro, -1}}},
        {"LAIH21", "Total do Gestor", {{"QTD", kInteiro, 0}, {"Total", kDinheiro, 1}}, {"Custo médio"}},
        {"LAIH22", "Total do Gestor", {{"Frequência", kInteiro, 0}}, {"%"}},
        {"LAIH23", "Total do Gestor", {{"Valor", kDinheiro, 0}}},
        {"LAIH24A", "Total Gestor", {{"Valor", kDinheiro, kEspalhada}}},
        {"LAIH25A", "Total Gestor", {{"VALOR AIH", kDinheiro, 0}}},
        {"LAIH26A", "Total Gestor", {{"Quantidade", kInteiro, kEspalhada}, {"Valor", kDinheiro, kEspalhada}}},
        {"LAIH29", "TOTAL DO MUNICIPIO EXECUTANTE", {{"Valor", kDinheiro, -1}}},
        {"LAIH30", "Total do Gestor", {{"Valor", kDinheiro, -1}}},
        {"LAIH31", "Total do Gestor", {{"Valor", kDinheiro, -1}}},
        {"LAIH32", "TOTAL DO GESTOR",
         {{"Valor", kDinheiro, 0},
          {"Média", kDinheiro, 1},
          {"Alta", kDinheiro, 2},
          {"Não se Aplica", kDinheiro, 3},
          {"MAC/OUTROS", kDinheiro, 4},
          {"FAEC", kDinheiro, 5}}},
        {"LAIH33", "Total do Gestor",
         {{"AIHs apresentadas", kInteiro, 0},
          {"AIHs aprovadas", kInteiro, 1},
          {"SH próprio", kDinheiro, 3},
          {"SH terceiro", kDinheiro, 4},
          {"SP próprio", kDinheiro, 5},
          {"SP terceiro", kDinheiro, 6},
          {"Total", kDinheiro, 7}},
         {"% rejeição"}},
        {"LAIH35", "Total", {{"Valor", kDinheiro, 0}}},
        {"LAIH67", "Total do Gestor", {{"Valor", kDinheiro, 0}}},
        {"LAIH68", "Total Gestor",
         {{"Sem Contrato", kDinheiro, 0}, {"Com Contrato", kDinheiro, 1}, {"Valor", kDinheiro, 2}}},
        {"LTER14", "TOTAL GESTOR", {{"Valor SP", kDinheiro, 0}, {"Valor SH", kDinheiro, 1}}},
        {"LTER15", "TOTAL GESTOR", {{"Valor", kDinheiro, 0}}},
        {"LTER16", "TOTAL GESTOR", {{"Valor SP", kDinheiro, 0}, {"Valor SH", kDinheiro, 1}}},
        {"LTER17", "T O T A L      MUNICIPIO", {{"Valor SP", kDinheiro, 0}, {"Valor SH", kDinheiro, 1}}},
        {"LTER18", "TOTAL GESTOR", {{"Valor", kDinheiro, 0}}},
        {"LTER19", "TOTAL GESTOR", {{"Valor SP", kDinheiro, 0}, {"Valor SH", kDinheiro, 1}}},
        {"LTER20", "TOTAL GESTOR", {{"Valor", kDinheiro, 0}}},
        {"LTER21", "TOTAL GESTOR", {{"Valor", kDinheiro, 0}}},
        {"LTER22", "TOTAL GESTOR", {{"Valor SP", kDinheiro, 0}, {"Valor SH", kDinheiro, 1}}},
        {"LTER23", "TOTAL GESTOR", {{"Valor SP", kDinheiro, 0}, {"Valor SH", kDinheiro, 1}}},
    };
    return c;
}

TEST_F(PlanilhaInvariants, EachNumericColumnSumsToThePrintedTotal) {
    std::set<std::string> naTabela;
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.codigo);
        naTabela.insert(c.codigo);
        const RunResult r = executa(c.codigo);
        ASSERT_TRUE(std::holds_alternative<PreparedReport>(r)) << std::get<EmptyResult>(r).message;
        const PreparedReport& rep = std::get<PreparedReport>(r);
        ASSERT_TRUE(rep.data);
        const DataTable& t = *rep.data;
        ASSERT_GT(t.rowCount(), 0u);

        // What each numeric column sums to: cents for money (each cell as the sheet holds it).
        const auto& colunas = t.columns();
        std::vector<long long> soma(colunas.size(), 0);
        t.forEach([&](const std::vector<db::Value>& linha) {
            for (std::size_t i = 0; i < colunas.size(); ++i) {
                const db::Value& v = linha[i];
                if (colunas[i].type == ColumnType::Money) {
                    if (const auto* d = std::get_if<double>(&v)) soma[i] += shell::Money::fromDouble(*d).cents();
                    else if (const auto* n = std::get_if<std::int64_t>(&v)) soma[i] += *n * 100;
                } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
                    soma[i] += *n;
                }
            }
        });

        // The figures of the total lines, in their order on each line.
        std::vector<std::vector<Figura>> totais;
        if (!c.linhaDeTotal.empty())
            for (const auto& l : test::printedRows(rep)) {
                if (l.texts.empty() || trim(l.texts.front()) != c.linhaDeTotal) continue;
                std::vector<Figura> f;
                for (std::size_t i = 1; i < l.texts.size(); ++i)
                    if (const auto x = figura(l.texts[i])) f.push_back(*x);
                totais.push_back(std::move(f));
            }
        if (!c.medidas.empty()) {
            ASSERT_FALSE(totais.empty()) << "no line begins with " << c.linhaDeTotal;
        }

        std::set<std::string> conferidas;
        bool algumTotal = c.medidas.empty();  // a report of totals prints one that is not zero
        for (const Medida& md : c.medidas) {
            SCOPED_TRACE(md.titulo);
            std::size_t i = 0;
            while (i < colunas.size() && colunas[i].title != md.titulo) ++i;
            ASSERT_LT(i, colunas.size()) << "no such column";
            EXPECT_EQ(colunas[i].type, md.tipo);
            conferidas.insert(md.titulo);
            const bool decimais = md.tipo == ColumnType::Money;
            long long impresso = 0;
            for (const auto& f : totais) {
                if (md.posicao == kEspalhada) {
                    for (const Figura& x : f)
                        if (x.decimais == decimais) impresso += x.valor;
                    continue;
                }
                const long long k = md.posicao >= 0 ? md.posicao : static_cast<long long>(f.size()) + md.posicao;
                ASSERT_TRUE(k >= 0 && k < static_cast<long long>(f.size())) << "a total line without the figure";
                EXPECT_EQ(f[static_cast<std::size_t>(k)].decimais, decimais);
                impresso += f[static_cast<std::size_t>(k)].valor;
            }
            EXPECT_EQ(soma[i], impresso);
            algumTotal = algumTotal || impresso != 0;
        }
        EXPECT_TRUE(algumTotal);
        for (const auto& col : colunas) {
            if (col.type != ColumnType::Text && col.type != ColumnType::Date && !conferidas.count(col.title)) {
                EXPECT_TRUE(c.semTotal.count(col.title)) << "a numeric column not in the table: " << col.title;
            }
        }
    }
    // Every report of the catalogue whose run keeps spreadsheet rows is in the table.
    for (const auto& e : catalogue()) {
        if (naTabela.count(e.code) || !findDefinition(e.code)) continue;
        const RunResult r = executa(e.code);
        const auto* rep = std::get_if<PreparedReport>(&r);
        EXPECT_FALSE(rep && rep->data) << e.code << " keeps spreadsheet rows and is not in the table";
    }
}

} // namespace
