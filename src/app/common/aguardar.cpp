/*
 * TAguardar builds a hidden two-frame panel as a child of its window. Exibe sets the message,
 * centres the panel and raises it above siblings. AtualizaTexto, Detalhe and PermiteCancelar
 * change the shown panel, and PermiteCancelar resizes and centres it again. Oculta hides it and
 * resets the detail and button. Centring uses the window size at the time of the call.
 */
#include "common/aguardar.hpp"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zav::app {

TAguardar::TAguardar(QWidget* window, const QString& initialText) : window_(window) {
    panel_ = new QFrame(window);
    panel_->setObjectName(QStringLiteral("pnlAguarde"));
    panel_->setAutoFillBackground(true);
    // The selectors are object names, so only the two frames take these backgrounds, not the
    // labels or button.
    panel_->setStyleSheet(QStringLiteral("#pnlAguarde { background: #008080; border: 1px solid #004040; }"
                                         "#pnlAguardeInterno { background: #008000; }"));
    auto* outer = new QVBoxLayout(panel_);
    outer->setContentsMargins(8, 8, 8, 8);
    auto* inner = new QFrame(panel_);
    inner->setObjectName(QStringLiteral("pnlAguardeInterno"));
    auto* il = new QVBoxLayout(inner);
    auto* caption = new QLabel(QStringLiteral("Aguarde"), inner);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 24pt;"));
    lblMensagem_ = new QLabel(initialText, inner);
    lblMensagem_->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem_->setAlignment(Qt::AlignCenter);
    lblMensagem_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    lblDetalhe_ = new QLabel(inner);
    lblDetalhe_->setObjectName(QStringLiteral("lblDetalhe"));
    lblDetalhe_->setAlignment(Qt::AlignCenter);
    lblDetalhe_->setStyleSheet(QStringLiteral("color: white;"));
    lblDetalhe_->hide();
    il->addWidget(caption);
    il->addWidget(lblMensagem_);
    il->addWidget(lblDetalhe_);
    btnCancelar_ = new QPushButton(QStringLiteral("Cancelar"), inner);
    btnCancelar_->setObjectName(QStringLiteral("btnCancelar"));
    // Keeps the button from becoming a default button that Enter would press.
    btnCancelar_->setAutoDefault(false);
    btnCancelar_->hide();
    il->addWidget(btnCancelar_, 0, Qt::AlignHCenter);
    outer->addWidget(inner);
    panel_->resize(360, 130);
    panel_->hide();
}

void TAguardar::centre() {
    const QSize area = window_->size();
    // Example: an 800x600 window with a 360x130 panel puts it at (220, 235).
    panel_->move((area.width() - panel_->width()) / 2, (area.height() - panel_->height()) / 2);
}

void TAguardar::Exibe(const QString& text) {
    lblMensagem_->setText(text);
    centre();
    panel_->show();
    panel_->raise();
}

void TAguardar::AtualizaTexto(const QString& text) {
    if (!lblMensagem_) return;
    lblMensagem_->setText(text);
}

void TAguardar::Detalhe(const QString& text) {
    lblDetalhe_->setText(text);
    lblDetalhe_->setVisible(!text.isEmpty());
}

void TAguardar::PermiteCancelar(bool on) {
    btnCancelar_->setEnabled(on);
    btnCancelar_->setVisible(on);
    // Room for the detail line and the button under the message.
    panel_->resize(360, on ? std::max(130, panel_->sizeHint().height() + lblDetalhe_->sizeHint().height()) : 130);
    centre();
}

void TAguardar::Oculta() {
    panel_->hide();
    lblDetalhe_->clear();
    lblDetalhe_->hide();
    btnCancelar_->hide();
}

bool TAguardar::visivel() const { return panel_->isVisible(); }
QString TAguardar::texto() const { return lblMensagem_->text(); }
QString TAguardar::detalhe() const { return lblDetalhe_->text(); }

} // namespace zav::app
