#include "reports/framework/page_file.hpp"
#include "reports/framework/band.hpp"
#include "reports/framework/saved_report.hpp"
#include "reports/framework/text_renderer.hpp"

#include <gtest/gtest.h>

#include "error.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace zav::reports;

// A page with every kind of item, values that differ from page to page and from the defaults,
// texts with accents, tabs, new lines, blanks at their end (none, one, two, a line's padding),
// an empty one and one of blanks only.
Page samplePage(int n) {
    Page p;
    for (int i = 0; i < 40; ++i) {
        const double y = 16.0 * i + n / 7.0;
        const std::size_t brancos[] = {0, 1, 2, 150};
        TextItem t{0.1 * n, y, 123.456 + i, 14,
                   "linha " + std::to_string(n) + "/" + std::to_string(i) + " ção\t\n" + std::string(brancos[i % 4], ' '),
                   Font{i % 3 ? "Arial" : "Courier New", 7.5 + i % 4, i % 2 == 0, i % 5 == 0},
                   i % 3 == 0 ? Align::Left : i % 3 == 1 ? Align::Center : Align::Right};
        p.items.push_back(t);
        if (i % 4 == 0) p.items.emplace_back(LineItem{0, y, 700.125 + n, y + 0.5, 0.25 * (1 + i % 3)});
        if (i % 6 == 0) p.items.emplace_back(RectItem{1.5, y, 300.75, 16, static_cast<std::uint32_t>(0xABCDEF - n), i % 12 == 0});
    }
    p.items.push_back(TextItem{});
    TextItem blanks;
    blanks.text = "   ";
    p.items.push_back(blanks);
    return p;
}

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(PageStore, PagesReadBackEqualAndCopiesStayIndependent) {
    PreparedReport r;
    const int n = 3000;
    for (int i = 0; i < n; ++i) r.pages.push_back(samplePage(i));
    ASSERT_EQ(r.pages.size(), static_cast<std::size_t>(n));
    for (int i : {0, 1, 1234, n - 1, 7}) EXPECT_EQ(r.pages[i], samplePage(i)) << i;  // any order
    int i = 0;
    for (const auto& page : r.pages) ASSERT_EQ(page, samplePage(i++));
    EXPECT_EQ(i, n);
    EXPECT_THROW(r.pages.at(n), std::out_of_range);
    EXPECT_EQ(decodePage(encodePage(samplePage(5))), samplePage(5));

    // A copy shares the file but a page replaced in one is not replaced in the other.
    PreparedReport copy = r;
    EXPECT_EQ(copy, r);
    copy.pages.set(10, samplePage(99));
    copy.pages.push_back(samplePage(100));
    EXPECT_EQ(copy.pages[10], samplePage(99));
    EXPECT_EQ(r.pages[10], samplePage(10));
    EXPECT_EQ(r.pages.size(), static_cast<std::size_t>(n));
    EXPECT_NE(copy, r);
}

TEST(PageStore, BandWriterPagesGoToTheFileAndOutputsStreamFromIt) {
    PreparedReport r;
    r.title = "TESTE";
    BandWriter w(r);
    w.pageHeader = [](Band& b, int page) {
        b.setHeight(30);
        b.text(0, 0, 100, 14, "Página: " + std::to_string(page));
    };
    for (int i = 0; i < 5000; ++i) {
        Band d(16);
        d.text(0, 0, 100, 14, "linha " + std::to_string(i)).rect(0, 0, 50, 16, 0xEEEEEE).line(0, 16, 700, 16);
        w.place(d);
    }
    w.finish();
    ASSERT_GT(r.pages.size(), 50u);
    EXPECT_TRUE(fs::exists(r.pages.file()));
    EXPECT_EQ(r.texts(r.pages.size() - 1).front(), "Página: " + std::to_string(r.pages.size()));
    const auto all = r.allTexts();
    EXPECT_EQ(std::count(all.begin(), all.end(), "linha 4999"), 1);

    // The saved-report file written and read a line at a time loads back equal, and the
    // loaded report's pages live in a file of their own.
    const fs::path saved = fs::path(::testing::TempDir()) / ("paginas-" + std::to_string(::getpid()) + kSavedReportExtension);
    saveReport(r, saved);
    const PreparedReport back = loadReport(saved);
    EXPECT_EQ(back, r);
    EXPECT_NE(back.pages.file(), r.pages.file());
    EXPECT_EQ(serializeReport(back), serializeReport(r));
    fs::remove(saved);

    std::ostringstream streamed;
    renderText(r, streamed);
    const std::string text = streamed.str();
    EXPECT_EQ(text, renderText(r));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), static_cast<long>(r.pages.size()) - 1);
}

