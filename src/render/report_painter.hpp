#pragma once
// Painting of prepared reports with Qt Gui: one function draws a page, used by the preview, the
// printer (report_printer.hpp, with the desktop programs) and the PDF writer alike.
#include "reports/framework/prepared_report.hpp"

#include <QImage>
#include <QPageLayout>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace zav::render {

// Draws one page. `unit` is the size of one layout unit in the painter's device pixels; the
// printable area starts at `origin` (device pixels), usually the page margin.
void paintPage(QPainter& painter, const reports::PreparedReport& report, std::size_t page, double unit,
               double originX, double originY);

// Writes the report as a PDF file (A4, the report's orientation). The file appears under its
// name only when complete; a failure raises zav::Error with the reason.
void writePdf(const reports::PreparedReport& report, const QString& file);

// A4 in the report's orientation, without margins (the pages carry their own).
QPageLayout pageLayout(const reports::PreparedReport& report);

// The whole sheet of one page (with its margins) as an image at the given resolution.
QImage renderPage(const reports::PreparedReport& report, std::size_t page, double dpi);

} // namespace zav::render
