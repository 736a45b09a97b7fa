#include "reports/framework/page_file.hpp"

#include "error.hpp"
#include "reports/framework/prepared_report.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zav::reports {

namespace {

[[noreturn]] void fail(const std::string& what, int e) {
    throw Error("Não foi possível usar o arquivo temporário de páginas " + what + ": " + std::strerror(e));
}

// Creates a folder open to its owner alone, or checks the one that is there: a folder (not a
// link) of this user that nobody else can read or write.
void ownerOnlyFolder(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) fail(dir.string(), errno);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) fail(dir.string(), errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        throw Error("A pasta de arquivos temporários " + dir.string() + " não é uma pasta privada deste usuário.");
}

// Start time of a running process (field 22 of its stat line), empty when it is not running
// (a process that ended but was not yet collected by its parent has ended too).
std::string startTime(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(in, line)) return {};
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return {};
    std::size_t pos = close + 2;  // field 3, the state, starts here
    if (line[pos] == 'Z' || line[pos] == 'X') return {};
    for (int field = 3; field < 22; ++field) {
        pos = line.find(' ', pos);
        if (pos == std::string::npos) return {};
        ++pos;
    }
    return line.substr(pos, line.find(' ', pos) - pos);
}

// This process's folder, made once; leftovers of ended processes are removed at that moment.
struct ProcessFolder {
    fs::path path;
    ProcessFolder() {
        removeLeftoverPageFiles();
        const std::string pid = std::to_string(::getpid());
        path = pageFilesFolder() / (pid + "-" + startTime(pid));
        ownerOnlyFolder(path);
    }
    ~ProcessFolder() {
        std::error_code ec;
        fs::remove(path, ec);  // only when empty: pages of a report still open stay theirs
    }
};

const fs::path& processFolder() {
    static ProcessFolder folder;
    return folder.path;
}

template <typename T> void put(std::string& out, const T& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void putText(std::string& out, const std::string& s) {
    put(out, static_cast<std::uint32_t>(s.size()));
    out += s;
}

struct Reader {
    std::string_view in;
    template <typename T> T get() {
        T v;
        if (in.size() < sizeof v) throw Error("Página danificada no arquivo temporário de páginas.");
        std::memcpy(&v, in.data(), sizeof v);
        in.remove_prefix(sizeof v);
        return v;
    }
    std::string text() {
        const auto n = get<std::uint32_t>();
        if (in.size() < n) throw Error("Página danificada no arquivo temporário de páginas.");
        std::string s(in.substr(0, n));
        in.remove_prefix(n);
        return s;
    }
};

} // namespace

fs::path pageFilesFolder() {
    const fs::path dir = fs::temp_directory_path() / ("zavdts-paginas-" + std::to_string(::geteuid()));
    ownerOnlyFolder(dir);
    return dir;
}

void removeLeftoverPageFiles() {
    const fs::path dir = pageFilesFolder();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        const auto dash = name.find('-');
        if (dash == std::string::npos || dash == 0 || name.find_first_not_of("0123456789-") != std::string::npos) continue;
        const std::string pid = name.substr(0, dash);
        if (startTime(pid) == name.substr(dash + 1)) continue;  // still running
        std::error_code rec;
        fs::remove_all(entry.path(), rec);
    }
}

int createPrivateFile(const std::string& prefix, fs::path& path) {
    std::string name = (processFolder() / (prefix + "XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // created 0600
    if (fd < 0) fail(name, errno);
    path = name;
    return fd;
}

PageFile::PageFile() { fd_ = createPrivateFile("relatorio-", path_); }

PageFile::~PageFile() {
    ::close(fd_);
    ::unlink(path_.c_str());
}

PageFile::Record PageFile::append(const Page& page) {
    const std::string bytes = encodePage(page);
    std::lock_guard lock(mutex_);
    const Record where{end_, bytes.size()};
    pending_ += bytes;
    end_ += bytes.size();
    // A write per page costs a system call and a file-system update each; pages go in pieces
    // of about a megabyte instead.
    if (pending_.size() >= (std::size_t{1} << 20)) flushLocked();
    return where;
}

void PageFile::flushLocked() {
    std::size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n =
            ::pwrite(fd_, pending_.data() + done, pending_.size() - done, static_cast<off_t>(written_ + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(path_.string(), errno);
        }
        done += static_cast<std::size_t>(n);
    }
    written_ += pending_.size();
    pending_.clear();
}

Page PageFile::read(Record where) const {
    ++reads_;
    {
        std::lock_guard lock(mutex_);
        if (where.offset >= written_) {  // still waiting to be written: a page is never split
            const std::size_t at = static_cast<std::size_t>(where.offset - written_);
            if (at + where.size > pending_.size()) fail(path_.string(), EIO);
            return decodePage(std::string_view(pending_).substr(at, static_cast<std::size_t>(where.size)));
        }
    }
    std::string bytes(where.size, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(where.offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(path_.string(), n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    return decodePage(bytes);
}

std::string encodePage(const Page& page) {
    std::string out;
    out.reserve(64 * page.items.size() + 4);  // a text item of a short text takes about that
    put(out, static_cast<std::uint32_t>(page.items.size()));
    for (const auto& item : page.items) {
        if (const auto* t = std::get_if<TextItem>(&item)) {
            put(out, 'T');
            put(out, t->x), put(out, t->y), put(out, t->w), put(out, t->h);
            put(out, static_cast<std::uint8_t>(t->align));
            put(out, t->font.pointSize);
            put(out, static_cast<std::uint8_t>((t->font.bold ? 1 : 0) | (t->font.italic ? 2 : 0)));
            putText(out, t->font.family);
            putText(out, t->text);
        } else if (const auto* l = std::get_if<LineItem>(&item)) {
            put(out, 'L');
            put(out, l->x1), put(out, l->y1), put(out, l->x2), put(out, l->y2), put(out, l->width);
        } else if (const auto* r = std::get_if<RectItem>(&item)) {
            put(out, 'R');
            put(out, r->x), put(out, r->y), put(out, r->w), put(out, r->h);
            put(out, r->fill);
            put(out, static_cast<std::uint8_t>(r->outline ? 1 : 0));
        }
    }
    return out;
}

Page decodePage(std::string_view bytes) {
    Reader in{bytes};
    Page page;
    const auto n = in.get<std::uint32_t>();
    page.items.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        switch (in.get<char>()) {
        case 'T': {
            TextItem t;
            t.x = in.get<double>(), t.y = in.get<double>(), t.w = in.get<double>(), t.h = in.get<double>();
            t.align = static_cast<Align>(in.get<std::uint8_t>());
            t.font.pointSize = in.get<double>();
            const auto style = in.get<std::uint8_t>();
            t.font.bold = style & 1;
            t.font.italic = style & 2;
            t.font.family = in.text();
            t.text = in.text();
            page.items.push_back(std::move(t));
            break;
        }
        case 'L': {
            LineItem l;
            l.x1 = in.get<double>(), l.y1 = in.get<double>(), l.x2 = in.get<double>(), l.y2 = in.get<double>();
            l.width = in.get<double>();
            page.items.push_back(l);
            break;
        }
        case 'R': {
            RectItem r;
            r.x = in.get<double>(), r.y = in.get<double>(), r.w = in.get<double>(), r.h = in.get<double>();
            r.fill = in.get<std::uint32_t>();
            r.outline = in.get<std::uint8_t>() != 0;
            page.items.push_back(r);
            break;
        }
        default: throw Error("Página danificada no arquivo temporário de páginas.");
        }
    }
    return page;
}

} // namespace zav::reports
