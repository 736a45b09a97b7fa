/*
 * Builds a fixed dialog whose text and object name carry the requested window class, and which
 * closes on OK.
 */
#include "common/placeholder_window.hpp"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zav::app {

PlaceholderWindow::PlaceholderWindow(const QString& windowClass, const QString& caption, QWidget* parent)
    : QDialog(parent), windowClass_(windowClass) {
    // The class name doubles as the object name, so lookup by object name finds the window under
    // that class.
    setObjectName(windowClass);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Esta janela ainda não está disponível nesta versão do programa.\n\n(%1)")
                                .arg(windowClass),
                            this);
    text->setObjectName("lblAviso");
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(420, 140);
}

} // namespace zav::app
