/*
 * Writes files so that the real name only ever points at a complete file. The contents go to a
 * temporary file beside the target, named with the process id; they are flushed to disk and the
 * temporary is then renamed over the target. FdBuffer carries stream output to the raw descriptor,
 * so write errors keep their errno. Reading a whole file and finding the program's folder complete
 * the helpers.
 */
#include "util/files.hpp"

#include "error.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zav::util {

namespace {
// Writes a stream's bytes to a file descriptor, remembering the first error.
class FdBuffer : public std::streambuf {
public:
    // The put area is the 64 KiB buf_; output collects there until it fills or the stream is
    // flushed.
    explicit FdBuffer(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }
    int error() const { return error_; }

protected:
    // Called when the buffer is full: its contents are written out first, then the pending
    // character starts the emptied buffer.
    int_type overflow(int_type c) override {
        if (!flush()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return flush() ? 0 : -1; }

private:
    bool flush() {
        const char* p = pbase();
        while (p < pptr()) {
            // write may take only part of the bytes, so the loop resumes where it stopped, and an
            // interrupted call is retried.
            const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
            if (n < 0) {
                if (errno == EINTR) continue;
                // Only the first failure's errno is kept, so the message names the first cause.
                if (!error_) error_ = errno;
                return false;
            }
            p += n;
        }
        setp(buf_, buf_ + sizeof buf_);
        return true;
    }
    int fd_;
    int error_ = 0;
    char buf_[1 << 16];
};
} // namespace

void writeFileAtomically(const fs::path& file, std::string_view contents, bool ownerOnly) {
    writeFileAtomically(file, [&](std::ostream& out) { out.write(contents.data(), static_cast<std::streamsize>(contents.size())); },
                        ownerOnly);
}

void writeFileAtomically(const fs::path& file, const std::function<void(std::ostream&)>& write, bool ownerOnly) {
    const fs::path tmp = file.string() + ".tmp" + std::to_string(::getpid());
    // O_TRUNC empties a temporary left by an earlier run with the same process id. The mode
    // applies only when the file is created, and the umask may remove bits from it.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0644);
    if (fd < 0) throw Error("Não foi possível gravar " + file.string() + ": " + std::strerror(errno));
    auto failed = [&](int e) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw Error("Não foi possível gravar " + file.string() + ": " + std::strerror(e));
    };
    {
        FdBuffer buffer(fd);
        std::ostream out(&buffer);
        try {
            // An exception from the writer removes the temporary and passes on unchanged.
            write(out);
        } catch (...) {
            ::close(fd);
            ::unlink(tmp.c_str());
            throw;
        }
        out.flush();
        // A failed stream with no errno recorded reports EIO.
        if (buffer.error() || !out) failed(buffer.error() ? buffer.error() : EIO);
    }
    // The data reaches the disk before the rename, so a crash after it cannot leave the target
    // name on empty contents.
    if (::fsync(fd) != 0) failed(errno);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        throw Error("Não foi possível gravar " + file.string() + ": " + std::strerror(e));
    }
    // Sets owner-only mode even when the temporary already existed with other bits.
    if (ownerOnly) ::chmod(tmp.c_str(), 0600);
    // The temporary sits in the target's folder, so the rename stays on one file system and
    // replaces the target in one step.
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        throw Error("Não foi possível gravar " + file.string() + ": " + std::strerror(e));
    }
}

void writeFileThroughTemporary(const fs::path& file, const std::function<void(const fs::path&)>& write) {
    const fs::path tmp = file.string() + ".tmp" + std::to_string(::getpid());
    try {
        // The writer opens and closes the temporary itself; nothing here syncs it to disk.
        write(tmp);
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        throw Error("Não foi possível gravar " + file.string() + ": " + std::strerror(e));
    }
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("Não foi possível ler " + file.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path programFolder() {
    std::error_code ec;
    // Linux exposes the running executable as this link. When it cannot be read, the current
    // folder is used instead.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path();
    return exe.parent_path();
}

} // namespace zav::util
