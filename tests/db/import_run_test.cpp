// The import run end to end on real archives: what lands where, the memo lines, the checks
// that skip an archive, and archives of one month from two managers.
#include "import_fixture.hpp"

#include "importdts/removal.hpp"

#include <algorithm>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zav;
using namespace zav::test;

namespace {

// Looks up the generator's count for the table in its last write. It returns -1 when the table is
// absent, which fails both the greater-than-zero check and any equality with a real count.
std::int64_t writtenRows(const std::string& table) {
    for (const auto& t : dtsgen::lastWrittenRows())
        if (t.table == table) return t.rows;
    return -1;
}

} // namespace

TEST_F(ImportTest, CopiesEveryAdmissionRowAndTheMonthsReferenceRows) {
    const auto o = smallDts();
    // Written here (not from the cache) so the generator's row counts belong to this archive.
    const fs::path dts = dtsgen::writeDtsArchive(dir.path() / "in", o);
    const std::string name = dts.filename().string();

    ASSERT_TRUE(import({dts}));
    // A clean import writes only the counter line.
    EXPECT_EQ(memo.lines, std::vector<std::string>{"12:00:00 - " + name + " (1/1)"});

    // The remessa name is bound as a parameter, and each history count is filtered by it.
    const db::Params pN{{"pN", name}};
    struct Copied {
        const char* source;
        const char* sql;
    };
    // Pairs each source table in the archive with a count of its consolidated table's rows tagged
    // with this archive's name.
    const Copied copied[] = {
        {"TB_AIH", "select count(*) from tb_haih where ah_no_arq_remessa = :pN"},
        {"TB_PA", "select count(*) from tb_hpa where pa_no_arq_remessa = :pN"},
        {"TB_ERR", "select count(*) from tb_herr where er_no_arq_remessa = :pN"},
        {"TB_ADV", "select count(*) from tb_hadv where ad_no_arq_remessa = :pN"},
        {"TB_LA", "select count(*) from tb_hla where la_no_arq_remessa = :pN"},
        {"TB_OPM", "select count(*) from tb_hopm where opm_no_arq_remessa = :pN"},
        {"TB_RC", "select count(*) from tb_hrc where rc_no_arq_remessa = :pN"},
        {"TB_VPRV", "select count(*) from tb_hvprv where vprv_no_arq_remessa = :pN"},
        {"TB_AIH_UL", "select count(*) from tb_haih_ul where aul_no_arq_remessa = :pN"},
        {"TB_AIH_MSG", "select count(*) from tb_haih_msg where ams_no_arq_remessa = :pN"},
        {"TB_TETO", "select count(*) from tb_teto where te_no_arq_remessa = :pN"},
        {"TB_CESAREA", "select count(*) from tb_cesarea where ce_no_arq_remessa = :pN"},
        {"TB_TC", "select count(*) from tb_tc where tc_no_arq_remessa = :pN"},
        {"TB_PRESTADOR", "select count(*) from tb_prestador where prest_no_arq_remessa = :pN"},
    };
    for (const Copied& c : copied) {
        SCOPED_TRACE(c.source);
        // Requiring rows first keeps the equality below from passing as 0 == 0.
        EXPECT_GT(writtenRows(c.source), 0);
        EXPECT_EQ(count(c.sql, pN), writtenRows(c.source));
    }
    // The hospital whose validity ended in 2008 and the expired code row stay out.
    EXPECT_EQ(count("select count(*) from tb_ha where ha_no_arq_remessa = :pN and ha_cmpt_ini = '201202' and "
                    "ha_cmpt_fim = '201202'", pN),
              writtenRows("TB_HA") - 1);
    // Likewise, one code row fewer, for the expired one.
    EXPECT_EQ(count("select count(*) from tb_c_d where c_d_cmpt_ini = '201202' and c_d_cmpt_fim = '201202'"),
              writtenRows("TB_C_D") - 1);
    // These tables are counted whole, without a remessa filter, and must equal what the generator
    // wrote.
    for (const char* tu : {"TU_PROCEDIMENTO", "TU_PROCEDIMENTO_CID", "TU_PROCEDIMENTO_LEITO", "TU_CID", "TU_EXCECAO_COMPATIBILIDADE"}) {
        SCOPED_TRACE(tu);
        EXPECT_EQ(count(std::string("select count(*) from ") + tu), writtenRows(tu));
    }
    // Any non-blank value in these columns fails the check; only blanks pass.
    EXPECT_EQ(count("select count(*) from tu_procedimento where tu_proc_cs <> ' '"), 0);
    EXPECT_EQ(count("select count(*) from tb_haih where ah_cs <> ' '"), 0);

    // The load record with the four-digit version, the month, the managers' names.
    auto rs = session->query("select no_arq_remessa, nu_versao_zavd from tb_estagio_remessa");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), name);
    // The version is stored zero-padded to four digits.
    EXPECT_EQ(rs.text(1), "0592");
    rs.close();
    // Exactly one month record, concluded and in situation 1.
    EXPECT_EQ(count("select count(*) from tb_pr where pr_cmpt = '201202' and pr_concluido = 'S' and pr_situacao = '1'"), 1);
    // Ordered by code, so the state manager ('E') comes before the municipal one ('M').
    auto g = session->query("select ge_cod_oe, ge_nome from tb_gestor order by ge_cod_oe");
    std::vector<std::string> names;
    while (g.next()) names.push_back(g.text(0) + "=" + g.text(1));
    EXPECT_EQ(names, (std::vector<std::string>{"E355030000=SES São Paulo", "M355030000=SMS São Paulo"}));
}

