// The engine's lock folder of a database file: one folder per file, whatever name a program
// gives the file (relative, through a link to the file or to its folder), so every process of
// every account that opens the file finds the same folder.
#include "db/lock_folder.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(LockFolder, EveryNameOfOneFileFindsOneFolder) {
    zav::test::ScratchDir dir;
    fs::create_directories(dir / "dados");
    std::ofstream(dir / "dados" / "BDDTS.FDB") << "x";
    fs::create_directory_symlink(dir / "dados", dir / "atalho");
    fs::create_symlink(dir / "dados" / "BDDTS.FDB", dir / "ligacao.fdb");
    const fs::path expected = fs::canonical(dir / "dados") / ".BDDTS.FDB.lock";

    const fs::path cwd = fs::current_path();
    fs::current_path(dir / "dados");
    const fs::path relative = zav::db::locks::folderFor("BDDTS.FDB");
    const fs::path dotted = zav::db::locks::folderFor("./../dados/BDDTS.FDB");
    fs::current_path(cwd);
    struct Case {
        const char* how;
        fs::path got;
    } cases[] = {
        {"absolute", zav::db::locks::folderFor((dir / "dados" / "BDDTS.FDB").string())},
        {"relative", relative},
        {"with dots", dotted},
        {"through a link to its folder", zav::db::locks::folderFor((dir / "atalho" / "BDDTS.FDB").string())},
        {"through a link to the file", zav::db::locks::folderFor((dir / "ligacao.fdb").string())},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, expected) << c.how;
    // Two files, two folders; a file not made yet has its folder where it will be.
    EXPECT_EQ(zav::db::locks::folderFor((dir / "dados" / "outro.fdb").string()), fs::canonical(dir / "dados") / ".outro.fdb.lock");
}
