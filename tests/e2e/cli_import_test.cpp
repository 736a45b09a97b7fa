// zavdts-cli import, remove, remessas and months on real archives written by dtsgen, including
// an import killed in the middle.
#include "e2e/cli_archive_fixture.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using zav::test::RunResult;
using zav::test::runProgram;

namespace {

// killImportAt executes this path directly. The macro is supplied at build time.
const std::string kCli = ZAV_CLI_PATH;
// Above the ceiling on a DTS database, and far below what a test folder can hold were it taken out.
constexpr std::uintmax_t kHugeMember = std::uintmax_t(1400) << 20;

// newDatabase, generate, cli, rows, env, dir and in all come from zav::test::CliArchives.
class CliImport : public zav::test::CliArchives {};

// Starts the CLI, waits until its progress on standard error names `marker`, and kills it.
void killImportAt(const std::string& marker, const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    // The child writes its standard error into fds[1], and the parent reads it from fds[0].
    int fds[2];
    // ASSERT_* in a void helper only returns from this function. The calling test goes on, and its
    // later checks then fail.
    ASSERT_EQ(::pipe(fds), 0);
    // A raw fork and exec, rather than runProgram, lets the parent watch the output as it arrives
    // and kill the child mid-import.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Child side. Once both pipe ends are closed, fd 2 is the only writer left, so the parent's
    // read returns 0 as soon as the child exits.
    if (pid == 0) {
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        // Standard output goes nowhere, so it never mixes with the test's own output. _exit skips
        // atexit handlers and gtest teardown in the forked copy of the test.
        if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
        // The third argument, 1, overwrites any inherited value. The change only affects the
        // child.
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        // execv does not modify its arguments, so the const_cast is harmless. argv[0] is the CLI
        // path, and the list must end with nullptr.
        std::vector<char*> argv{const_cast<char*>(kCli.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(kCli.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // All output is kept because the marker may be split across two reads. Each search scans the
    // whole accumulated text.
    std::string seen;
    char buf[4096];
    bool found = false;
    for (;;) {
        // 4096 bytes at most per read. Any amount is appended as it comes.
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        // n == 0 means the child closed its stderr, normally by exiting. n < 0 is a read error.
        // Either way the loop ends with found still false and no kill.
        if (n <= 0) break;
        seen.append(buf, static_cast<std::size_t>(n));
        if (seen.find(marker) != std::string::npos) {
            found = true;
            ::kill(pid, SIGKILL);
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(found) << "the import ended before reaching " << marker << ":\n" << seen;
    // This confirms the child died from a signal rather than by exiting, for example after
    // finishing between the read and the kill.
    EXPECT_TRUE(WIFSIGNALED(status));
}

} // namespace

// clean is an untouched database of the same kind. It serves both as the "nothing happened"
// baseline and as the reference for a full import.
TEST_F(CliImport, KilledImportLeavesNothingAndAReimportGivesTheCleanResult) {
    const std::string db = newDatabase("bddts.fdb");
    const std::string clean = newDatabase("limpo_bddts.fdb");
    // 300 admissions with 6 lines each. The kill happens when progress announces the TB_PA to
    // TB_HPA step, after the archive has already been extracted.
    const fs::path dts = generate({"--admissions", "300", "--lines", "6"});

    killImportAt("TB_PA → TB_HPA ...", {"--db", db, "import", dts.string()}, env());
    // The killed import left its extracted copy of the archive in the temporary folder.
    auto extractionFolders = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir.path()))
            n += e.path().filename().string().rfind("zavdts-dts-", 0) == 0 ? 1 : 0;
        return n;
    };
    // Exactly one: the folder left by the killed import.
    EXPECT_EQ(extractionFolders(), 1);
    // Nothing of the archive is visible: the database is as new as the untouched one.
    for (const char* t : {"TB_HAIH", "TB_HADV", "TB_HPA", "TB_ESTAGIO_REMESSA", "TB_PR", "TB_C_D", "TU_PROCEDIMENTO", "TB_GESTOR"})
        EXPECT_EQ(rows(db, t), rows(clean, t)) << t;
    // Without this check, the equality above could also hold if clean were somehow filled.
    EXPECT_TRUE(rows(db, "TB_HAIH").empty());

    // The re-import must succeed even though a previous, killed import of the same archive left
    // state behind.
    const RunResult again = cli(db, {"import", dts.string()});
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    // The next import removed it (and its own).
    EXPECT_EQ(extractionFolders(), 0);
    // The same archive imported into clean gives the reference result.
    const RunResult reference = cli(clean, {"import", dts.string()});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    for (const char* t : {"TB_HAIH", "TB_HPA", "TB_HVPRV", "TB_HAIH_UL", "TB_HA", "TB_C_D", "TU_PROCEDIMENTO", "TB_GESTOR", "TB_PR",
                          "TB_ESTAGIO_REMESSA"}) {
        SCOPED_TRACE(t);
        const auto got = rows(db, t);
        // A non-empty check, so two empty tables cannot pass the equality below.
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(got, rows(clean, t));
    }
}

// All steps run in order against one database, and each depends on the state left by the earlier
// ones. For example, months after remove still lists 201202.
TEST_F(CliImport, CommandsPrintTheMemoTheListsAndTheirExitCodes) {
    const std::string db = newDatabase("bddts.fdb");
    const fs::path feb = generate({"--month", "201202", "--admissions", "10"});
    const fs::path jan = generate({"--month", "201201", "--admissions", "10", "--kind", "E"});
    // Named like a real archive for 201203, but its content is not a zip.
    const fs::path broken = in / "DT355030M00201203.DTS";
    std::ofstream(broken) << "not a zip";

    struct Step {
        std::vector<std::string> args;
        int exit;
        std::vector<std::string> outHas;
        std::string errHas;
    };
    // The bare file names, as the CLI prints them in progress and listings.
    const std::string f = feb.filename().string(), j = jan.filename().string();
    const Step steps[] = {
        {{"import", feb.string(), jan.string(), feb.string()}, 0,
         {" - " + f + " (1/3)\n", " - " + j + " (2/3)\n", " - " + f + " (3/3) DTS JÁ CARREGADO\n", "Importação do DTS concluída.\n"},
         f + " (1/3) TB_AIH → TB_HAIH: 10 linhas"},
        {{"import", broken.string()}, 1, {" - Erro na extração do BD zipado\n", "Erro na importação\n"}, "zavdts-cli: "},
        {{"months"}, 0, {"201202\n201201\n"}, ""},
        {{"remessas"}, 0, {"Total de arquivos DTS carregados: 2\n", j + "\t0592\tSão Paulo\n" + f + "\t0592\tSão Paulo\n"}, ""},
        {{"remessas", "--find", "dt355030m"}, 0, {f + "\t0592\tSão Paulo\n"}, ""},
        {{"remove", "NADA.DTS"}, 1, {}, "Remessa não carregada: NADA.DTS"},
        {{"remove", f}, 0, {"Excluindo ... " + f + "\n", "Total de arquivos DTS carregados: 1\n"}, ""},
        {{"months"}, 0, {"201202\n201201\n"}, ""},  // removal leaves the month recorded
    };
    // errHas is empty for some steps. std::string::find("") returns 0, so those steps pass the
    // error check trivially.
    for (const Step& s : steps) {
        // Labels each step with its command and first argument, for example "import /…/DT…DTS".
        SCOPED_TRACE(s.args[0] + (s.args.size() > 1 ? " " + s.args[1] : ""));
        const RunResult r = cli(db, s.args);
        EXPECT_EQ(r.exitCode, s.exit) << r.out << r.err;
        for (const auto& text : s.outHas) EXPECT_NE(r.out.find(text), std::string::npos) << text << " in\n" << r.out;
        EXPECT_NE(r.err.find(s.errHas), std::string::npos) << r.err;
    }
}

// Exit 0 only when every archive named is loaded (now or before); every archive that is not
// gets its own line, and the engine's text is shown only when asked for.
TEST_F(CliImport, ExitsWithSuccessOnlyWhenEveryArchiveIsLoaded) {
    const std::string db = newDatabase("bddts.fdb");
    const fs::path good = generate({"--month", "201202", "--admissions", "5"});
    // The same rows as a good archive, but stamped with producer version 169.
    const fs::path oldVersion = generate({"--month", "201203", "--admissions", "5", "--producer-version", "169"});
    const fs::path noMsg = generate({"--month", "201204", "--admissions", "5", "--drop-table", "TB_AIH_MSG"});
    // Rows of another month than the archive's name says, and a history table without a column.
    const fs::path otherMonth = generate({"--month", "201112", "--name", "DT355030M00201205.DTS", "--admissions", "5"});
    // A month of 999999 in the rows, under an archive name that says 201206.
    const fs::path noMonth = generate({"--month", "999999", "--name", "DT355030M00201206.DTS", "--admissions", "5"});
    const fs::path noProcedure = generate({"--month", "201207", "--admissions", "5", "--drop-column", "TB_PA.PA_PROCEDIMENTO"});
    // A member far larger than any month, declared as it is: an archive of a few megabytes.
    const fs::path huge = in / "DT355030M00201208.DTS";
    {
        // resize_file extends the empty file with zeros. A run of zeros compresses to almost
        // nothing at zip -1.
        const fs::path member = dir / "DT355030M00201208.GDB";
        std::ofstream(member).close();
        fs::resize_file(member, kHugeMember);
        // The command changes into the folder, so the archive stores only the bare member name.
        const std::string zip = "cd '" + dir.path().string() + "' && zip -q -1 -P \"$(printf '~\\321P@H319* 72kq\\351')\" '" +
                                huge.string() + "' '" + member.filename().string() + "'";
        ASSERT_EQ(std::system(zip.c_str()), 0) << zip;
        // The test removes the 1400 MiB member right away, so it does not remain in the test
        // folder.
        fs::remove(member);
        // kHugeMember / 100 = 14,680,064 bytes. The archive stays this small, yet it declares the
        // full size.
        ASSERT_LT(fs::file_size(huge), kHugeMember / 100);
    }
    // vazia is an empty folder for the glob case. pasta.DTS is a folder with an archive-like name.
    // The 201213 file has month 13.
    fs::create_directories(dir / "vazia");
    fs::create_directories(dir / "pasta.DTS");
    std::ofstream(in / "DT355030M00201213.DTS") << "x";

    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string outHas, errHas;
    };
    const std::string g = good.filename().string();
    // Arguments reach the CLI without a shell, so "*.DTS" arrives unexpanded and is reported as
    // not found. In the pasta.DTS case, good was already loaded, so 2 of 3 fail.
    const Case cases[] = {
        {{"import", good.string()}, 0, g + " (1/1)\nImportação do DTS concluída.\n", ""},
        {{"import", good.string()}, 0, g + " (1/1) DTS JÁ CARREGADO\nImportação do DTS concluída.\n", ""},
        {{"import", (dir / "vazia" / "*.DTS").string()}, 1, "*.DTS (1/1) ARQUIVO NÃO ENCONTRADO\n",
         "1 de 1 arquivo DTS não foi carregado."},
        {{"import", ""}, 1, "\"\" (1/1) NOME DE ARQUIVO DTS INVÁLIDO\n", "não foi carregado"},
        {{"import", (dir / "pasta.DTS").string(), "/dev/null", good.string()}, 1,
         "pasta.DTS (1/3) NÃO É UM ARQUIVO\n", "2 de 3 arquivos DTS não foram carregados."},
        {{"import", "/dev/null"}, 1, "null (1/1) NÃO É UM ARQUIVO\n", ""},
        {{"import", (in / "DT355030M00201202EXTRA.DTS").string()}, 1, "(1/1) NOME DE ARQUIVO DTS INVÁLIDO\n", ""},
        {{"import", (in / "DT355030M00201213.DTS").string()}, 1, "NOME DE ARQUIVO DTS INVÁLIDO (COMPETÊNCIA 201213)\n", ""},
        {{"import", oldVersion.string()}, 1, "DTS GERADO COM VERSÃO INVÁLIDA DO ZAVD - VERSÃO 169\n", "não foi carregado"},
        {{"import", noMsg.string()}, 1, "Erro na importação\n",
         noMsg.filename().string() + ": o banco de dados do DTS não tem o que a competência 201204 exige: falta a tabela "
                                     "TB_AIH_MSG no banco de dados. O arquivo não foi carregado.\n"},
        {{"import", otherMonth.string()}, 1, "Erro na importação\n",
         "DT355030M00201205.DTS: A tabela TB_AIH do DTS tem linhas da competência 201112 (coluna AH_CMPT), e o arquivo é "
         "da competência 201205. O arquivo não foi carregado.\n"},
        {{"import", noMonth.string()}, 1, "Erro na importação\n",
         "DT355030M00201206.DTS: A tabela TB_AIH do DTS tem linhas da competência 999999 (coluna AH_CMPT), e o arquivo é "
         "da competência 201206. O arquivo não foi carregado.\n"},
        {{"import", noProcedure.string()}, 1, "Erro na importação\n",
         noProcedure.filename().string() + ": A tabela TB_PA do DTS não tem a coluna PA_PROCEDIMENTO, que a tabela TB_HPA "
                                           "do banco consolidado guarda. O arquivo não foi carregado.\n"},
        {{"import", huge.string()}, 1, "Erro na extração do BD zipado\nErro na importação\n",
         "zavdts-cli: DT355030M00201208.DTS: O arquivo DT355030M00201208.GDB declara " + std::to_string(kHugeMember) +
             " bytes, mais que o limite de "},
    };
    for (const Case& c : cases) {
        // The last argument identifies the case, since every case is an import.
        SCOPED_TRACE(c.args.back());
        const RunResult r = cli(db, c.args);
        EXPECT_EQ(r.exitCode, c.exit) << r.out << r.err;
        EXPECT_NE(r.out.find(c.outHas), std::string::npos) << c.outHas << " in\n" << r.out;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << c.errHas << " in\n" << r.err;
        // Without --verbose no engine text reaches the user: the lines after the progress
        // are those of this program.
        EXPECT_EQ(r.err.find("unsuccessful metadata update"), std::string::npos) << r.err;
    }
    // --verbose adds the engine's own text.
    const RunResult verbose = cli(db, {"import", "--verbose", noMsg.string()});
    // The same archive as the case without TB_AIH_MSG. Only --verbose adds the engine's message
    // about the missing table.
    EXPECT_EQ(verbose.exitCode, 1);
    EXPECT_NE(verbose.err.find("Table TB_AIH_MSG does not exist"), std::string::npos) << verbose.err;
    // Nothing bogus was recorded.
    const auto months = rows(db, "TB_PR");
    ASSERT_EQ(months.size(), 1u);
    // The first seven characters are the month followed by the separator that rows() places after
    // it.
    EXPECT_EQ(months[0].substr(0, 7), "201202|");
}