TEST_F(ImportTest, ArchivesSkippedBeforeExtractionKeepTheirPlaceInTheCount) {
    const fs::path good = archive(smallDts());
    const fs::path old = dir.path() / "in" / "AB123456XYZ200712.DTS";
    const fs::path shortName = dir.path() / "in" / "SHORT.DTS";
    // Neither of these is opened: they need not even be archives.
    std::ofstream(old) << "x";
    std::ofstream(shortName) << "x";

    // The good archive appears twice. The second copy is seen as already loaded within the same
    // run and keeps its place in the 1 to 4 count.
    ASSERT_TRUE(import({old, good, good, shortName}));
    const std::string n = good.filename().string();
    EXPECT_EQ(memo.lines, (std::vector<std::string>{
                              "12:00:00 - AB123456XYZ200712.DTS (1/4) DTS ANTERIOR A 01/2008 NÃO É CARREGADO",
                              "12:00:00 - " + n + " (2/4)",
                              "12:00:00 - " + n + " (3/4) DTS JÁ CARREGADO",
                              "12:00:00 - SHORT.DTS (4/4) DTS ANTERIOR A 01/2008 NÃO É CARREGADO",
                          }));
    // Only the one good archive leaves a load record.
    EXPECT_EQ(count("select count(*) from tb_estagio_remessa"), 1);

    // A run where everything is already loaded still ends well and changes nothing.
    const auto before = databaseState();
    ASSERT_TRUE(import({good}));
    EXPECT_EQ(memo.lines, std::vector<std::string>{"12:00:00 - " + n + " (1/1) DTS JÁ CARREGADO"});
    // An already-loaded archive leaves every snapshotted table as it was.
    EXPECT_EQ(databaseState(), before);
}

TEST_F(ImportTest, TwoManagersOfOneMonthShareTheMonthsReferenceRows) {
    const fs::path municipal = archive(smallDts("201202", 'M', 1));
    const fs::path state = archive(smallDts("201202", 'E', 2));
    ASSERT_TRUE(import({municipal}));
    const auto codesAfterFirst = snapshot("TB_C_D");
    const auto proceduresAfterFirst = snapshot("TU_PROCEDIMENTO");
    EXPECT_EQ(count("select count(*) from tb_pr"), 1);
    // The month's row is marked so a later check shows the second import did not rewrite it.
    session->exec("update tb_pr set pr_descricao = 'MARCA' where pr_cmpt = '201202'");

    ASSERT_TRUE(import({state}));
    ASSERT_EQ(results.size(), 1u);
    // The second archive's national rows were all there already: recognised, not re-inserted.
    std::int64_t present = 0, refused = 0;
    // National tables (TB_C_D and those starting with TU_) must insert nothing and count
    // recognised rows as present. Refused rows are summed over all tables.
    for (const auto& t : results[0].tables) {
        // rfind with position 0 matches only at the start, so this is a prefix test.
        if (t.target == "TB_C_D" || t.target.rfind("TU_", 0) == 0) {
            EXPECT_EQ(t.inserted, 0) << t.target;
            present += t.present;
        }
        refused += t.refused;
    }
    // At least one row was recognised, so the zero-insert checks above did not pass on empty
    // tables.
    EXPECT_GT(present, 0);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(snapshot("TB_C_D"), codesAfterFirst);
    EXPECT_EQ(snapshot("TU_PROCEDIMENTO"), proceduresAfterFirst);
    // The month's row is left as it was; both archives' admissions sit side by side.
    EXPECT_EQ(count("select count(*) from tb_pr where pr_descricao = 'MARCA'"), 1);
    EXPECT_EQ(count("select count(*) from tb_estagio_remessa"), 2);
    EXPECT_EQ(count("select count(distinct ah_no_arq_remessa) from tb_haih"), 2);
}

