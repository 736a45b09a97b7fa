// Progress of long commands as a person sees it. On a terminal (the test gives the program a
// pseudo-terminal for standard error) the import shows one line per archive and table,
// rewritten in place with the rows copied of the rows to copy, the percentage and the rate,
// and left with the final figures; no text is wider than the terminal. Without a terminal: the
// two plain lines per table of a log; with --quiet nothing. The REDUZIDA generation's counting
// lines are progress too: --quiet leaves them out and keeps the totals.
#include "cli_archive_fixture.hpp"

#include "db/session.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using zav::test::RunResult;

// The lines of a terminal's output; each is the list of texts it showed, in order (every "\r"
// starts the line anew, "ESC [K" clears what an earlier text left).
std::vector<std::vector<std::string>> terminalLines(const std::string& err) {
    std::vector<std::vector<std::string>> lines;
    std::size_t at = 0;
    while (at < err.size()) {
        std::size_t end = err.find('\n', at);
        if (end == std::string::npos) end = err.size();
        std::vector<std::string> shown;
        std::size_t from = at;
        while (from <= end) {
            std::size_t cr = err.find('\r', from);
            if (cr == std::string::npos || cr > end) cr = end;
            std::string text = err.substr(from, cr - from);
            const std::string clear = "\x1b[K";
            if (text.size() >= clear.size() && text.compare(text.size() - clear.size(), clear.size(), clear) == 0)
                text.resize(text.size() - clear.size());
            if (!text.empty()) shown.push_back(text);
            from = cr + 1;
        }
        lines.push_back(shown);
        at = end + 1;
    }
    return lines;
}

std::int64_t figure(const std::string& digits) {
    std::string plain;
    for (char c : digits)
        if (c != '.') plain += c;
    return std::stoll(plain);
}

class CliProgress : public zav::test::CliArchives {
protected:
    // A month large enough that its biggest table (about 60,000 procedure lines) takes more
    // than a second to copy.
    static constexpr int kAdmissions = 6000;
    static constexpr int kLines = 10;
};

TEST_F(CliProgress, ImportOnATerminalRewritesOneLinePerTable) {
    const std::string db = newDatabase("bddts.fdb");
    const fs::path dts = generate({"--month", "201202", "--admissions", std::to_string(kAdmissions), "--lines",
                                   std::to_string(kLines)});
    const std::string name = dts.filename().string();
    const RunResult r = zav::test::runOnTerminal(kCli, {"--db", db, "import", dts.string()}, env());
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("Importação do DTS concluída."), std::string::npos) << r.out;

    const auto lines = terminalLines(r.err);
    // "NAME (1/1) TB_X → TB_Y: DONE de TOTAL linhas (P %)[, RATE linhas/s]" while it runs;
    // the last text: "... (100 %) em S s (RATE linhas/s)".
    const std::regex running("(.+) \\(1/1\\) (\\w+) → (\\w+): ([0-9.]+) de ([0-9.]+) linhas \\(([0-9]+) %\\)"
                             "(, [0-9.]+ linhas/s)?");
    // An empty table has nothing to count: "...: 0 linhas em S s".
    const std::regex final("(.+) \\(1/1\\) (\\w+) → (\\w+): (?:([0-9.]+) de ([0-9.]+) linhas \\(100 %\\)|0 linhas) em "
                           "[0-9]+,[0-9] s( \\([0-9.]+ linhas/s\\))?");
    std::size_t tables = 0;
    bool sawIntermediate = false;
    for (const auto& shown : lines) {
        ASSERT_FALSE(shown.empty()) << r.err;
        std::smatch m;
        // One terminal line per table, nothing else on standard error.
        ASSERT_TRUE(std::regex_match(shown.back(), m, final)) << shown.back();
        EXPECT_EQ(m[1].str(), name);
        EXPECT_EQ(m[4].str(), m[5].str()) << shown.back();
        const std::int64_t total = m[5].matched ? figure(m[5].str()) : 0;
        if (total == 0) continue;
        std::int64_t before = -1;
        for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
            ASSERT_TRUE(std::regex_match(shown[i], m, running)) << shown[i];
            const std::int64_t done = figure(m[4].str());
            EXPECT_EQ(figure(m[5].str()), total);
            EXPECT_GE(done, before) << shown[i];
            EXPECT_EQ(std::stoll(m[6].str()), total > 0 ? done * 100 / total : 0) << shown[i];
            if (done > 0 && done < total) {
                sawIntermediate = true;
                EXPECT_TRUE(m[7].matched) << "a text during the copy gives the rate: " << shown[i];
            }
            before = done;
        }
        ++tables;
    }
    EXPECT_GE(tables, 5u) << r.err;
    // The largest table took long enough to be shown part-way, with its rate.
    EXPECT_TRUE(sawIntermediate) << r.err;
    // The procedures' table: every line of every admission.
    const std::string procedures = name + " (1/1) TB_PA → TB_HPA: ";
    EXPECT_NE(r.err.find(procedures), std::string::npos) << r.err;
}

