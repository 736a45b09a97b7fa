/*
 * Builds the parts every design window shares and picks the design window for a family. The
 * helpers make the two lists with their move buttons, the title box and "Executar"/"Sair"; each
 * move button calls moveItens and then atualizaBotoes, so the arrows' enabled state follows the
 * lists' counts. A window's executar() gathers its chosen items and calls grava. grava stores them
 * through the definitions module and accepts the dialog only when that store succeeds, and only
 * then is tituloGravado_ set.
 */
#include "reports/janela_desenho.hpp"

#include "reports/desenho_campos_window.hpp"
#include "reports/desenho_procedimentos_window.hpp"

#include "common/app_hooks.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zav::app {

namespace def = reports::definicoes;

JanelaDesenho::JanelaDesenho(const ContextoDesenho& contexto, QWidget* parent) : QDialog(parent), contexto_(contexto) {}

// Not auto-default, so a focused arrow or "Sair" does not take Enter away from the default
// "Executar".
QPushButton* JanelaDesenho::botao(const QString& texto, const char* nome) {
    auto* b = new QPushButton(texto, this);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

QGridLayout* JanelaDesenho::criaListas(const QString& rotuloDisponiveis, const QString& rotuloSelecionados,
                                       bool selecionadosOrdenados) {
    // Extended selection lets one ">" or "<" move several items; sorting is set per list, so the
    // chosen list can keep the order items were added in.
    auto lista = [this](const char* nome, bool ordenada) {
        auto* l = new QListWidget(this);
        l->setObjectName(QString::fromLatin1(nome));
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setSortingEnabled(ordenada);
        return l;
    };
    auto* lblDisp = new QLabel(rotuloDisponiveis, this);
    disponiveis_ = lista("lbDisponiveis", true);
    lblDisp->setBuddy(disponiveis_);
    auto* lblSel = new QLabel(rotuloSelecionados, this);
    selecionados_ = lista("lbSelecionados", selecionadosOrdenados);
    lblSel->setBuddy(selecionados_);

    incluir_ = botao(QStringLiteral(">"), "btnIncluir");
    incluirTodos_ = botao(QStringLiteral(">>"), "btnIncluirTodos");
    excluir_ = botao(QStringLiteral("<"), "btnExcluir");
    excluirTodos_ = botao(QStringLiteral("<<"), "btnExcluirTodos");
    auto* setas = new QVBoxLayout;
    setas->addStretch();
    for (auto* b : {incluir_, incluirTodos_, excluir_, excluirTodos_}) {
        b->setFixedWidth(44);
        setas->addWidget(b);
    }
    setas->addStretch();
    // Every move is followed by a recount of the arrows. For example, moving the last available
    // item disables ">" and ">>" and enables "<" and "<<".
    auto move = [this](QListWidget* de, QListWidget* para, bool todos) {
        moveItens(de, para, todos);
        atualizaBotoes();
    };
    connect(incluir_, &QPushButton::clicked, this, [this, move] { move(disponiveis_, selecionados_, false); });
    connect(incluirTodos_, &QPushButton::clicked, this, [this, move] { move(disponiveis_, selecionados_, true); });
    connect(excluir_, &QPushButton::clicked, this, [this, move] { move(selecionados_, disponiveis_, false); });
    connect(excluirTodos_, &QPushButton::clicked, this, [this, move] { move(selecionados_, disponiveis_, true); });

    auto* listas = new QGridLayout;
    listas->addWidget(lblDisp, 0, 0);
    listas->addWidget(lblSel, 0, 2);
    listas->addWidget(disponiveis_, 1, 0);
    listas->addLayout(setas, 1, 1);
    listas->addWidget(selecionados_, 1, 2);
    // Only the two list columns stretch, so they share extra width evenly while the middle column
    // stays at the buttons' fixed 44 pixels.
    listas->setColumnStretch(0, 1);
    listas->setColumnStretch(2, 1);
    return listas;
}

QHBoxLayout* JanelaDesenho::criaTitulo() {
    auto* lblTitulo = new QLabel(QString::fromUtf8("Título do Relatório"), this);
    titulo_ = new QLineEdit(this);
    titulo_->setObjectName(QStringLiteral("edTitulo"));
    // The column holds 80 characters: the box takes no more.
    titulo_->setMaxLength(static_cast<int>(def::kTamanhoTitulo));
    lblTitulo->setBuddy(titulo_);
    auto* linha = new QHBoxLayout;
    linha->addWidget(lblTitulo);
    linha->addWidget(titulo_, 1);
    return linha;
}

void JanelaDesenho::criaExecutarSair() {
    executar_ = new QPushButton(QStringLiteral("&Executar"), this);
    executar_->setObjectName(QStringLiteral("btnExecutar"));
    executar_->setDefault(true);
    sair_ = botao(QStringLiteral("&Sair"), "btnSair");
    connect(executar_, &QPushButton::clicked, this, [this] { executar(); });
    // "Sair" rejects the dialog without storing, so tituloGravado_ stays empty.
    connect(sair_, &QPushButton::clicked, this, [this] { reject(); });
}

// Reads only the counts, not the selection: ">" stays enabled while items exist even if none is
// selected, and moveItens then moves nothing.
void JanelaDesenho::atualizaBotoes() {
    incluir_->setEnabled(disponiveis_->count() > 0);
    incluirTodos_->setEnabled(disponiveis_->count() > 0);
    excluir_->setEnabled(selecionados_->count() > 0);
    excluirTodos_->setEnabled(selecionados_->count() > 0);
}

// A refused definition (ErroDefinicao) is shown as information and the focus goes to the field it
// names. Any other exception is reported as an insert failure with no change of focus. In both
// cases the window stays open and tituloGravado_ keeps its old value.
void JanelaDesenho::grava(const std::vector<std::string>& itens, QWidget* focoItens) {
    try {
        def::gravar(*contexto_.session, contexto_.familia, ss(titulo_->text()), itens);
    } catch (const def::ErroDefinicao& e) {
        hooks().information(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
        QWidget* foco = e.campo() == def::ErroDefinicao::Campo::Titulo ? titulo_ : focoItens;
        if (foco) foco->setFocus();
        return;
    } catch (const std::exception& e) {
        hooks().error(this, QString::fromUtf8("Erro ao inserir registro na TB_RELATORIO ") + QString::fromUtf8(e.what()),
                      QString::fromUtf8(kAppTitle));
        return;
    }
    // Set only after a successful store, and in the form def::normalizarTitulo gives rather than
    // the raw box text.
    tituloGravado_ = def::normalizarTitulo(ss(titulo_->text()));
    accept();
}

std::unique_ptr<JanelaDesenho> criaJanelaDesenho(const ContextoDesenho& contexto, QWidget* parent) {
    using reports::definicoes::Familia;
    // Laih24, Laih26 and Laih28 share the procedures window and Laih25 gets the fields window; any
    // other family value leaves the switch and gets null.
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

// Walks from the end so each takeItem leaves the lower indices valid; prepend keeps the moved
// texts in their original order. primeiro ends as the lowest moved index. For example, with A B C
// D and B, D selected: D, then B are taken, textos is [B, D] and primeiro is 1. A C remain, at =
// min(1, 1) = 1, so C is selected.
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
    // Appended at the end of the target; a sorted target places them by its sort instead.
    para->addItems(textos);
    de->clearSelection();
    // If everything moved, the source is empty and nothing is selected; if nothing moved, primeiro
    // stays -1 and row 0 is selected.
    if (de->count() > 0) {
        const int at = primeiro < 0 ? 0 : std::min(primeiro, de->count() - 1);
        de->setCurrentRow(at);
        de->item(at)->setSelected(true);
    }
}

} // namespace zav::app
