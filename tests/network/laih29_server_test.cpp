// "Demonstrativo de Procedência Analítico" run by two stations at once through the private test
// server: both fill the shared work table before either reads it, and each prints only the
// figures of its own selection.
#include "db/session.hpp"
#include "reports/framework/report_engine.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih29/execucao.hpp"
#include "reports/laih29/procedencia_analitica.hpp"
#include "support/report_lines.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <filesystem>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace zav;
using namespace zav::reports;

// These two manager codes each own one run's selection.
const std::string kA = "M355030000", kB = "E355030000";

// Each test gets a server-side copy of the full database seeded with one closed competence and two
// managers. Each manager has one hospital and 40 admissions with one procedure line each, at a
// value of its own.
class ServerAnalitico : public ::testing::Test {
protected:
    void SetUp() override {
        server = test::testServer();
        ZAV_NEED_TEST_SERVER(server);
        folder = fs::path(server.dir) / ("laih29-" + local.path().filename().string());
        fs::create_directories(folder);
        params.database = server.host + ":" + test::copyFullDatabase(folder);
        params.password = server.password;
        db::Session s(params);
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        // Each manager's AIHs: 40 of a value of its own, so that a foreign line shows in its totals.
        for (const auto& [gestor, valor] : {std::pair{kA, 10.0}, std::pair{kB, 1000.0}}) {
            s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, :n)", {{"c", gestor}, {"n", "GESTOR " + gestor}});
            test::lines::hospital(s, gestor, "2077485", "HOSPITAL " + gestor, "355030");
            // Sequences 1 to 40 are numbered per manager, so the two managers share sequence
            // numbers, and every update below filters on the manager as well.
            for (std::int64_t seq = 1; seq <= 40; ++seq) {
                test::lines::Aih a{gestor, seq, "201201", "35121" + std::to_string(10000000 + seq), "2077485", "355030",
                                   "0303140151"};
                test::lines::aih(s, a);
                // The patient's municipality is set to the executing municipality 355030, which is
                // the prefix the AIH lines are matched on below.
                s.exec("update TB_HAIH set AH_PACIENTE_LOGR_MUNICIPIO = '355030' where AH_OE_GESTOR = :g and "
                       "AH_CMPT = '201201' and AH_SEQ = :s",
                       {{"g", gestor}, {"s", seq}});
                // Totals follow from these values: 40 × 10.0 gives "400,00" for kA, and 40 ×
                // 1000.0 gives "40.000,00" for kB.
                test::lines::linha(s, a, 1, valor);
                s.exec("update TB_HPA set PA_COMPLEXIDADE = '02', PA_FINANCIAMENTO = '06' where PA_OE_GESTOR = :g "
                       "and PA_CMPT = '201201' and PA_SEQ_PRINC = :s",
                       {{"g", gestor}, {"s", seq}});
            }
        }
        s.commit();
    }
    void TearDown() override {
        if (params.database.empty()) return;
        try {
            db::Connection::attach(params).dropDatabase();
        } catch (...) {
        }
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Opens a session of its own, reads the single integer of the query, then closes the result
    // and commits before returning.
    std::int64_t contagem(const std::string& sql) {
        db::Session s(params);
        auto rs = s.query(sql);
        rs.next();
        const auto n = rs.integer(0);
        rs.close();
        s.commit();
        return n;
    }

    test::TestServer server;
    test::ScratchDir local;
    fs::path folder;
    db::ConnectParams params;
};

TEST_F(ServerAnalitico, TwoRunsAtOnceEachPrintOnlyTheirOwnRows) {
    // Both runs wait here once their rows are in the table, before either reads.
    std::int64_t chavesJuntas = 0;
    // The completion step runs once, after both runs have arrived and before either goes on, so it
    // counts distinct run keys while both runs' rows are in the table. Because the completion must
    // be noexcept, any failure is recorded as -1.
    std::barrier juntas(2, [&]() noexcept {
        try {
            chavesJuntas = contagem("select count(distinct LAIH29_TIMESTAMP) from TB_LAIH29");
        } catch (...) {
            chavesJuntas = -1;
        }
    });
    struct Execucao {
        std::string gestor;
        std::vector<std::vector<std::string>> linhas;
        std::string erro;
    };
    std::vector<Execucao> execucoes = {{kA, {}, {}}, {kB, {}, {}}};
    auto roda = [&](Execucao& e) {
        try {
            db::Session s(params);
            ReportDefinition d = laih29::definicao(
                [this] { return laih29::MemoriaDaEstacao(local / "execucoes"); });
            // The original fill step is copied and wrapped, so each run fills the table first and
            // then waits at the barrier before the report reads it.
            auto preenche = d.beforeRun;
            d.beforeRun = [preenche, &juntas](RunContext& ctx) {
                preenche(ctx);
                juntas.arrive_and_wait();
            };
            RunContext ctx{s};
            ctx.selection.cmpt = "201201";
            ctx.selection.gestor = {e.gestor, true};
            ctx.cmptAberta = "201202";
            ctx.caption = "Demonstrativo de Procedência Analítico";
            const auto r = runReport(d, ctx);
            if (const auto* pr = std::get_if<PreparedReport>(&r))
                for (const auto& l : test::lines::linesOf(*pr)) e.linhas.push_back(l.texts);
            else
                e.erro = "sem páginas";
        } catch (const std::exception& x) {
            e.erro = x.what();
        }
    };
    {
        // The jthreads join when this block ends, so both runs are finished before the checks
        // below.
        std::jthread a(roda, std::ref(execucoes[0])), b(roda, std::ref(execucoes[1]));
    }
    // The two runs' rows were in the table together, under two keys.
    EXPECT_EQ(chavesJuntas, 2);

    struct Esperado {
        std::string gestor, outro, valor;
    } esperados[] = {{kA, kB, "400,00"}, {kB, kA, "40.000,00"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& e = execucoes[i];
        SCOPED_TRACE(e.gestor);
        ASSERT_EQ(e.erro, "");
        std::set<std::string> gestores;
        std::vector<std::string> total;
        std::size_t linhasAih = 0;
        for (const auto& l : e.linhas) {
            if (l.empty()) continue;
            // The manager code is the 10 characters after the 8-character prefix "Gestor: ".
            if (l.front().rfind("Gestor: ", 0) == 0) gestores.insert(l.front().substr(8, 10));
            if (l.front() == "TOTAL DO MUNICIPIO EXECUTANTE") total = l;
            // AIH lines are the 7-column rows that begin with the executing municipality followed
            // by a space.
            if (l.size() == 7 && l.front().rfind("355030 ", 0) == 0) ++linhasAih;
        }
        EXPECT_EQ(gestores, std::set<std::string>{esperados[i].gestor});
        EXPECT_EQ(linhasAih, 40u);
        // The count 40 and the run's own value in the total would change if any line of the other
        // manager had been read.
        EXPECT_EQ(total, (std::vector<std::string>{"TOTAL DO MUNICIPIO EXECUTANTE", "40", esperados[i].valor, "0,00",
                                                   "0,00", "0,00", esperados[i].valor}));
    }
    // Each run removed its rows when it ended.
    EXPECT_EQ(contagem("select count(*) from TB_LAIH29"), 0);
}

} // namespace
