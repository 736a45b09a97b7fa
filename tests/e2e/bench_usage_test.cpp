// The benchmark programs as a user meets them: each explains itself with --help and exits 0, and
// refuses an unknown option or a number that is not one with a line naming it, the usage and
// status 2, all before any work (nothing appears in the temporary folder they would work in).
#include "support/run_program.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using zav::test::RunResult;
using zav::test::runProgram;

// Each bench, with a command line holding one number that is not one (none when it takes no
// number).
const struct Bench {
    const char* name;
    std::vector<std::string> badNumber;
    std::string refused;  // what the refusal names
} kBenches[] = {
    {"bench_import", {"12x"}, "12x"},
    {"bench_painel", {"--months", "twelve"}, "twelve"},
    {"bench_alertas", {"--rounds", "3x"}, "3x"},
    {"bench_indicadores", {"--admissions", "50mil"}, "50mil"},
    {"bench_reduzida", {"1000", "3r"}, "3r"},
    {"bench_scale", {"--at", "1,six"}, "six"},
    {"bench_stations", {"--archives", "300x"}, "300x"},
    {"bench_reports", {"many"}, "many"},
    {"bench_reports_lter", {"--rounds", "x"}, "x"},
    {"bench_reports_mirror", {"--admissions", "2e4"}, "2e4"},
    {"bench_reports_all", {"--hospitals", "40.5"}, "40.5"},
    {"bench_reports_admissoes", {"50k"}, "50k"},
    {"bench_reports_opm", {"LAIH66"}, "LAIH66"},
    {"bench_reports_approved", {"99999999999"}, "99999999999"},
    {"bench_reports_configuraveis", {"--admissions", "1000", "--rounds", ""}, "--rounds"},
    {"bench_spreadsheet", {}, ""},
};

// The executables this build made in the folders of bench/ (some need the Qt renderer).
std::set<std::string> built() {
    std::set<std::string> names;
    std::stringstream list(ZAV_BENCH_PROGRAMS);
    std::string name;
    while (std::getline(list, name, ',')) names.insert(name);
    return names;
}

std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(BenchUsage, EveryBenchIsInTheTable) {
    for (const auto& name : built()) {
        bool listed = false;
        for (const Bench& b : kBenches) listed = listed || name == b.name;
        EXPECT_TRUE(listed) << name << " is a bench this test does not know";
    }
}

TEST(BenchUsage, HelpAndRefusalsComeBeforeAnyWork) {
    const auto names = built();
    for (const Bench& b : kBenches) {
        if (!names.count(b.name)) continue;
        SCOPED_TRACE(b.name);
        const std::string program = std::string(ZAV_BENCH_DIR).append("/").append(b.name);
        const zav::test::ScratchDir tmp;
        const std::map<std::string, std::string> env{{"TMPDIR", tmp.path().string()}};
        auto nothingMade = [&] { EXPECT_TRUE(fs::is_empty(tmp.path())) << "work started in " << tmp.path(); };

        for (const char* help : {"--help", "-h"}) {
            const RunResult r = runProgram(program, {help}, env);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out.rfind(std::string("usage: ") + b.name, 0), 0u) << r.out;
            EXPECT_NE(r.out.find("-h, --help"), std::string::npos) << r.out;
            EXPECT_TRUE(r.err.empty()) << r.err;
            nothingMade();
        }

        struct Refusal {
            std::vector<std::string> args;
            std::string named;
        };
        std::vector<Refusal> refusals = {{{"--nonsense"}, "unknown option --nonsense"}};
        if (!b.badNumber.empty()) refusals.push_back({b.badNumber, b.refused});
        for (const Refusal& c : refusals) {
            const RunResult r = runProgram(program, c.args, env);
            EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
            const std::string line = firstLine(r.err);
            EXPECT_EQ(line.rfind(std::string(b.name) + ": ", 0), 0u) << r.err;
            EXPECT_NE(line.find(c.named), std::string::npos) << r.err;
            EXPECT_EQ(r.err.substr(line.size() + 1).rfind(std::string("usage: ") + b.name, 0), 0u) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
            nothingMade();
        }
    }
}

} // namespace
