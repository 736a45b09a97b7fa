#pragma once
// A prepared report: the pages of a report as positioned items, ready for the preview, the
// printer, PDF, the text renderer and the saved-report file. Coordinates are layout units of
// 1/96 inch measured from the top-left corner of the printable area (inside the margins).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zav::reports {

enum class Orientation { Portrait, Landscape };
enum class Align { Left, Center, Right };

inline constexpr double kUnitsPerMm = 96.0 / 25.4;

struct PageSetup {
    Orientation orientation = Orientation::Portrait;
    double marginMm = 10;

    double paperWidthMm() const { return orientation == Orientation::Portrait ? 210 : 297; }
    double paperHeightMm() const { return orientation == Orientation::Portrait ? 297 : 210; }
    // Printable area in layout units.
    double width() const { return (paperWidthMm() - 2 * marginMm) * kUnitsPerMm; }
    double height() const { return (paperHeightMm() - 2 * marginMm) * kUnitsPerMm; }
    bool operator==(const PageSetup&) const = default;
};

// A font family's name, kept once for the whole program: a font is copied into every text of
// every page, so it carries a pointer to the shared name instead of a string of its own.
class FontFamily {
public:
    FontFamily() : FontFamily("Arial") {}
    FontFamily(const char* name) : FontFamily(std::string_view(name)) {}
    FontFamily(const std::string& name) : FontFamily(std::string_view(name)) {}
    FontFamily(std::string_view name);
    const std::string& str() const { return *name_; }
    operator const std::string&() const { return *name_; }
    // Names are kept once, so equal names are the same pointer.
    bool operator==(const FontFamily& o) const { return name_ == o.name_; }
    bool operator==(std::string_view o) const { return *name_ == o; }
    bool operator==(const char* o) const { return *name_ == o; }

private:
    const std::string* name_;
};

struct Font {
    FontFamily family;
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
    bool operator==(const Font&) const = default;
};

// Text in a box, on one line, aligned inside the box and centred vertically.
struct TextItem {
    double x = 0, y = 0, w = 0, h = 0;
    std::string text;
    Font font;
    Align align = Align::Left;
    bool operator==(const TextItem&) const = default;
};

struct LineItem {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 1;
    bool operator==(const LineItem&) const = default;
};

// A filled rectangle (shading of alternate lines, boxes); colour as 0xRRGGBB.
struct RectItem {
    double x = 0, y = 0, w = 0, h = 0;
    std::uint32_t fill = 0xEEEEEE;
    bool outline = false;
    bool operator==(const RectItem&) const = default;
};

using Item = std::variant<TextItem, LineItem, RectItem>;

struct Page {
    std::vector<Item> items;
    bool operator==(const Page&) const = default;
};

class PageFile;
class PageEncoder;

// The pages of a prepared report. They are kept in a page file on disk (see page_file.hpp), not
// in memory: reading a page loads it, so `pages[i]` gives a copy; a page changes only by
// replacing it with set(). Copies of the list share the file and are independent otherwise.
class Pages {
public:
    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    Page operator[](std::size_t i) const;
    Page at(std::size_t i) const;  // raises std::out_of_range past the end
    Page back() const { return at(size() - 1); }

    void push_back(const Page& page);
    void push_back(const PageEncoder& page);
    void set(std::size_t i, const Page& page);
    void clear() { records_.clear(); }

    // The file holding the pages (empty before the first page is added), and how many pages
    // were read from it by every list sharing it.
    std::filesystem::path file() const;
    std::size_t reads() const;

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Page;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Page;
        iterator(const Pages* pages, std::size_t i) : pages_(pages), i_(i) {}
        Page operator*() const { return (*pages_)[i_]; }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        iterator operator++(int) {
            auto old = *this;
            ++i_;
            return old;
        }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        const Pages* pages_;
        std::size_t i_;
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

    bool operator==(const Pages& o) const;

private:
    struct Record {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };
    std::shared_ptr<PageFile> file_;
    std::vector<Record> records_;
};

class DataTable;

struct PreparedReport {
    std::string title;
    PageSetup setup;
    Pages pages;
    // The rows behind the printed lines, for spreadsheets; null for a report that keeps none
    // (a saved report loaded from its file, a report with no tabular lines).
    std::shared_ptr<const DataTable> data;

    // The texts of one page in reading order (top to bottom, then left to right).
    std::vector<std::string> texts(std::size_t page) const;
    // Every text of every page in reading order.
    std::vector<std::string> allTexts() const;
    // Equal pages, title and set-up; the rows behind them are not compared.
    bool operator==(const PreparedReport& o) const {
        return title == o.title && setup == o.setup && pages == o.pages;
    }
};

} // namespace zav::reports
