#include "support/db_behaviour.hpp"

#include "db/db_error.hpp"

#include <gtest/gtest.h>

namespace zav::test {

using db::Null;
using db::Timestamp;

namespace {
int count(db::Session& s, const std::string& sql, const db::Params& p = {}) {
    auto rs = s.query(sql, p);
    EXPECT_TRUE(rs.next());
    return static_cast<int>(rs.integer(0));
}
} // namespace

void checkTextAndParameters(db::Session& s) {
    s.execRaw("create table T_TEXT (K CHAR(8) not null primary key, V VARCHAR(40), N VARCHAR(10))");
    const std::string accented = "Competência São Paulo Ç €";
    {
        auto st = s.prepare("insert into T_TEXT (K, V, N) values (:pK, :pV, :pN)");
        st.set("pK", std::string("K1")).set("pV", accented).set("pN", Null{});
        st.execute();
        st.set("pK", std::string("K2")).set("pV", std::string("it's a 'quoted' :notparam")).set("pN", std::string("x"));
        st.execute();
        s.commit();
    }
    // Text comes back as UTF-8, CHAR padded as the engine stores it.
    {
        auto rs = s.query("select K, V from T_TEXT where K = :pK", {{"pK", std::string("K1")}});
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.text("K"), "K1      ");
        EXPECT_EQ(rs.text("V"), accented);
        EXPECT_FALSE(rs.next());
    }
    // "%" in a like matches every non-null row; a value is never blank-padded to the column.
    EXPECT_EQ(count(s, "select count(*) from T_TEXT where K like :p", {{"p", std::string("%")}}), 2);
    EXPECT_EQ(count(s, "select count(*) from T_TEXT where K like :p", {{"p", std::string("K1")}}), 0);
    EXPECT_EQ(count(s, "select count(*) from T_TEXT where N like :p", {{"p", std::string("%")}}), 1);
    // One name used twice binds both positions; names ignore case; literals are not scanned.
    EXPECT_EQ(count(s, "select count(*) from T_TEXT where (K = :pk or K = :PK) and V <> ':pK'",
                    {{"pK", std::string("K2")}}),
              1);
    // A quote inside a value cannot change the statement.
    EXPECT_EQ(count(s, "select count(*) from T_TEXT where V = :v", {{"v", std::string("it's a 'quoted' :notparam")}}), 1);
    // A text longer than a CHAR column it is compared with is the engine's truncation error.
    try {
        count(s, "select count(*) from T_TEXT where K = :p", {{"p", std::string("K1234567890")}});
        ADD_FAILURE() << "no error for an over-long comparison";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.sqlState(), "22001") << e.what();
    }
    s.transaction().rollback();
    // An unknown parameter name and an unset parameter are programming errors reported as such.
    auto st = s.prepare("select count(*) from T_TEXT where K = :pK");
    EXPECT_THROW(st.set("pX", std::string("a")), zav::Error);
    EXPECT_THROW(st.open(), zav::Error);
}

void checkNumbersDatesAndNulls(db::Session& s) {
    s.execRaw("create table T_NUM (I INTEGER, S SMALLINT, M NUMERIC(15,2), P NUMERIC(9,2), D DATE, B BLOB SUB_TYPE 1, C CHAR(4))");
    {
        auto st = s.prepare("insert into T_NUM values (:i, :s, :m, :p, :d, :b, :c)");
        st.set("i", std::int64_t{-42}).set("s", std::int64_t{7}).set("m", 1234567.89).set("p", 12.5)
            .set("d", Timestamp{2012, 3, 28, 13, 45, 7, 0}).set("b", std::string("texto longo ção")).set("c", std::string("0450"));
        st.execute();
        st.set("i", Null{}).set("s", Null{}).set("m", Null{}).set("p", Null{}).set("d", Null{}).set("b", Null{}).set("c", Null{});
        st.execute();
        s.commit();
    }
    auto rs = s.query("select I, S, M, P, D, B, C from T_NUM order by I nulls last");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.integer("I"), -42);
    EXPECT_EQ(rs.integer("S"), 7);
    EXPECT_DOUBLE_EQ(rs.real("M"), 1234567.89);  // dialect 1: already the real value
    EXPECT_DOUBLE_EQ(rs.real("P"), 12.5);        // scaled integer
    EXPECT_EQ(rs.text("P"), "12.50");
    EXPECT_EQ(rs.timestamp("D"), (Timestamp{2012, 3, 28, 13, 45, 7, 0}));
    EXPECT_EQ(rs.column(4).type, db::ColumnType::Timestamp);  // a dialect-1 DATE holds the time too
    EXPECT_EQ(rs.text("B"), "texto longo ção");
    EXPECT_EQ(rs.integer("C"), 450);  // four-digit text read as a number
    ASSERT_TRUE(rs.next());
    for (int i = 0; i < rs.columnCount(); ++i) EXPECT_TRUE(rs.isNull(i)) << rs.column(i).name;
    EXPECT_EQ(rs.integer("I"), 0);
    EXPECT_EQ(rs.text("C"), "");
    EXPECT_FALSE(rs.next());
    s.transaction().rollback();
}

void checkErrorsCarryEngineCodes(db::Session& s) {
    s.execRaw("create table T_KEY (K INTEGER not null primary key)");
    s.exec("insert into T_KEY values (1)");
    try {
        s.exec("insert into T_KEY values (:k)", {{"k", std::int64_t{1}}});
        ADD_FAILURE() << "duplicate accepted";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.isDuplicateKey()) << e.what();
        EXPECT_NE(std::string(e.what()).find("T_KEY"), std::string::npos) << e.what();
        EXPECT_FALSE(e.gdsCodes().empty());
    }
    s.transaction().rollback();
    try {
        s.exec("insert into T_KEY values (:k)", {{"k", std::string("abc")}});
        ADD_FAILURE() << "text accepted into an integer";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.sqlState(), "22018") << e.what();
    }
    s.transaction().rollback();
    EXPECT_THROW(s.query("select * from NO_SUCH_TABLE"), db::Error);
}

} // namespace zav::test
