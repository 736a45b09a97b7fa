#include "reports/desenho_campos_window.hpp"

#include "common/app_hooks.hpp"
#include "reports/laih25/campos.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zav::app {

namespace {

namespace def = reports::definicoes;

QListWidget* novaLista(const char* nome, bool ordenada, QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(nome));
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setSortingEnabled(ordenada);
    return l;
}

QPushButton* botao(const QString& texto, const char* nome, QWidget* parent) {
    auto* b = new QPushButton(texto, parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFoDesenhoCampos::TFoDesenhoCampos(const ContextoDesenho& contexto, QWidget* parent)
    : JanelaDesenho(parent), contexto_(contexto) {
    setObjectName(QStringLiteral("TFoLAIH25"));
    setWindowTitle(QString::fromUtf8("Seleção de Colunas para Relatório"));
    setFixedSize(760, 560);

    auto* lblDisp = new QLabel(QString::fromUtf8("Campos  Disponíveis "), this);
    disponiveis_ = novaLista("lbDisponiveis", true, this);
    lblDisp->setBuddy(disponiveis_);
    // The chosen fields print in the order they were added.
    auto* lblSel = new QLabel(QString::fromUtf8("Campos Selecionados"), this);
    selecionados_ = novaLista("lbSelecionados", false, this);
    lblSel->setBuddy(selecionados_);

    incluir_ = botao(QStringLiteral(">"), "btnIncluir", this);
    incluirTodos_ = botao(QStringLiteral(">>"), "btnIncluirTodos", this);
    excluir_ = botao(QStringLiteral("<"), "btnExcluir", this);
    excluirTodos_ = botao(QStringLiteral("<<"), "btnExcluirTodos", this);

    auto* lblTitulo = new QLabel(QString::fromUtf8("Título do Relatório"), this);
    titulo_ = new QLineEdit(this);
    titulo_->setObjectName(QStringLiteral("edTitulo"));
    titulo_->setMaxLength(static_cast<int>(def::kTamanhoTitulo));
    lblTitulo->setBuddy(titulo_);

    filtrar_ = botao(QStringLiteral("&Filtrar"), "btnFiltrar", this);
    filtrar_->setVisible(static_cast<bool>(contexto_.abreFiltro));
    executar_ = new QPushButton(QStringLiteral("&Executar"), this);
    executar_->setObjectName(QStringLiteral("btnExecutar"));
    executar_->setDefault(true);
    sair_ = botao(QStringLiteral("&Sair"), "btnSair", this);

    auto* setas = new QVBoxLayout;
    setas->addStretch();
    for (auto* b : {incluir_, incluirTodos_, excluir_, excluirTodos_}) {
        b->setFixedWidth(44);
        setas->addWidget(b);
    }
    setas->addStretch();

    auto* listas = new QGridLayout;
    listas->addWidget(lblDisp, 0, 0);
    listas->addWidget(lblSel, 0, 2);
    listas->addWidget(disponiveis_, 1, 0);
    listas->addLayout(setas, 1, 1);
    listas->addWidget(selecionados_, 1, 2);
    listas->setColumnStretch(0, 1);
    listas->setColumnStretch(2, 1);

    auto* tituloLinha = new QHBoxLayout;
    tituloLinha->addWidget(lblTitulo);
    tituloLinha->addWidget(titulo_, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(filtrar_);
    botoes->addStretch();
    botoes->addWidget(executar_);
    botoes->addWidget(sair_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(listas, 1);
    layout->addLayout(tituloLinha);
    layout->addLayout(botoes);

    connect(incluir_, &QPushButton::clicked, this, [this] { move(disponiveis_, selecionados_, false); });
    connect(incluirTodos_, &QPushButton::clicked, this, [this] { move(disponiveis_, selecionados_, true); });
    connect(excluir_, &QPushButton::clicked, this, [this] { move(selecionados_, disponiveis_, false); });
    connect(excluirTodos_, &QPushButton::clicked, this, [this] { move(selecionados_, disponiveis_, true); });
    connect(filtrar_, &QPushButton::clicked, this, [this] {
        if (contexto_.abreFiltro) contexto_.abreFiltro();
    });
    connect(executar_, &QPushButton::clicked, this, [this] { executar(); });
    connect(sair_, &QPushButton::clicked, this, [this] { reject(); });
    limpar();
}

void TFoDesenhoCampos::showEvent(QShowEvent* e) {
    JanelaDesenho::showEvent(e);
    if (!e->spontaneous()) limpar();
}

void TFoDesenhoCampos::limpar() {
    titulo_->clear();
    selecionados_->clear();
    disponiveis_->clear();
    for (const auto& c : reports::laih25::campos()) disponiveis_->addItem(qs(std::string(c.legenda)));
    atualizaBotoes();
}

void TFoDesenhoCampos::move(QListWidget* de, QListWidget* para, bool todos) {
    moveItens(de, para, todos);
    atualizaBotoes();
}

void TFoDesenhoCampos::atualizaBotoes() {
    incluir_->setEnabled(disponiveis_->count() > 0);
    incluirTodos_->setEnabled(disponiveis_->count() > 0);
    excluir_->setEnabled(selecionados_->count() > 0);
    excluirTodos_->setEnabled(selecionados_->count() > 0);
}

void TFoDesenhoCampos::executar() {
    if (contexto_.cmpt.empty()) return;
    std::vector<std::string> legendas;
    for (int i = 0; i < selecionados_->count(); ++i) legendas.push_back(ss(selecionados_->item(i)->text()));
    try {
        def::gravar(*contexto_.session, def::Familia::Laih25, ss(titulo_->text()), legendas);
    } catch (const def::ErroDefinicao& e) {
        hooks().information(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
        if (e.campo() == def::ErroDefinicao::Campo::Titulo) titulo_->setFocus();
        return;
    } catch (const std::exception& e) {
        hooks().error(this, QString::fromUtf8("Erro ao inserir registro na TB_RELATORIO ") + QString::fromUtf8(e.what()),
                      QString::fromUtf8(kAppTitle));
        return;
    }
    tituloGravado_ = def::normalizarTitulo(ss(titulo_->text()));
    accept();
}

} // namespace zav::app
