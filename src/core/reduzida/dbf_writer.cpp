#include "reduzida/dbf_writer.hpp"

#include "db/charset.hpp"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zav::reduzida {

namespace {

[[noreturn]] void ioFailure(const DbfTable& t, int err) {
    throw DbfError("Erro de gravação no arquivo " + t.fileName + ": " + std::strerror(err));
}

void putLe16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void putLe32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

void putDate(unsigned char* p, const DbfDate& d) {
    p[0] = static_cast<unsigned char>(((d.year % 100) + 100) % 100);
    p[1] = static_cast<unsigned char>(d.month);
    p[2] = static_cast<unsigned char>(d.day);
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

constexpr const char* kTempMark = ".tmp";

// Whether a file name is one of this writer's temporary names: a table's name ending in ".DBF",
// then ".tmp", the process, a counter and a random number ("SP_X_201202.DBF.tmp4711_0_123").
bool isTemporaryName(const std::string& name) {
    const auto mark = name.rfind(kTempMark);
    if (mark == std::string::npos || mark < 4) return false;
    std::string table = name.substr(mark - 4, 4);
    for (char& c : table) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (table != ".DBF") return false;
    int numbers = 0;
    bool digit = false;
    for (std::size_t i = mark + std::strlen(kTempMark); i < name.size(); ++i) {
        if (name[i] >= '0' && name[i] <= '9') {
            digit = true;
        } else if (name[i] == '_' && digit) {
            ++numbers;
            digit = false;
        } else {
            return false;
        }
    }
    return digit && numbers == 2;
}

// Removes the temporary files that writers killed before their clean-up left in `folder`. A
// writer holds a lock on its temporary file from its creation until it is renamed or dropped,
// and the lock goes with the process however it ends, so a file whose lock can be taken belongs
// to nobody. Only this writer's names are looked at; what cannot be opened is left.
void removeLeftovers(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path file = it->path();
        if (!isTemporaryName(file.filename().string()) || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove(file, ec);
        ::close(fd);
        ec.clear();
    }
}

// Opens a new file beside `target` under a name nobody else uses, locked for as long as this
// process keeps it (see removeLeftovers); -1 when it cannot.
int openTemporary(const fs::path& target, fs::path& temp) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 20; ++attempt) {
        temp = target;
        temp += kTempMark + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + std::to_string(rd() % 100000);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return -1;
            continue;
        }
        // Another run's clean-up may have taken the new file for a leftover between its
        // creation and the lock: then the name no longer leads to it, and another name is tried.
        struct stat mine{}, named{};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 && ::stat(temp.c_str(), &named) == 0 &&
            mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    return -1;
}

} // namespace

DbfDate todayLocal() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

DbfTable::~DbfTable() { discard(); }

void DbfTable::discard() noexcept {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
        temp_.clear();
    }
    releaseLock();
    written = false;
}

void DbfTable::releaseLock() noexcept {
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
}

void CreateDBF(DbfTable& t, const std::string& fileName, std::size_t n, const DbfField* defs) {
    t.discard();
    t.fileName = fileName;
    t.recordCount = 0;
    t.fields.assign(defs, defs + n);
    const std::string failed = "CreateDBF:" + fileName + " não realizado!";

    // Offsets and lengths; definitions the format cannot hold are refused before any file exists.
    if (n == 0 || n > kDbfMaxFields) throw DbfError(failed);
    std::size_t offset = 1;
    for (auto& f : t.fields) {
        if (f.name.empty() || f.name.size() > 10 || f.width < 1 || f.width > 255 || f.decimals < 0 || f.decimals > 255)
            throw DbfError(failed);
        f.offset = static_cast<int>(offset);
        offset += static_cast<std::size_t>(f.width);
    }
    if (offset > kDbfMaxRecordBytes) throw DbfError(failed);
    t.headerLength = static_cast<std::uint16_t>(32 * n + 33);
    t.recordLength = static_cast<std::uint16_t>(offset);

    std::string header(t.headerLength, '\0');
    auto* h = reinterpret_cast<unsigned char*>(header.data());
    h[0] = 0x03;
    putDate(h + 1, t.today());
    putLe32(h + 4, 0);
    putLe16(h + 8, t.headerLength);
    putLe16(h + 10, t.recordLength);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char* d = h + 32 + 32 * i;
        const auto& f = t.fields[i];
        std::memcpy(d, f.name.data(), f.name.size());
        d[11] = static_cast<unsigned char>(f.type);
        d[16] = static_cast<unsigned char>(f.width);
        d[17] = static_cast<unsigned char>(f.decimals);
    }
    h[32 + 32 * n] = 0x0D;

    removeLeftovers(fs::path(fileName).parent_path());
    fs::path temp;
    const int fd = openTemporary(fs::path(fileName), temp);
    if (fd < 0) throw DbfError(failed);
    // A second descriptor keeps the lock until the file has its real name.
    const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* file = lock < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!file) {
        std::error_code ec;
        fs::remove(temp, ec);
        ::close(fd);
        if (lock >= 0) ::close(lock);
        throw DbfError(failed);
    }
    t.file_ = file;
    t.temp_ = temp;
    t.lock_ = lock;
    t.ioBuffer_.resize(1 << 16);
    std::setvbuf(file, t.ioBuffer_.data(), _IOFBF, t.ioBuffer_.size());
    t.written = true;
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
        const int err = errno;
        t.discard();
        ioFailure(t, err);
    }
}

