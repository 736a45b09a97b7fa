// REDUZIDA and SP files of every manager and month of the consolidated database of several
// months (imported archives, two managers sharing CNES numbers) compared byte for byte with the
// files kept in tests/data/reduzida: how the export reads the month may change, what it writes
// may not. ZAVDTS_WRITE_GOLDEN=1 writes the kept files anew (only after a deliberate change of
// what the files hold).
#include "db/session.hpp"
#include "line_sink.hpp"
#include "progress.hpp"
#include "reduzida/gera_reduzida.hpp"
#include "support/months_fixture.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace zav;
namespace m = zav::test::months;

namespace {

std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first differing record of two DBF files of one layout, for the failure message.
std::string firstDifference(const std::string& a, const std::string& b) {
    if (a.size() < 12 || b.size() < 12) return "a file is shorter than its header";
    const std::size_t header = static_cast<unsigned char>(a[8]) | (static_cast<unsigned char>(a[9]) << 8);
    const std::size_t length = static_cast<unsigned char>(a[10]) | (static_cast<unsigned char>(a[11]) << 8);
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) {
            if (i < header) return "header byte " + std::to_string(i);
            const std::size_t r = (i - header) / length;
            return "record " + std::to_string(r + 1) + ":\n  kept:    " + a.substr(header + r * length, length) +
                   "\n  written: " + b.substr(header + r * length, length);
        }
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

TEST(ReduzidaFiles, EveryManagerAndMonthEqualTheKeptFiles) {
    const bool write = std::getenv("ZAVDTS_WRITE_GOLDEN") && std::string(std::getenv("ZAVDTS_WRITE_GOLDEN")) == "1";
    const fs::path kept = fs::path(ZAV_TEST_DATA) / "reduzida";
    test::ScratchDir dir;
    db::ConnectParams p;
    p.database = m::database();
    db::Session s(p);
    int compared = 0;
    for (const std::string& gestor : {m::kEstadual, m::kMunicipal}) {
        for (const std::string& cmpt : m::kMeses) {
            const fs::path out = dir / (gestor + "_" + cmpt);
            fs::create_directories(out);
            NullLineSink log;
            NullProgress progress;
            reduzida::GeraReduzida gen(s.transaction(), log, progress);
            gen.hoje = [] { return reduzida::DbfDate{2026, 12, 13}; };
            gen.horaMinuto = [] { return std::string("09:07"); };
            const auto r = gen.run(reduzida::ReduzidaRequest{gestor, cmpt, out, true});
            s.commit();
            for (const fs::path& file : {r.reduzida, r.sp}) {
                const fs::path golden = kept / file.filename();
                if (write) {
                    fs::create_directories(kept);
                    fs::copy_file(file, golden, fs::copy_options::overwrite_existing);
                    continue;
                }
                ASSERT_TRUE(fs::exists(golden)) << golden;
                const std::string a = bytes(golden), b = bytes(file);
                EXPECT_TRUE(a == b) << file.filename() << ": " << firstDifference(a, b);
                ++compared;
            }
            // A month with no row of the manager still gives two files; the fixture has rows in each.
            EXPECT_GT(r.gravados, 0) << gestor << " " << cmpt;
        }
    }
    if (!write) {
        EXPECT_EQ(compared, 12);
    }
}

} // namespace
