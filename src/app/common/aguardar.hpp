#pragma once
// The wait panel of long-running windows: a teal frame holding a green panel with a large bold
// white "Aguarde" and a message line. It lives inside its window, out of sight until shown.
// The long work it announces runs on a worker thread while the window's event loop goes on,
// so the panel paints as soon as it changes; the work's count goes in the detail line and
// "Cancelar" may stand under it.
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace zav::app {

class TAguardar {
public:
    // Builds the panel as a child of `window` (hidden, vertically centred, on top).
    explicit TAguardar(QWidget* window, const QString& initialText = QStringLiteral("Gerando o Relatório ..."));

    // Sets the message, centres the panel and shows it at once.
    void Exibe(const QString& text);
    // Changes the message of a shown panel.
    void AtualizaTexto(const QString& text);
    // A second, smaller line under the message (how far long work has gone); empty hides it.
    void Detalhe(const QString& text);
    // Shows or hides the "Cancelar" button under the message (enabled when shown).
    void PermiteCancelar(bool on);
    // Hides the panel again (and empties the detail line, hides "Cancelar").
    void Oculta();

    bool visivel() const;
    QString texto() const;
    QString detalhe() const;
    QFrame* panel() const { return panel_; }
    QPushButton* botaoCancelar() const { return btnCancelar_; }

private:
    void centre();

    QWidget* window_;
    QFrame* panel_;
    QLabel* lblMensagem_;
    QLabel* lblDetalhe_;
    QPushButton* btnCancelar_;
};

} // namespace zav::app
