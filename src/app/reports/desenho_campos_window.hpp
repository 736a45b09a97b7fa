#pragma once
// The design window of the AIH data report (LAIH25): the catalogue's field captions on the left in
// alphabetical order, the chosen ones on the right in the order they were added (the order they
// print in), the four move buttons, the title, "Filtrar" and "Executar", which checks and stores
// the new definition.
#include "reports/janela_desenho.hpp"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace zav::app {

class TFoDesenhoCampos : public JanelaDesenho {
public:
    TFoDesenhoCampos(const ContextoDesenho& contexto, QWidget* parent = nullptr);

    std::string tituloGravado() const override { return tituloGravado_; }

    // "Executar": checks, stores and closes the window (accepted); a failed check shows its
    // message and stores nothing (the focus on the title for the title's checks).
    void executar();
    // The title and both lists emptied, the 81 captions back in the available list.
    void limpar();

    QListWidget* disponiveis() const { return disponiveis_; }
    QListWidget* selecionados() const { return selecionados_; }
    QLineEdit* titulo() const { return titulo_; }
    QPushButton* botaoIncluir() const { return incluir_; }
    QPushButton* botaoIncluirTodos() const { return incluirTodos_; }
    QPushButton* botaoExcluir() const { return excluir_; }
    QPushButton* botaoExcluirTodos() const { return excluirTodos_; }
    QPushButton* botaoFiltrar() const { return filtrar_; }
    QPushButton* botaoExecutar() const { return executar_; }
    QPushButton* botaoSair() const { return sair_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void move(QListWidget* de, QListWidget* para, bool todos);
    void atualizaBotoes();

    ContextoDesenho contexto_;
    std::string tituloGravado_;
    QListWidget* disponiveis_ = nullptr;
    QListWidget* selecionados_ = nullptr;
    QLineEdit* titulo_ = nullptr;
    QPushButton* incluir_ = nullptr;
    QPushButton* incluirTodos_ = nullptr;
    QPushButton* excluir_ = nullptr;
    QPushButton* excluirTodos_ = nullptr;
    QPushButton* filtrar_ = nullptr;
    QPushButton* executar_ = nullptr;
    QPushButton* sair_ = nullptr;
};

} // namespace zav::app
