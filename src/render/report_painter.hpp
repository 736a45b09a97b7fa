#pragma once
// Painting of prepared reports with Qt: one function draws a page, used by the preview, the
// printer and the PDF writer alike.
#include "reports/framework/prepared_report.hpp"

#include <QImage>
#include <QString>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace zav::render {

// Draws one page. `unit` is the size of one layout unit in the painter's device pixels; the
// printable area starts at `origin` (device pixels), usually the page margin.
void paintPage(QPainter& painter, const reports::PreparedReport& report, std::size_t page, double unit,
               double originX, double originY);

// Writes the report as a PDF file (A4, the report's orientation). The file appears under its
// name only when complete; a failure raises zav::Error with the reason.
void writePdf(const reports::PreparedReport& report, const QString& file);

// Sends pages [from, to] (1-based, inclusive; 0 means all) to a printer set up by the caller.
void printReport(const reports::PreparedReport& report, QPrinter& printer, int from = 0, int to = 0);

// The whole sheet of one page (with its margins) as an image at the given resolution.
QImage renderPage(const reports::PreparedReport& report, std::size_t page, double dpi);

} // namespace zav::render
