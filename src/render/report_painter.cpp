#include "render/report_painter.hpp"

#include "error.hpp"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

#include <filesystem>

namespace zav::render {

using namespace zav::reports;

QPageLayout pageLayout(const PreparedReport& r) {
    return QPageLayout(QPageSize(QPageSize::A4),
                       r.setup.orientation == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

namespace {

QFont qfont(const Font& f, QPaintDevice* device) {
    QFont font(QString::fromStdString(f.family));
    font.setPointSizeF(f.pointSize);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return QFont(font, device);
}

} // namespace

void paintPage(QPainter& painter, const PreparedReport& report, std::size_t page, double unit, double ox, double oy) {
    if (page >= report.pages.size()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const Page loaded = report.pages[page];  // only this page is read from the page file
    for (const auto& item : loaded.items) {
        if (const auto* r = std::get_if<RectItem>(&item)) {
            const QRectF rect(ox + r->x * unit, oy + r->y * unit, r->w * unit, r->h * unit);
            painter.fillRect(rect, QColor::fromRgb(r->fill));
            if (r->outline) {
                painter.setPen(QPen(Qt::black, unit));
                painter.drawRect(rect);
            }
        }
    }
    for (const auto& item : loaded.items) {
        if (const auto* l = std::get_if<LineItem>(&item)) {
            painter.setPen(QPen(Qt::black, std::max(l->width * unit, 0.5)));
            painter.drawLine(QPointF(ox + l->x1 * unit, oy + l->y1 * unit), QPointF(ox + l->x2 * unit, oy + l->y2 * unit));
        } else if (const auto* t = std::get_if<TextItem>(&item)) {
            painter.setPen(Qt::black);
            painter.setFont(qfont(t->font, painter.device()));
            const int h = t->align == Align::Left ? Qt::AlignLeft : t->align == Align::Center ? Qt::AlignHCenter : Qt::AlignRight;
            painter.drawText(QRectF(ox + t->x * unit, oy + t->y * unit, t->w * unit, t->h * unit),
                             h | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, QString::fromStdString(t->text));
        }
    }
    painter.restore();
}

void writePdf(const PreparedReport& report, const QString& file) {
    const std::filesystem::path target = file.toStdString();
    const QString tmp = file + ".tmp";
    {
        QPdfWriter writer(tmp);
        writer.setResolution(600);
        writer.setTitle(QString::fromStdString(report.title));
        writer.setCreator(QStringLiteral("ZAVDTS"));
        writer.setPageLayout(pageLayout(report));
        QPainter painter;
        if (!painter.begin(&writer)) throw Error("Não foi possível gravar o PDF: " + file.toStdString());
        const double unit = writer.resolution() / 96.0;
        const double margin = report.setup.marginMm * kUnitsPerMm * unit;
        const std::size_t n = std::max<std::size_t>(report.pages.size(), 1);
        for (std::size_t p = 0; p < n; ++p) {
            if (p > 0) writer.newPage();
            paintPage(painter, report, p, unit, margin, margin);
        }
        painter.end();
    }
    std::error_code ec;
    std::filesystem::rename(tmp.toStdString(), target, ec);
    if (ec || !QFile::exists(file)) {
        QFile::remove(tmp);
        throw Error("Não foi possível gravar o PDF: " + file.toStdString() + (ec ? ": " + ec.message() : ""));
    }
}

QImage renderPage(const PreparedReport& report, std::size_t page, double dpi) {
    const double unit = dpi / 96.0;
    const double wmm = report.setup.paperWidthMm(), hmm = report.setup.paperHeightMm();
    QImage image(static_cast<int>(wmm / 25.4 * dpi), static_cast<int>(hmm / 25.4 * dpi), QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    const double margin = report.setup.marginMm * kUnitsPerMm * unit;
    paintPage(painter, report, page, unit, margin, margin);
    return image;
}

} // namespace zav::render
