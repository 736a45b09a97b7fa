/*
 * Shows a prepared report page by page in a dialog: PreviewPage paints the current sheet, while
 * TQRPreview holds the optional report, the current page number (1-based, 0 when there are no
 * pages), the zoom mode and the scale. goToPage and the constructor and abrir end in refresh,
 * which sets the title, the page label and which actions are enabled; zoom changes end in
 * setScale, which resizes the sheet widget so the scroll area can scroll it. The file actions ask
 * for names through replaceable callbacks, add missing extensions and report exceptions through
 * the application hooks; abrir replaces the report only after a full load.
 */
#include "preview/preview_window.hpp"

#include "common/app_hooks.hpp"
#include "export/spreadsheet_writer.hpp"
#include "render/report_painter.hpp"
#include "render/report_printer.hpp"
#include "reports/framework/saved_report.hpp"
#include "shell/menu_functions.hpp"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

namespace zav::app {

namespace {

// Grey border around the sheet inside the view, in pixels.
constexpr int kPad = 12;
// Bounds applied by setScale: the scale never goes below a tenth or above eight, whatever zoomOut,
// zoomIn or a fit computes.
constexpr double kMinScale = 0.1;
constexpr double kMaxScale = 8;
// Each zoom-in multiplies the scale by 1.25 and each zoom-out divides by it, so one step in and
// one out return to the start unless the clamp cut in.
constexpr double kZoomStep = 1.25;

// Shared by the save and open dialogs; it goes through fromUtf8 because the text has an accented
// letter.
const char* kFiltroSalvo = "Relatórios salvos (*.zrel)";

std::filesystem::path fsPath(const QString& name) { return std::filesystem::path(name.toStdString()); }

// Adds the extension when the name has none (dialogs on some desktops leave it off).
QString withExtension(const QString& name, const QString& ext) {
    // Only an empty suffix triggers the addition: "relatorio" becomes "relatorio.zrel", while
    // "relatorio.old" is left as it is.
    return QFileInfo(name).suffix().isEmpty() ? name + ext : name;
}

} // namespace

// The sheet of the current page: white paper with its margins, the items drawn by the
// shared painter at the preview's scale.
class PreviewPage : public QWidget {
public:
    // The preview is both parent and source: paintEvent reads its report, current page and scale
    // on every repaint.
    explicit PreviewPage(TQRPreview* preview) : QWidget(preview), preview_(preview) {
        setObjectName(QStringLiteral("pagina"));
    }

    // Size of the sheet in pixels at the scale, with the grey border around it.
    static QSize sheetSize(const reports::PreparedReport& r, double scale) {
        // The sheet grows linearly with the scale: paper width in mm times report units per mm
        // times scale, rounded to whole pixels, plus 24 px of border (kPad on each side).
        const double w = r.setup.paperWidthMm() * reports::kUnitsPerMm * scale;
        const double h = r.setup.paperHeightMm() * reports::kUnitsPerMm * scale;
        return {static_cast<int>(std::lround(w)) + 2 * kPad, static_cast<int>(std::lround(h)) + 2 * kPad};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const auto* r = preview_->report();
        // With no report, or a report without pages (page 0), a hint to use Abrir is drawn instead
        // of a sheet.
        if (!r || preview_->currentPage() < 1) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                       QString::fromUtf8("Nenhum relatório aberto.\nUse \"Abrir\" (Ctrl+O) para carregar um relatório "
                                         "salvo em arquivo."));
            return;
        }
        const double s = preview_->scale();
        // The sheet is the widget less the border that sheetSize added, so it matches the paper at
        // the current scale.
        const QRect sheet(kPad, kPad, width() - 2 * kPad, height() - 2 * kPad);
        // A dark copy offset by 3 px, painted before the white sheet, shows as its shadow.
        p.fillRect(sheet.translated(3, 3), QColor(90, 90, 90));
        p.fillRect(sheet, Qt::white);
        p.setPen(QColor(60, 60, 60));
        p.drawRect(sheet.adjusted(0, 0, -1, -1));
        // The painter sizes fonts by the device's resolution, so the page is drawn at 100 %
        // for this screen and the painter's transformation brings it to the zoom.
        const double screen = logicalDpiX() / 96.0;
        // The margin is turned into pixels at the zoomed scale here, because translate works in
        // widget pixels before the scale transformation is set.
        const double margin = r->setup.marginMm * reports::kUnitsPerMm * s;
        p.translate(kPad + margin, kPad + margin);
        // Example: at 144 logical dpi screen is 1.5; at "100 %" the scale is also 1.5, so the
        // painter scale is 1 and the page is drawn as paintPage lays it out for this screen.
        p.scale(s / screen, s / screen);
        // currentPage counts from 1, the report's page list from 0.
        render::paintPage(p, *r, static_cast<std::size_t>(preview_->currentPage() - 1), screen, 0, 0);
    }

