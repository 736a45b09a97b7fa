// zavdts-cli reduzida: the files written under the module lock, the busy notice when another
// module holds it, refusals, and the lock given back after a failed generation.
#include "access/users.hpp"
#include "db/session.hpp"
#include "reduzida/dbf_writer.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using zav::test::RunResult;
using zav::test::runProgram;

// Each test gets its own scratch folder with a copied database, an administrator whose password
// sits in pwFile, and an empty output folder. Month 201201 is marked concluded for gestor
// M355030000 and holds three AIHs with two procedures each.
class CliReduzida : public ::testing::Test {
protected:
    // dir is declared before pwFile and out, and members are built in declaration order, so both
    // paths are made from a folder that already exists.
    zav::test::ScratchDir dir;
    fs::path pwFile = dir / "admin.pw";
    fs::path out = dir / "saida";
    // db stays empty until SetUp copies the database, so params() and cli() only name a database
    // once SetUp has run.
    std::string db;

    zav::db::ConnectParams params() const {
        zav::db::ConnectParams p;
        p.database = db;
        return p;
    }

    void SetUp() override {
        std::ofstream(pwFile) << "segredo\n";
        fs::create_directories(out);
        db = zav::test::copyFullDatabase(dir.path());
        zav::db::Session s(params());
        zav::access::createAdministrator(s, zav::access::kAppName, "admin", "segredo");
        // PR_CONCLUIDO 'S' with PR_SITUACAO '1' is what the generation accepts; the Refusals test
        // shows an 'N' month refused as not closed and a situation '2' month refused as not
        // available.
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values ('M355030000', 'SMS SÃO PAULO')");
        for (int i = 1; i <= 3; ++i) {
            // 35120000 followed by 10001..10003 gives AIH numbers 3512000010001 to 3512000010003,
            // the same form the killed writer's record uses below.
            const std::string n = "35120000" + std::to_string(10000 + i);
            s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_IDENT, "
                   "AH_SITUACAO, AH_DT_INTERNACAO, AH_DT_SAIDA, AH_PACIENTE_DT_NASCIMENTO, AH_NO_ARQ_REMESSA) values "
                   "('M355030000', :s, '201201', :n, '2077485', '355030', '11', '0', '20120110', '20120115', "
                   "'19700101', 'R')",
                   {{"s", std::int64_t{i}}, {"n", n}});
            // Two TB_HPA rows of 50.5 per AIH: 3 AIHs read and written, VAL_TOT 2 × 50.5 = 101 on
            // each REDUZIDA record, and 3 × 2 = 6 records in the SP file.
            for (int k = 1; k <= 2; ++k)
                s.exec("insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, "
                       "PA_PROCEDIMENTO, PA_PROCEDIMENTO_QTD, PA_VALOR, PA_IND_TIPO_VALOR, PA_NO_ARQ_REMESSA) values "
                       "('M355030000', :s, :k, '201201', :n, '2077485', '0303140151', 1, 50.5, '1', 'R')",
                       {{"s", std::int64_t{i}}, {"k", std::int64_t{k}}, {"n", n}});
        }
    }

    // User, password file and home folder go through the environment rather than options; only
    // --db is put in front of the given arguments.
    RunResult cli(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--db", db});
        return runProgram(ZAV_CLI_PATH, args,
                          {{"ZAVDTS_USER", "admin"}, {"ZAVDTS_PASSWORD_FILE", pwFile.string()},
                           {"ZAVDTS_HOME", dir.path().string()}});
    }

    // CTR_IN_ATU_BD, CTR_CT_ATU_BD and CTR_MODULO_ATIVO as one text.
    std::string lockRow() const {
        // Reads the first TB_CONTROLE row; the tests expect "N|0|<null>|" for a free lock.
        zav::db::Session s(params());
        auto rs = s.query("select CTR_IN_ATU_BD, CTR_CT_ATU_BD, CTR_MODULO_ATIVO from TB_CONTROLE");
        // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void
        // and this one returns the text.
        EXPECT_TRUE(rs.next());
        std::string r;
        // rtrim drops trailing blanks so the expected text does not depend on the column's width;
        // a null column is shown as "<null>".
        for (int i = 0; i < 3; ++i) r += zav::util::rtrim(rs.isNull(i) ? "<null>" : rs.text(i)) + "|";
        return r;
    }

    // The same gestor, month and output folder every time; sp adds --sp, which asks for the SP
    // file as well.
    std::vector<std::string> args(bool sp = true) const {
        std::vector<std::string> a = {"reduzida", "--gestor", "M355030000", "--cmpt", "201201", "--dir", out.string()};
        if (sp) a.push_back("--sp");
        return a;
    }
};

