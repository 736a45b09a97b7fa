#pragma once
// A prepared report: the pages of a report as positioned items, ready for the preview, the
// printer, PDF, the text renderer and the saved-report file. Coordinates are layout units of
// 1/96 inch measured from the top-left corner of the printable area (inside the margins).
#include <cstdint>
#include <string>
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

struct Font {
    std::string family = "Arial";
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

struct PreparedReport {
    std::string title;
    PageSetup setup;
    std::vector<Page> pages;

    // The texts of one page in reading order (top to bottom, then left to right).
    std::vector<std::string> texts(std::size_t page) const;
    // Every text of every page in reading order.
    std::vector<std::string> allTexts() const;
    bool operator==(const PreparedReport&) const = default;
};

} // namespace zav::reports