private:
    TQRPreview* preview_;
};

// report may be empty, with no report opened; then page_ is 0 and the window only offers to open a
// saved one.
TQRPreview::TQRPreview(std::optional<reports::PreparedReport> report, QWidget* parent)
    : QDialog(parent), report_(std::move(report)) {
    setObjectName(QStringLiteral("TQRPreview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    page_ = pageCount() > 0 ? 1 : 0;

    // Default file pickers; tests may replace these callbacks, and an empty name means cancelled.
    nomeParaSalvar = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QString::fromUtf8("Salvar relatório"), suggested,
                                            QString::fromUtf8(kFiltroSalvo));
    };
    nomeParaAbrir = [this] {
        return QFileDialog::getOpenFileName(this, QString::fromUtf8("Abrir relatório salvo"), QDir::homePath(),
                                            QString::fromUtf8(kFiltroSalvo) + QStringLiteral(";;Todos os arquivos (*)"));
    };
    nomeParaPdf = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QString::fromUtf8("Exportar PDF"), suggested,
                                            QStringLiteral("PDF (*.pdf)"));
    };
    nomeParaPlanilha = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QString::fromUtf8("Exportar planilha"), suggested,
                                            QString::fromUtf8("Planilha (*.xlsx);;Texto separado por ponto e vírgula (*.csv)"));
    };
    dialogoConfigurar = [this](QPrinter& printer) {
        QPageSetupDialog d(&printer, this);
        return d.exec() == QDialog::Accepted;
    };
    // Fills from and to only on acceptance: both 0 for all pages, the dialog's range for a page
    // range, and page_ twice for the current page; max(pageCount(), 1) keeps the range valid with
    // no pages.
    dialogoImprimir = [this](QPrinter& printer, int& from, int& to) {
        QPrintDialog d(&printer, this);
        d.setMinMax(1, std::max(pageCount(), 1));
        d.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (d.exec() != QDialog::Accepted) return false;
        from = to = 0;
        if (d.printRange() == QAbstractPrintDialog::PageRange) {
            from = d.fromPage();
            to = d.toPage();
        } else if (d.printRange() == QAbstractPrintDialog::CurrentPage) {
            from = to = page_;
        }
        return true;
    };

    // buildWindow has to come first, because refresh and applyZoom use the labels, actions and
    // scroll area it creates.
    buildWindow();
    resize(1000, 780);
    refresh();
    applyZoom();
}

TQRPreview::~TQRPreview() = default;

int TQRPreview::pageCount() const { return report_ ? static_cast<int>(report_->pages.size()) : 0; }

QWidget* TQRPreview::pageWidget() const { return pageWidget_; }

