#pragma once
// Streams that compress what is written to another stream, and expand what is read from one, in
// the gzip format (RFC 1952): a file written so reads back with gzip -d too. Memory stays flat
// whatever the size.
#include <istream>
#include <memory>
#include <ostream>

namespace zav::util {

// Writes, compressed, into `sink`; finish() (or the destructor) writes the end of the stream.
class GzipWriter : public std::ostream {
public:
    explicit GzipWriter(std::ostream& sink, int level = 6);
    ~GzipWriter() override;
    // Writes what is buffered and the end of the compressed stream; throws zav::Error on a
    // failure of the sink.
    void finish();

private:
    class Buf;
    std::unique_ptr<Buf> buf_;
};

// Reads, expanded, from `source`; a damaged or truncated stream throws zav::Error.
class GzipReader : public std::istream {
public:
    explicit GzipReader(std::istream& source);
    ~GzipReader() override;

private:
    class Buf;
    std::unique_ptr<Buf> buf_;
};

// Whether the stream begins as a gzip stream does (looked at without taking anything).
bool looksGzip(std::istream& in);

} // namespace zav::util
