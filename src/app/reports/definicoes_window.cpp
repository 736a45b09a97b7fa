/*
 * Builds the selection window for reports that run from a stored definition. It derives from the
 * report window, hides the report's definition option and puts a grid of the family's stored
 * titles in its place, headed by a synthetic row. The grid is reloaded from the database on every
 * show the program triggers and after each design or delete, so grid row r always matches
 * definicoes_[r - 1]. Choosing a stored row writes its title into the hidden option and calls
 * imprimir(). Choosing the synthetic row first runs abreDesenho. criaJanelaRelatorio decides which
 * window a catalogue entry gets.
 */
#include "reports/definicoes_window.hpp"

#include "common/app_hooks.hpp"

#include "db/session.hpp"
#include "reports/registry.hpp"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::app {

namespace {

namespace def = reports::definicoes;

// The first row of the grid: choosing it opens the design window.
constexpr const char* kNovoRelatorio = "* NOVO RELATÓRIO * ";
// Key of the report option that carries the definition's title. The constructor hides its field,
// selecionar writes the chosen title into it, and criaJanelaRelatorio builds this window only for
// reports that offer it.
constexpr const char* kChaveDefinicao = "definicao";

} // namespace

// A report code with no family falls back to Laih24. criaJanelaRelatorio only builds this window
// when familiaDoRelatorio has a value, so the fallback matters only when the window is constructed
// directly.
TFoDefinicoes::TFoDefinicoes(const reports::CatalogueEntry& entry, AmbienteRelatorios ambiente, QWidget* parent)
    : TFoRelatorio(entry, std::move(ambiente), parent),
      familia_(def::familiaDoRelatorio(entry.code).value_or(def::Familia::Laih24)) {
    // The definition to run is given to the report by its option; the window chooses it in
    // the grid instead of a text box.
    if (auto* edit = opcao(kChaveDefinicao)) {
        edit->hide();
        // Any caption whose buddy is the hidden field is hidden too, so no orphan label stays on
        // screen.
        for (auto* l : findChildren<QLabel*>())
            if (l->buddy() == edit) l->hide();
    }

    modelo_ = new QStandardItemModel(0, 1, this);
    modelo_->setHorizontalHeaderLabels({QString::fromUtf8("Relatório Existente (Título)")});
    grade_ = new QTableView(this);
    grade_->setObjectName(QStringLiteral("DBGridRelatorios"));
    grade_->setModel(modelo_);
    grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade_->setSelectionMode(QAbstractItemView::SingleSelection);
    grade_->verticalHeader()->setVisible(false);
    grade_->verticalHeader()->setDefaultSectionSize(grade_->fontMetrics().height() + 6);
    grade_->horizontalHeader()->setStretchLastSection(true);
    grade_->setTabKeyNavigation(false);
    grade_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid goes just before the last item of the right-hand layout, with stretch 1, so it
    // takes the spare height.
    ladoDireito()->insertWidget(ladoDireito()->count() - 1, grade_, 1);

    menu_ = new QMenu(this);
    QAction* excluir = menu_->addAction(QString::fromUtf8("Excluir Relatório"));
    excluir->setObjectName(QStringLiteral("mnExcluir"));
    connect(excluir, &QAction::triggered, this, [this] { excluirDefinicao(); });
    connect(grade_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { menu_->popup(grade_->viewport()->mapToGlobal(p)); });
    connect(grade_, &QAbstractItemView::doubleClicked, this, [this] { selecionar(); });

    // "Imprimir" becomes "Selecionar".
    QPushButton* b = botaoImprimir();
    b->setText(QStringLiteral("Se&lecionar"));
    b->setObjectName(QStringLiteral("btnSelecionar"));
    // Every connection of clicked is dropped, so the base class's print no longer runs directly
    // from the button. Printing now happens only through selecionar, after the option has been
    // filled.
    disconnect(b, &QPushButton::clicked, nullptr, nullptr);
    connect(b, &QPushButton::clicked, this, [this] { selecionar(); });
    setTabOrder(gradeHospital(), grade_);

    abreDesenho = [this](const ContextoDesenho& c) {
        auto w = criaJanelaDesenho(c, this);
        // criaJanelaDesenho returns nothing for a family without a design window. The user is
        // told, and the empty title makes selecionar stop without running.
        if (!w) {
            hooks().information(this, QString::fromUtf8("Esta versão ainda não cria definições deste relatório."),
                                QString::fromUtf8(kAppTitle));
            return std::string();
        }
        return w->exec() == QDialog::Accepted ? w->tituloGravado() : std::string();
    };
}

void TFoDefinicoes::showEvent(QShowEvent* e) {
    TFoRelatorio::showEvent(e);
    // Spontaneous show events come from the window system, for example a restore after minimizing;
    // only shows the program triggers reload the list.
    if (!e->spontaneous()) atualizaDefinicoes();
}

