#pragma once
// The design window of the code-list reports (the procedures of LAIH24 and LAIH26, the CID codes
// of LAIH28): the items found by code or name on the left, the chosen ones on the right, the four
// move buttons, the title, and "Executar", which checks and stores the new definition.
#include "reports/janela_desenho.hpp"

class QComboBox;

namespace zav::app {

class TFoDesenhoProcedimentos : public JanelaDesenho {
public:
    TFoDesenhoProcedimentos(const ContextoDesenho& contexto, QWidget* parent = nullptr);

    // "Executar": checks, stores and closes the window (accepted); a failed check shows its
    // message, puts the focus on its field and stores nothing.
    void executar() override;
    // "Limpar Seleção": search text, title and both lists emptied, the focus on the search text.
    void limpar();

    QComboBox* modo() const { return modo_; }
    QLineEdit* conteudo() const { return conteudo_; }
    QPushButton* botaoLimpar() const { return limpar_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void procura();

    QComboBox* modo_ = nullptr;
    QLineEdit* conteudo_ = nullptr;
    QPushButton* limpar_ = nullptr;
};

} // namespace zav::app
