// "CID (Configurável)" run by two stations at once through the server: each run's chosen codes
// stay its own, so each prints only the admissions of its own codes, round after round.
#include "db/connection.hpp"
#include "db/session.hpp"
#include "reports/definicoes/definicoes.hpp"
#include "reports/definicoes/opcao_definicao.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "support/report_lines.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace zav;
namespace def = zav::reports::definicoes;

// 25 admissions carry K800 and 25 carry J180, 50 in all.
constexpr int kPorCodigo = 25;  // admissions of each code
// Rounds repeat the simultaneous pair of runs to give a mix-up of the two runs' codes more chances
// to show.
constexpr int kRodadas = 8;

// Each test gets a server-side copy of the full database, seeded with one closed competence, one
// manager, one hospital, two CID codes, 50 admissions and two saved definitions, one per code.
class ServerLaih28 : public ::testing::Test {
protected:
    void SetUp() override {
        server = test::testServer();
        ZAV_NEED_TEST_SERVER(server);
        folder = fs::path(server.dir) / ("laih28-" + local.path().filename().string());
        fs::create_directories(folder);
        params.database = server.host + ":" + test::copyFullDatabase(folder);
        params.password = server.password;
        db::Session s(params);
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values ('M355030000', 'SMS SAO PAULO')");
        test::lines::hospital(s, "M355030000", "2077485", "HOSPITAL ALFA", "355030");
        for (const char* c : {"K800", "J180"})
            s.exec("insert into TU_CID (CO_CID, NO_CID, TP_AGRAVO, TU_CID_CMPT_INI, TU_CID_CMPT_FIM) values (:c, 'X', "
                   "'0', '200801', '999999')",
                   {{"c", std::string(c)}});
        // Sequence numbers run 1 to 50. Even i gets K800 and odd i gets J180, so i = 0 gives
        // sequence 1 with K800, and i = 1 gives sequence 2 with J180.
        for (int i = 0; i < 2 * kPorCodigo; ++i) {
            // 100000 + i keeps each admission's number distinct and of the same length.
            const test::lines::Aih a{"M355030000", i + 1, "201201", "3512100" + std::to_string(100000 + i), "2077485",
                                     "355030", "0303140151"};
            test::lines::aih(s, a);
            s.exec("update TB_HAIH set AH_DIAG_PRI = :d where AH_SEQ = :s",
                   {{"d", std::string(i % 2 ? "J180" : "K800")}, {"s", std::int64_t{i + 1}}});
        }
        // Each definition is saved under its own title and holds a single code. The runs choose a
        // definition by that title.
        def::gravar(s, def::Familia::Laih28, "SO K", {"K800"});
        def::gravar(s, def::Familia::Laih28, "SO J", {"J180"});
        // The commit makes the seeded rows visible to the runs' own sessions.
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

    // The principal diagnoses a run of the definition prints, one per admission.
    std::vector<std::string> diagnosticos(const std::string& titulo) {
        db::Session s(params);
        reports::RunContext ctx{s};
        ctx.selection.cmpt = "201201";
        ctx.cmptAberta = "201202";
        // The definition's title is the only thing that tells the two runs apart.
        ctx.options.set(def::kOpcaoDefinicao, titulo);
        const auto r = reports::runReport("LAIH28A", ctx);
        std::vector<std::string> out;
        // std::get throws if the run gives no prepared report. The test's lambda catches that as
        // std::exception and records it as the run's error.
        for (const auto& l : test::lines::linesOf(std::get<reports::PreparedReport>(r)))
            if (l.texts.front() == "Diag. Principal:") out.push_back(l.texts.at(1));
        return out;
    }

    test::TestServer server;
    test::ScratchDir local;
    fs::path folder;
    db::ConnectParams params;
};

TEST_F(ServerLaih28, TwoRunsAtOnceEachPrintOnlyTheirOwnCodes) {
    for (int rodada = 0; rodada < kRodadas; ++rodada) {
        std::vector<std::string> k, j;
        std::string erroK, erroJ;
        // The latch holds both threads until both are ready, so the two reports start together.
        std::latch juntos(2);
        auto roda = [&](const char* titulo, std::vector<std::string>& out, std::string& erro) {
            try {
                juntos.arrive_and_wait();
                out = diagnosticos(titulo);
            } catch (const std::exception& e) {
                erro = e.what();
            }
        };
        std::thread a(roda, "SO K", std::ref(k), std::ref(erroK));
        std::thread b(roda, "SO J", std::ref(j), std::ref(erroJ));
        a.join();
        b.join();
        // An error in either run ends the test, as its lists would be empty and the comparisons
        // would mean nothing.
        ASSERT_TRUE(erroK.empty() && erroJ.empty()) << erroK << erroJ;
        // An exact list of 25 copies of K800 shows that no J180 admission leaked in and none of
        // the run's own admissions was lost.
        EXPECT_EQ(k, std::vector<std::string>(kPorCodigo, "K800")) << "rodada " << rodada;
        EXPECT_EQ(j, std::vector<std::string>(kPorCodigo, "J180")) << "rodada " << rodada;
    }
    // The shared work table the installer creates is left alone.
    db::Session s(params);
    // An empty TB_LAIH28 shows that neither run left rows in that table.
    auto rs = s.query("select count(*) from TB_LAIH28");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer(0), 0);
}

} // namespace
