// The database layer on the embedded engine.
#include "db/connection.hpp"
#include "db/db_error.hpp"
#include "db/lock_folder.hpp"
#include "db/session.hpp"
#include "support/db_behaviour.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace zav;

class EmbeddedDb : public ::testing::Test {
protected:
    test::ScratchDatabase scratch;
    std::unique_ptr<db::Session> s = scratch.open();
};

TEST_F(EmbeddedDb, TextAndParameters) { test::checkTextAndParameters(*s); }
TEST_F(EmbeddedDb, NumbersDatesAndNulls) { test::checkNumbersDatesAndNulls(*s); }
TEST_F(EmbeddedDb, ErrorsCarryEngineCodes) { test::checkErrorsCarryEngineCodes(*s); }

TEST_F(EmbeddedDb, CreatedAsDialectOneWin1252) {
    auto rs = s->query("select MON$SQL_DIALECT from MON$DATABASE");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer(0), 1);
    auto cs = s->query("select RDB$CHARACTER_SET_NAME from RDB$DATABASE");
    ASSERT_TRUE(cs.next());
    EXPECT_EQ(cs.text(0).substr(0, 7), "WIN1252");
}

TEST_F(EmbeddedDb, TransactionsCommitRollbackAndRetain) {
    s->execRaw("create table T (K INTEGER)");
    auto& tr = s->transaction();
    s->prepare("insert into T values (1)").execute();
    tr.rollback();
    {
        auto rs = s->query("select count(*) from T");
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.integer(0), 0);
    }
    s->prepare("insert into T values (2)").execute();
    s->prepare("insert into T values (3)").execute();
    tr.commit();
    // Commit retaining keeps an open cursor usable.
    auto rs = s->query("select K from T order by K");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer(0), 2);
    tr.commitRetaining();
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer(0), 3);
    // A second transaction does not see uncommitted rows of the first.
    s->prepare("insert into T values (4)").execute();
    db::Transaction other(s->connection());
    db::Statement q(other, "select count(*) from T");
    auto r2 = q.open();
    ASSERT_TRUE(r2.next());
    EXPECT_EQ(r2.integer(0), 2);
}

TEST_F(EmbeddedDb, ListsUserTablesAndColumns) {
    s->execRaw("create table TB_B (B_2 INTEGER, B_1 CHAR(2))");
    s->execRaw("create table TB_A (A_1 INTEGER)");
    EXPECT_EQ(db::listUserTables(s->transaction()), (std::vector<std::string>{"TB_A", "TB_B"}));
    EXPECT_EQ(db::listColumns(s->transaction(), "TB_B"), (std::vector<std::string>{"B_2", "B_1"}));
}

TEST_F(EmbeddedDb, ProcedureBodiesAreSentAsWritten) {
    s->execRaw("create generator G_T");
    s->execRaw("create procedure P_NEXT returns (ID INTEGER) as begin ID = gen_id(G_T, 1); suspend; end");
    s->execRaw("create procedure P_ECHO (X INTEGER) returns (Y INTEGER) as begin Y = :X + 1; suspend; end");
    auto rs = s->query("select ID from P_NEXT");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer(0), 1);
    auto r2 = s->query("select Y from P_ECHO(:x)", {{"x", std::int64_t{41}}});
    ASSERT_TRUE(r2.next());
    EXPECT_EQ(r2.integer(0), 42);
}

TEST(EmbeddedEngine, ServerVersionThroughServices) {
    const std::string v = db::serverVersion("", "SYSDBA", "");
    EXPECT_EQ(v.rfind("LI-V3.0", 0), 0u) << v;
}

TEST(EmbeddedEngine, MissingDatabaseIsAnErrorWithTheEngineText) {
    test::ScratchDir dir;
    db::ConnectParams p;
    p.database = (dir / "none.fdb").string();
    try {
        db::Connection::attach(p);
        FAIL() << "attached to a missing file";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("none.fdb"), std::string::npos) << e.what();
    }
}

// Runs the holder program on the database and talks to it through pipes.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
    FILE* in = nullptr;
};

