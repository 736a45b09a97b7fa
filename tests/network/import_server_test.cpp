// An archive imported through the server (rows sent several per round trip) leaves exactly the
// rows that the embedded import of the same archive leaves, and a second archive of the month
// recognises the month's reference rows as present in both.
#include "db/import_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "shell/controle.hpp"
#include "shell/module_lock.hpp"

namespace {

using namespace zav;

// A folder of this test in the server's folder, removed at the end.
struct ServerFolder {
    std::filesystem::path path;
    ~ServerFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

TEST(ServerImport, BatchedImportThroughTheServerGivesTheEmbeddedResult) {
    const auto server = test::testServer();
    ZAV_NEED_TEST_SERVER(server);
    test::ScratchDir local;
    std::filesystem::create_directories(local.path() / "tmp");
    auto options = test::smallDts();
    options.admissions = 150;  // several batches per table
    const auto first = dtsgen::writeDtsArchive(local.path(), options);
    options.kind = 'E';
    options.seed = 2;
    const auto second = dtsgen::writeDtsArchive(local.path(), options);

    importdts::ImportOptions io;
    io.archive.password = importdts::passwordFromHex(shell::DeploymentSettings{}.dtsArchivePasswordHex);
    io.archive.tempRoot = local.path() / "tmp";
    io.clock = [] { return std::string("12:00:00"); };

    auto importInto = [&](const db::ConnectParams& p) {
        db::Session s(p);
        test::MemoSink memo;
        NullProgress progress;
        importdts::ImportRun run(s, memo, progress, io);
        EXPECT_TRUE(run.run({first, second})) << run.lastFailure();
        std::int64_t present = 0;
        for (const auto& r : run.results())
            for (const auto& t : r.tables) present += t.present;
        return std::make_pair(test::databaseStateOf(s), present);
    };

    db::ConnectParams embedded;
    embedded.database = test::copyFullDatabase(local.path());
    const auto viaEngine = importInto(embedded);

    // The server's copy lives in the server's folder, in a sub-folder of this test's own.
    ServerFolder onServer{std::filesystem::path(server.dir) / ("import-" + local.path().filename().string())};
    std::filesystem::create_directories(onServer.path);
    db::ConnectParams remote;
    remote.database = server.host + ":" + test::copyFullDatabase(onServer.path);
    remote.password = server.password;
    const auto viaServer = importInto(remote);

    EXPECT_GT(viaEngine.first.at("TB_HPA").size(), 150u);
    EXPECT_GT(viaEngine.second, 0);  // the second archive found the month's reference rows
    EXPECT_EQ(viaServer.second, viaEngine.second);
    EXPECT_EQ(viaServer.first, viaEngine.first);
}

// Two stations import the same two archives of one month through the server at the same
// moment: each archive is loaded once, the other station is told it is already loaded, and no
// row is lost (the month's reference rows are those of a one-station import). While a third
// station generates a REDUZIDA, an import is refused as busy; once that station's program dies
// without giving the lock back, the import goes ahead.
TEST(ServerImport, StationsImportOneAfterTheOtherAndTheLockHoldsAcrossThem) {
    const auto server = test::testServer();
    ZAV_NEED_TEST_SERVER(server);
    test::ScratchDir local;
    std::filesystem::create_directories(local.path() / "tmp1");
    std::filesystem::create_directories(local.path() / "tmp2");
    auto options = test::smallDts();
    options.admissions = 60;
    const auto first = dtsgen::writeDtsArchive(local.path(), options);
    options.kind = 'E';
    options.seed = 2;
    const auto second = dtsgen::writeDtsArchive(local.path(), options);
    options.month = "201203";
    const auto third = dtsgen::writeDtsArchive(local.path(), options);

    auto importOptions = [&](const char* tmp) {
        importdts::ImportOptions io;
        io.archive.password = importdts::passwordFromHex(shell::DeploymentSettings{}.dtsArchivePasswordHex);
        io.archive.tempRoot = local.path() / tmp;
        io.clock = [] { return std::string("12:00:00"); };
        return io;
    };
    auto counts = [](db::Session& s) {
        std::map<std::string, std::size_t> c;
        for (const auto& [table, rows] : test::databaseStateOf(s)) c[table] = rows.size();
        return c;
    };

    // One station alone: the measure.
    db::ConnectParams embedded;
    embedded.database = test::copyFullDatabase(local.path());
    std::map<std::string, std::size_t> alone;
    {
        db::Session s(embedded);
        test::MemoSink memo;
        NullProgress progress;
        importdts::ImportRun run(s, memo, progress, importOptions("tmp1"));
        ASSERT_TRUE(run.run({first, second}));
        alone = counts(s);
    }

    ServerFolder onServer{std::filesystem::path(server.dir) / ("stations-" + local.path().filename().string())};
    std::filesystem::create_directories(onServer.path);
    db::ConnectParams remote;
    remote.database = server.host + ":" + test::copyFullDatabase(onServer.path);
    remote.password = server.password;

    struct Station {
        test::MemoSink memo;
        bool ok = false;
        std::string failure;
    } a, b;
    auto station = [&](Station& st, std::vector<std::filesystem::path> archives, const char* tmp) {
        try {
            db::Session s(remote);
            NullProgress progress;
            importdts::ImportRun run(s, st.memo, progress, importOptions(tmp));
            st.ok = run.run(archives);
        } catch (const std::exception& e) {
            st.failure = e.what();
        }
    };
    std::thread ta(station, std::ref(a), std::vector<std::filesystem::path>{first, second}, "tmp1");
    std::thread tb(station, std::ref(b), std::vector<std::filesystem::path>{second, first}, "tmp2");
    ta.join();
    tb.join();
    EXPECT_TRUE(a.ok) << a.failure;
    EXPECT_TRUE(b.ok) << b.failure;
    std::size_t already = 0;
    for (const auto* st : {&a, &b})
        for (const auto& l : st->memo.lines) already += l.find("DTS JÁ CARREGADO") != std::string::npos;
    EXPECT_EQ(already, 2u);
    {
        db::Session s(remote);
        EXPECT_EQ(counts(s), alone);
    }

    // A station generating a REDUZIDA holds the lock: an import elsewhere is refused, untouched.
    auto holderSession = std::make_unique<db::Session>(remote);
    auto holder = std::make_unique<shell::TControle>(holderSession->transaction(), 0, 0, 0);
    ASSERT_TRUE(holder->TentaBloquear(shell::kModuloGerandoReduzida));
    {
        db::Session s(remote);
        test::MemoSink memo;
        NullProgress progress;
        importdts::ImportRun run(s, memo, progress, importOptions("tmp2"));
        try {
            run.run({third});
            ADD_FAILURE() << "the import ran while the lock was held";
        } catch (const shell::SistemaOcupado& e) {
            EXPECT_EQ(std::string(e.what()), "Sistema ocupado.\r\nGerando Reduzida");
        }
        EXPECT_TRUE(memo.lines.empty());
    }
    // Its program dies: the connection goes, the lock stays in the row but holds no more.
    holder.reset();
    holderSession.reset();
    {
        db::Session s(remote);
        test::MemoSink memo;
        NullProgress progress;
        importdts::ImportRun run(s, memo, progress, importOptions("tmp2"));
        EXPECT_TRUE(run.run({third}));
        EXPECT_TRUE(run.allLoaded());
    }
}

} // namespace
