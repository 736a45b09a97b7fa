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
    // The command changes into the file's folder so the archive stores the bare file name, with no
    // folder part. The password is produced by printf from escape sequences, so its exact bytes
    // reach zip whatever the shell's encoding is.
    const std::string cmd = "cd '" + file.parent_path().string() + "' && zip -q -P \"$(printf '~\\321P@H319* 72kq\\351')\" '" +
                            archive.string() + "' '" + file.filename().string() + "'";
    // ASSERT_EQ inside a void helper returns only from the helper, not from the calling test; the
    // failure is still recorded, and the command text is printed with it.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Binary mode writes the text byte for byte. The temporary stream is closed at the end of the
// statement, so the file is complete once the function returns.
void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Writes a little-endian 32-bit value at every header of the archive that declares the
// uncompressed size (local header offset 22, central directory offset 24).
void declareSize(const fs::path& archive, std::uint32_t size) {
    // Opening the file for both reading and writing lets it be patched in place without being
    // truncated first.
    std::fstream f(archive, std::ios::in | std::ios::out | std::ios::binary);
    // Reads the whole archive into memory through the stream buffer, so the patching below works
    // on a plain string.
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto patch = [&](const std::string& signature, std::size_t offset) {
        // Every occurrence of the signature is patched. The next search starts 4 bytes past the
        // match, just beyond the signature itself.
        for (auto at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
            // Little-endian: byte i takes bits 8i to 8i+7 of the size. For example, 65536
            // (0x00010000) is written as 00 00 01 00.
            for (int i = 0; i < 4; ++i) bytes[at + offset + i] = static_cast<char>((size >> (8 * i)) & 0xff);
        }
    };
    patch(std::string("PK\x03\x04", 4), 22);
    patch(std::string("PK\x01\x02", 4), 24);
    // The patched bytes have the same length as the file, so rewinding the write position and
    // writing the whole string replaces the content without changing the size.
    f.seekp(0);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each value selects one branch of the test's switch, that is, which outcome and which memo or
// exception text the case must produce.
enum class Expect { ExtractLine, OpenLine, Raised, RefusedLine, BadNameLine, RefusedBeforeLine };

struct BadCase {
    // A short label that is also turned into the test's name by the naming lambda at the end of
    // the instantiation.
    const char* what;
    Expect expect;
    // Builds the bad input, either under the given input folder or through the fixture, and
    // returns the path handed to import. It may also set fixture fields that options() reads.
    std::function<fs::path(ImportTest&, const fs::path& in)> make;
    // Raised and opening failures: a text the one line names (table, column, reason).
    // RefusedBeforeLine: the end of the memo line after the counter.
    std::string mentions = {};
};

} // namespace

// Each TEST_P body runs as a subclass of this class, so it reaches the fixture's import,
// databaseState and fields directly, and GetParam yields the current BadCase.
class ImportBadInputTest : public ImportTest, public ::testing::WithParamInterface<BadCase> {
public:
    using ImportTest::archive;
    using ImportTest::freeSpace;
};