// `engineLocks`: the engine lock folder the child is told to use (ZAVDTS_ENGINE_LOCKS), or
// empty for the one its own rule gives it.
Child spawnHolder(const std::string& database, const std::string& engineLocks) {
    int toChild[2], fromChild[2];
    EXPECT_EQ(pipe(toChild), 0);
    EXPECT_EQ(pipe(fromChild), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&fa, toChild[1]);
    posix_spawn_file_actions_addclose(&fa, fromChild[0]);
    std::string exe = ZAV_HOLDER_PATH;
    char* argv[] = {exe.data(), const_cast<char*>(database.c_str()), nullptr};
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ZAVDTS_ENGINE_LOCKS=", 0) != 0) envStore.push_back(*e);
    if (!engineLocks.empty()) envStore.push_back("ZAVDTS_ENGINE_LOCKS=" + engineLocks);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    Child c;
    EXPECT_EQ(posix_spawn(&c.pid, exe.c_str(), &fa, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    close(toChild[0]);
    close(fromChild[1]);
    c.in = fdopen(toChild[1], "w");
    c.out = fdopen(fromChild[0], "r");
    return c;
}

// One whole line of the child's output, however long (messages carry full paths).
std::string readLine(FILE* f) {
    char* buf = nullptr;
    size_t size = 0;
    const ssize_t n = getline(&buf, &size, f);
    std::string s = n < 0 ? "<eof>" : std::string(buf, static_cast<size_t>(n));
    free(buf);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

TEST(EmbeddedEngine, TwoProcessesOpenOneDatabaseAtOnce) {
    test::ScratchDatabase scratch;
    auto s = scratch.open();
    s->execRaw("create table T_SHARED (WHO VARCHAR(10))");
    s->exec("insert into T_SHARED values ('parent')");

    // The other process attaches while this one holds its attachment open, with the lock folder
    // this process's engine uses.
    Child child = spawnHolder(scratch.path(), db::locks::engineFolder().string());
    ASSERT_EQ(readLine(child.out), "ready 1");  // it sees our committed row and adds its own
    {
        auto rs = s->query("select count(*) from T_SHARED where WHO = 'child'");
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.integer(0), 1);
    }
    s->transaction().commit();
    s->exec("insert into T_SHARED values ('parent')");
    fputs("go\n", child.in);
    fflush(child.in);
    EXPECT_EQ(readLine(child.out), "parents 2");
    fclose(child.in);
    fclose(child.out);
    int status = 0;
    waitpid(child.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A process whose engine would use another lock folder than the one in use on the file (each
// would think it is alone on it and the file would be damaged) is refused while the file is
// open, naming both folders; once the file is closed everywhere it opens it with its own.
TEST(EmbeddedEngine, AnotherLockFolderOnAnOpenFileIsRefused) {
    test::ScratchDatabase scratch;
    auto s = scratch.open();
    s->execRaw("create table T_SHARED (WHO VARCHAR(10))");
    s->exec("insert into T_SHARED values ('parent')");
    const std::string mine = db::locks::engineFolder().string();
    const std::string other = (std::filesystem::path(scratch.path()).parent_path() / "outra-pasta").string();
    ASSERT_NE(mine, other);

    Child refused = spawnHolder(scratch.path(), other);
    const std::string line = readLine(refused.out);
    EXPECT_NE(line.find("error O banco de dados " + scratch.path() + " está aberto por outro programa que usa outra pasta de travas (" + mine), std::string::npos) << line;
    EXPECT_NE(line.find("este programa usa " + other), std::string::npos) << line;
    fclose(refused.in);
    fclose(refused.out);
    int status = 0;
    waitpid(refused.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);

    // Closed here: the other folder may take the file now.
    s.reset();
    Child alone = spawnHolder(scratch.path(), other);
    EXPECT_EQ(readLine(alone.out), "ready 1");
    // While it has the file, this process (with its own folder) is the one refused.
    EXPECT_THROW(scratch.open(), db::locks::LockFolderError);
    fputs("go\n", alone.in);
    fflush(alone.in);
    EXPECT_EQ(readLine(alone.out), "parents 1");
    fclose(alone.in);
    fclose(alone.out);
    waitpid(alone.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Closed everywhere again: this process opens it as before.
    EXPECT_NO_THROW(scratch.open());
}

} // namespace
