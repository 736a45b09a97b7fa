#include "reports/janela_desenho.hpp"

#include "reports/desenho_procedimentos_window.hpp"

namespace zav::app {

std::unique_ptr<JanelaDesenho> criaJanelaDesenho(const ContextoDesenho& contexto, QWidget* parent) {
    using reports::definicoes::Familia;
    switch (contexto.familia) {
    case Familia::Laih24:
    case Familia::Laih26:
        return std::make_unique<TFoDesenhoProcedimentos>(contexto, parent);
    case Familia::Laih25:
    case Familia::Laih28:
        return nullptr;
    }
    return nullptr;
}

} // namespace zav::app
