#pragma once
// The About window: the versions recorded in the database, the program's picture, credits and
// where to find help. Shown without waiting; closes on Esc and when it loses the focus.
#include "shell/settings.hpp"

#include <QWidget>

class QLabel;

namespace zav::shell {
class TControle;
}

namespace zav::app {

class TFoSobre : public QWidget {
public:
    explicit TFoSobre(const shell::DeploymentSettings& deployment, QWidget* parent = nullptr);
    // The control object whose versions are shown (nullptr: the expected versions).
    void setControle(shell::TControle* controle) { controle_ = controle; }
    void showAbout();
    QString versaoPrograma() const;
    QString versaoBanco() const;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    shell::TControle* controle_ = nullptr;
    QLabel* lblVerZAVD_;
    QLabel* lblVerBDZAV_;
    QLabel* credits_;
};

} // namespace zav::app
