#pragma once
// The preview of prepared reports: pages drawn by the shared painter, zoom (whole page, 100 %,
// page width), page navigation, printer set-up, printing, saving to and loading from the saved
// report file, and PDF export. Opened empty, it serves to load and print a saved report.
#include "reports/framework/prepared_report.hpp"

#include <QDialog>

#include <optional>

namespace zav::app {

class TQRPreview : public QDialog {
public:
    // `report` empty: the preview opens with no pages, ready to load a saved report.
    explicit TQRPreview(std::optional<reports::PreparedReport> report, QWidget* parent = nullptr);
    ~TQRPreview() override;

    bool hasReport() const { return report_.has_value(); }
    const reports::PreparedReport* report() const { return report_ ? &*report_ : nullptr; }
    int currentPage() const { return page_; }  // 1-based; 0 when empty
    int pageCount() const;

private:
    std::optional<reports::PreparedReport> report_;
    int page_ = 0;
};

} // namespace zav::app
