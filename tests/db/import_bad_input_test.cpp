// Bad archives and names: each gives a clear line or failure, leaves the consolidated database
// as it was, and the next run imports a good archive normally. Some fixtures are made with
// Info-ZIP, an outside tool, to show that archives of other makers are read.
#include "import_fixture.hpp"

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;
using namespace zav;
using namespace zav::test;

namespace {

// Zips `file` as `archive` with Info-ZIP and the archive password (its Latin-1 bytes).
void infoZip(const fs::path& file, const fs::path& archive) {
    const std::string cmd = "cd '" + file.parent_path().string() + "' && zip -q -P \"$(printf '~\\321P@H319* 72kq\\351')\" '" +
                            archive.string() + "' '" + file.filename().string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

enum class Expect { ExtractLine, OpenLine, Raised, RefusedLine, BadNameLine };

struct BadCase {
    const char* what;
    Expect expect;
    std::function<fs::path(ImportTest&, const fs::path& in)> make;
};

} // namespace

class ImportBadInputTest : public ImportTest, public ::testing::WithParamInterface<BadCase> {
public:
    using ImportTest::archive;
    using ImportTest::freeSpace;
};

TEST_P(ImportBadInputTest, ReportsClearlyAndLeavesTheDatabaseAsItWas) {
    const BadCase& c = GetParam();
    // Something loaded before, so "unchanged" is not just "empty".
    ASSERT_TRUE(import({archive(smallDts("201201", 'M', 7))}));
    const auto before = databaseState();

    const fs::path bad = c.make(*this, dir.path() / "in");
    bool ok = false;
    std::string raised;
    try {
        ok = import({bad});
    } catch (const zav::Error& e) {
        raised = e.what();
    }
    freeSpace = nullptr;
    const std::string name = bad.filename().string();
    switch (c.expect) {
    case Expect::ExtractLine:
    case Expect::OpenLine:
        EXPECT_FALSE(ok);
        EXPECT_TRUE(raised.empty()) << raised;
        ASSERT_EQ(memo.lines.size(), 2u);
        EXPECT_EQ(memo.lines[0], "12:00:00 - " + name + " (1/1)");
        EXPECT_EQ(memo.lines[1], c.expect == Expect::ExtractLine ? "12:00:00 - Erro na extração do BD zipado"
                                                                 : "12:00:00 - Erro na abertura do banco de dados");
        EXPECT_FALSE(lastFailure.empty());
        break;
    case Expect::Raised:
        EXPECT_NE(raised.find(name), std::string::npos) << raised;
        break;
    case Expect::RefusedLine:
        EXPECT_TRUE(ok);
        EXPECT_EQ(memo.lines.back(), "DTS GERADO COM VERSÃO INVÁLIDA DO ZAVD - VERSÃO 169");
        break;
    case Expect::BadNameLine:
        EXPECT_TRUE(ok);
        EXPECT_EQ(memo.lines, std::vector<std::string>{"12:00:00 - " + name + " (1/1) NOME DE ARQUIVO DTS INVÁLIDO"});
        break;
    }
    EXPECT_EQ(databaseState(), before);
    // Nothing is left in the private extraction folder.
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));

    // The next run is fine.
    ASSERT_TRUE(import({archive(smallDts("201202"))}));
    EXPECT_EQ(count("select count(*) from tb_estagio_remessa"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ImportBadInputTest,
    ::testing::Values(
        BadCase{"not a zip", Expect::ExtractLine,
                [](ImportTest&, const fs::path& in) {
                    writeText(in / "DT355030M00201202.DTS", "this is a text file, not a zip archive\n");
                    return in / "DT355030M00201202.DTS";
                }},
        BadCase{"empty file", Expect::ExtractLine,
                [](ImportTest&, const fs::path& in) {
                    writeText(in / "DT355030M00201202.DTS", "");
                    return in / "DT355030M00201202.DTS";
                }},
        BadCase{"truncated archive", Expect::ExtractLine,
                [](ImportTest& t, const fs::path& in) {
                    const fs::path good = t.archive(smallDts());
                    fs::resize_file(good, fs::file_size(good) / 2);
                    return good;
                }},
        BadCase{"wrong password", Expect::ExtractLine,
                [](ImportTest& t, const fs::path&) {
                    auto o = smallDts();
                    o.passwordHex = "7ed15040483331392a2037326b71e8";
                    return t.archive(o);
                }},
        BadCase{"member under another name", Expect::ExtractLine,
                [](ImportTest& t, const fs::path&) {
                    auto o = smallDts();
                    o.memberName = "OUTRO.GDB";
                    return t.archive(o);
                }},
        BadCase{"member that climbs out of the folder", Expect::ExtractLine,
                [](ImportTest& t, const fs::path&) {
                    auto o = smallDts();
                    o.memberName = "../DT355030M00201202.GDB";
                    return t.archive(o);
                }},
        BadCase{"member that is not a database (Info-ZIP)", Expect::OpenLine,
                [](ImportTest&, const fs::path& in) {
                    writeText(in / "DT355030M00201202.GDB", "not a database\n");
                    infoZip(in / "DT355030M00201202.GDB", in / "DT355030M00201202.DTS");
                    fs::remove(in / "DT355030M00201202.GDB");
                    return in / "DT355030M00201202.DTS";
                }},
        BadCase{"disk too full to extract", Expect::ExtractLine,
                [](ImportTest& t, const fs::path&) {
                    t.freeSpace = [](const fs::path&) -> std::uintmax_t { return 4096; };
                    return t.archive(smallDts());
                }},
        BadCase{"database without TB_CONTROLE", Expect::Raised,
                [](ImportTest& t, const fs::path&) {
                    auto o = smallDts();
                    o.withoutControl = true;
                    return t.archive(o);
                }},
        BadCase{"database without a table its month needs", Expect::Raised,
                [](ImportTest& t, const fs::path&) {
                    auto o = smallDts();
                    o.dropTables = {"TB_AIH_MSG"};
                    return t.archive(o);
                }},
        BadCase{"refused version", Expect::RefusedLine,
                [](ImportTest& t, const fs::path&) {
                    auto o = smallDts();
                    o.version = 169;
                    return t.archive(o);
                }},
        BadCase{"name longer than the remessa columns", Expect::BadNameLine,
                [](ImportTest&, const fs::path& in) {
                    writeText(in / "DT355030M00201202XX.DTS", "x");
                    return in / "DT355030M00201202XX.DTS";
                }},
        BadCase{"name with a character outside the database's set", Expect::BadNameLine,
                [](ImportTest&, const fs::path& in) {
                    writeText(in / "Dł355030M00201202.DTS", "x");
                    return in / "Dł355030M00201202.DTS";
                }}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
        std::string n;
        for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    });

TEST_F(ImportTest, ReadsAnArchiveMadeWithInfoZip) {
    const fs::path work = dir.path() / "zip";
    fs::create_directories(work);
    dtsgen::writeDtsDatabase(work / "DT355030M00201202.GDB", smallDts());
    infoZip(work / "DT355030M00201202.GDB", dir.path() / "in" / "DT355030M00201202.DTS");
    ASSERT_TRUE(import({dir.path() / "in" / "DT355030M00201202.DTS"}));
    EXPECT_EQ(count("select count(*) from tb_haih"), 25);
}