TEST(PageStore, FileIsPrivateAndGoesWithTheLastReportUsingIt) {
    fs::path file;
    {
        PreparedReport r;
        EXPECT_TRUE(r.pages.file().empty());  // no file before the first page
        r.pages.push_back(samplePage(1));
        file = r.pages.file();
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(modeOf(file), 0600);
        EXPECT_EQ(modeOf(file.parent_path()), 0700);                 // this process's folder
        EXPECT_EQ(modeOf(file.parent_path().parent_path()), 0700);   // the user's folder
        EXPECT_EQ(file.parent_path().parent_path(), pageFilesFolder());
        EXPECT_EQ(file.parent_path().filename().string().rfind(std::to_string(::getpid()) + "-", 0), 0u);
        {
            const PreparedReport copy = r;
            std::optional<PreparedReport> moved(std::move(r));
            moved.reset();
            EXPECT_TRUE(fs::exists(file));  // the copy still reads it
            EXPECT_EQ(copy.pages[0], samplePage(1));
        }
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST(PageStore, LeftoversOfEndedProcessesAreRemovedOnlyThose) {
    PreparedReport live;
    live.pages.push_back(samplePage(2));  // this process's folder exists and is kept

    // A process that ended without removing its folder (killed while a report was open), still
    // listed by the system until its parent collects it, with the folder named by its real
    // start time.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    std::string stat;
    for (int i = 0; i < 500; ++i) {
        std::ifstream in("/proc/" + std::to_string(child) + "/stat");
        std::getline(in, stat);
        if (stat.find(") Z ") != std::string::npos) break;
        ::usleep(10000);
    }
    ASSERT_NE(stat.find(") Z "), std::string::npos) << stat;
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string start;
    for (int field = 3; field <= 22; ++field) fields >> start;
    const fs::path zombie = pageFilesFolder() / (std::to_string(child) + "-" + start);
    fs::create_directories(zombie);
    removeLeftoverPageFiles();
    EXPECT_FALSE(fs::exists(zombie));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const fs::path dead = pageFilesFolder() / (std::to_string(child) + "-" + start);
    // A running process (this one) with the start time of an earlier process of the same id.
    const fs::path reused = pageFilesFolder() / (std::to_string(::getpid()) + "-1");
    const fs::path foreign = pageFilesFolder() / "outra-coisa";
    for (const auto& d : {dead, reused, foreign}) {
        fs::create_directories(d);
        std::ofstream(d / "relatorio-abcdef") << "páginas antigas";
    }
    removeLeftoverPageFiles();
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(reused));
    EXPECT_TRUE(fs::exists(foreign));  // not named as ours: left alone
    EXPECT_TRUE(fs::exists(live.pages.file()));
    EXPECT_EQ(live.pages[0], samplePage(2));
    fs::remove_all(foreign);
}

TEST(PageStore, RefusesAUserFolderOthersCanEnter) {
    // Under a temporary folder of this test, so other programs' page files are not disturbed.
    const std::string before = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    const fs::path tmp = fs::path(::testing::TempDir()) / ("pagestore-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const fs::path dir = pageFilesFolder();
    EXPECT_EQ(dir.parent_path(), tmp);
    EXPECT_EQ(modeOf(dir), 0700);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    EXPECT_THROW(pageFilesFolder(), zav::Error);
    fs::remove(dir);
    fs::create_directory_symlink(tmp, dir);  // a link planted where the folder goes
    EXPECT_THROW(pageFilesFolder(), zav::Error);
    if (before.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", before.c_str(), 1);
    fs::remove_all(tmp);
}

} // namespace