void SetFieldDBF(const DbfTable& t, std::size_t k, std::string_view value, std::string& record) {
    if (k == 0 || k > t.fields.size()) return;
    const DbfField& f = t.fields[k - 1];
    const auto o = static_cast<std::size_t>(f.offset);
    const auto w = static_cast<std::size_t>(f.width);
    if (o + w > kDbfMaxRecordBytes) return;
    if (record.size() < o + w) record.resize(t.recordLength, ' ');
    std::string converted;
    if (!isAscii(value)) {
        converted = db::utf8ToCp1252(value);
        value = converted;
    }
    std::memset(record.data() + o, ' ', w);
    const std::size_t len = std::min(value.size(), w);
    const std::size_t at = f.type == 'N' ? o + (w - len) : o;
    std::memcpy(record.data() + at, value.data(), len);
}

void AppendDBF(DbfTable& t, std::string_view record) {
    if (!t.written || !t.file_) throw DbfError("AppendDBF:" + t.fileName + " não aberto!");
    const std::size_t body = t.recordLength - 1u;
    const char flag = ' ';
    bool ok = std::fwrite(&flag, 1, 1, t.file_) == 1;
    if (ok) {
        if (record.size() >= t.recordLength) {
            ok = std::fwrite(record.data() + 1, 1, body, t.file_) == body;
        } else {
            // A short buffer: what it lacks is written as blanks.
            std::string full(record);
            full.resize(t.recordLength, ' ');
            ok = std::fwrite(full.data() + 1, 1, body, t.file_) == body;
        }
    }
    if (!ok) ioFailure(t, errno);
    ++t.recordCount;
}

void CloseDBF(DbfTable& t) {
    if (!t.written || !t.file_) throw DbfError("CloseDBF:" + t.fileName + " não aberto!");
    std::FILE* f = t.file_;
    unsigned char count[4];
    putLe32(count, t.recordCount);
    unsigned char date[3];
    putDate(date, t.today());
    const long end = static_cast<long>(t.headerLength) + static_cast<long>(t.recordLength) * static_cast<long>(t.recordCount);
    const char eof = 0x1A;
    bool ok = std::fseek(f, end, SEEK_SET) == 0 && std::fwrite(&eof, 1, 1, f) == 1 && std::fseek(f, 4, SEEK_SET) == 0 &&
              std::fwrite(count, 1, 4, f) == 4 && std::fseek(f, 1, SEEK_SET) == 0 && std::fwrite(date, 1, 3, f) == 3 &&
              std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    int err = errno;
    if (ok) {
        t.file_ = nullptr;
        ok = std::fclose(f) == 0;
        err = errno;
        if (ok && ::rename(t.temp_.c_str(), t.fileName.c_str()) != 0) {
            ok = false;
            err = errno;
        }
    }
    if (!ok) {
        t.discard();
        ioFailure(t, err);
    }
    t.releaseLock();
    t.temp_.clear();
    t.written = false;
    t.fields.clear();
    t.ioBuffer_.clear();
}

} // namespace zav::reduzida
