/*
 * Prints a prepared report. It puts the printer on the report's page layout in full-page mode,
 * opens one painter on it and hands each chosen page to paintPage with the margin as origin.
 */
#include "render/report_printer.hpp"

#include "error.hpp"
#include "render/report_painter.hpp"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace zav::render {

using namespace zav::reports;

void printReport(const PreparedReport& report, QPrinter& printer, int from, int to) {
    printer.setPageLayout(pageLayout(report));
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) throw Error("Não foi possível iniciar a impressão.");
    // Device pixels per layout unit. A 600 dpi printer gives 6.25.
    const double unit = printer.resolution() / 96.0;
    const double margin = report.setup.marginMm * kUnitsPerMm * unit;
    const int last = static_cast<int>(report.pages.size());
    const int a = from > 0 ? from : 1;
    // When `from` is past the last page, b < a and nothing is painted.
    const int b = to > 0 ? std::min(to, last) : last;
    for (int p = a; p <= b; ++p) {
        // A new sheet comes only between pages, so a single page never leaves a blank sheet after
        // it.
        if (p > a) printer.newPage();
        paintPage(painter, report, static_cast<std::size_t>(p - 1), unit, margin, margin);
    }
    painter.end();
}

} // namespace zav::render
