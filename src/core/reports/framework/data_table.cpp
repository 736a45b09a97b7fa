/*
 * Keeps a spreadsheet's rows as length-prefixed binary records. beginRow() reserves a four-byte
 * length in the Store's pending buffer, cell() and text() append each value as a one-byte tag and
 * its bytes, and endRow() fills in the length once the cell count matches the columns. Pending
 * bytes are written with pwrite to a private temporary file once they reach about a megabyte, so
 * memory stays near that size however many rows there are. forEach() reads the file back in 64 KB
 * blocks, then the pending bytes, decoding each record into one reused row vector.
 */
#include "reports/framework/data_table.hpp"

#include "error.hpp"
#include "reports/framework/page_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zav::reports {

namespace {

// Rows are written in pieces of about a megabyte (a write costs a system call and a file-system
// update, whatever its size) and read back in blocks of 64 KB.
constexpr std::size_t kWriteBlock = 1 << 20;
// A record longer than a block stays partial in the read buffer until later blocks complete it, so
// rows of any size are read.
constexpr std::size_t kBlock = 1 << 16;

// A text of up to 255 bytes (most cells) takes one byte for its length.
enum Tag : std::uint8_t { kNull, kText, kInteger, kDouble, kTimestamp, kShortText };

// Copies the raw bytes of v in host byte order; decodeRow reads them back with the same layout
// through memcpy.
template <typename T> void put(std::string& out, const T& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

// A row's record is its length, then each value's tag and bytes.
void putText(std::string& out, std::string_view t) {
    char head[1 + sizeof(std::uint32_t)];  // the tag and the length, added in one piece
    std::size_t n = 1;
    // A 10-byte text becomes {kShortText, 10} plus its bytes (12 bytes in all); a 300-byte text
    // becomes kText, a four-byte length and its bytes (305 bytes).
    if (t.size() <= 0xFF) {
        head[0] = static_cast<char>(kShortText);
        head[n++] = static_cast<char>(t.size());
    } else {
        head[0] = static_cast<char>(kText);
        const auto size = static_cast<std::uint32_t>(t.size());
        std::memcpy(head + n, &size, sizeof size);
        n += sizeof size;
    }
    out.append(head, n).append(t);
}

// Sizes per cell: Null 1 byte, integer and double 9, timestamp 29 (seven int32 fields). Text is
// tested first because most cells are text.
void putValue(std::string& out, const db::Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) {
        putText(out, *s);
    } else if (std::holds_alternative<db::Null>(v)) {
        put(out, kNull);
    } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
        put(out, kInteger);
        put(out, *i);
    } else if (const auto* d = std::get_if<double>(&v)) {
        put(out, kDouble);
        put(out, *d);
    } else {
        // Any value that is none of the four above is taken as a db::Timestamp.
        const auto& t = std::get<db::Timestamp>(v);
        put(out, kTimestamp);
        for (int f : {t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction}) put(out, static_cast<std::int32_t>(f));
    }
}

[[noreturn]] void damaged() { throw Error("Linha danificada no arquivo temporário da planilha."); }

// get<T>() takes sizeof(T) bytes off the front, going through memcpy so unaligned bytes can be
// read, and raises damaged() when fewer remain.
struct Reader {
    std::string_view in;
    template <typename T> T get() {
        T v;
        if (in.size() < sizeof v) damaged();
        std::memcpy(&v, in.data(), sizeof v);
        in.remove_prefix(sizeof v);
        return v;
    }
};

// Overwrites each slot of the caller's row in place; the row's size, the column count, says how
// many values to read.
void decodeRow(std::string_view bytes, std::vector<db::Value>& row) {
    Reader r{bytes};
    for (auto& v : row) {
        switch (const auto tag = r.get<std::uint8_t>()) {
        case kNull: v = db::Null{}; break;
        case kShortText:
        case kText: {
            const std::uint32_t n = tag == kShortText ? r.get<std::uint8_t>() : r.get<std::uint32_t>();
            if (r.in.size() < n) damaged();
            v = std::string(r.in.substr(0, n));
            r.in.remove_prefix(n);
            break;
        }
        case kInteger: v = r.get<std::int64_t>(); break;
        case kDouble: v = r.get<double>(); break;
        case kTimestamp: {
            db::Timestamp t;
            for (int* f : {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second, &t.fraction}) *f = r.get<std::int32_t>();
            v = t;
            break;
        }
        default: damaged();
        }
    }
    // The record must be used up exactly: leftover bytes, like an unknown tag, mean a damaged row.
    if (!r.in.empty()) damaged();
}

} // namespace

// The file is created lazily by the first flush, so fd is -1 and path empty until then; end is
// where the next write goes.
struct DataTable::Store {
    fs::path path;
    int fd = -1;
    std::uint64_t end = 0;     // bytes in the file
    std::string pending;       // encoded rows not yet in the file