TEST_P(ImportBadInputTest, ReportsClearlyAndLeavesTheDatabaseAsItWas) {
    const BadCase& c = GetParam();
    // Something loaded before, so "unchanged" is not just "empty".
    ASSERT_TRUE(import({archive(smallDts("201201", 'M', 7))}));
    // The snapshot covers the fixture's list of tables, so the comparison at the end catches a
    // partial write in any of them.
    const auto before = databaseState();

    // The case is built after the first import, so any freeSpace or maxMember it sets affects only
    // the import of the bad input.
    const fs::path bad = c.make(*this, dir.path() / "in");
    bool ok = false;
    std::string raised;
    // The placeholder stays when no ImportError is caught. The Raised branch relies on it to prove
    // that the exception was of that type.
    std::string detail = "<not an ImportError>";
    // ImportError is caught first so that its detail is kept. Any other zav::Error keeps only its
    // message, and any other exception escapes and fails the test.
    try {
        ok = import({bad});
    } catch (const importdts::ImportError& e) {
        raised = e.what();
        detail = e.detail();
    } catch (const zav::Error& e) {
        raised = e.what();
    }
    // Both limits are reset before the closing import. Otherwise the disk-full and ceiling cases
    // would make the good archive fail as well.
    freeSpace = nullptr;
    maxMember = 0;
    const std::string name = bad.filename().string();
    // Whatever went wrong, the user reads one line.
    EXPECT_EQ(raised.find('\n'), std::string::npos) << raised;
    EXPECT_EQ(lastFailure.find('\n'), std::string::npos) << lastFailure;
    switch (c.expect) {
    // Extraction and opening failures return false without throwing. They write the counter line
    // plus one error line, and they leave a lastFailure naming the file and the reason.
    case Expect::ExtractLine:
    case Expect::OpenLine:
        EXPECT_FALSE(ok);
        EXPECT_TRUE(raised.empty()) << raised;
        // ASSERT stops the test here, so the two lines below never index past the end of the memo.
        ASSERT_EQ(memo.lines.size(), 2u);
        EXPECT_EQ(memo.lines[0], "12:00:00 - " + name + " (1/1)");
        EXPECT_EQ(memo.lines[1], c.expect == Expect::ExtractLine ? "12:00:00 - Erro na extração do BD zipado"
                                                                 : "12:00:00 - Erro na abertura do banco de dados");
        EXPECT_FALSE(lastFailure.empty());
        EXPECT_NE(lastFailure.find(name), std::string::npos) << lastFailure;
        // For cases with no mentions text, find("") returns 0, so this check passes and only the
        // file name is required.
        EXPECT_NE(lastFailure.find(c.mentions), std::string::npos) << lastFailure;
        break;
    // A raised failure must name the file, the reason and the "not loaded" phrase. The ok flag is
    // not checked because import never returned.
    case Expect::Raised:
        EXPECT_NE(raised.find(name), std::string::npos) << raised;
        EXPECT_NE(raised.find(c.mentions), std::string::npos) << raised << "\n" << detail;
        EXPECT_NE(raised.find("não foi carregado"), std::string::npos) << raised;
        EXPECT_NE(detail, "<not an ImportError>") << raised;
        break;
    // The run itself succeeds but writes just one line, the counter followed by the refusal. The
    // single result must not count as loaded.
    case Expect::RefusedBeforeLine:
        EXPECT_TRUE(ok);
        EXPECT_EQ(memo.lines, std::vector<std::string>{"12:00:00 - " + name + " (1/1) " + c.mentions});
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(importdts::isLoaded(results[0].outcome));
        break;
    // Only the last memo line is fixed; earlier lines may vary with the archive.
    case Expect::RefusedLine:
        EXPECT_TRUE(ok);
        EXPECT_EQ(memo.lines.back(), "DTS GERADO COM VERSÃO INVÁLIDA DO ZAVD - VERSÃO 169");
        break;
    // The name is refused before extraction, with one line and a success verdict for the run.
    case Expect::BadNameLine:
        EXPECT_TRUE(ok);
        EXPECT_EQ(memo.lines, std::vector<std::string>{"12:00:00 - " + name + " (1/1) NOME DE ARQUIVO DTS INVÁLIDO"});
        break;
    }
    // Applies to every case: nothing from the bad input reached any snapshotted table.
    EXPECT_EQ(databaseState(), before);
    // Nothing is left in the private extraction folder.
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));

    // The next run is fine.
    ASSERT_TRUE(import({archive(smallDts("201202"))}));
    // Two load records: the 201201 archive from the start and this 201202 one. None came from the
    // bad input.
    EXPECT_EQ(count("select count(*) from tb_estagio_remessa"), 2);
}

