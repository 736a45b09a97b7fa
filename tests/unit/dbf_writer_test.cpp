// The dBASE III writer: exact bytes of header, descriptors, records and end mark, value
// placement, failures reported to the caller, and files read back by GDAL and shapelib.
#include "reduzida/dbf_writer.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace zav::reduzida;

namespace {

// The file is read in binary mode, so the exact bytes written, including 0x0D and 0x1A, are
// compared unchanged.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> folderEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// These two fields give a record of 1 + 6 + 13 = 20 bytes and a header of 32 + 2 × 32 + 1 = 97
// bytes.
const std::vector<DbfField> kTwoFields = {{"NOME", 'C', 6, 0}, {"VALOR", 'N', 13, 2}};

// A fixed date keeps the header's date bytes predictable.
DbfDate march5th2009() { return {2009, 3, 5}; }

TEST(DbfWriter, EmptyTableHasHeaderDescriptorsTerminatorAndEndMark) {
    zav::test::ScratchDir dir;
    const auto file = dir / "VAZIA.DBF";
    DbfTable t;
    t.today = march5th2009;
    CreateDBF(t, file.string(), kTwoFields);
    // The 33 is the 32-byte main header plus the single terminator byte after the descriptors.
    EXPECT_EQ(t.headerLength, 32 * 2 + 33);
    EXPECT_EQ(t.recordLength, 1 + 6 + 13);
    // Offset 0 of a record is the deletion flag, so the first field starts at 1 and the second at
    // 1 + 6 = 7.
    EXPECT_EQ(t.fields[0].offset, 1);
    EXPECT_EQ(t.fields[1].offset, 7);
    CloseDBF(t);

    std::string expected(32, '\0');
    expected[0] = '\x03';
    // Bytes 1 to 3 hold the date: the year as 9 for 2009 (10 for 2010 below), then the month and
    // the day.
    expected[1] = '\x09';
    expected[2] = '\x03';
    expected[3] = '\x05';
    // The header length of 97 fits in the low byte of its little-endian field, so byte 9 stays
    // zero; the record count in bytes 4 to 7 is zero.
    expected[8] = static_cast<char>(97);
    expected[10] = static_cast<char>(20);
    // A descriptor holds the zero-padded name, the type letter at byte 11, the width at byte 16
    // and the decimals at byte 17, with every other byte zero.
    auto descriptor = [](const std::string& name, char type, int width, int decimals) {
        std::string d(32, '\0');
        d.replace(0, name.size(), name);
        d[11] = type;
        d[16] = static_cast<char>(width);
        d[17] = static_cast<char>(decimals);
        return d;
    };
    expected += descriptor("NOME", 'C', 6, 0) + descriptor("VALOR", 'N', 13, 2);
    expected += '\x0D';
    // 0x0D ends the descriptors and 0x1A marks the end of the data; with no records they are
    // adjacent.
    expected += '\x1A';
    EXPECT_EQ(readAll(file), expected);
    // Only the finished table remains in the folder, with no working file left behind.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"VAZIA.DBF"});
    EXPECT_FALSE(t.written);
}

TEST(DbfWriter, ValuesArePlacedByType) {
    const struct {
        char type;
        int width;
        std::string value;
        std::string expected;  // bytes of the field (Windows-1252)
    } cases[] = {
        {'N', 13, "12.5", "         12.5"},
        {'C', 13, "12.5", "12.5         "},
        {'C', 2, "abc", "ab"},
        {'N', 2, "123", "12"},  // a longer value keeps its first characters, whatever the type
        {'N', 3, "", "   "},
        {'C', 4, "ção", "\xE7\xE3o "},
        {'D', 3, "x", "x  "},   // other type letters are handled like text
        {'C', 3, "ÉÉÉÉ", "\xC9\xC9\xC9"},  // cut after the conversion, by bytes
    };
    for (const auto& c : cases) {
        DbfTable t;
        // The one-byte field A takes byte 1, so the field under test starts at byte 2, which is
        // where the comparison takes the record from.
        const std::vector<DbfField> f = {{"A", 'C', 1, 0}, {"F", c.type, c.width, 0}};
        zav::test::ScratchDir dir;
        CreateDBF(t, (dir / "t.dbf").string(), f);
        std::string rec = t.newRecord();
        // Field numbers start at 1, so 2 is the second field.
        SetFieldDBF(t, 2, c.value, rec);
        EXPECT_EQ(rec.substr(2), c.expected) << c.type << c.width << " " << c.value;
        CloseDBF(t);
    }
}

TEST(DbfWriter, RecordsFollowTheHeaderAndKeepUnsetFields) {
    zav::test::ScratchDir dir;
    const auto file = dir / "R.DBF";
    DbfTable t;
    t.today = march5th2009;
    CreateDBF(t, file.string(), kTwoFields);
    // Only the first 20 bytes become the record; the rest of the buffer is not written.
    std::string rec(4000, '*');  // a caller's buffer larger than one record
    rec[0] = 'X';                // the deletion flag is always written blank
    SetFieldDBF(t, 1, "ANA", rec);
    SetFieldDBF(t, 2, "1.50", rec);
    // Numbers 0 and 3 are outside the two fields and change nothing, so "ignored" never reaches
    // the file.
    SetFieldDBF(t, 0, "ignored", rec);
    SetFieldDBF(t, 3, "ignored", rec);
    AppendDBF(t, rec);
    // The same buffer is reused, so a field that is not set again carries over from the previous
    // record.
    SetFieldDBF(t, 1, "BETO", rec);  // VALOR not set again: keeps the previous record's bytes
    AppendDBF(t, rec);
    t.today = [] { return DbfDate{2010, 12, 31}; };
    CloseDBF(t);

    const std::string bytes = readAll(file);
    // 97 header bytes, two records of 20 bytes each and the end mark add up to 138.
    ASSERT_EQ(bytes.size(), 97u + 2 * 20 + 1);
    EXPECT_EQ(bytes.substr(97, 20), std::string(" ANA   ") + "         1.50");
    EXPECT_EQ(bytes.substr(117, 20), std::string(" BETO  ") + "         1.50");
    EXPECT_EQ(bytes.back(), '\x1A');
    // The record count is 2, stored as a little-endian 32-bit number.
    EXPECT_EQ(bytes.substr(4, 4), std::string("\x02\x00\x00\x00", 4));
    // The date set just before CloseDBF is the one written: 10, 12, 31.
    EXPECT_EQ(bytes.substr(1, 3), "\x0A\x0C\x1F");  // closing writes its own date
}

TEST(DbfWriter, FailuresAreReportedWithTheWritersMessages) {
    zav::test::ScratchDir dir;
    const std::string missing = (dir / "nao_existe" / "X.DBF").string();
    DbfTable t;
    try {
        CreateDBF(t, missing, kTwoFields);
        FAIL() << "created in a missing folder";
    } catch (const DbfError& e) {
        EXPECT_EQ(std::string(e.what()), "CreateDBF:" + missing + " não realizado!");
    }
    // After the failed create the table is not open, and fileName is set so that the messages
    // quote it.
    std::string rec = t.newRecord();
    t.fileName = "Y.DBF";
    try {
        AppendDBF(t, rec);
        FAIL();
    } catch (const DbfError& e) {
        EXPECT_EQ(std::string(e.what()), "AppendDBF:Y.DBF não aberto!");
    }
    try {
        CloseDBF(t);
        FAIL();
    } catch (const DbfError& e) {
        EXPECT_EQ(std::string(e.what()), "CloseDBF:Y.DBF não aberto!");
    }

    // Closing twice is the same failure.
    const auto ok = dir / "OK.DBF";
    // A table left unopened by a failure can be created again.
    CreateDBF(t, ok.string(), kTwoFields);
    CloseDBF(t);
    EXPECT_THROW(CloseDBF(t), DbfError);

    // Definitions the format cannot hold.
    const std::vector<std::vector<DbfField>> bad = {
        {{"NOMEMUITOLONGO", 'C', 1, 0}},
        {{"A", 'C', 0, 0}},
        {{"A", 'C', 256, 0}},
        {},
        std::vector<DbfField>(16, DbfField{"A", 'C', 255, 0}),  // over 4000 bytes a record
    };
    for (const auto& defs : bad) {
        DbfTable b;
        EXPECT_THROW(CreateDBF(b, (dir / "BAD.DBF").string(), defs), DbfError);
    }
    // A rejected definition leaves no file behind.
    EXPECT_FALSE(fs::exists(dir / "BAD.DBF"));
}

TEST(DbfWriter, AnUnfinishedTableNeverAppearsUnderItsName) {
    zav::test::ScratchDir dir;
    const auto file = dir / "T.DBF";
    {
        std::ofstream(file) << "older complete export";
        DbfTable t;
        // Data goes to a separate working file until CloseDBF, so the older table keeps its name
        // and content meanwhile.
        CreateDBF(t, file.string(), kTwoFields);
        std::string rec = t.newRecord();
        AppendDBF(t, rec);
        // Until closed the older file stays as it was.
        EXPECT_EQ(readAll(file), "older complete export");
    }  // dropped without CloseDBF: a failed export
    // Destroying the table without closing it leaves the older file as it was and removes the
    // working file.
    EXPECT_EQ(readAll(file), "older complete export");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"T.DBF"});

    DbfTable t;
    CreateDBF(t, file.string(), kTwoFields);
    CloseDBF(t);
    // 98 bytes is the 97-byte header plus the end mark of an empty table.
    EXPECT_EQ(readAll(file).size(), 98u);  // replaced by the new table
}

