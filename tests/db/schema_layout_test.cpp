// The consolidated database as created and brought up to date, compared with the layout the
// programs rely on, read back from the engine's own system tables.
#include "db/session.hpp"
#include "support/scratch.hpp"
#include "expected_layout.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace zav;

using util::rtrim;

struct ActualColumn {
    std::string name, type;
    bool notNull = false;
};

// Renders a column's type as the text the expected layout uses, so both sides compare as plain
// strings. A negative scale is a scaled numeric whatever the type code, and a missing precision
// falls back to 15: scale -2 with precision 0 gives "NUMERIC(15,2)". A code outside the switch
// yields "TYPE" plus the number, so the mismatch message shows the raw code.
std::string typeName(int type, int length, int scale, int precision, int charLength) {
    if (scale < 0) {
        const int p = precision > 0 ? precision : 15;
        return "NUMERIC(" + std::to_string(p) + "," + std::to_string(-scale) + ")";
    }
    switch (type) {
    case 7: return "SMALLINT";
    case 8: return "INTEGER";
    case 16: return "NUMERIC(18,0)";
    case 10: return "FLOAT";
    case 27: return "DOUBLE PRECISION";
    // The character length is preferred and the byte length used only when it is zero or less:
    // charLength 0 with length 10 gives "CHAR(10)".
    case 14: return "CHAR(" + std::to_string(charLength > 0 ? charLength : length) + ")";
    case 37: return "VARCHAR(" + std::to_string(charLength > 0 ? charLength : length) + ")";
    case 35: return "DATE";
    case 261: return "BLOB";
    default: return "TYPE" + std::to_string(type);
    }
}

// Reads every column of the user tables, those with system flag 0, grouped by table and kept in
// declared position order by the ORDER BY. The column's own null flag overrides its domain's, and
// both absent count as 0.
std::map<std::string, std::vector<ActualColumn>> readColumns(db::Session& s) {
    std::map<std::string, std::vector<ActualColumn>> out;
    auto rs = s.query(
        "select rf.rdb$relation_name, rf.rdb$field_name, f.rdb$field_type, f.rdb$field_length, "
        "f.rdb$field_scale, f.rdb$field_precision, f.rdb$character_length, "
        "coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) "
        "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
        "where r.rdb$system_flag = 0 order by rf.rdb$relation_name, rf.rdb$field_position");
    while (rs.next()) {
        ActualColumn c;
        // Names come back padded with trailing blanks, so they are trimmed before any comparison
        // with the expected names.
        c.name = rtrim(rs.text(1));
        c.type = typeName(static_cast<int>(rs.integer(2)), static_cast<int>(rs.integer(3)),
                          static_cast<int>(rs.integer(4)), static_cast<int>(rs.integer(5)),
                          static_cast<int>(rs.integer(6)));
        // Only a flag of exactly 1 marks the column not null.
        c.notNull = rs.integer(7) == 1;
        out[rtrim(rs.text(0))].push_back(c);
    }
    return out;
}

// Returns an index's columns in segment order; an index name that does not exist gives an empty
// list.
std::vector<std::string> indexSegments(db::Session& s, const std::string& index) {
    std::vector<std::string> cols;
    auto rs = s.query("select rdb$field_name from rdb$index_segments where rdb$index_name = :p "
                      "order by rdb$field_position",
                      {{"p", index}});
    while (rs.next()) cols.push_back(rtrim(rs.text(0)));
    return cols;
}

// Finds the index behind the table's primary key constraint and returns its columns; a table
// without a primary key gives an empty list. The first result set is closed before the second
// query runs on the same session.
std::vector<std::string> primaryKey(db::Session& s, const std::string& table) {
    auto rs = s.query("select rdb$index_name from rdb$relation_constraints "
                      "where rdb$relation_name = :t and rdb$constraint_type = 'PRIMARY KEY'",
                      {{"t", table}});
    if (!rs.next()) return {};
    const std::string index = rtrim(rs.text(0));
    rs.close();
    return indexSegments(s, index);
}

