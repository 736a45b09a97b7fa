#pragma once
// The preview of prepared reports: pages drawn by the shared painter, zoom (whole page, 100 %,
// page width), page navigation, printer set-up, printing, saving to and loading from the saved
// report file, PDF export and the spreadsheet of the report's rows (.xlsx or .csv). Opened empty, it serves to load and print a saved report.
#include "reports/framework/prepared_report.hpp"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;
class QToolBar;

namespace zav::app {

class PreviewPage;

class TQRPreview : public QDialog {
public:
    // `report` empty: the preview opens with no pages, ready to load a saved report.
    explicit TQRPreview(std::optional<reports::PreparedReport> report, QWidget* parent = nullptr);
    ~TQRPreview() override;

    bool hasReport() const { return report_.has_value(); }
    const reports::PreparedReport* report() const { return report_ ? &*report_ : nullptr; }
    int currentPage() const { return page_; }  // 1-based; 0 when empty
    int pageCount() const;

    enum class Zoom { WholePage, Actual, PageWidth, Free };

    // Navigation; out-of-range pages are ignored.
    void goToPage(int page);
    void firstPage() { goToPage(1); }
    void previousPage() { goToPage(page_ - 1); }
    void nextPage() { goToPage(page_ + 1); }
    void lastPage() { goToPage(pageCount()); }

    // Zoom modes: the whole page in the view, 100 % (one layout unit per logical pixel at
    // the screen's resolution), the page's width filling the view; zoomIn/zoomOut step freely.
    void setZoom(Zoom zoom);
    void zoomIn();
    void zoomOut();
    Zoom zoomMode() const { return zoom_; }
    // Device-independent pixels per layout unit of the page shown.
    double scale() const { return scale_; }

    // The commands of the toolbar. Each reports its own failures through hooks().error and
    // leaves the preview as it was.
    void configurarImpressora();
    void imprimir();
    void salvar();
    void abrir();
    void exportarPdf();
    // The rows behind the report's lines as a spreadsheet; offered only for a report that has them.
    void exportarPlanilha();

    // Places the tests replace: file names (empty: cancelled) and the printer dialogs (false:
    // cancelled). The print dialog may narrow the pages to print (1-based, inclusive; 0 = all).
    std::function<QString(const QString& suggested)> nomeParaSalvar;
    std::function<QString()> nomeParaAbrir;
    std::function<QString(const QString& suggested)> nomeParaPdf;
    std::function<QString(const QString& suggested)> nomeParaPlanilha;
    std::function<bool(QPrinter&)> dialogoConfigurar;
    std::function<bool(QPrinter&, int& from, int& to)> dialogoImprimir;

    // Widgets, for the tests and the screenshots.
    QAction* action(const char* objectName) const;
    QLabel* pageLabel() const { return pageLabel_; }
    QScrollArea* view() const { return scroll_; }
    QWidget* pageWidget() const;
    QPrinter& printer();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildWindow();
    void refresh();
    void applyZoom();
    void setScale(double scale);
    QString suggestedName(const QString& extension) const;

    std::optional<reports::PreparedReport> report_;
    int page_ = 0;
    Zoom zoom_ = Zoom::WholePage;
    double scale_ = 1;
    std::unique_ptr<QPrinter> printer_;

    QToolBar* toolbar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PreviewPage* pageWidget_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
};

} // namespace zav::app