// GDAL and shapelib read our file back: field definitions, values and accents.
TEST(DbfWriter, IndependentReadersReadTheTable) {
    zav::test::ScratchDir dir;
    const auto file = dir / "LEITURA.DBF";
    DbfTable t;
    CreateDBF(t, file.string(), {{"NOME", 'C', 6, 0}, {"VALOR", 'N', 13, 2}, {"QTD", 'N', 3, 0}});
    std::string rec = t.newRecord();
    const struct {
        const char* nome;
        const char* valor;
        const char* qtd;
    } rows[] = {{"JOSÉ", "12.50", "7"}, {"ANA", "-3.25", ""}};
    for (const auto& r : rows) {
        SetFieldDBF(t, 1, r.nome, rec);
        SetFieldDBF(t, 2, r.valor, rec);
        SetFieldDBF(t, 3, r.qtd, rec);
        AppendDBF(t, rec);
    }
    CloseDBF(t);

    // The ENCODING option tells the reader that the stored bytes are Windows-1252, so É prints
    // correctly.
    const auto ogr = zav::test::runProgram("/usr/bin/ogrinfo", {"-al", "-oo", "ENCODING=CP1252", file.string()});
    ASSERT_EQ(ogr.exitCode, 0) << ogr.err;
    EXPECT_NE(ogr.out.find("Feature Count: 2"), std::string::npos) << ogr.out;
    EXPECT_NE(ogr.out.find("NOME: String (6.0)"), std::string::npos) << ogr.out;
    EXPECT_NE(ogr.out.find("VALOR: Real (13.2)"), std::string::npos) << ogr.out;
    EXPECT_NE(ogr.out.find("QTD: Integer (3.0)"), std::string::npos) << ogr.out;
    EXPECT_NE(ogr.out.find("NOME (String) = JOSÉ"), std::string::npos) << ogr.out;
    EXPECT_NE(ogr.out.find("VALOR (Real) = 12.5"), std::string::npos) << ogr.out;
    EXPECT_NE(ogr.out.find("QTD (Integer) = 7"), std::string::npos) << ogr.out;
    EXPECT_NE(ogr.out.find("VALOR (Real) = -3.25"), std::string::npos) << ogr.out;
    // QTD was set from an empty string, so it is all blanks, and GDAL reports that as null.
    EXPECT_NE(ogr.out.find("QTD (Integer) = (null)"), std::string::npos) << ogr.out;

    const auto dump = zav::test::runProgram("/usr/bin/dbfdump", {"-h", file.string()});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("Field 0: Type=C/String, Title=`NOME', Width=6, Decimals=0"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("Field 1: Type=N/Double, Title=`VALOR', Width=13, Decimals=2"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("Field 2: Type=N/Integer, Title=`QTD', Width=3, Decimals=0"), std::string::npos) << dump.out;
    // \xC9 is É in Windows-1252.
    EXPECT_NE(dump.out.find("JOS\xC9"), std::string::npos) << dump.out;  // shapelib prints the bytes as stored
}

} // namespace
