#pragma once
// What the window tests of the configurable reports share: a fresh installation filled by the
// test's own month, the report windows' environment over it, the selection window of stored
// definitions opened for a report code, and the steps on the design windows' lists.
#include "gui_support.hpp"
#include "report_state.hpp"

#include "reports/definicoes_window.hpp"
#include "reports/framework/catalogue.hpp"

#include <QListWidget>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace zav::test {

struct AmbienteDefinicoes {
    RecordingHooks hooks;
    Installation inst;
    db::Session s{inst.params()};
    ReportState estado{s};

    explicit AmbienteDefinicoes(void (*preenche)(db::Session&)) { preenche(s); }
    app::AmbienteRelatorios amb() { return estado.ambiente("201202"); }
    // The report's window, which must be the selection window of stored definitions, shown.
    std::unique_ptr<app::TFoDefinicoes> janela(const std::string& code) {
        auto w = app::criaJanelaRelatorio(*reports::findReport(code), amb(), nullptr);
        auto* d = dynamic_cast<app::TFoDefinicoes*>(w.get());
        EXPECT_NE(d, nullptr) << code;
        w.release();
        std::unique_ptr<app::TFoDefinicoes> out(d);
        out->show();
        return out;
    }
};

// The texts of a list, in order.
inline std::vector<std::string> itens(QListWidget* l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
    return out;
}

// Selects these rows of a list, and only them.
inline void marca(QListWidget* l, std::initializer_list<int> linhas) {
    l->clearSelection();
    for (int i : linhas) l->item(i)->setSelected(true);
}

} // namespace zav::test