// Each Values entry becomes one test. The last lambda derives the test's name from the case label.
INSTANTIATE_TEST_SUITE_P(
    Archives, ImportBadInputTest,
    ::testing::Values(
        BadCase{"not a zip", Expect::ExtractLine,
                [](ImportTest&, const fs::path& in) {
                    // The name carries a valid month, so the failure comes from extraction and not
                    // from the name checks.
                    writeText(in / "DT355030M00201202.DTS", "this is a text file, not a zip archive\n");
                    return in / "DT355030M00201202.DTS";
                }},
        BadCase{"empty file", Expect::ExtractLine,
                [](ImportTest&, const fs::path& in) {
                    // A zero-byte file with a valid name must fail at extraction like any other
                    // non-archive.
                    writeText(in / "DT355030M00201202.DTS", "");
                    return in / "DT355030M00201202.DTS";
                }},
        BadCase{"truncated archive", Expect::ExtractLine,
                [](ImportTest& t, const fs::path& in) {
                    const fs::path good = t.archive(smallDts());
                    // A zip's central directory and its end record sit at the end of the file, so
                    // halving the file removes them.
                    fs::resize_file(good, fs::file_size(good) / 2);
                    return good;
                }},
        BadCase{"wrong password", Expect::ExtractLine,
                [](ImportTest& t, const fs::path&) {
                    auto o = smallDts();
                    // A password different from the one options() supplies, so decryption fails.
                    o.passwordHex = "7e82a4a3c4443e04210414745ac2ea";
                    return t.archive(o);
                }},
        BadCase{"member under another name", Expect::ExtractLine,
                [](ImportTest& t, const fs::path&) {
                    auto o = smallDts();
                    // The member name differs from the archive's name with .GDB, so extraction
                    // finds no expected member.
                    o.memberName = "OUTRO.GDB";
                    return t.archive(o);
                }},
        BadCase{"member that climbs out of the folder", Expect::ExtractLine,
                [](ImportTest& t, const fs::path&) {
                    auto o = smallDts();
                    // A member name leading up out of the extraction folder must be refused at
                    // extraction.
                    o.memberName = "../DT355030M00201202.GDB";
                    return t.archive(o);
                }},
        BadCase{"member that is not a database (Info-ZIP)", Expect::OpenLine,
                [](ImportTest&, const fs::path& in) {
                    // A text file zipped by Info-ZIP extracts fine, so the failure moves to
                    // opening the database.
                    writeText(in / "DT355030M00201202.GDB", "not a database\n");
                    infoZip(in / "DT355030M00201202.GDB", in / "DT355030M00201202.DTS");
                    fs::remove(in / "DT355030M00201202.GDB");
                    return in / "DT355030M00201202.DTS";
                },
                "não contém um banco de dados legível"},
        BadCase{"damaged database inside", Expect::OpenLine,
                [](ImportTest&, const fs::path& in) {
                    // A real database cut short after its first pages.
                    const fs::path work = in / "work";
                    fs::create_directories(work);
                    dtsgen::writeDtsDatabase(work / "DT355030M00201202.GDB", smallDts());
                    // Keeps 3 × 4096 = 12288 bytes of a real database, enough to start opening it
                    // but not to read it.
                    fs::resize_file(work / "DT355030M00201202.GDB", 3 * 4096);
                    infoZip(work / "DT355030M00201202.GDB", in / "DT355030M00201202.DTS");
                    fs::remove_all(work);
                    return in / "DT355030M00201202.DTS";
                },
                "não contém um banco de dados legível"},
        BadCase{"disk too full to extract", Expect::ExtractLine,
                [](ImportTest& t, const fs::path&) {
                    // Reports 4096 bytes free for any path asked, so the space check refuses
                    // before writing the member.
                    t.freeSpace = [](const fs::path&) -> std::uintmax_t { return 4096; };
                    return t.archive(smallDts());
                },
                "Espaço insuficiente"},
        BadCase{"member that inflates beyond its declared size", Expect::ExtractLine,
                [](ImportTest&, const fs::path& in) {
                    // 8 MB of zeros compress to a few kilobytes; the archive claims 64 KB.
                    const fs::path member = in / "DT355030M00201202.GDB";
                    // 8 << 20 = 8,388,608 zero bytes.
                    writeText(member, std::string(8 << 20, '\0'));
                    // Zipped with the default options' password, the same one the fixture's other
                    // archives use.
                    dtsgen::zipMember(member, in / "DT355030M00201202.DTS", member.filename().string(),
                                      importdts::passwordFromHex(dtsgen::DtsOptions{}.passwordHex));
                    fs::remove(member);
                    // The headers are changed after zipping, so they declare 65536 bytes while the
                    // data inflates to 8 MB. The expected message quotes 65536.
                    declareSize(in / "DT355030M00201202.DTS", 64 * 1024);
                    return in / "DT355030M00201202.DTS";
                },
                "descompacta além dos 65536 bytes declarados"},
        BadCase{"member larger than the ceiling", Expect::ExtractLine,
                [](ImportTest& t, const fs::path&) {
                    // options() passes this as maxMemberBytes, replacing the program's own ceiling
                    // with 65536 bytes.
                    t.maxMember = 64 * 1024;
                    return t.archive(smallDts());
                },
                "mais que o limite de 65536 bytes"},
        BadCase{"database without TB_CONTROLE", Expect::Raised,
                [](ImportTest& t, const fs::path&) {
                    auto o = smallDts();
                    // The generator leaves out the control table, so the failure is raised and
                    // names TB_CONTROLE.
                    o.withoutControl = true;
                    return t.archive(o);
                },
                "TB_CONTROLE"},
        BadCase{"database without a table its month needs", Expect::Raised,
                [](ImportTest& t, const fs::path&) {
                    auto o = smallDts();
                    // Drops a table the month needs, while the archive still opens and extracts
                    // normally.
                    o.dropTables = {"TB_AIH_MSG"};
                    return t.archive(o);
                },
                "falta a tabela TB_AIH_MSG"},
        BadCase{"history table with a column the consolidated layout lacks", Expect::Raised,
                [](ImportTest& t, const fs::path&) {
                    // Adds a column to a history table and fills it with 'x'. History tables must
                    // match the consolidated layout, so the import is refused.
                    return t.archiveWithColumns(smallDts(), {{"TB_PA", "PA_NOVA_COLUNA", "'x'"}});
                },
                "A tabela TB_PA do DTS tem a coluna PA_NOVA_COLUNA, que a tabela TB_HPA do banco consolidado não tem"},
        BadCase{"history rows of another month than the archive's", Expect::Raised,
                [](ImportTest& t, const fs::path&) {
                    // One TB_PA row is moved to 201112 while the archive's name says 201202.
                    return t.archiveWithColumns(smallDts(), {}, {"update TB_PA set PA_CMPT = '201112' where PA_INDX = 1"});
                },
                "A tabela TB_PA do DTS tem linhas da competência 201112 (coluna PA_CMPT), e o arquivo é da competência "
                "201202."},
        BadCase{"history rows of a month that cannot be", Expect::Raised,
                [](ImportTest& t, const fs::path&) {
                    // Two bad months in one table. The expected message lists them ascending,
                    // 201112 before 999999.
                    return t.archiveWithColumns(smallDts(), {},
                                                {"update TB_AIH set AH_CMPT = '999999' where AH_SEQ = 1",
                                                 "update TB_AIH set AH_CMPT = '201112' where AH_SEQ = 2"});
                },
                "A tabela TB_AIH do DTS tem linhas das competências 201112, 999999 (coluna AH_CMPT), e o arquivo é da "
                "competência 201202."},
        BadCase{"history table without a column the consolidated layout keeps", Expect::Raised,
                [](ImportTest& t, const fs::path&) {
                    auto o = smallDts();
                    // Removing a column that TB_HPA keeps is refused, unlike the reference-table
                    // case further below.
                    o.dropColumns = {"TB_PA.PA_PROCEDIMENTO"};
                    return t.archive(o);
                },
                "A tabela TB_PA do DTS não tem a coluna PA_PROCEDIMENTO, que a tabela TB_HPA do banco consolidado guarda."},
        BadCase{"free space under twice the member's size", Expect::ExtractLine,
                [](ImportTest& t, const fs::path& in) {
                    // Room for the member alone, not for the engine's work on it as well.
                    const fs::path work = in / "work";
                    fs::create_directories(work);
                    const fs::path member = work / "DT355030M00201202.GDB";
                    // A real database is written, so the checks see its true size.
                    dtsgen::writeDtsDatabase(member, smallDts());
                    const std::uintmax_t size = fs::file_size(member);
                    dtsgen::zipMember(member, in / "DT355030M00201202.DTS", member.filename().string(),
                                      importdts::passwordFromHex(dtsgen::DtsOptions{}.passwordHex));
                    fs::remove_all(work);
                    // Free space is 1.5 times the member. For example, a size of 1,000,000 reports
                    // 1,500,000, which fits the member but is under twice its size.
                    t.freeSpace = [size](const fs::path&) -> std::uintmax_t { return size + size / 2; };
                    return in / "DT355030M00201202.DTS";
                },
                "Espaço insuficiente"},
        BadCase{"month 13", Expect::RefusedBeforeLine,
                [](ImportTest&, const fs::path& in) {
                    // Month 13 fails the name check. The file content never matters.
                    writeText(in / "DT355030M00201213.DTS", "x");
                    return in / "DT355030M00201213.DTS";
                },
                "NOME DE ARQUIVO DTS INVÁLIDO (COMPETÊNCIA 201213)"},
        BadCase{"letters where the month stands", Expect::RefusedBeforeLine,
                [](ImportTest&, const fs::path& in) {
                    // Letters where the six-digit month stands are quoted back in the refusal.
                    writeText(in / "DT355030M00ABCDEF.DTS", "x");
                    return in / "DT355030M00ABCDEF.DTS";
                },
                "NOME DE ARQUIVO DTS INVÁLIDO (COMPETÊNCIA ABCDEF)"},
        BadCase{"missing file (a pattern the shell left unexpanded)", Expect::RefusedBeforeLine,
                [](ImportTest&, const fs::path& in) { return in / "*.DTS"; }, "ARQUIVO NÃO ENCONTRADO"},
        BadCase{"a folder", Expect::RefusedBeforeLine,
                [](ImportTest&, const fs::path& in) {
                    // A folder with an archive's name must be refused as not being a file.
                    fs::create_directories(in / "DT355030M00201203.DTS");
                    return in / "DT355030M00201203.DTS";
                },
                "NÃO É UM ARQUIVO"},
        BadCase{"a device", Expect::RefusedBeforeLine, [](ImportTest&, const fs::path&) { return fs::path("/dev/null"); },
                "NÃO É UM ARQUIVO"},
        BadCase{"refused version", Expect::RefusedLine,
                [](ImportTest& t, const fs::path&) {
                    auto o = smallDts();
                    // Version 169 is written into the generated database, so the refusal comes
                    // after opening it.
                    o.version = 169;
                    return t.archive(o);
                }},
        BadCase{"name longer than the remessa columns", Expect::BadNameLine,
                [](ImportTest&, const fs::path& in) {
                    // Two extra characters make the name longer than the remessa columns hold.
                    writeText(in / "DT355030M00201202XX.DTS", "x");
                    return in / "DT355030M00201202XX.DTS";
                }},
        BadCase{"name with a character outside the database's set", Expect::BadNameLine,
                [](ImportTest&, const fs::path& in) {
                    // The second character is outside the database's character set, so the name is
                    // refused.
                    writeText(in / "Dł355030M00201202.DTS", "x");
                    return in / "Dł355030M00201202.DTS";
                }}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
        std::string n;
        // Test names may contain only letters, digits and underscores, so every other character
        // becomes '_'. The cast to unsigned char keeps isalnum defined for bytes above 127.
        for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    });

