#include "db/engine.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zav::db {
namespace {

// Where the distribution installs the engine's files.
const char* const kSystemRoots[] = {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                                    "/usr/lib/firebird/3.0"};

fs::path systemRoot() {
    for (const char* r : kSystemRoots)
        if (fs::exists(fs::path(r) / "plugins")) return r;
    return {};
}

fs::path cacheBase() {
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) return fs::path(x) / "zavdts";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".cache" / "zavdts";
    return fs::temp_directory_path() / ("zavdts-" + std::to_string(::getuid()));
}

void linkEntry(const fs::path& target, const fs::path& link) {
    std::error_code ec;
    if (fs::is_symlink(link, ec) && fs::read_symlink(link, ec) == target) return;
    fs::remove_all(link, ec);
    fs::create_symlink(target, link, ec);
}

// The character-set module refuses to serve when it is loaded through a link from another
// folder, so the module itself is copied (its configuration may stay a link).
void linkIntl(const fs::path& sysIntl, const fs::path& ownIntl) {
    std::error_code ec;
    if (fs::is_symlink(ownIntl, ec)) fs::remove(ownIntl, ec);
    fs::create_directories(ownIntl, ec);
    for (const auto& f : fs::directory_iterator(sysIntl, ec)) {
        const fs::path to = ownIntl / f.path().filename();
        if (f.path().extension() == ".so") {
            std::error_code e2;
            const bool same = fs::exists(to, e2) && !fs::is_symlink(to, e2) &&
                              fs::file_size(to, e2) == fs::file_size(f.path(), e2) &&
                              fs::last_write_time(to, e2) >= fs::last_write_time(f.path(), e2);
            if (!same) {
                const fs::path tmp = to.string() + ".tmp" + std::to_string(::getpid());
                fs::copy_file(f.path(), tmp, fs::copy_options::overwrite_existing, e2);
                fs::rename(tmp, to, e2);
            }
        } else {
            linkEntry(f.path(), to);
        }
    }
}

// The stock configuration with the server mode switched to one in which every process keeps
// its own cache and locks through the shared lock files, so two embedded programs (the desktop
// program and the command-line one) can work on one database at once.
std::string configText(const fs::path& stock) {
    std::ostringstream out;
    std::ifstream in(stock);
    std::string line;
    while (std::getline(in, line)) {
        auto p = line.find_first_not_of(" \t");
        if (p != std::string::npos && line.compare(p, 10, "ServerMode") == 0) continue;
        out << line << '\n';
    }
    out << "\n# Set by the program: several processes may open one database file.\n";
    out << "ServerMode = SuperClassic\n";
    // Each attachment keeps its own page cache in this mode; the stock 256 pages make a large
    // import write and read pages back all the time (32 MB per attachment: the import of a
    // 50,000-admission month copies its history rows about half again as fast).
    out << "DefaultDbCachePages = 4096\n";
    return out.str();
}

std::string prepare() {
    if (const char* fb = std::getenv("FIREBIRD"); fb && *fb) return fb;
    const fs::path sys = systemRoot();
    if (sys.empty()) return {};
    const fs::path root = cacheBase() / "firebird-root";
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) return {};
    for (const auto& entry : fs::directory_iterator(sys, ec)) {
        const auto name = entry.path().filename();
        if (name == "firebird.conf") continue;
        if (name == "intl") {
            linkIntl(entry.path(), root / name);
            continue;
        }
        linkEntry(entry.path(), root / name);
    }
    fs::path stock = sys / "firebird.conf";
    const std::string wanted = configText(stock);
    const fs::path conf = root / "firebird.conf";
    std::string have;
    {
        std::ifstream in(conf);
        std::ostringstream ss;
        ss << in.rdbuf();
        have = ss.str();
    }
    if (have != wanted) {
        const fs::path tmp = root / ("firebird.conf.tmp" + std::to_string(::getpid()));
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << wanted;
        }
        fs::rename(tmp, conf, ec);
    }
    ::setenv("FIREBIRD", root.c_str(), 1);

    // The engine's lock folder is not chosen here: it follows the first database the process
    // opens (db/lock_folder), and is set before the engine itself is first loaded.
    return root.string();
}

} // namespace

fs::path cacheFolder() { return cacheBase(); }

std::string prepareEmbeddedEngine() {
    static std::once_flag once;
    static std::string root;
    std::call_once(once, [] { root = prepare(); });
    return root;
}

} // namespace zav::db