// Both pre-inserted rows use the month 201202, so they collide with rows the archive brings.
TEST_F(ImportTest, TolerantRowsAlreadyPresentKeepTheirValuesAndTheRestIsAdded) {
    // Two rows of the month are already there with other descriptions; the row-by-row rule
    // (insert, failure ignored) keeps them as they are and adds the others.
    session->exec("insert into tb_c_d (c_d_cod_tab, c_d_cod_item, c_d_cmpt_ini, c_d_cmpt_fim, c_d_descricao) "
                  "values ('0027', '000001', '201202', '201202', 'ANTIGA 1')");
    session->exec("insert into tb_c_d (c_d_cod_tab, c_d_cod_item, c_d_cmpt_ini, c_d_cmpt_fim, c_d_descricao) "
                  "values ('0032', '000001', '201202', '201202', 'ANTIGA 2')");
    const auto before = count("select count(*) from tb_c_d");
    ASSERT_TRUE(import({archive(smallDts())}));
    // The two old descriptions survive the import.
    EXPECT_EQ(count("select count(*) from tb_c_d where c_d_descricao starting with 'ANTIGA'"), 2);
    const auto& codes = *std::find_if(results[0].tables.begin(), results[0].tables.end(),
                                      [](const auto& t) { return t.target == "TB_C_D"; });
    // Exactly the two pre-inserted rows are counted as present, and none is refused.
    EXPECT_EQ(codes.present, 2);
    EXPECT_EQ(codes.refused, 0);
    EXPECT_EQ(count("select count(*) from tb_c_d"), before + codes.inserted);
    // With nothing refused, every row read is either inserted or present.
    EXPECT_EQ(codes.read, codes.inserted + codes.present);
}

TEST_F(ImportTest, RemovalThenReimportGivesTheSameRows) {
    const fs::path a = archive(smallDts("201202", 'M', 1));
    const fs::path b = archive(smallDts("201202", 'E', 2));
    // Two archives of one month, so the removal below must keep b's rows.
    ASSERT_TRUE(import({a, b}));
    const auto loaded = databaseState();

    NullLineSink quiet;
    // Removes by remessa name. The quiet sink discards the removal's lines.
    importdts::removeRemessas(*session, {a.filename().string()}, quiet);
    EXPECT_EQ(count("select count(*) from tb_haih where ah_no_arq_remessa = :pN", {{"pN", a.filename().string()}}), 0);
    EXPECT_GT(count("select count(*) from tb_haih where ah_no_arq_remessa = :pN", {{"pN", b.filename().string()}}), 0);

    ASSERT_TRUE(import({a}));
    // Reimporting a after the removal brings back the full state of both archives.
    EXPECT_EQ(databaseState(), loaded);
}

TEST_F(ImportTest, RemessaNamesWithAnApostropheOrAccentAreStoredAsTheyAre) {
    struct Case {
        const char* name;
    };
    // The names carry an apostrophe and an accent. They are passed as bound parameters, and both
    // must be stored as given.
    for (const Case c : {Case{"D'355030M00201202.DTS"}, Case{"DÉ355030M00201202.DTS"}}) {
        SCOPED_TRACE(c.name);
        auto o = smallDts();
        o.archiveName = c.name;
        ASSERT_TRUE(import({archive(o)}));
        EXPECT_EQ(count("select count(*) from tb_estagio_remessa where no_arq_remessa = :pN", {{"pN", std::string(c.name)}}), 1);
        EXPECT_EQ(count("select count(*) from tb_haih where ah_no_arq_remessa = :pN", {{"pN", std::string(c.name)}}), 25);
        NullLineSink quiet;
        importdts::removeRemessas(*session, {c.name}, quiet);
        // Removing the only loaded archive empties tb_haih, so the next name starts from an empty
        // table.
        EXPECT_EQ(count("select count(*) from tb_haih"), 0);
    }
}

TEST_F(ImportTest, TheRunTellsWhichArchiveItTakesUp) {
    const fs::path good = archive(smallDts());
    const fs::path old = dir.path() / "in" / "AB123456XYZ200712.DTS";
    std::ofstream(old) << "x";
    std::vector<std::string> told;
    auto o = options();
    o.archiveStarted = [&](std::size_t i, std::size_t n, const std::string& remessa) {
        told.push_back(std::to_string(i) + "/" + std::to_string(n) + " " + remessa);
    };
    // ImportRun is built directly because the archiveStarted callback must be set on options that
    // import() does not expose.
    importdts::ImportRun run(*session, memo, progress, o);
    ASSERT_TRUE(run.run({old, good, good}));
    const std::string n = good.filename().string();
    // The callback fires for every archive, including the refused old one and the duplicate, with
    // a 1-based index and the total.
    EXPECT_EQ(told, (std::vector<std::string>{"1/3 AB123456XYZ200712.DTS", "2/3 " + n, "3/3 " + n}));
}

