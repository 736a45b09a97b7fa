// An archive imported through the server (rows sent several per round trip) leaves exactly the
// rows that the embedded import of the same archive leaves, and a second archive of the month
// recognises the month's reference rows as present in both.
#include "db/import_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace zav;

TEST(ServerImport, BatchedImportThroughTheServerGivesTheEmbeddedResult) {
    const auto server = test::testServer();
    if (!server.configured()) {
        const char* r = std::getenv("ZAVDTS_REQUIRE_SERVER");
        if (r && std::string(r) == "1") FAIL() << "ZAVDTS_TEST_SERVER is not set";
        GTEST_SKIP() << "no test server configured (scripts/test starts one)";
    }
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
    struct Folder {
        std::filesystem::path path;
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } onServer{std::filesystem::path(server.dir) / ("import-" + local.path().filename().string())};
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

} // namespace
