// The database layer against a real Firebird server on the loopback address. scripts/test
// starts the server and names it in the environment; without it these tests cannot run and
// say so (ZAVDTS_REQUIRE_SERVER=1 turns that into a failure, as in CI).
#include "db/connection.hpp"
#include "db/db_error.hpp"
#include "db/session.hpp"
#include "support/db_behaviour.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

using namespace zav;

class ServerDb : public ::testing::Test {
protected:
    void SetUp() override {
        server = test::testServer();
        ZAV_NEED_TEST_SERVER(server);
        std::mt19937_64 rng{std::random_device{}()};
        file = server.dir + "/net-" + std::to_string(rng() % 1000000000) + ".fdb";
        params.database = server.host + ":" + file;
        params.password = server.password;
        db::Connection::create(params).detach();
        s = std::make_unique<db::Session>(params);
    }
    void TearDown() override {
        if (!s) return;
        s.reset();
        try {
            db::Connection::attach(params).dropDatabase();
        } catch (...) {
        }
    }
    test::TestServer server;
    std::string file;
    db::ConnectParams params;
    std::unique_ptr<db::Session> s;
};

TEST_F(ServerDb, TextAndParameters) { test::checkTextAndParameters(*s); }
TEST_F(ServerDb, NumbersDatesAndNulls) { test::checkNumbersDatesAndNulls(*s); }
TEST_F(ServerDb, ErrorsCarryEngineCodes) { test::checkErrorsCarryEngineCodes(*s); }

TEST_F(ServerDb, ServerVersionOverTcp) {
    const std::string v = db::serverVersion(params.database, "SYSDBA", server.password);
    EXPECT_EQ(v.rfind("LI-V3.0", 0), 0u) << v;
}

TEST_F(ServerDb, WrongPasswordIsALoginFailure) {
    db::ConnectParams bad = params;
    bad.password = server.password + "x";
    try {
        db::Connection::attach(bad);
        FAIL() << "attached with a wrong password";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.isLoginFailure()) << e.what() << " state " << e.sqlState();
    }
}

} // namespace