void TQRPreview::buildWindow() {
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("barra"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar_->setIconSize(QSize(18, 18));

    // Creates each toolbar action; the tooltip gets the first shortcut in the platform's text, for
    // example "Imprimir (Ctrl+P)".
    auto add = [this](const char* name, const char* text, QStyle::StandardPixmap icon, const QList<QKeySequence>& keys,
                      const char* tip, std::function<void()> run, bool iconOnly = false) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(QString::fromUtf8(name));
        // SP_CustomBase is used as the "no icon" marker, so those actions show their text alone.
        if (icon != QStyle::SP_CustomBase) a->setIcon(style()->standardIcon(icon));
        a->setShortcuts(keys);
        QString t = QString::fromUtf8(tip);
        if (!keys.isEmpty()) t += QStringLiteral(" (") + keys.front().toString(QKeySequence::NativeText) + ")";
        a->setToolTip(t);
        // Low priority: the toolbar shows the icon alone.
        if (iconOnly) a->setPriority(QAction::LowPriority);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        toolbar_->addAction(a);
        return a;
    };
    const auto none = QStyle::SP_CustomBase;

    add("actZoomPagina", "Página inteira", none, {QKeySequence(Qt::CTRL | Qt::Key_0)}, "Mostra a página inteira",
        [this] { setZoom(Zoom::WholePage); });
    add("actZoom100", "100 %", none, {QKeySequence(Qt::CTRL | Qt::Key_1)}, "Tamanho real", [this] { setZoom(Zoom::Actual); });
    add("actZoomLargura", "Largura", none, {QKeySequence(Qt::CTRL | Qt::Key_2)}, "Largura da página",
        [this] { setZoom(Zoom::PageWidth); });
    add("actZoomMenos", "-", none, {QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut}, "Diminui o zoom",
        [this] { zoomOut(); });
    // Plus and Equal both zoom in, so the key works without Shift on layouts where + shares the =
    // key.
    add("actZoomMais", "+", none, {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence::ZoomIn},
        "Aumenta o zoom", [this] { zoomIn(); });
    zoomLabel_ = new QLabel(this);
    zoomLabel_->setObjectName(QStringLiteral("lblZoom"));
    // The width of "0000 %" is reserved so the toolbar does not shift as the figure changes; the
    // page label below does the same with its widest text.
    zoomLabel_->setMinimumWidth(zoomLabel_->fontMetrics().horizontalAdvance(QStringLiteral("0000 %")));
    zoomLabel_->setAlignment(Qt::AlignCenter);
    toolbar_->addWidget(zoomLabel_);
    toolbar_->addSeparator();

    add("actPrimeira", "Primeira página", QStyle::SP_MediaSkipBackward, {QKeySequence(Qt::Key_Home)}, "Primeira página",
        [this] { firstPage(); }, true);
    add("actAnterior", "Página anterior", QStyle::SP_MediaSeekBackward, {QKeySequence(Qt::Key_PageUp)},
        "Página anterior", [this] { previousPage(); }, true);
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("lblPagina"));
    pageLabel_->setAlignment(Qt::AlignCenter);
    pageLabel_->setMinimumWidth(pageLabel_->fontMetrics().horizontalAdvance(QString::fromUtf8("Página 0000 de 0000")));
    toolbar_->addWidget(pageLabel_);
    add("actProxima", "Próxima página", QStyle::SP_MediaSeekForward, {QKeySequence(Qt::Key_PageDown)}, "Próxima página",
        [this] { nextPage(); }, true);
    add("actUltima", "Última página", QStyle::SP_MediaSkipForward, {QKeySequence(Qt::Key_End)}, "Última página",
        [this] { lastPage(); }, true);
    toolbar_->addSeparator();

    add("actConfigurar", "Impressora", none, {}, "Configurar a impressora", [this] { configurarImpressora(); });
    add("actImprimir", "Imprimir", QStyle::SP_FileDialogStart, {QKeySequence(Qt::CTRL | Qt::Key_P)}, "Imprimir",
        [this] { imprimir(); });
    add("actSalvar", "Salvar", QStyle::SP_DialogSaveButton, {QKeySequence(Qt::CTRL | Qt::Key_S)},
        "Salvar o relatório em arquivo", [this] { salvar(); }, true);
    add("actAbrir", "Abrir", QStyle::SP_DialogOpenButton, {QKeySequence(Qt::CTRL | Qt::Key_O)},
        "Abrir um relatório salvo em arquivo", [this] { abrir(); });
    add("actPdf", "PDF", QStyle::SP_FileIcon, {QKeySequence(Qt::CTRL | Qt::Key_E)}, "Exportar em PDF",
        [this] { exportarPdf(); });
    add("actPlanilha", "Planilha", QStyle::SP_FileDialogDetailedView, {}, "Exportar as linhas do relatório em planilha",
        [this] { exportarPlanilha(); });
    toolbar_->addSeparator();
    // Esc closes through the dialog itself; the action only offers the button.
    add("actFechar", "Fechar", QStyle::SP_DialogCloseButton, {}, "Fechar a visualização (Esc)", [this] { reject(); });

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("visualizacao"));
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setAlignment(Qt::AlignCenter);
    // Not resizable: setScale sizes the page widget itself, and the scroll area shows bars when it
    // is larger than the view.
    scroll_->setWidgetResizable(false);
    pageWidget_ = new PreviewPage(this);
    scroll_->setWidget(pageWidget_);
    // The scroll area takes focus so the arrow keys scroll the sheet as soon as the window opens.
    scroll_->setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(scroll_, 1);
    scroll_->setFocus();
}