TEST_F(CliReduzida, WritesBothFilesAndGivesTheLockBack) {
    const RunResult r = cli(args());
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    for (const char* text : {"  Iniciando geração do arquivo Reduzida\n", "  Total de lidos AIH: 3\n",
                             "  Total de gravados : 3\n", "  Finalizado!\n"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;

    const auto red = out / "REDUZIDA_M355030000_201201.DBF";
    const auto sp = out / "SP_M355030000_201201.DBF";
    const auto dump = runProgram("/usr/bin/dbfdump", {"-h", red.string()});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // dbfdump -h lists the field layout, so this checks the REDUZIDA table's structure apart from
    // its data.
    EXPECT_NE(dump.out.find("Field 82: Type=C/String, Title=`RACA_COR', Width=2, Decimals=0"), std::string::npos)
        << dump.out;
    // ogrinfo reads the rows back with the CP1252 encoding, checking the record count and a summed
    // value.
    const auto ogr = runProgram("/usr/bin/ogrinfo", {"-al", "-oo", "ENCODING=CP1252", red.string()});
    EXPECT_NE(ogr.out.find("Feature Count: 3"), std::string::npos) << ogr.out;
    EXPECT_NE(ogr.out.find("VAL_TOT (Real) = 101"), std::string::npos) << ogr.out;
    const auto ogrSp = runProgram("/usr/bin/ogrinfo", {"-al", "-oo", "ENCODING=CP1252", sp.string()});
    EXPECT_NE(ogrSp.out.find("Feature Count: 6"), std::string::npos) << ogrSp.out;
    // After a successful run the flag is back to 'N', the count to 0 and the module name to null.
    EXPECT_EQ(lockRow(), "N|0|<null>|");

    // Without --sp only the REDUZIDA file is written.
    fs::remove(red);
    fs::remove(sp);
    ASSERT_EQ(cli(args(false)).exitCode, 0);
    EXPECT_TRUE(fs::exists(red));
    EXPECT_FALSE(fs::exists(sp));
}

TEST_F(CliReduzida, BusyWhileAnotherModuleHoldsTheLock) {
    {
        zav::db::Session s(params());
        // An open month (PR_CONCLUIDO 'N') plus the flag set with count 2 and a module name: the
        // notice is built from that name and the count in parentheses, exit code 4.
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201202', 'N', '1')");
        s.exec("update TB_CONTROLE set CTR_IN_ATU_BD = 'S', CTR_CT_ATU_BD = 2, CTR_MODULO_ATIVO = 'Atualizando Base'");
    }
    RunResult r = cli(args());
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.err, "Sistema ocupado.\nAtualizando Base ( 2 )\n");
    // A busy refusal writes nothing and leaves the other module's row untouched.
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_EQ(lockRow(), "S|2|Atualizando Base|");

    // The flag counts by itself, with or without an open processing.
    {
        zav::db::Session s(params());
        s.exec("delete from TB_PR where PR_CMPT = '201202'");
    }
    r = cli(args());
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(lockRow(), "S|2|Atualizando Base|");

    // A lock of this program's import left by a program that was killed (no connection holds
    // it any more) does not stop the generation, which gives the row back free.
    {
        zav::db::Session s(params());
        // Only the module name changes; the flag stays 'S' with count 2. After the run the flag
        // and the name are cleared but the count stays 2, as the expected row shows.
        s.exec("update TB_CONTROLE set CTR_MODULO_ATIVO = 'Importando DTS'");
    }
    r = cli(args());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(lockRow(), "N|2|<null>|");
}

TEST_F(CliReduzida, ReplacesExistingFilesOnlyWhenAsked) {
    ASSERT_EQ(cli(args()).exitCode, 0);
    const auto red = out / "REDUZIDA_M355030000_201201.DBF";
    const auto sp = out / "SP_M355030000_201201.DBF";
    const auto size = fs::file_size(red), spSize = fs::file_size(sp);
    // Appending "marca" adds 5 bytes, which is why the SP file is expected at spSize + 5 further
    // down.
    for (const auto& f : {red, sp}) std::ofstream(f, std::ios::app) << "marca";
    // With or without --sp the REDUZIDA file is the one named, so it is checked before the SP
    // file.
    for (bool withSp : {true, false}) {
        const RunResult r = cli(args(withSp));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "zavdts-cli: O arquivo " + red.string() + " já existe; use --substituir para substituí-lo.\n");
    }
    // With the REDUZIDA file gone the SP file becomes the one refused, and its appended bytes show
    // it was not rewritten.
    fs::remove(red);
    RunResult r = cli(args());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "zavdts-cli: O arquivo " + sp.string() + " já existe; use --substituir para substituí-lo.\n");
    EXPECT_EQ(fs::file_size(sp), spSize + 5) << "left as it was";

    // With --substituir both files are written again at their first sizes, so the appended bytes
    // are gone.
    auto replace = args();
    replace.push_back("--substituir");
    r = cli(replace);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fs::file_size(red), size);
    EXPECT_EQ(fs::file_size(sp), spSize);
}

