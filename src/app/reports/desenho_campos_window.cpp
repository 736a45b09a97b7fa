/*
 * Builds the design window for AIH field captions on JanelaDesenho's shared pieces: the two lists,
 * the title row, and Executar/Sair, plus a Filtrar button. limpar refills the available list from
 * reports::laih25::campos(), at construction and on every show the program triggers. executar
 * hands the chosen captions to grava in the chosen list's order.
 */
#include "reports/desenho_campos_window.hpp"

#include "common/app_hooks.hpp"
#include "reports/laih25/campos.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zav::app {

TFoDesenhoCampos::TFoDesenhoCampos(const ContextoDesenho& contexto, QWidget* parent) : JanelaDesenho(contexto, parent) {
    setObjectName(QStringLiteral("TFoLAIH25"));
    setWindowTitle(QString::fromUtf8("Seleção de Colunas para Relatório"));
    setFixedSize(760, 560);

    // The chosen fields print in the order they were added.
    auto* listas = criaListas(QString::fromUtf8("Campos  Disponíveis "), QString::fromUtf8("Campos Selecionados"), false);
    auto* tituloLinha = criaTitulo();
    filtrar_ = botao(QStringLiteral("&Filtrar"), "btnFiltrar");
    // Filtrar is visible only when the context carries a filter callback; TFoDefinicoes supplies
    // one only for entries that offer 'F'.
    filtrar_->setVisible(static_cast<bool>(contexto_.abreFiltro));
    criaExecutarSair();

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(filtrar_);
    botoes->addStretch();
    botoes->addWidget(executar_);
    botoes->addWidget(sair_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(listas, 1);
    layout->addLayout(tituloLinha);
    layout->addLayout(botoes);

    connect(filtrar_, &QPushButton::clicked, this, [this] {
        if (contexto_.abreFiltro) contexto_.abreFiltro();
    });
    limpar();
}

void TFoDesenhoCampos::showEvent(QShowEvent* e) {
    JanelaDesenho::showEvent(e);
    // Each show the program triggers starts from an empty title and an empty choice.
    if (!e->spontaneous()) limpar();
}

void TFoDesenhoCampos::limpar() {
    titulo_->clear();
    selecionados_->clear();
    disponiveis_->clear();
    for (const auto& c : reports::laih25::campos()) disponiveis_->addItem(qs(std::string(c.legenda)));
    atualizaBotoes();
}

void TFoDesenhoCampos::executar() {
    // With no competência in the context, Executar does nothing and the window stays open.
    if (contexto_.cmpt.empty()) return;
    std::vector<std::string> legendas;
    for (int i = 0; i < selecionados_->count(); ++i) legendas.push_back(ss(selecionados_->item(i)->text()));
    // The captions themselves are stored, not codes. No search field is handed to grava, where the
    // procedures window passes its own.
    grava(legendas, nullptr);
}

} // namespace zav::app
