#pragma once
#include <QDialog>

namespace zav::app {

// Stands for a window that this version does not have yet: says so and closes.
class PlaceholderWindow : public QDialog {
public:
    PlaceholderWindow(const QString& windowClass, const QString& caption, QWidget* parent = nullptr);
    QString windowClass() const { return windowClass_; }

private:
    QString windowClass_;
};

} // namespace zav::app
