#pragma once
// Bases of the command-line report tests: a consolidated database with its administrator, filled
// by the test, or with a concluded month the test adds rows to; zavdts-cli run as the
// administrator, and PDFs read back with pdftotext.
#include "db/session.hpp"
#include "support/run_program.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zav::test {

// The text of a PDF, as pdftotext lays it out.
inline std::string pdfText(const std::string& file);

// A copy of the full consolidated database with its administrator (password "segredo" in a file);
// the tests fill it. cli() runs zavdts-cli logged on as the administrator.
class CliDatabase : public ::testing::Test {
protected:
    ScratchDir dir;
    std::filesystem::path pwFile = dir / "admin.pw";
    std::string db;

    void SetUp() override {
        std::ofstream(pwFile) << "segredo\n";
        db = copyFullDatabaseWithAdmin(dir.path(), "segredo");
    }
    zav::db::ConnectParams params() const {
        zav::db::ConnectParams p;
        p.database = db;
        return p;
    }
    RunResult cli(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--db", db});
        return runProgram(ZAV_CLI_PATH, args,
                          {{"ZAVDTS_USER", "admin"}, {"ZAVDTS_PASSWORD_FILE", pwFile.string()}, {"ZAVDTS_HOME", dir.path().string()}});
    }
    // The report written as `name`.pdf with these arguments, read back; empty when it failed.
    std::string pdf(const std::string& name, std::vector<std::string> args) {
        const std::string out = (dir / (name + ".pdf")).string();
        args.insert(args.end(), {"--out", out});
        const RunResult r = cli(args);
        EXPECT_EQ(r.exitCode, 0) << name << r.err << r.out;
        return r.exitCode == 0 ? pdfText(out) : std::string();
    }
};

// The same with the concluded month 201201, one municipal manager and one hospital; the tests add
// the month's rows.
class CliMonth : public CliDatabase {
protected:
    void SetUp() override {
        CliDatabase::SetUp();
        zav::db::Session s(params());
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values ('M355030000', 'SMS SÃO PAULO')");
        s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD, "
               "HA_NO_ARQ_REMESSA) values ('M355030000', '2077485', '200801', '999999', 'HOSPITAL AÇÃO', '355030', '35', 'R')");
    }
};

// The text of a PDF, as pdftotext lays it out.
inline std::string pdfText(const std::string& file) {
    const auto r = runProgram("/usr/bin/pdftotext", {"-layout", file, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

} // namespace zav::test
