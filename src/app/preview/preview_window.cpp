#include "preview/preview_window.hpp"

namespace zav::app {

// Placeholder until the preview's controls are in: holds the report and shows nothing else.
TQRPreview::TQRPreview(std::optional<reports::PreparedReport> report, QWidget* parent)
    : QDialog(parent), report_(std::move(report)) {
    setObjectName(QStringLiteral("TQRPreview"));
    page_ = pageCount() > 0 ? 1 : 0;
    if (report_) setWindowTitle(QString::fromStdString(report_->title));
}

TQRPreview::~TQRPreview() = default;

int TQRPreview::pageCount() const { return report_ ? static_cast<int>(report_->pages.size()) : 0; }

} // namespace zav::app
