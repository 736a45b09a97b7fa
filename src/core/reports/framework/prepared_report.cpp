/*
 * Keeps font family names once per process and the pages of a prepared report in a shared page
 * file, loading each page only when it is asked for. Pages holds only offset and size records; the
 * PageFile it shares with its copies is made on the first push_back, and every added or replaced
 * page appends a new record to it. FontFamily looks names up in one process-wide set, so fonts
 * compare by pointer. PreparedReport reads pages back to list their texts in reading order.
 */
#include "reports/framework/prepared_report.hpp"

#include "reports/framework/page_file.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <stdexcept>

namespace zav::reports {

namespace {
// The names of the font families used so far; a set's names never move, so pointers to them
// stay valid for the whole program.
const std::string* nomeDaFamilia(std::string_view name) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> names;
    // The lock makes lookup and insertion one step, so two threads asking for the same new name
    // get the same pointer.
    std::lock_guard lock(mutex);
    auto it = names.find(name);
    if (it == names.end()) it = names.emplace(name).first;
    return &*it;
}
} // namespace

FontFamily::FontFamily(std::string_view name) {
    // The same few families come back on every item of every page.
    thread_local const std::string* ultimo = nullptr;
    // Equal names are always the same pointer from the set, so reusing this thread's last pointer
    // gives what the lookup would, without taking the lock.
    if (ultimo && *ultimo == name) name_ = ultimo;
    else name_ = ultimo = nomeDaFamilia(name);
}

// No bounds check here; at() raises for an index past the end.
Page Pages::operator[](std::size_t i) const {
    const auto& r = records_[i];
    return file_->read({r.offset, r.size});
}

Page Pages::at(std::size_t i) const {
    if (i >= records_.size()) throw std::out_of_range("página " + std::to_string(i + 1) + " além da última");
    return (*this)[i];
}

void Pages::push_back(const Page& page) {
    if (!file_) file_ = std::make_shared<PageFile>();
    const auto r = file_->append(page);
    records_.push_back({r.offset, r.size});
}

void Pages::push_back(const PageEncoder& page) {
    if (!file_) file_ = std::make_shared<PageFile>();
    const auto r = file_->append(page);
    records_.push_back({r.offset, r.size});
}

void Pages::set(std::size_t i, const Page& page) {
    if (i >= records_.size()) throw std::out_of_range("página " + std::to_string(i + 1) + " além da última");
    // The replaced page's bytes stay in the file untouched, so copies sharing the file still read
    // their own version; only this list's record moves.
    const auto r = file_->append(page);
    records_[i] = {r.offset, r.size};
}

std::filesystem::path Pages::file() const { return file_ ? file_->path() : std::filesystem::path(); }

std::size_t Pages::reads() const { return file_ ? file_->reads() : 0; }

bool Pages::operator==(const Pages& o) const {
    if (size() != o.size()) return false;
    // Each page is loaded from both files in turn, so a comparison costs one read per page on each
    // side.
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i] != o[i]) return false;
    return true;
}

std::vector<std::string> PreparedReport::texts(std::size_t page) const {
    std::vector<const TextItem*> items;
    // The item pointers gathered below point into this copy, so it must outlive the sort.
    const Page loaded = pages.at(page);
    for (const auto& item : loaded.items)
        if (const auto* t = std::get_if<TextItem>(&item)) items.push_back(t);
    std::stable_sort(items.begin(), items.end(), [](const TextItem* a, const TextItem* b) {
        // y is rounded to tenths of a unit so texts a hair apart count as one line: y 10.04 and
        // 10.01 both give 100 and are then ordered by x; stable_sort keeps the page's order on
        // full ties.
        const double ya = std::round(a->y * 10), yb = std::round(b->y * 10);
        return ya != yb ? ya < yb : a->x < b->x;
    });
    std::vector<std::string> out;
    for (const auto* t : items) out.push_back(t->text);
    return out;
}

std::vector<std::string> PreparedReport::allTexts() const {
    std::vector<std::string> out;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        auto t = texts(p);
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

} // namespace zav::reports