std::vector<std::string> TFoDefinicoes::titulos() const {
    std::vector<std::string> out;
    for (int r = 0; r < modelo_->rowCount(); ++r) out.push_back(ss(modelo_->item(r)->text()));
    return out;
}

void TFoDefinicoes::atualizaDefinicoes() {
    try {
        // On failure definicoes_ is emptied, so the grid keeps only the synthetic row and row
        // indexes stay aligned. The commit closes the read.
        definicoes_ = def::listar(*session(), familia_);
        session()->commit();
    } catch (const std::exception& ex) {
        definicoes_.clear();
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
    modelo_->removeRows(0, modelo_->rowCount());
    modelo_->appendRow(new QStandardItem(QString::fromUtf8(kNovoRelatorio)));
    for (const auto& d : definicoes_) modelo_->appendRow(new QStandardItem(qs(d.titulo)));
    // After every reload the cursor returns to the synthetic row, so a selecionar or
    // excluirDefinicao right after a reload acts on "new".
    grade_->selectRow(0);
    grade_->setCurrentIndex(modelo_->index(0, 0));
}

void TFoDefinicoes::selecionar() {
    // Nothing happens while a run is in progress or while no competência is chosen.
    if (executando()) return;
    const reports::Selection sel = filtro().selection();
    if (sel.cmpt.empty()) return;
    // With no current index, the click is treated as row 0, that is, a new definition.
    const int linha = grade_->currentIndex().isValid() ? grade_->currentIndex().row() : 0;
    std::string titulo;
    if (linha <= 0) {
        // A new definition: the design window stores it; it then runs with this window's
        // selection.
        setEnabled(false);
        ContextoDesenho c{session(), familia_, sel.cmpt};
        // The design window gets a filter callback only when the catalogue entry offers 'F'. The
        // callback checks abreFiltro when it is called, not when it is captured.
        if (entry().offers('F'))
            c.abreFiltro = [this] {
                if (abreFiltro) abreFiltro();
            };
        titulo = abreDesenho(c);
        setEnabled(true);
        // The list is reloaded even when nothing was stored, and an empty title stops here. A
        // stored title runs at once with this window's selection.
        atualizaDefinicoes();
        if (titulo.empty()) return;
    } else {
        // A stored row maps one place back, for example grid row 3 runs definicoes_[2].
        titulo = definicoes_[static_cast<std::size_t>(linha - 1)].titulo;
    }
    auto* edit = qobject_cast<QLineEdit*>(opcao(kChaveDefinicao));
    // If the option is not a line edit, the title cannot be passed and nothing runs.
    if (!edit) return;
    edit->setText(qs(titulo));
    imprimir();
}

void TFoDefinicoes::excluirDefinicao() {
    const int linha = grade_->currentIndex().isValid() ? grade_->currentIndex().row() : 0;
    if (linha <= 0) return;  // the synthetic row: nothing to delete, nothing said
    const auto& d = definicoes_[static_cast<std::size_t>(linha - 1)];
    // Definitions marked entregue are refused with a message and the question is never asked.
    if (d.entregue) {
        hooks().information(this, QString::fromUtf8(" ESTE RELATORIO NÃO PODE SER EXCLUIDO "),
                            QString::fromUtf8(kAppTitle));
        return;
    }
    if (!hooks().question(this, QString::fromUtf8("DESEJA EXCLUIR A DEFINIÇÃO DESTE RELATÓRIO?"),
                          QStringLiteral("ZAVD")))
        return;
    try {
        // d refers into definicoes_. It is used here, before the reload below replaces the vector.
        def::excluir(*session(), familia_, d.titulo);
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
        // The list is reloaded after a failure too, so the grid shows what the database holds.
        atualizaDefinicoes();
        return;
    }
    atualizaDefinicoes();
    hooks().information(this, QString::fromUtf8(" DEFINIÇÃO DE RELATORIO EXCLUIDA! "), QString::fromUtf8(kAppTitle));
}

std::unique_ptr<TFoRelatorio> criaJanelaRelatorio(const reports::CatalogueEntry& entry, AmbienteRelatorios ambiente,
                                                  QWidget* parent) {
    const auto d = reports::findDefinition(entry.code);
    // All three must hold: a known definition, a family for the code, and the definition option.
    // Otherwise the plain report window is used.
    if (d && def::familiaDoRelatorio(entry.code) && reports::offersOption(*d, kChaveDefinicao))
        return std::make_unique<TFoDefinicoes>(entry, std::move(ambiente), parent);
    return std::make_unique<TFoRelatorio>(entry, std::move(ambiente), parent);
}

} // namespace zav::app