TEST_F(CliProgress, WithoutATerminalTwoPlainLinesPerTableAndWithQuietNothing) {
    const std::string db = newDatabase("bddts.fdb");
    const fs::path dts = generate({"--month", "201202", "--admissions", "20"});
    const std::string name = dts.filename().string();

    // Standard error to a pipe: "STAGE ..." and "STAGE: N linhas", nothing rewritten.
    RunResult r = cli(db, {"import", dts.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(name + " (1/1) TB_AIH → TB_HAIH ...\n" + name + " (1/1) TB_AIH → TB_HAIH: 20 linhas\n"),
              std::string::npos)
        << r.err;

    // --quiet, before or after the command, on a terminal or not: no progress at all, the
    // memo and the result as always.
    ASSERT_EQ(cli(db, {"remove", name}).exitCode, 0);
    r = zav::test::runOnTerminal(kCli, {"--db", db, "--quiet", "import", dts.string()}, env());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Importação do DTS concluída."), std::string::npos) << r.out;
    ASSERT_EQ(cli(db, {"remove", name}).exitCode, 0);
    r = cli(db, {"import", "--quiet", dts.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // A narrow terminal: each text is cut short of its width, so "\r" returns to its start
    // instead of the last row of a wrapped line.
    ASSERT_EQ(cli(db, {"remove", name}).exitCode, 0);
    r = zav::test::runOnTerminal(kCli, {"--db", db, "import", dts.string()}, env(), 40);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = terminalLines(r.err);
    EXPECT_GE(lines.size(), 5u) << r.err;
    for (const auto& shown : lines)
        for (const auto& text : shown) EXPECT_LT(zav::util::characters(text), 40u) << text;
}

TEST_F(CliProgress, QuietReduzidaKeepsTheTotalsAndLeavesOutTheCounting) {
    const std::string db = newDatabase("bddts.fdb");
    const fs::path dts = generate({"--month", "201202", "--admissions", "2500", "--lines", "2"});
    ASSERT_EQ(cli(db, {"import", "--quiet", dts.string()}).exitCode, 0);
    std::string gestor;
    {
        zav::db::ConnectParams p;
        p.database = db;
        zav::db::Session s(p);
        s.exec("update TB_PR set PR_CONCLUIDO = 'S'");
        auto rs = s.query("select first 1 AH_OE_GESTOR from TB_HAIH");
        ASSERT_TRUE(rs.next());
        gestor = rs.text(0);
    }
    const fs::path out = dir / "reduzida";
    fs::create_directories(out);
    const std::vector<std::string> args = {"reduzida", "--gestor", gestor, "--cmpt", "201202", "--dir", out.string()};

    RunResult r = cli(db, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("  AIHs lidas ...: 1000\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");  // no terminal: no progress on standard error

    std::vector<std::string> quiet = args;
    quiet.push_back("--substituir");
    quiet.push_back("--quiet");
    r = zav::test::runOnTerminal(kCli, [&] {
        std::vector<std::string> a = {"--db", db};
        a.insert(a.end(), quiet.begin(), quiet.end());
        return a;
    }(), env());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("AIHs lidas"), std::string::npos) << r.out;
    for (const char* kept : {"  Iniciando geração do arquivo Reduzida\n", "  Total de lidos AIH: ", "  Finalizado!\n"})
        EXPECT_NE(r.out.find(kept), std::string::npos) << kept << r.out;
    EXPECT_EQ(r.err, "");

    // On a terminal without --quiet: the admissions read of those to read, on one line.
    quiet.pop_back();
    r = zav::test::runOnTerminal(kCli, [&] {
        std::vector<std::string> a = {"--db", db};
        a.insert(a.end(), quiet.begin(), quiet.end());
        return a;
    }(), env());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = terminalLines(r.err);
    ASSERT_FALSE(lines.empty()) << r.err;
    ASSERT_FALSE(lines.back().empty());
    EXPECT_TRUE(std::regex_match(lines.back().back(),
                                 std::regex(".+: ([0-9.]+) de \\1 linhas \\(100 %\\) em [0-9]+,[0-9] s( \\(.+\\))?")))
        << r.err;
}

} // namespace
