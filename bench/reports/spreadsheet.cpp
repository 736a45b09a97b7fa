// Benchmark of the spreadsheet export: a report's rows (the columns of the rejected-admissions
// report, the group columns repeated) of 1,000, 10,000 and 100,000 lines, each size in a process
// of its own, kept in the table's temporary file and written as .xlsx and .csv. Prints the peak
// memory after each step, the rates and the file sizes, and the peak of each size against the
// smallest one's: memory stays flat when the ratio stays near 1.
// Prints figures; it is not a test.
#include "bench_support.hpp"
#include "db/interrupt.hpp"
#include "export/spreadsheet_writer.hpp"
#include "reports/framework/data_table.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zav;
using Clock = std::chrono::steady_clock;

namespace {

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void exportLines(std::size_t lines, const fs::path& dir, int pipeFd) {
    const auto t0 = Clock::now();
    reports::DataTable t;
    t.about = {{"Relatório", "AIHS REJEITADAS"}, {"Competência", "01/2012"}, {"Seleção", "Todos os gestores"}};
    using reports::ColumnType;
    t.setColumns({{"Gestor", ColumnType::Text},   {"Município", ColumnType::Text}, {"CNES", ColumnType::Text},
                  {"Hospital", ColumnType::Text}, {"Lote", ColumnType::Text},      {"AIH", ColumnType::Text},
                  {"Procedimento", ColumnType::Text}, {"Saída", ColumnType::Date}, {"Erro", ColumnType::Text},
                  {"Motivo", ColumnType::Text},   {"Quantidade", ColumnType::Integer}, {"Valor", ColumnType::Money}});
    for (std::size_t i = 0; i < lines; ++i) {
        const int g = static_cast<int>(i % 5), h = static_cast<int>((i / 5) % 40);
        t.append({std::string("M35") + std::to_string(1000 + g) + "000", std::string("355030"),
                  std::to_string(2000000 + g * 100 + h), "HOSPITAL NÚMERO " + std::to_string(h),
                  std::to_string(1000 + i / 500), "3512" + std::to_string(100000000 + i), std::string("0303140151"),
                  std::string("20120115"), "01" + std::to_string(1001 + i % 60),
                  "MOTIVO DE REJEIÇÃO NÚMERO " + std::to_string(i % 60), std::int64_t(1 + i % 3), 100.0 + i % 1000 + 0.25});
    }
    const auto t1 = Clock::now();
    const long afterFill = peakKb();
    const fs::path xlsx = dir / ("linhas-" + std::to_string(lines) + ".xlsx");
    exporting::writeXlsx(t, xlsx);
    const auto t2 = Clock::now();
    const long afterXlsx = peakKb();
    const fs::path csv = dir / ("linhas-" + std::to_string(lines) + ".csv");
    exporting::writeCsv(t, csv);
    const auto t3 = Clock::now();
    const long afterCsv = peakKb();
    std::printf("%7zu lines: peak %5.1f MB filled, %5.1f MB after .xlsx, %5.1f MB after .csv; "
                "%7.0f lines/s filled, %6.0f lines/s .xlsx (%5.1f MB), %7.0f lines/s .csv (%5.1f MB)\n",
                lines, afterFill / 1024.0, afterXlsx / 1024.0, afterCsv / 1024.0, lines / seconds(t0, t1),
                lines / seconds(t1, t2), fs::file_size(xlsx) / 1048576.0, lines / seconds(t2, t3),
                fs::file_size(csv) / 1048576.0);
    std::fflush(stdout);
    const long peak = afterCsv;
    if (::write(pipeFd, &peak, sizeof peak) != sizeof peak) std::exit(1);
}

int run(int argc, char** argv) {
    bench::Args args(argc, argv, "The .xlsx and .csv export's memory and rates by line count.");
    args.done();
    const bench::WorkFolder work("planilha", "");
    const fs::path& dir = work.path();
    std::printf("spreadsheet export, peak memory by line count (each in a process of its own):\n");
    std::fflush(stdout);
    long first = 0;
    for (std::size_t lines : {std::size_t{1000}, std::size_t{10000}, std::size_t{100000}}) {
        int fds[2];
        if (::pipe(fds) != 0) return 1;
        const bool ended = bench::inChildProcess([&] {
            ::close(fds[0]);
            exportLines(lines, dir, fds[1]);
        });
        ::close(fds[1]);
        long peak = 0;
        const bool got = ::read(fds[0], &peak, sizeof peak) == sizeof peak;
        ::close(fds[0]);
        if (!got || !ended) {
            std::printf("%7zu lines: the run failed\n", lines);
            continue;
        }
        if (!first) first = peak;
        std::printf("%7zu lines: peak against 1,000 lines: %.2f\n", lines, static_cast<double>(peak) / first);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before any thread: a signal cancels the engine's statement and the run unwinds.
    zav::db::installInterruptHandling();
    return zav::bench::guarded([&] { return run(argc, argv); });
}
