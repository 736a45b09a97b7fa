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

class QListWidget;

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

class JanelaDesenho : public QDialog {
public:
    using QDialog::QDialog;
    // The title of the definition stored by "Executar" (normalised); empty until then.
    virtual std::string tituloGravado() const = 0;
};

// Moves the selected items (or all) from one list of a design window to the other, each with its
// text; in the source list the item now at the first moved one's place is then selected (the
// last when past the end, the first when nothing moved).
void moveItens(QListWidget* de, QListWidget* para, bool todos);

// The family's design window; null for a family that has none in this version.
std::unique_ptr<JanelaDesenho> criaJanelaDesenho(const ContextoDesenho& contexto, QWidget* parent);

} // namespace zav::app
