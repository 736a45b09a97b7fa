#include "render/report_painter.hpp"

#include "error.hpp"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>
#include <QRawFont>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

namespace zav::render {

using namespace zav::reports;

namespace {

QPageLayout pageLayout(const PreparedReport& r) {
    return QPageLayout(QPageSize(QPageSize::A4),
                       r.setup.orientation == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QFont qfont(const Font& f, QPaintDevice* device) {
    QFont font(QString::fromStdString(f.family));
    font.setPointSizeF(f.pointSize);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return QFont(font, device);
}

// Draws the texts of the pages painted on one device. A text is a run of glyphs read straight
// from the font file with their kerned advances, placed where a single-line, vertically centred
// drawText would put it: the same glyphs at the same widths, without the line layout and
// shaping drawText does for every call. A text with a character the font lacks goes through
// drawText, which finds it in another font. Each font of the report is set up once.
class TextPainter {
  public:
    explicit TextPainter(QPaintDevice* device) : device_(device) {}

    void draw(QPainter& painter, const QRectF& box, const TextItem& t) {
        const Face& face = faceOf(t.font);
        const QString text = QString::fromStdString(t.text);
        if (!glyphsOf(face.raw, text)) {
            painter.setFont(face.font);
            const int h = t.align == Align::Left ? Qt::AlignLeft : t.align == Align::Center ? Qt::AlignHCenter : Qt::AlignRight;
            painter.drawText(box, h | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
            return;
        }
        if (glyphs_.isEmpty()) return;
        advances_.resize(glyphs_.size());
        face.raw.advancesForGlyphIndexes(glyphs_.constData(), advances_.data(), static_cast<int>(glyphs_.size()),
                                         QRawFont::KernedAdvances);
        positions_.resize(glyphs_.size());
        double width = 0;
        for (qsizetype i = 0; i < glyphs_.size(); ++i) {
            positions_[i] = QPointF(width, 0);
            width += advances_[i].x();
        }
        const double x = t.align == Align::Left     ? box.left()
                         : t.align == Align::Right  ? box.right() - width
                                                    : box.left() + (box.width() - width) / 2;
        const double baseline = box.top() + (box.height() - face.ascent - face.descent) / 2 + face.ascent;
        QGlyphRun run;
        run.setRawFont(face.raw);
        run.setGlyphIndexes(glyphs_);
        run.setPositions(positions_);
        painter.drawGlyphRun(QPointF(x, baseline), run);
    }

  private:
    struct Face {
        QFont font;
        QRawFont raw;
        double ascent, descent;
    };

    const Face& faceOf(const Font& f) {
        const auto key = std::make_tuple(f.family, f.pointSize, f.bold, f.italic);
        auto it = faces_.find(key);
        if (it == faces_.end()) {
            QFont font = qfont(f, device_);
            const QFontMetricsF metrics(font, device_);
            QRawFont raw = QRawFont::fromFont(font);
            it = faces_.emplace(key, Face{font, raw, metrics.ascent(), metrics.descent()}).first;
        }
        return it->second;
    }

    // The glyphs of `text` in glyphs_; false when the font lacks one of its characters.
    bool glyphsOf(const QRawFont& raw, const QString& text) {
        if (!raw.isValid()) return false;
        glyphs_.resize(text.size());
        int n = static_cast<int>(glyphs_.size());
        if (!raw.glyphIndexesForChars(text.constData(), static_cast<int>(text.size()), glyphs_.data(), &n)) return false;
        glyphs_.resize(n);
        return std::find(glyphs_.cbegin(), glyphs_.cend(), 0u) == glyphs_.cend();
    }

    QPaintDevice* device_;
    std::map<std::tuple<std::string, double, bool, bool>, Face> faces_;
    QList<quint32> glyphs_;
    QList<QPointF> advances_, positions_;
};

void paintPage(QPainter& painter, TextPainter& texts, const PreparedReport& report, std::size_t page, double unit,
               double ox, double oy) {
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
            texts.draw(painter, QRectF(ox + t->x * unit, oy + t->y * unit, t->w * unit, t->h * unit), *t);
        }
    }
    painter.restore();
}

} // namespace

void paintPage(QPainter& painter, const PreparedReport& report, std::size_t page, double unit, double ox, double oy) {
    TextPainter texts(painter.device());
    paintPage(painter, texts, report, page, unit, ox, oy);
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
        TextPainter texts(&writer);
        for (std::size_t p = 0; p < n; ++p) {
            if (p > 0) writer.newPage();
            paintPage(painter, texts, report, p, unit, margin, margin);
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

void printReport(const PreparedReport& report, QPrinter& printer, int from, int to) {
    printer.setPageLayout(pageLayout(report));
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) throw Error("Não foi possível iniciar a impressão.");
    const double unit = printer.resolution() / 96.0;
    const double margin = report.setup.marginMm * kUnitsPerMm * unit;
    const int last = static_cast<int>(report.pages.size());
    const int a = from > 0 ? from : 1;
    const int b = to > 0 ? std::min(to, last) : last;
    TextPainter texts(&printer);
    for (int p = a; p <= b; ++p) {
        if (p > a) printer.newPage();
        paintPage(painter, texts, report, static_cast<std::size_t>(p - 1), unit, margin, margin);
    }
    painter.end();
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