// Looks actions up by the object names given in buildWindow; an unknown name gives nullptr, so
// refresh relies on every name it passes existing.
QAction* TQRPreview::action(const char* objectName) const {
    return findChild<QAction*>(QString::fromUtf8(objectName));
}

QPrinter& TQRPreview::printer() {
    // Created on first use at high resolution and kept, so page setup choices carry over to later
    // prints.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void TQRPreview::refresh() {
    const int n = pageCount();
    setWindowTitle(report_ ? QString::fromStdString(report_->title) : QString::fromUtf8(shell::menu::kSalvoEmArquivo));
    pageLabel_->setText(report_ ? QString::fromUtf8("Página %1 de %2").arg(page_).arg(n)
                                : QString::fromUtf8("Nenhum relatório"));
    // With three pages on page 1, first and previous are off and next and last on; with no pages
    // page_ and n are both 0, so all four are off.
    action("actPrimeira")->setEnabled(page_ > 1);
    action("actAnterior")->setEnabled(page_ > 1);
    action("actProxima")->setEnabled(page_ < n);
    action("actUltima")->setEnabled(page_ < n);
    // These actions need at least one page; Abrir, Impressora and Fechar are not touched here.
    for (const char* a : {"actImprimir", "actSalvar", "actPdf", "actZoomPagina", "actZoom100", "actZoomLargura",
                          "actZoomMais", "actZoomMenos"})
        action(a)->setEnabled(n > 0);
    // A saved report loaded from its file keeps its pages alone, not the rows behind them.
    action("actPlanilha")->setEnabled(report_ && report_->data);
    // Repaints the sheet for the new page or report; the size is left to setScale.
    pageWidget_->update();
}

void TQRPreview::goToPage(int page) {
    // Out-of-range or unchanged pages are ignored, so the scroll position is only reset on a real
    // change of page.
    if (page < 1 || page > pageCount() || page == page_) return;
    page_ = page;
    // A new page starts at its top.
    scroll_->verticalScrollBar()->setValue(0);
    refresh();
}

void TQRPreview::setZoom(Zoom zoom) {
    zoom_ = zoom;
    applyZoom();
}

void TQRPreview::zoomIn() {
    // A manual step leaves the fitted modes, so later resizes keep this scale instead of
    // refitting.
    zoom_ = Zoom::Free;
    setScale(scale_ * kZoomStep);
}

void TQRPreview::zoomOut() {
    zoom_ = Zoom::Free;
    setScale(scale_ / kZoomStep);
}

void TQRPreview::applyZoom() {
    // Factor of this screen against 96 dpi; 100 % means this factor, since the sheet is measured
    // in logical pixels.
    const double screen = logicalDpiX() / 96.0;
    // Free zoom keeps the current scale, only re-clamping it and resizing the sheet; with no
    // report the scale falls back to 100 %.
    if (!report_ || zoom_ == Zoom::Free) {
        setScale(report_ ? scale_ : screen);
        return;
    }
    const double pw = report_->setup.paperWidthMm() * reports::kUnitsPerMm;
    const double ph = report_->setup.paperHeightMm() * reports::kUnitsPerMm;
    // The room of the view without scroll bars; page width keeps room for the vertical bar
    // that a page taller than the view brings.
    const QSize room = scroll_->maximumViewportSize();
    const double w = room.width() - 2 * kPad - 1, h = room.height() - 2 * kPad - 1;
    switch (zoom_) {
    // The smaller of the two fits wins, so a page taller than the view is limited by its height.
    case Zoom::WholePage: setScale(std::min(w / pw, h / ph)); break;
    case Zoom::Actual: setScale(screen); break;
    // The vertical scroll bar's width is taken off because fitting the width usually makes the
    // page taller than the view.
    case Zoom::PageWidth: setScale((w - scroll_->verticalScrollBar()->sizeHint().width()) / pw); break;
    case Zoom::Free: break;
    }
}

