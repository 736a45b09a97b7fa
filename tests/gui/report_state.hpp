#pragma once
// What the report windows share in the desktop program — the selection lists' model, the
// advanced filter in force and its window's model, the type-ahead search — made over a test's
// session, and the environment a report window opens with; and a report run from the main
// window's menu into the preview.
#include "gui_support.hpp"

#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/filter_model.hpp"
#include "reports/relatorio_window.hpp"

#include <QAction>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zav::test {

class ReportState {
public:
    explicit ReportState(db::Session& s) : session(s), filtro(s), filtroAv(s, ativo) {}

    // The windows' environment with `cmptAberta` as the month the current tables hold.
    app::AmbienteRelatorios ambiente(const std::string& cmptAberta = "201202") {
        app::AmbienteRelatorios a;
        a.session = &session;
        a.filtro = &filtro;
        a.filtroAv = &filtroAv;
        a.filtroAtivo = &ativo;
        a.busca = &busca;
        a.cmptAberta = cmptAberta;
        a.versao = " Versão 4.50";
        return a;
    }

    db::Session& session;
    reports::TDMFiltroRelatorio filtro;
    reports::AdvancedFilter ativo;
    reports::TDMFiltroAv filtroAv;
    reports::TypeAheadSearch busca;
};

// What a report window opened from a menu item of the main window showed and what its run
// put in the preview.
struct PeloMenu {
    bool aberta = false;  // the item opened a report window
    QString objeto, titulo, cmpt;  // the window's object name, caption and chosen month
    bool cmptVisivel = false;
    int paginas = -1;
    std::string tituloImpresso;
    bool paisagem = false;
    std::vector<std::vector<std::string>> textos;  // each page's texts

    bool tem(const std::string& t) const {
        return std::any_of(textos.begin(), textos.end(), [&](const auto& p) { return temNaPagina(p, t); });
    }
    bool temNaPagina(std::size_t pagina, const std::string& t) const {
        return pagina < textos.size() && temNaPagina(textos[pagina], t);
    }

private:
    static bool temNaPagina(const std::vector<std::string>& p, const std::string& t) {
        return std::find(p.begin(), p.end(), t) != p.end();
    }
};

// Triggers the menu item `item` of the main window, lets `ajusta` set the report window up (a
// month, an option), prints into the preview, waits for the run and closes the preview and the
// window. The test fails when the item is missing.
inline PeloMenu executaPeloMenu(MainRun& r, const std::string& item,
                                const std::function<void(app::TFoRelatorio*)>& ajusta = {}) {
    PeloMenu m;
    QAction* acao = r.window->action(QString::fromStdString(item));
    EXPECT_NE(acao, nullptr) << item;
    if (!acao) return m;
    onModal<app::TFoRelatorio>([&](app::TFoRelatorio* w) {
        m.aberta = true;
        m.objeto = w->objectName();
        m.titulo = w->windowTitle();
        if (ajusta) ajusta(w);
        m.cmpt = w->competencias()->currentText();
        m.cmptVisivel = w->competencias()->isVisible();
        onModal<app::TQRPreview>([&](app::TQRPreview* p) {
            m.paginas = p->pageCount();
            m.tituloImpresso = p->report()->title;
            m.paisagem = p->report()->setup.orientation == reports::Orientation::Landscape;
            for (int i = 0; i < m.paginas; ++i) m.textos.push_back(p->report()->texts(static_cast<std::size_t>(i)));
            p->reject();
        });
        w->botaoImprimir()->click();
        waitFor([w] { return !w->executando(); });
        w->botaoSair()->click();
    });
    acao->trigger();
    return m;
}

} // namespace zav::test
