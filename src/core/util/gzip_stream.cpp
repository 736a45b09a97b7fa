/*
 * Wraps zlib's deflate and inflate in streambufs, so GzipWriter and GzipReader behave as ordinary
 * ostream and istream objects. Each Buf holds two 64 KiB arrays. The writer collects written bytes
 * in one and compresses them into the other for the sink; the reader fills one from the source and
 * expands into the other, which becomes the get area. Each outer stream owns its Buf and sets
 * badbit in its exception mask, so an Error thrown inside the buffer reaches the caller.
 */
#include "util/gzip_stream.hpp"

#include "error.hpp"

#include <array>
#include <cstring>
#include <streambuf>

#include <zlib.h>

namespace zav::util {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
// Adding 16 to the window bits asks zlib for the gzip wrapper instead of the zlib one.
constexpr int kGzipWindow = 15 + 16;  // zlib's window size, with a gzip header and trailer
} // namespace

class GzipWriter::Buf : public std::streambuf {
public:
    Buf(std::ostream& sink, int level) : sink_(sink) {
        // Memory level 8 and the default strategy are zlib's usual settings.
        if (deflateInit2(&z_, level, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Error("Não foi possível iniciar a compressão.");
        setp(in_.data(), in_.data() + in_.size());
    }
    ~Buf() override { deflateEnd(&z_); }

    void finish() {
        // A second call does nothing, so finish() followed by the destructor writes the trailer
        // once.
        if (finished_) return;
        deflateBuffer(Z_FINISH);
        finished_ = true;
        sink_.flush();
        if (!sink_) throw Error("Falha ao gravar o arquivo compactado.");
    }

protected:
    int_type overflow(int_type ch) override {
        deflateBuffer(Z_NO_FLUSH);
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    // Only reports the sink's state. Buffered bytes wait for the buffer to fill or for finish().
    int sync() override { return sink_ ? 0 : -1; }

private:
    void deflateBuffer(int flush) {
        z_.next_in = reinterpret_cast<Bytef*>(pbase());
        z_.avail_in = static_cast<uInt>(pptr() - pbase());
        int rc;
        do {
            z_.next_out = reinterpret_cast<Bytef*>(out_.data());
            z_.avail_out = static_cast<uInt>(out_.size());
            rc = deflate(&z_, flush);
            if (rc == Z_STREAM_ERROR) throw Error("Falha na compressão.");
            sink_.write(out_.data(), static_cast<std::streamsize>(out_.size() - z_.avail_out));
            if (!sink_) throw Error("Falha ao gravar o arquivo compactado.");
        } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        // All of in_ has been consumed, so the put area starts empty again.
        setp(in_.data(), in_.data() + in_.size());
    }

    std::ostream& sink_;
    z_stream z_{};
    std::array<char, kChunk> in_{}, out_{};
    bool finished_ = false;
};

GzipWriter::GzipWriter(std::ostream& sink, int level) : std::ostream(nullptr), buf_(std::make_unique<Buf>(sink, level)) {
    rdbuf(buf_.get());
    exceptions(std::ios::badbit);  // a failure of the sink reaches the caller with its message
}

GzipWriter::~GzipWriter() {
    try {
        // Errors are swallowed because a destructor must not throw; call finish() to see them.
        buf_->finish();
    } catch (...) {
    }
}

void GzipWriter::finish() {
    // flush() only syncs the stream. The finish that follows compresses whatever is still
    // buffered, together with the trailer.
    flush();
    buf_->finish();
}

class GzipReader::Buf : public std::streambuf {
public:
    explicit Buf(std::istream& source) : source_(source) {
        if (inflateInit2(&z_, kGzipWindow) != Z_OK) throw Error("Não foi possível iniciar a descompressão.");
    }
    ~Buf() override { inflateEnd(&z_); }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        while (!ended_) {
            if (z_.avail_in == 0) {
                source_.read(in_.data(), static_cast<std::streamsize>(in_.size()));
                const auto got = source_.gcount();
                // Running out of input before zlib reaches the stream end means the file was cut
                // short.
                if (got <= 0) throw Error("O arquivo compactado está incompleto.");
                z_.next_in = reinterpret_cast<Bytef*>(in_.data());
                z_.avail_in = static_cast<uInt>(got);
            }
            z_.next_out = reinterpret_cast<Bytef*>(out_.data());
            z_.avail_out = static_cast<uInt>(out_.size());
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) ended_ = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR) throw Error("O arquivo compactado está danificado.");
            const std::size_t n = out_.size() - z_.avail_out;
            // A round may produce no output, for example while the header is read, so the loop
            // goes on until bytes come out or the stream ends.
            if (n > 0) {
                setg(out_.data(), out_.data(), out_.data() + n);
                return traits_type::to_int_type(*gptr());
            }
        }
        // After the stream end, every later call gives end of file; bytes left in the source are
        // not read.
        return traits_type::eof();
    }

private:
    std::istream& source_;
    z_stream z_{};
    std::array<char, kChunk> in_{}, out_{};
    bool ended_ = false;
};

GzipReader::GzipReader(std::istream& source) : std::istream(nullptr), buf_(std::make_unique<Buf>(source)) {
    rdbuf(buf_.get());
    exceptions(std::ios::badbit);  // a damaged stream reaches the caller with its message
}

GzipReader::~GzipReader() = default;

bool looksGzip(std::istream& in) {
    const int a = in.get();
    if (a == std::char_traits<char>::eof()) {
        // clear() removes the end-of-file state that get() set, so the caller can still use the
        // stream.
        in.clear();
        return false;
    }
    const int b = in.peek();
    // unget() puts the first byte back, so nothing is taken. A one-byte stream peeks end of file
    // and does not match.
    in.unget();
    return a == 0x1f && b == 0x8b;
}

} // namespace zav::util