void TQRPreview::setScale(double scale) {
    scale_ = std::clamp(scale, kMinScale, kMaxScale);
    if (report_) {
        pageWidget_->resize(PreviewPage::sheetSize(*report_, scale_));
    } else {
        // With no report the widget fills the view less 2 px, so the hint text is centred in the
        // whole area without scroll bars.
        pageWidget_->resize(scroll_->maximumViewportSize() - QSize(2, 2));
    }
    // Shown relative to this screen: at 96 dpi a scale of 1.25 reads "125 %", and at 144 dpi a
    // scale of 1.5 reads "150 %".
    zoomLabel_->setText(report_ ? QStringLiteral("%1 %").arg(std::lround(scale_ * 96.0 / logicalDpiX() * 100)) : QString());
    pageWidget_->update();
}

void TQRPreview::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The fitted modes depend on the viewport, so each resize refits them; free zoom is only
    // re-applied.
    applyZoom();
}

void TQRPreview::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Refits once shown, since the viewport's real size is only known then.
    applyZoom();
}

QString TQRPreview::suggestedName(const QString& extension) const {
    QString base = report_ ? QString::fromStdString(report_->title).trimmed() : QString();
    // Characters that folders and file systems refuse become blanks.
    for (QChar& c : base)
        if (QStringLiteral("/\\:*?\"<>|").contains(c)) c = ' ';
    if (base.isEmpty()) base = QString::fromUtf8("relatorio");
    return QDir::home().filePath(base + extension);
}

void TQRPreview::configurarImpressora() {
    dialogoConfigurar(printer());
}

void TQRPreview::imprimir() {
    // Nothing to print without pages; the print dialog never opens.
    if (!report_ || pageCount() == 0) return;
    int from = 0, to = 0;
    if (!dialogoImprimir(printer(), from, to)) return;
    // The document name is set only after the dialog is accepted, so a cancel changes nothing on
    // the printer.
    printer().setDocName(QString::fromStdString(report_->title));
    try {
        // from and to come straight from the dialog, including 0 and 0 for all pages.
        render::printReport(*report_, printer(), from, to);
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
}

void TQRPreview::salvar() {
    if (!report_) return;
    const QString ext = QString::fromUtf8(reports::kSavedReportExtension);
    QString name = nomeParaSalvar(suggestedName(ext));
    if (name.isEmpty()) return;
    name = withExtension(name, ext);
    try {
        // Errors from saving are reported and the preview keeps its report unchanged.
        reports::saveReport(*report_, fsPath(name));
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
}

void TQRPreview::abrir() {
    const QString name = nomeParaAbrir();
    if (name.isEmpty()) return;
    try {
        // Loaded completely before it replaces what is shown: a damaged file leaves the
        // preview as it was.
        reports::PreparedReport loaded = reports::loadReport(fsPath(name));
        report_ = std::move(loaded);
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
        return;
    }
    // A new report starts on its first page at the top; free zoom turns into whole page so it is
    // fitted, while a fitted mode is kept.
    page_ = pageCount() > 0 ? 1 : 0;
    scroll_->verticalScrollBar()->setValue(0);
    if (zoom_ == Zoom::Free) zoom_ = Zoom::WholePage;
    refresh();
    applyZoom();
}

void TQRPreview::exportarPdf() {
    if (!report_) return;
    QString name = nomeParaPdf(suggestedName(QStringLiteral(".pdf")));
    if (name.isEmpty()) return;
    name = withExtension(name, QStringLiteral(".pdf"));
    try {
        render::writePdf(*report_, name);
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
}

void TQRPreview::exportarPlanilha() {
    // Only reports that still hold their rows can be exported; one loaded from a saved file has
    // none.
    if (!report_ || !report_->data) return;
    QString name = nomeParaPlanilha(suggestedName(QStringLiteral(".xlsx")));
    if (name.isEmpty()) return;
    // When isSpreadsheetFile rejects the chosen name, ".xlsx" is appended, so names without a
    // known spreadsheet suffix get the default format.
    if (!exporting::isSpreadsheetFile(fsPath(name))) name += QStringLiteral(".xlsx");
    try {
        // The wait cursor is restored on both paths, since an exception from writeSpreadsheet
        // skips the line after it.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        exporting::writeSpreadsheet(*report_->data, fsPath(name));
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& ex) {
        QApplication::restoreOverrideCursor();
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
}

} // namespace zav::app
