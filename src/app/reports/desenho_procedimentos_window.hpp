#pragma once
// The design window of the code-list reports (the procedures of LAIH24 and LAIH26, the CID codes
// of LAIH28): the items found by code or name on the left, the chosen ones on the right, the four
// move buttons, the title, and "Executar", which checks and stores the new definition.
#include "reports/janela_desenho.hpp"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zav::app {

class TFoDesenhoProcedimentos : public JanelaDesenho {
public:
    TFoDesenhoProcedimentos(const ContextoDesenho& contexto, QWidget* parent = nullptr);

    std::string tituloGravado() const override { return tituloGravado_; }

    // "Executar": checks, stores and closes the window (accepted); a failed check shows its
    // message, puts the focus on its field and stores nothing.
    void executar();
    // "Limpar Seleção": search text, title and both lists emptied, the focus on the search text.
    void limpar();

    QComboBox* modo() const { return modo_; }
    QLineEdit* conteudo() const { return conteudo_; }
    QListWidget* disponiveis() const { return disponiveis_; }
    QListWidget* selecionados() const { return selecionados_; }
    QLineEdit* titulo() const { return titulo_; }
    QPushButton* botaoIncluir() const { return incluir_; }
    QPushButton* botaoIncluirTodos() const { return incluirTodos_; }
    QPushButton* botaoExcluir() const { return excluir_; }
    QPushButton* botaoExcluirTodos() const { return excluirTodos_; }
    QPushButton* botaoLimpar() const { return limpar_; }
    QPushButton* botaoExecutar() const { return executar_; }
    QPushButton* botaoSair() const { return sair_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void procura();
    void move(QListWidget* de, QListWidget* para, bool todos);
    void atualizaBotoes();

    ContextoDesenho contexto_;
    std::string tituloGravado_;
    QComboBox* modo_ = nullptr;
    QLineEdit* conteudo_ = nullptr;
    QListWidget* disponiveis_ = nullptr;
    QListWidget* selecionados_ = nullptr;
    QLineEdit* titulo_ = nullptr;
    QPushButton* incluir_ = nullptr;
    QPushButton* incluirTodos_ = nullptr;
    QPushButton* excluir_ = nullptr;
    QPushButton* excluirTodos_ = nullptr;
    QPushButton* limpar_ = nullptr;
    QPushButton* executar_ = nullptr;
    QPushButton* sair_ = nullptr;
};

} // namespace zav::app
