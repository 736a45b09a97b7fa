#include "reports/framework/page_file.hpp"

#include "error.hpp"
#include "reports/framework/prepared_report.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    std::lock_guard lock(mutex_);
    const std::size_t before = pending_.size();
    try {
        encodePage(page, pending_);  // straight into the buffer of pages waiting to be written
    } catch (...) {
        pending_.resize(before);
        throw;
    }
    return appended(before);
}

PageFile::Record PageFile::append(const PageEncoder& page) {
    std::lock_guard lock(mutex_);
    const std::size_t before = pending_.size();
    try {
        page.appendTo(pending_);
    } catch (...) {
        pending_.resize(before);
        throw;
    }
    return appended(before);
}

PageFile::Record PageFile::appended(std::size_t before) {
    const std::size_t size = pending_.size() - before;
    const Record where{end_, size};
    end_ += size;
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

namespace {

// Writes a record into room made for it beforehand: an item costs one size check, not one per
// field.
struct Cursor {
    char* p;
    template <typename T> void put(const T& v) {
        std::memcpy(p, &v, sizeof v);
        p += sizeof v;
    }
    void put(std::string_view s) {
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    }
    // A text's length: one byte below 128, more bytes of seven bits each above.
    void length(std::size_t n) {
        while (n >= 0x80) {
            *p++ = static_cast<char>((n & 0x7F) | 0x80);
            n >>= 7;
        }
        *p++ = static_cast<char>(n);
    }
};
constexpr std::size_t kMaxLength = 10;  // bytes of the longest length

std::size_t getLength(Reader& in) {
    std::size_t n = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        const auto b = in.get<std::uint8_t>();
        n |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return n;
    }
    throw Error("Página danificada no arquivo temporário de páginas.");
}

// Positions are mostly whole or half units: they go as 4-byte floats when that loses nothing,
// as doubles otherwise, so a page loads back exactly as it was.
bool fitsFloat(double v) { return static_cast<double>(static_cast<float>(v)) == v; }

template <std::size_t N> void putBox(Cursor& out, char tag, const double (&v)[N]) {
    const bool curto = std::all_of(std::begin(v), std::end(v), fitsFloat);
    out.put(curto ? static_cast<char>(tag + ('a' - 'A')) : tag);
    for (double d : v) {
        if (curto) out.put(static_cast<float>(d));
        else out.put(d);
    }
}

template <std::size_t N> void getBox(Reader& in, bool curto, double (&v)[N]) {
    for (double& d : v) d = curto ? static_cast<double>(in.get<float>()) : in.get<double>();
}

} // namespace

void PageEncoder::add(const Item& item, double dy) {
    // Room for the longest form of the item; what is left over is given back at the end.
    const std::size_t before = used_;
    const auto* t = std::get_if<TextItem>(&item);
    std::size_t room = 1 + 5 * sizeof(double) + 8;
    if (t) room += 1 + sizeof(double) + 1 + kMaxLength + t->font.family.str().size() + kMaxLength + t->text.size() + kMaxLength;
    // The buffer only grows (doubling), and what lies past the bytes in use is written over
    // without being cleared first.
    if (body_.size() < before + room) body_.resize(std::max(before + room, 2 * body_.size()));
    Cursor out{body_.data() + before};
    if (t) {
        // The fonts of the page are written once each ('F' records, numbered in order of use); a
        // text names its font by number.
        auto f = std::find(fonts_.begin(), fonts_.end(), t->font);
        if (f == fonts_.end()) {
            out.put('F');
            out.put(t->font.pointSize);
            out.put(static_cast<std::uint8_t>((t->font.bold ? 1 : 0) | (t->font.italic ? 2 : 0)));
            out.length(t->font.family.str().size());
            out.put(std::string_view(t->font.family.str()));
            fonts_.push_back(t->font);
            f = fonts_.end() - 1;
        }
        // Blanks that end a text (a fixed-pitch line padded to its width) go as their count: a
        // 'B' record, read back as the same text.
        std::string_view texto = t->text;
        std::size_t brancos = 0;
        while (brancos < texto.size() && texto[texto.size() - 1 - brancos] == ' ') ++brancos;
        if (brancos < 2) brancos = 0;
        texto.remove_suffix(brancos);
        putBox(out, brancos ? 'B' : 'T', {t->x, t->y + dy, t->w, t->h});
        out.put(static_cast<std::uint8_t>(t->align));
        out.put(static_cast<std::uint16_t>(f - fonts_.begin()));
        out.length(texto.size());
        out.put(texto);
        if (brancos) out.length(brancos);
    } else if (const auto* l = std::get_if<LineItem>(&item)) {
        putBox(out, 'L', {l->x1, l->y1 + dy, l->x2, l->y2 + dy, l->width});
    } else if (const auto* r = std::get_if<RectItem>(&item)) {
        putBox(out, 'R', {r->x, r->y + dy, r->w, r->h});
        out.put(r->fill);
        out.put(static_cast<std::uint8_t>(r->outline ? 1 : 0));
    }
    used_ = static_cast<std::size_t>(out.p - body_.data());
    ++count_;
}

