#include "reports/janela_desenho.hpp"

#include "reports/desenho_campos_window.hpp"
#include "reports/desenho_procedimentos_window.hpp"

#include <QListWidget>

#include <algorithm>

namespace zav::app {

std::unique_ptr<JanelaDesenho> criaJanelaDesenho(const ContextoDesenho& contexto, QWidget* parent) {
    using reports::definicoes::Familia;
    switch (contexto.familia) {
    case Familia::Laih24:
    case Familia::Laih26:
    case Familia::Laih28:
        return std::make_unique<TFoDesenhoProcedimentos>(contexto, parent);
    case Familia::Laih25:
        return std::make_unique<TFoDesenhoCampos>(contexto, parent);
    }
    return nullptr;
}

void moveItens(QListWidget* de, QListWidget* para, bool todos) {
    int primeiro = -1;
    QStringList textos;
    for (int i = de->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = de->item(i);
        if (!todos && !item->isSelected()) continue;
        primeiro = i;
        textos.prepend(item->text());
        delete de->takeItem(i);
    }
    para->addItems(textos);
    de->clearSelection();
    if (de->count() > 0) {
        const int at = primeiro < 0 ? 0 : std::min(primeiro, de->count() - 1);
        de->setCurrentRow(at);
        de->item(at)->setSelected(true);
    }
}

} // namespace zav::app
