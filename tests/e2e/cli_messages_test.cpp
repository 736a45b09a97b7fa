// What a new user meets first: every program answers --version and --help without a display or
// a window, and the command line names what is wrong in its own words (a file that is no DTS
// archive, a database file that is not there, a month in the wrong form), never the engine's or
// Qt's.
#include "e2e/cli_month_fixture.hpp"
#include "util/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using zav::test::RunResult;
using zav::test::runProgram;

class CliMessages : public zav::test::CliMonth {};

// A platform plugin that cannot start: a program that made its application object here would
// end with Qt's complaint instead of answering.
const std::map<std::string, std::string> kNoDisplay{
    {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}};

TEST(Programs, AnswerVersionAndHelpWithoutADisplay) {
    struct Program {
        std::string path;
        std::string name;
    };
    std::vector<Program> programs = {{ZAV_CLI_PATH, "zavdts-cli"}, {ZAV_DTSGEN_PATH, "dtsgen"}};
#ifdef ZAV_DESKTOP_PATH
    programs.push_back({ZAV_DESKTOP_PATH, "zavdts"});
    programs.push_back({ZAV_RELEASE_PATH, "release"});
#endif
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        RunResult r = runProgram(p.path, {"--version"}, kNoDisplay);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, p.name + " (ZAVDTS) 4.50, banco de dados 5.40\n");
        EXPECT_EQ(r.err, "");
        for (const char* help : {"--help", "-h"}) {
            r = runProgram(p.path, {help}, kNoDisplay);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out.rfind("Uso: " + p.name + " ", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
}

// Each case: the arguments after the log-on, the exit code and the one line on standard error.
TEST_F(CliMessages, WhatIsWrongInOneLine) {
    const fs::path text = dir / "DT355030M00201202.DTS";
    std::ofstream(text) << "não é um arquivo DTS\n";
    // A zip archive, but without the month's database in it.
    const fs::path other = dir / "leia.txt";
    std::ofstream(other) << "texto\n";
    const fs::path zipped = dir / "DT355030M00201203.DTS";
    ASSERT_EQ(runProgram("/usr/bin/zip", {"-j", "-q", zipped.string(), other.string()}).exitCode, 0);
    const std::string missing = (dir / "BDDTS_NOVO.FDB").string();
    const std::string missingFolder = (dir / "nao-existe" / "BDDTS.FDB").string();

    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        {{"--db", db, "import", text.string()}, 1,
         "DT355030M00201202.DTS: NÃO É UM ARQUIVO DTS (não é um arquivo zip)"},
        {{"--db", db, "import", zipped.string()}, 1,
         "DT355030M00201203.DTS: NÃO É UM ARQUIVO DTS (o zip não contém DT355030M00201203.GDB)"},
        {{"--db", missing, "months"}, 1, "banco de dados não encontrado: " + missing},
        {{"--db", missingFolder, "release"}, 1, "banco de dados não encontrado: " + missingFolder},
        {{"--db", missing, "import", text.string()}, 1, "banco de dados não encontrado: " + missing},
        {{"--db", db, "report", "LAIH02R", "--cmpt", "2012-01", "--out", "-"}, 2,
         "Competência inválida: 2012-01 (use AAAAMM, por exemplo 201202)"},
        {{"--db", db, "report", "LAIH02R", "--cmpt=201213", "--out", "-"}, 2,
         "Competência inválida: 201213 (use AAAAMM, por exemplo 201202)"},
        {{"--db", db, "reduzida", "--gestor", "M355030000", "--cmpt", "01/2012", "--dir", dir.path().string()}, 2,
         "Competência inválida: 01/2012 (use AAAAMM, por exemplo 201202)"},
        {{"--db", db, "filtros", "--cmpt", "jan2012"}, 2,
         "Competência inválida: jan2012 (use AAAAMM, por exemplo 201202)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const RunResult r = runProgram(ZAV_CLI_PATH, c.args,
                                       {{"ZAVDTS_USER", "admin"},
                                        {"ZAVDTS_PASSWORD_FILE", pwFile.string()},
                                        {"ZAVDTS_HOME", dir.path().string()}});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.err, "zavdts-cli: " + c.err + "\n");
    }
    EXPECT_FALSE(fs::exists(missing));

    // The settings file naming a database that is not there says the same.
    const fs::path home = dir / "home";
    fs::create_directories(home);
    std::ofstream(home / "zavdts.ibb", std::ios::binary) << "\r\n" << missing << "\r\nsysdba\r\n\r\n0\r\n";
    const RunResult r = runProgram(ZAV_CLI_PATH, {"months"},
                                   {{"ZAVDTS_USER", "admin"},
                                    {"ZAVDTS_PASSWORD_FILE", pwFile.string()},
                                    {"ZAVDTS_HOME", home.string()}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "zavdts-cli: banco de dados não encontrado: " + missing + "\n");

    // An old station's settings file names the database by a Windows path: said so, with the
    // file and what to do.
    for (const std::string path : {"C:\\DADOS\\BDDTS.FDB", "c:/dados/bddts.fdb", "\\\\SERVIDOR\\DADOS\\BDDTS.FDB"}) {
        SCOPED_TRACE(path);
        std::ofstream(home / "zavdts.ibb", std::ios::binary | std::ios::trunc) << "\r\n" << path << "\r\nsysdba\r\n\r\n0\r\n";
        const RunResult w = runProgram(ZAV_CLI_PATH, {"months"},
                                       {{"ZAVDTS_USER", "admin"},
                                        {"ZAVDTS_PASSWORD_FILE", pwFile.string()},
                                        {"ZAVDTS_HOME", home.string()}});
        EXPECT_EQ(w.exitCode, 1);
        EXPECT_EQ(w.err, "zavdts-cli: O arquivo de configuração " + (home / "zavdts.ibb").string() +
                             " indica o banco de dados " + path +
                             ", um caminho do Windows que não é válido neste computador. Indique o caminho do banco "
                             "de dados neste computador (menu Configuração, ou zavdts-cli --db CAMINHO).\n");
    }
}

} // namespace