// Reference tables of older or other layouts may lack a column: they are copied with the columns
// both sides know, as before, while a history table that lacks one is refused (above).
TEST_F(ImportTest, ReferenceTablesKeepTheirToleranceOfMissingColumns) {
    auto o = smallDts();
    // One column is dropped from each of two reference tables; both must still load.
    o.dropColumns = {"TU_CID.TP_AGRAVO", "TB_HA.HA_STATUS_PR"};
    ASSERT_TRUE(import({archive(o)}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, importdts::ArchiveResult::Outcome::Imported);
    // Rows of the month exist and the dropped column is null in each of them.
    EXPECT_GT(count("select count(*) from tu_cid where tu_cid_cmpt_ini = '201202' and tp_agravo is null"), 0);
    EXPECT_EQ(count("select count(*) from tu_cid where tu_cid_cmpt_ini = '201202' and tp_agravo is not null"), 0);
    EXPECT_GT(count("select count(*) from tb_ha where ha_cmpt_ini = '201202' and ha_status_pr is null"), 0);
    // All 25 generated admissions are loaded, so the dropped columns held nothing back.
    EXPECT_EQ(count("select count(*) from tb_haih"), 25);
}

TEST_F(ImportTest, ReadsAnArchiveMadeWithInfoZip) {
    const fs::path work = dir.path() / "zip";
    fs::create_directories(work);
    dtsgen::writeDtsDatabase(work / "DT355030M00201202.GDB", smallDts());
    // The archive is written straight into the input folder under its expected name, with
    // Info-ZIP's own headers.
    infoZip(work / "DT355030M00201202.GDB", dir.path() / "in" / "DT355030M00201202.DTS");
    ASSERT_TRUE(import({dir.path() / "in" / "DT355030M00201202.DTS"}));
    EXPECT_EQ(count("select count(*) from tb_haih"), 25);
}