TEST_F(CliReduzida, FailedGenerationLeavesNoFileAndReleasesTheLock) {
    {
        zav::db::Session s(params());
        // 30 February is no valid date; the second AIH makes the generation fail after it has
        // started, with exit code 1.
        s.exec("update TB_HAIH set AH_DT_INTERNACAO = '20120230' where AH_SEQ = 2");
    }
    const RunResult r = cli(args());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "zavdts-cli: '20120230' não é uma data válida.\n");
    // No partial DBF is left and the lock is given back just as after a success.
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_EQ(lockRow(), "N|0|<null>|");
}

// A generation killed half way leaves its temporary file beside the files it was writing; the
// next generation in that folder removes it. Only that kind of file of a writer that is gone:
// the one a living writer holds, and other files with a like name, stay.
TEST_F(CliReduzida, TheNextGenerationRemovesTheTemporaryFileOfAKilledOne) {
    // One character field of width 13, enough for an AIH number.
    const std::vector<zav::reduzida::DbfField> fields = {{"N_AIH", 'C', 13}};
    auto names = [&] {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(out)) n.insert(e.path().filename().string());
        return n;
    };
    // A writer at work in this folder: it stays whatever the others do.
    zav::reduzida::DbfTable working;
    // This table stays open until CloseDBF at the end, so its only entry in the folder is its
    // temporary file, which is taken as workingTemp.
    zav::reduzida::CreateDBF(working, (out / "SP_M355030000_201112.DBF").string(), fields);
    ASSERT_EQ(names().size(), 1u);
    const std::string workingTemp = *names().begin();

    // A writer killed half way.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        zav::reduzida::DbfTable t;
        zav::reduzida::CreateDBF(t, (out / "REDUZIDA_M355030000_201112.DBF").string(), fields);
        std::string record = t.newRecord();
        zav::reduzida::SetFieldDBF(t, 1, "3512000000011", record);
        zav::reduzida::AppendDBF(t, record);
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WIFSIGNALED confirms the child ended by the signal rather than by _exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    auto left = names();
    ASSERT_EQ(left.size(), 2u);
    left.erase(workingTemp);
    const std::string leftover = *left.begin();
    // The leftover's name starts with the final file name followed by ".tmp".
    ASSERT_EQ(leftover.rfind("REDUZIDA_M355030000_201112.DBF.tmp", 0), 0u) << leftover;

    // Files that only look like a writer's.
    std::set<std::string> others;
    // Decoys that contain ".tmp" but must not be taken for a dead writer's file.
    for (const char* name : {"notas.txt.tmp1_2_3", "REDUZIDA.DBF.tmp", "REDUZIDA.DBF.tmpcopia", "REDUZIDA.DBF.tmp1_2"}) {
        std::ofstream(out / name) << "x";
        others.insert(name);
    }
    const auto before = names();
    // Six entries: the working writer's temporary file, the leftover and the four decoys.
    ASSERT_EQ(before.size(), 6u);

    const RunResult r = cli(args());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> expected = before;
    expected.erase(leftover);
    expected.insert("REDUZIDA_M355030000_201201.DBF");
    expected.insert("SP_M355030000_201201.DBF");
    // The run removes only the leftover and adds its two DBF files for 201201.
    EXPECT_EQ(names(), expected);

    // The writer at work was left alone and finishes its file.
    zav::reduzida::CloseDBF(working);
    EXPECT_TRUE(fs::exists(out / "SP_M355030000_201112.DBF"));
    // Once the working table is closed, the only names still holding ".tmp" are the decoys.
    for (const auto& n : names()) EXPECT_EQ(n.find(".tmp") != std::string::npos, others.count(n) == 1) << n;
}

TEST_F(CliReduzida, Refusals) {
    {
        zav::db::Session s(params());
        // 201203 is not concluded and 201204 has situation '2', giving the two month refusals
        // below.
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201203', 'N', '1')");
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201204', 'S', '2')");
    }
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"reduzida", "--gestor", "M999999000", "--cmpt", "201201", "--dir", out.string()}, "Gestor não cadastrado: M999999000"},
        {{"reduzida", "--gestor", "M355030000", "--cmpt", "201204", "--dir", out.string()}, "Competência não disponível: 201204"},
        {{"reduzida", "--gestor", "M355030000", "--cmpt", "201203", "--dir", out.string()},
         "Atencao: reduzida somente e´gerada para competencias encerradas!"},
        {{"reduzida", "--gestor", "M355030000", "--cmpt", "201201"}, "Informe --gestor, --cmpt e --dir."},
        {{"reduzida", "--gestor", "M355030000", "--cmpt", "201201", "--dir", (dir / "nada").string()}, "Pasta inexistente"},
    };
    // Each refusal exits with 2 and names its reason somewhere on the error output.
    for (const auto& c : cases) {
        const RunResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // No refusal writes a file or touches the lock row.
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_EQ(lockRow(), "N|0|<null>|");
}

} // namespace
