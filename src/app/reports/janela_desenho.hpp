#pragma once
// The design windows of the configurable reports (the list of procedures, of AIH fields, of CID
// codes a new definition holds), made by family for the selection window they are opened from.
// A design window checks and stores a new definition on "Executar" and is then accepted; the
// selection window runs the stored definition, with the selection the user made on it.
#include "reports/definicoes/definicoes.hpp"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zav::db {
class Session;
}

namespace zav::app {

// What a design window reads: the connection, the family, the chosen competência (the month the
// lists of procedures or codes are valid in).
struct ContextoDesenho {
    db::Session* session = nullptr;
    reports::definicoes::Familia familia = reports::definicoes::Familia::Laih24;
    std::string cmpt;
    // The selection window's "Filtrar" (the advanced filter the run then takes), for the design
    // windows that offer it; empty: none.
    std::function<void()> abreFiltro = {};
};

// What every design window has: the available items on the left and the chosen ones on the
// right with the four move buttons between them, the title box, "Executar" and "Sair". A window
// builds them with the helpers below, in the order its controls take the focus.
class JanelaDesenho : public QDialog {
public:
    JanelaDesenho(const ContextoDesenho& contexto, QWidget* parent);
    // The title of the definition stored by "Executar" (normalised); empty until then.
    std::string tituloGravado() const { return tituloGravado_; }

    // "Executar": checks, stores and closes the window (accepted); a failed check shows its
    // message and stores nothing.
    virtual void executar() = 0;

    QListWidget* disponiveis() const { return disponiveis_; }
    QListWidget* selecionados() const { return selecionados_; }
    QLineEdit* titulo() const { return titulo_; }
    QPushButton* botaoIncluir() const { return incluir_; }
    QPushButton* botaoIncluirTodos() const { return incluirTodos_; }
    QPushButton* botaoExcluir() const { return excluir_; }
    QPushButton* botaoExcluirTodos() const { return excluirTodos_; }
    QPushButton* botaoExecutar() const { return executar_; }
    QPushButton* botaoSair() const { return sair_; }

protected:
    // The two lists under their captions with the move buttons between them (the available list
    // sorted; the chosen one sorted or in the order items were added).
    QGridLayout* criaListas(const QString& rotuloDisponiveis, const QString& rotuloSelecionados,
                            bool selecionadosOrdenados);
    // "Título do Relatório" and its box, limited to what the column holds.
    QHBoxLayout* criaTitulo();
    // "Executar" (the default button) and "Sair".
    void criaExecutarSair();
    // A button that is not the default one.
    QPushButton* botao(const QString& texto, const char* nome);
    void atualizaBotoes();
    // Stores the chosen items under the title and closes the window; when refused, shows why and
    // puts the focus on the title (a title's check) or on `focoItens` (any other; may be null).
    void grava(const std::vector<std::string>& itens, QWidget* focoItens);

    ContextoDesenho contexto_;
    QListWidget* disponiveis_ = nullptr;
    QListWidget* selecionados_ = nullptr;
    QLineEdit* titulo_ = nullptr;
    QPushButton* incluir_ = nullptr;
    QPushButton* incluirTodos_ = nullptr;
    QPushButton* excluir_ = nullptr;
    QPushButton* excluirTodos_ = nullptr;
    QPushButton* executar_ = nullptr;
    QPushButton* sair_ = nullptr;

private:
    std::string tituloGravado_;
};

// Moves the selected items (or all) from one list of a design window to the other, each with its
// text; in the source list the item now at the first moved one's place is then selected (the
// last when past the end, the first when nothing moved).
void moveItens(QListWidget* de, QListWidget* para, bool todos);

// The family's design window; null for a family that has none in this version.
std::unique_ptr<JanelaDesenho> criaJanelaDesenho(const ContextoDesenho& contexto, QWidget* parent);

} // namespace zav::app