TEST_F(ImportTest, ReferenceTablesWithColumnsUnknownHereLoadWithoutThem) {
    // The same archive without the extra columns, into a database of its own, is the measure.
    ScratchDir otherDir;
    // A second database receives the same archive without extra columns, as the reference for the
    // comparison.
    const std::string plainDb = copyFullDatabase(otherDir.path());
    {
        db::ConnectParams p;
        p.database = plainDb;
        auto plainSession = std::make_unique<db::Session>(p);
        // Swapping makes the fixture's import write into the reference database. The second swap
        // restores the test's session, and plainSession, holding the reference again, is closed at
        // the block's end.
        std::swap(session, plainSession);
        ASSERT_TRUE(import({archive(smallDts())}));
        std::swap(session, plainSession);
    }
    db::ConnectParams pp;
    pp.database = plainDb;
    // The reference database is reopened here so snapshotOf can read it.
    db::Session plain(pp);

    // An empty value leaves the added column null. The added columns span reference tables and
    // TB_GESTOR.
    const fs::path extra = archiveWithColumns(smallDts(), {{"TB_TC", "TC_ORIGEM_NOVA", "'x'"},
                                                           {"TB_TC", "TC_OUTRA", ""},
                                                           {"TU_CID", "TU_CID_GRUPO", "'A00'"},
                                                           {"TB_GESTOR", "GE_CAMPO_NOVO", "'a@b'"},
                                                           {"TU_PROCEDIMENTO_LEITO", "TU_PROCLEI_NOVA", ""}},
                                            // a table without rows is no reason to stop either
                                            {"delete from TU_PROCEDIMENTO_LEITO"});
    ASSERT_TRUE(import({extra}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, importdts::ArchiveResult::Outcome::Imported);
    const std::string n = extra.filename().string();
    std::vector<std::string> warnings;
    // Only the dropped-column warnings are compared, one per table with its columns listed.
    for (const auto& l : memo.lines)
        if (l.find("colunas não copiadas") != std::string::npos) warnings.push_back(l);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "12:00:00 - " + n + " (1/1) TB_GESTOR: colunas não copiadas (o banco consolidado não as tem): GE_CAMPO_NOVO",
                            "12:00:00 - " + n + " (1/1) TB_TC: colunas não copiadas (o banco consolidado não as tem): TC_ORIGEM_NOVA, TC_OUTRA",
                            "12:00:00 - " + n + " (1/1) TU_CID: colunas não copiadas (o banco consolidado não as tem): TU_CID_GRUPO",
                            "12:00:00 - " + n + " (1/1) TU_PROCEDIMENTO_LEITO: colunas não copiadas (o banco consolidado não as tem): TU_PROCLEI_NOVA",
                        }));
    // Equal snapshots show that the unknown columns were dropped and that no row changed, history
    // tables included.
    for (const char* t : {"TB_TC", "TU_CID", "TB_GESTOR", "TB_HAIH", "TB_HPA", "TB_ESTAGIO_REMESSA", "TB_PR"}) {
        SCOPED_TRACE(t);
        const auto got = snapshot(t);
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(got, snapshotOf(plain, t));
    }
}

// An import that was killed leaves its extraction folder; the next import removes it, and
// leaves alone the folder of an import still running (its lock is held).
TEST_F(ImportTest, RemovesExtractionFoldersLeftByKilledImportsOnly) {
    const fs::path tmp = dir.path() / "tmp";
    // Two folders named like extraction folders, each with a database file and a lock file.
    const fs::path dead = tmp / "zavdts-dts-morta1", live = tmp / "zavdts-dts-viva01";
    for (const auto& f : {dead, live}) {
        fs::create_directories(f);
        std::ofstream(f / "dts.gdb") << "dados de pacientes";
        std::ofstream(f / ".em-uso");
    }
    // flock locks belong to the open file description, so the importer's own open of this file in
    // the same process still finds it held.
    const int fd = ::open((live / ".em-uso").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    ASSERT_TRUE(import({archive(smallDts())}));
    // The unlocked folder is removed, while the locked one keeps its database file.
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live / "dts.gdb"));
    ::close(fd);
    // Once its holder is gone, it goes too.
    ASSERT_TRUE(import({archive(smallDts("201203"))}));
    // Once the lock is released, the next import removes the folder, and it leaves nothing of its
    // own behind.
    EXPECT_TRUE(fs::is_empty(tmp));
}
