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
#include <QRawFont>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>
#include <unordered_map>

namespace zav::render {

using namespace zav::reports;

QPageLayout pageLayout(const PreparedReport& r) {
    return QPageLayout(QPageSize(QPageSize::A4),
                       r.setup.orientation == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

namespace {

QFont qfont(const Font& f, QPaintDevice* device) {
    QFont font(QString::fromStdString(f.family.str()));
    font.setPointSizeF(f.pointSize);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return QFont(font, device);
}

// Draws the texts of the pages painted on one device. A text is a run of glyphs read straight
// from the font file with their kerned advances, placed where a single-line, vertically centred
// drawText would put it: the same glyphs at the same widths, without the line layout and
// shaping drawText does for every call. A text with a character the font lacks goes through
// drawText, which finds it in another font. Each font of the report is set up once, and the runs
// of the texts seen last are kept: captions and codes come back on page after page.
class TextPainter {
  public:
    explicit TextPainter(QPaintDevice* device) : device_(device) {}

    void draw(QPainter& painter, const QRectF& box, const TextItem& t) {
        Face& face = faceOf(t.font);
        const Run& run = runOf(face, t.text);
        if (run.fallback) {
            flush(painter);
            painter.setFont(face.font);
            const int h = t.align == Align::Left ? Qt::AlignLeft : t.align == Align::Center ? Qt::AlignHCenter : Qt::AlignRight;
            painter.drawText(box, h | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                             QString::fromStdString(t.text));
            return;
        }
        if (run.empty) return;
        const double x = t.align == Align::Left     ? box.left()
                         : t.align == Align::Right  ? box.right() - run.width
                                                    : box.left() + (box.width() - run.width) / 2;
        const double baseline = box.top() + (box.height() - face.ascent - face.descent) / 2 + face.ascent;
        // Texts of one font on one baseline (the cells of a table line) go to the device as one
        // run: a PDF opens and closes a text object for every run it is given.
        if (pending_ && (pendingFace_ != &face || pendingBaseline_ != baseline)) flush(painter);
        if (!pending_) {
            pending_ = true;
            pendingFace_ = &face;
            pendingBaseline_ = baseline;
            glyphs_.clear();
            positions_.clear();
        }
        const QList<quint32> g = run.glyphs.glyphIndexes();
        const QList<QPointF> p = run.glyphs.positions();
        glyphs_.append(g);
        for (const QPointF& at : p) positions_.push_back(QPointF(x + at.x(), 0));
    }

    // Draws the texts gathered so far.
    void flush(QPainter& painter) {
        if (!pending_) return;
        pending_ = false;
        const QPointF origin(0, pendingBaseline_);
        QGlyphRun run;
        run.setRawFont(pendingFace_->raw);
        run.setGlyphIndexes(glyphs_);
        run.setPositions(positions_);
        painter.drawGlyphRun(origin, run);
    }

  private:
    struct Run {
        QGlyphRun glyphs;  // positioned from 0 on the baseline
        double width = 0;
        bool empty = false, fallback = false;
    };
    struct Face {
        QFont font;
        QRawFont raw;
        double ascent, descent;
        std::unordered_map<std::string, Run> runs;
    };
    static constexpr std::size_t kRunsKept = 4096;  // per font; the memory stays small on any report

    Face& faceOf(const Font& f) {
        const auto key = std::make_tuple(f.family.str(), f.pointSize, f.bold, f.italic);
        auto it = faces_.find(key);
        if (it == faces_.end()) {
            QFont font = qfont(f, device_);
            const QFontMetricsF metrics(font, device_);
            // Glyphs at the font's exact size: the device would round it to whole pixels (8
            // points print as 8.04 at 600 dpi), and texts would run wider than the layout
            // measured them.
            QRawFont raw = QRawFont::fromFont(font);
            raw.setPixelSize(f.pointSize * device_->logicalDpiY() / 72.0);
            it = faces_.emplace(key, Face{font, raw, metrics.ascent(), metrics.descent(), {}}).first;
        }
        return it->second;
    }

    const Run& runOf(Face& face, const std::string& text) {
        if (const auto it = face.runs.find(text); it != face.runs.end()) return it->second;
        if (face.runs.size() >= kRunsKept) face.runs.clear();
        return face.runs.emplace(text, shape(face.raw, QString::fromStdString(text))).first->second;
    }

    // The glyphs of `text` with their kerned advances; a fallback when the font lacks one of its
    // characters.
    static Run shape(const QRawFont& raw, const QString& text) {
        Run run;
        if (!raw.isValid()) {
            run.fallback = true;
            return run;
        }
        QList<quint32> glyphs(text.size());
        int n = static_cast<int>(glyphs.size());
        if (!raw.glyphIndexesForChars(text.constData(), static_cast<int>(text.size()), glyphs.data(), &n) ||
            std::find(glyphs.cbegin(), glyphs.cbegin() + n, 0u) != glyphs.cbegin() + n) {
            run.fallback = true;
            return run;
        }
        glyphs.resize(n);
        QList<QPointF> advances(n);
        raw.advancesForGlyphIndexes(glyphs.constData(), advances.data(), n, QRawFont::KernedAdvances);
        // Blanks draw nothing: only the other glyphs go to the device, each at its place (a
        // PDF writes every glyph it is given, and report texts carry many blanks).
        quint32 blank = 0;
        const QChar space(u' ');
        int one = 1;
        raw.glyphIndexesForChars(&space, 1, &blank, &one);
        QList<quint32> shown;
        QList<QPointF> positions;
        shown.reserve(n);
        positions.reserve(n);
        for (int i = 0; i < n; ++i) {
            if (glyphs[i] != blank || blank == 0) {
                shown.push_back(glyphs[i]);
                positions.push_back(QPointF(run.width, 0));
            }
            run.width += advances[i].x();
        }
        run.empty = shown.isEmpty();
        run.glyphs.setRawFont(raw);
        run.glyphs.setGlyphIndexes(shown);
        run.glyphs.setPositions(positions);
        return run;
    }

    QPaintDevice* device_;
    std::map<std::tuple<std::string, double, bool, bool>, Face> faces_;
    bool pending_ = false;
    const Face* pendingFace_ = nullptr;
    double pendingBaseline_ = 0;
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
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
    texts.flush(painter);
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
