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
};

class JanelaDesenho : public QDialog {
public:
    using QDialog::QDialog;
    // The title of the definition stored by "Executar" (normalised); empty until then.
    virtual std::string tituloGravado() const = 0;
};

// The family's design window; null for a family that has none in this version.
std::unique_ptr<JanelaDesenho> criaJanelaDesenho(const ContextoDesenho& contexto, QWidget* parent);

} // namespace zav::app