void PageEncoder::appendTo(std::string& out) const {
    put(out, count_);
    out.append(body_.data(), used_);
}

void PageEncoder::clear() {
    used_ = 0;  // the buffer keeps its room for the next page
    fonts_.clear();
    count_ = 0;
}

void encodePage(const Page& page, std::string& out) {
    PageEncoder e;
    for (const auto& item : page.items) e.add(item);
    e.appendTo(out);
}

std::string encodePage(const Page& page) {
    std::string out;
    encodePage(page, out);
    return out;
}

Page decodePage(std::string_view bytes) {
    Reader in{bytes};
    Page page;
    std::vector<Font> fonts;
    const auto n = in.get<std::uint32_t>();
    page.items.reserve(n);
    for (std::uint32_t i = 0; i < n;) {
        const char tag = in.get<char>();
        const bool curto = tag >= 'a' && tag <= 'z';
        switch (curto ? static_cast<char>(tag - ('a' - 'A')) : tag) {
        case 'F': {
            if (curto) throw Error("Página danificada no arquivo temporário de páginas.");
            Font f;
            f.pointSize = in.get<double>();
            const auto style = in.get<std::uint8_t>();
            f.bold = style & 1;
            f.italic = style & 2;
            const std::size_t len = getLength(in);
            if (in.in.size() < len) throw Error("Página danificada no arquivo temporário de páginas.");
            f.family = FontFamily(in.in.substr(0, len));
            in.in.remove_prefix(len);
            fonts.push_back(f);
            continue;  // not an item
        }
        case 'T':
        case 'B': {
            TextItem t;
            double box[4];
            getBox(in, curto, box);
            t.x = box[0], t.y = box[1], t.w = box[2], t.h = box[3];
            t.align = static_cast<Align>(in.get<std::uint8_t>());
            const auto font = in.get<std::uint16_t>();
            if (font >= fonts.size()) throw Error("Página danificada no arquivo temporário de páginas.");
            t.font = fonts[font];
            const std::size_t len = getLength(in);
            if (in.in.size() < len) throw Error("Página danificada no arquivo temporário de páginas.");
            t.text.assign(in.in.substr(0, len));
            in.in.remove_prefix(len);
            if (tag == 'B' || tag == 'b') {
                const std::size_t brancos = getLength(in);
                if (brancos > 0xFFFF) throw Error("Página danificada no arquivo temporário de páginas.");
                t.text.append(brancos, ' ');
            }
            page.items.push_back(std::move(t));
            break;
        }
        case 'L': {
            LineItem l;
            double box[5];
            getBox(in, curto, box);
            l.x1 = box[0], l.y1 = box[1], l.x2 = box[2], l.y2 = box[3], l.width = box[4];
            page.items.emplace_back(l);
            break;
        }
        case 'R': {
            RectItem r;
            double box[4];
            getBox(in, curto, box);
            r.x = box[0], r.y = box[1], r.w = box[2], r.h = box[3];
            r.fill = in.get<std::uint32_t>();
            r.outline = in.get<std::uint8_t>() != 0;
            page.items.emplace_back(r);
            break;
        }
        default: throw Error("Página danificada no arquivo temporário de páginas.");
        }
        ++i;
    }
    return page;
}

} // namespace zav::reports