// Works on a copy of the fully upgraded database, so the test never alters the source file.
TEST(ConsolidatedLayout, FullLadderGivesEveryTableColumnKeyAndIndex) {
    test::ScratchDir dir;
    db::ConnectParams p;
    p.database = test::copyFullDatabase(dir.path());
    db::Session s(p);
    const auto actual = readColumns(s);

    std::set<std::string> expectedNames;
    for (const auto& t : test::expectedTables()) {
        expectedNames.insert(t.name);
        const auto it = actual.find(t.name);
        if (it == actual.end()) {
            ADD_FAILURE() << "missing table " << t.name;
            continue;
        }
        const auto& cols = it->second;
        // An ASSERT rather than an EXPECT, because the position-by-position loop below would index
        // past the shorter list; a count mismatch ends the whole test here.
        ASSERT_EQ(cols.size(), t.columns.size()) << t.name;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(cols[i].name, t.columns[i].name) << t.name << " column " << i;
            EXPECT_EQ(cols[i].type, t.columns[i].type) << t.name << "." << cols[i].name;
            EXPECT_EQ(cols[i].notNull, t.columns[i].notNull) << t.name << "." << cols[i].name;
        }
        const std::vector<std::string> wantKey(t.primaryKey.begin(), t.primaryKey.end());
        EXPECT_EQ(primaryKey(s, t.name), wantKey) << "primary key of " << t.name;
    }
    // The reverse check: a table that exists but is absent from the expected list fails as
    // unexpected.
    for (const auto& [name, cols] : actual) EXPECT_TRUE(expectedNames.count(name)) << "unexpected table " << name;

    for (const auto& ix : test::expectedIndexes()) {
        const std::vector<std::string> want(ix.columns.begin(), ix.columns.end());
        // Each expected index must have exactly the listed columns in order, and it must belong to
        // the expected table.
        EXPECT_EQ(indexSegments(s, ix.name), want) << ix.name;
        auto rs = s.query("select rdb$relation_name from rdb$indices where rdb$index_name = :p", {{"p", std::string(ix.name)}});
        ASSERT_TRUE(rs.next()) << ix.name;
        EXPECT_EQ(rtrim(rs.text(0)), ix.table) << ix.name;
    }
}

// Works on a copy of the base database and checks the rows a fresh database is shipped with, not
// only its structure.
TEST(ConsolidatedLayout, NewDatabaseComesWithItsRows) {
    test::ScratchDir dir;
    db::ConnectParams p;
    p.database = test::copyBaseDatabase(dir.path());
    db::Session s(p);
    // Returns the first column of the first row, trimmed; a query with no rows fails the
    // expectation without stopping the test.
    auto one = [&](const std::string& sql) {
        auto rs = s.query(sql);
        EXPECT_TRUE(rs.next()) << sql;
        return rtrim(rs.text(0));
    };
    EXPECT_EQ(one("select count(*) from TB_UF"), "27");
    EXPECT_EQ(one("select count(*) from TB_MUN"), "5570");
    EXPECT_EQ(one("select UF_SIGLA from TB_UF where UF_COD = 35"), "SP");
    EXPECT_EQ(one("select MUN_NOME from TB_MUN where MUN_COD = '355030'"), "São Paulo");
    EXPECT_EQ(one("select MUN_UF from TB_MUN where MUN_COD = '110001'"), "11");
    // Every municipality's state code, cast to an integer, must match an existing state.
    EXPECT_EQ(one("select count(*) from TB_MUN m where not exists (select 1 from TB_UF u where u.UF_COD = cast(m.MUN_UF as integer))"), "0");
    EXPECT_EQ(one("select CTR_VERSAO_ZAVD from TB_CONTROLE"), "0100");
    EXPECT_EQ(one("select count(*) from TB_CONTROLE"), "1");
    EXPECT_EQ(one("select NAME from TB_CA_APP"), "ZAVDTS");
    // The access-control keys carry the names other programs look for.
    for (const char* pk : {"PKAPP", "PKUSR", "PKAUSR", "PKFNCT", "PKPRMT"})
        EXPECT_EQ(one(std::string("select count(*) from rdb$relation_constraints where rdb$constraint_name = '") + pk + "'"), "1") << pk;
    // Identifiers come from procedures named after their generators.
    const auto a = std::stoi(one("select IDNT from GETUSRIDNT"));
    const auto b = std::stoi(one("select IDNT from GETUSRIDNT"));
    EXPECT_EQ(b, a + 1);
}

} // namespace