    ~Store() {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
        }
    }
    [[noreturn]] void fail(int e) const {
        throw Error("Não foi possível usar o arquivo temporário da planilha " + path.string() + ": " + std::strerror(e));
    }
    // Loops over short writes and retries after EINTR; any other write error raises with the
    // file's name.
    void flush() {
        if (pending.empty()) return;
        if (fd < 0) fd = createPrivateFile("planilha-", path);
        std::size_t done = 0;
        while (done < pending.size()) {
            const ssize_t n = ::pwrite(fd, pending.data() + done, pending.size() - done, static_cast<off_t>(end + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(errno);
            }
            done += static_cast<std::size_t>(n);
        }
        end += pending.size();
        pending.clear();
    }
    // Reads [offset, offset + size) of the file into `out`, appending.
    void read(std::uint64_t offset, std::size_t size, std::string& out) const {
        const std::size_t at = out.size();
        out.resize(at + size);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(fd, out.data() + at + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail(n < 0 ? errno : EIO);
            done += static_cast<std::size_t>(n);
        }
    }
};

// The Store is owned through a raw pointer; copying is deleted in the header, so one DataTable
// owns it.
DataTable::DataTable() : store_(new Store) {}
DataTable::~DataTable() { delete store_; }

// count_ counts only ended rows, so the columns can still change while a row is open but not yet
// ended.
void DataTable::setColumns(std::vector<DataColumn> columns) {
    if (count_ != 0) throw zav::Error("As colunas da planilha não mudam depois da primeira linha.");
    columns_ = std::move(columns);
}

// The size is checked before beginRow(), so a mismatched row never touches the pending bytes.
void DataTable::append(const std::vector<db::Value>& row) {
    if (row.size() != columns_.size())
        throw zav::Error("Linha da planilha com " + std::to_string(row.size()) + " valores para " +
                         std::to_string(columns_.size()) + " colunas.");
    beginRow();
    for (const auto& v : row) cell(v);
    endRow();
}

void DataTable::beginRow() {
    std::string& out = store_->pending;
    // A row begun and never ended is cut off here, back to where it started.
    if (rowOpen_) out.resize(rowStart_);
    rowStart_ = out.size();
    rowOpen_ = true;
    cells_ = 0;
    put(out, std::uint32_t{0});  // the record's length, filled by endRow()
}

void DataTable::cell(const db::Value& v) {
    putValue(store_->pending, v);
    ++cells_;
}

void DataTable::text(std::string_view t) {
    putText(store_->pending, t);
    ++cells_;
}

void DataTable::endRow() {
    std::string& out = store_->pending;
    rowOpen_ = false;
    // With 3 columns and 2 cells, the row's bytes are cut away, the error is raised and count_
    // stays as it was.
    if (cells_ != columns_.size()) {
        out.resize(rowStart_);
        throw zav::Error("Linha da planilha com " + std::to_string(cells_) + " valores para " +
                         std::to_string(columns_.size()) + " colunas.");
    }
    // The length leaves out its own four bytes: a row holding one Null cell stores 1, for a 5-byte
    // record.
    const auto size = static_cast<std::uint32_t>(out.size() - rowStart_ - sizeof(std::uint32_t));
    std::memcpy(out.data() + rowStart_, &size, sizeof size);
    ++count_;
    // Flushing only happens after a whole row, so the file never ends inside a record and
    // rowStart_ never points into bytes already written.
    if (out.size() >= kWriteBlock) store_->flush();
}

void DataTable::forEach(const std::function<void(const std::vector<db::Value>&)>& visit) const {
    std::vector<db::Value> row(columns_.size());
    // Rows still waiting to be written are read from memory after those in the file.
    const std::string pending = store_->pending.substr(0, rowOpen_ ? rowStart_ : std::string::npos);
    std::string buffer;
    std::size_t pos = 0;
    std::uint64_t offset = 0;
    auto visitFrom = [&](bool last) {
        // Visits every whole record in buffer[pos...]; keeps a partial one for the next block.
        for (;;) {
            std::uint32_t size;
            if (buffer.size() - pos < sizeof size) break;
            std::memcpy(&size, buffer.data() + pos, sizeof size);
            if (buffer.size() - pos - sizeof size < size) break;
            decodeRow(std::string_view(buffer).substr(pos + sizeof size, size), row);
            pos += sizeof size + size;
            visit(row);
        }
        // On the last pass, bytes left over mean a record cut short.
        if (last && pos != buffer.size()) damaged();
        // Drops what was visited, so the buffer holds at most a partial record plus the next
        // block.
        buffer.erase(0, pos);
        pos = 0;
    };
    while (offset < store_->end) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, store_->end - offset));
        store_->read(offset, n, buffer);
        offset += n;
        visitFrom(false);
    }
    buffer += pending;
    visitFrom(true);
}

// Empty until the first flush creates the file.
fs::path DataTable::file() const { return store_->path; }

} // namespace zav::reports
