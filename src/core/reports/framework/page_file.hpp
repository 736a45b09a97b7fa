#pragma once
// Where the pages of prepared reports live: a temporary file readable and writable by its owner
// alone, in a folder of this process inside a folder of the user (both owner-only), so memory
// does not grow with the page count. The file goes when the last report using it goes; the
// folders of processes that ended without removing theirs (a crash) are removed the first time a
// process opens a page file, and by removeLeftoverPageFiles().
#include "reports/framework/prepared_report.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zav::reports {

// The user's folder of page files, created owner-only when missing; raises zav::Error when it
// exists but is not a folder of this user closed to others.
std::filesystem::path pageFilesFolder();
// Removes the folders of processes that are no longer running (a folder is named after its
// process id and the process's start time, so a reused process id does not keep it alive).
void removeLeftoverPageFiles();
// Creates an empty file open to its owner alone in this process's folder, named `prefix`
// followed by random letters, open for reading and writing; returns its descriptor and sets
// `path`. The caller closes and removes it.
int createPrivateFile(const std::string& prefix, std::filesystem::path& path);

// A page being made, kept as the bytes it is stored as: items go in as they are placed and the
// page goes to the file without being built as a list of items first.
class PageEncoder {
public:
    // The item moved `dy` units down.
    void add(const Item& item, double dy = 0);
    std::uint32_t count() const { return count_; }
    // The page's bytes added at the end of `out`.
    void appendTo(std::string& out) const;
    void clear();

private:
    std::string body_;         // the items, each font written before its first text, in
    std::size_t used_ = 0;     // its first used_ bytes
    std::vector<Font> fonts_;  // the page's fonts, numbered in order of use
    std::uint32_t count_ = 0;
};

// One append-only file of page records. Records are never rewritten, so reports that share the
// file (copies of one prepared report) each keep their own list of where their pages are.
class PageFile {
public:
    PageFile();
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    struct Record {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };
    Record append(const Page& page);
    Record append(const PageEncoder& page);
    Page read(Record where) const;

    const std::filesystem::path& path() const { return path_; }
    // Pages read from the file so far (the preview reads only the pages it shows).
    std::size_t reads() const { return reads_; }

private:
    void flushLocked();
    Record appended(std::size_t before);  // the record of what was added to pending_ after `before`

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t end_ = 0;      // bytes appended, written or not
    std::uint64_t written_ = 0;  // bytes in the file; the rest waits in pending_
    std::string pending_;        // pages appended since the last write, written in large pieces
    mutable std::mutex mutex_;
    mutable std::atomic<std::size_t> reads_{0};
};

// A page as bytes and back; the bytes load back into an equal page.
std::string encodePage(const Page& page);
// The same, added at the end of `out`.
void encodePage(const Page& page, std::string& out);
Page decodePage(std::string_view bytes);

} // namespace zav::reports
