#pragma once
// The design window of the AIH data report (LAIH25): the catalogue's field captions on the left in
// alphabetical order, the chosen ones on the right in the order they were added (the order they
// print in), the four move buttons, the title, "Filtrar" and "Executar", which checks and stores
// the new definition.
#include "reports/janela_desenho.hpp"

namespace zav::app {

class TFoDesenhoCampos : public JanelaDesenho {
public:
    TFoDesenhoCampos(const ContextoDesenho& contexto, QWidget* parent = nullptr);

    // "Executar": checks, stores and closes the window (accepted); a failed check shows its
    // message and stores nothing (the focus on the title for the title's checks).
    void executar() override;
    // The title and both lists emptied, the 81 captions back in the available list.
    void limpar();

    QPushButton* botaoFiltrar() const { return filtrar_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QPushButton* filtrar_ = nullptr;
};

} // namespace zav::app
