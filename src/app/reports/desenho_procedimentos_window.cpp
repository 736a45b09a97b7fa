#include "reports/desenho_procedimentos_window.hpp"

#include "common/app_hooks.hpp"
#include "db/session.hpp"
#include "reports/laih24/busca_procedimentos.hpp"
#include "reports/laih28/cid_configuravel.hpp"

#include <QComboBox>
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

QListWidget* novaLista(const char* nome, QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(nome));
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setSortingEnabled(true);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return l;
}

// What differs between the families this window serves: the class, the caption, the lists'
// captions and the characters of an item that are its code.
struct Textos {
    const char* classe;
    const char* titulo;
    const char* disponiveis;
    const char* selecionados;
    int codigo;
};

const Textos& textosDe(def::Familia f) {
    static const Textos laih24{"TFoLAIH24", "Seleção de Procedimentos para Relatório", "Procedimentos Disponíveis ",
                               "Procedimentos Selecionados", 10};
    static const Textos laih26{"TFoLAIH26", "Seleção de Procedimentos", "Procedimentos Disponíveis ",
                               "Procedimentos Selecionados", 10};
    static const Textos laih28{"TFoLAIH28", "Seleção de CIDs", "CIDs Disponíveis ", "CIDs Selecionados", 4};
    return f == def::Familia::Laih28 ? laih28 : f == def::Familia::Laih26 ? laih26 : laih24;
}

QPushButton* botao(const QString& texto, const char* nome, QWidget* parent) {
    auto* b = new QPushButton(texto, parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFoDesenhoProcedimentos::TFoDesenhoProcedimentos(const ContextoDesenho& contexto, QWidget* parent)
    : JanelaDesenho(parent), contexto_(contexto) {
    const Textos& t = textosDe(contexto_.familia);
    setObjectName(QString::fromLatin1(t.classe));
    setWindowTitle(QString::fromUtf8(t.titulo));
    // The CID window may be resized; the procedure windows keep their size.
    if (contexto_.familia == def::Familia::Laih28) resize(860, 560);
    else setFixedSize(860, 560);

    auto* lblModo = new QLabel(QString::fromUtf8("Modo de Seleção"), this);
    modo_ = new QComboBox(this);
    modo_->setObjectName(QStringLiteral("cbModo"));
    modo_->addItems({QString::fromUtf8("Código"), QStringLiteral("Nome")});
    lblModo->setBuddy(modo_);
    auto* lblConteudo = new QLabel(QString::fromUtf8("Conteúdo"), this);
    conteudo_ = new QLineEdit(this);
    conteudo_->setObjectName(QStringLiteral("edConteudo"));
    lblConteudo->setBuddy(conteudo_);

    auto* lblDisp = new QLabel(QString::fromUtf8(t.disponiveis), this);
    disponiveis_ = novaLista("lbDisponiveis", this);
    lblDisp->setBuddy(disponiveis_);
    auto* lblSel = new QLabel(QString::fromUtf8(t.selecionados), this);
    selecionados_ = novaLista("lbSelecionados", this);
    lblSel->setBuddy(selecionados_);

    incluir_ = botao(QStringLiteral(">"), "btnIncluir", this);
    incluirTodos_ = botao(QStringLiteral(">>"), "btnIncluirTodos", this);
    excluir_ = botao(QStringLiteral("<"), "btnExcluir", this);
    excluirTodos_ = botao(QStringLiteral("<<"), "btnExcluirTodos", this);
    limpar_ = botao(QString::fromUtf8("Limpar Seleção"), "btnLimpar", this);

    auto* lblTitulo = new QLabel(QString::fromUtf8("Título do Relatório"), this);
    titulo_ = new QLineEdit(this);
    titulo_->setObjectName(QStringLiteral("edTitulo"));
    // The column holds 80 characters: the box takes no more.
    titulo_->setMaxLength(static_cast<int>(def::kTamanhoTitulo));
    lblTitulo->setBuddy(titulo_);

    executar_ = new QPushButton(QStringLiteral("&Executar"), this);
    executar_->setObjectName(QStringLiteral("btnExecutar"));
    executar_->setDefault(true);
    sair_ = botao(QStringLiteral("&Sair"), "btnSair", this);

    auto* busca = new QHBoxLayout;
    busca->addWidget(lblModo);
    busca->addWidget(modo_);
    busca->addSpacing(16);
    busca->addWidget(lblConteudo);
    busca->addWidget(conteudo_, 1);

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
    botoes->addWidget(limpar_);
    botoes->addStretch();
    botoes->addWidget(executar_);
    botoes->addWidget(sair_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(busca);
    layout->addLayout(listas, 1);
    layout->addLayout(tituloLinha);
    layout->addLayout(botoes);

    connect(modo_, &QComboBox::currentIndexChanged, this, [this](int) { limpar(); });
    connect(conteudo_, &QLineEdit::textChanged, this, [this] { procura(); });
    connect(incluir_, &QPushButton::clicked, this, [this] { move(disponiveis_, selecionados_, false); });
    connect(incluirTodos_, &QPushButton::clicked, this, [this] { move(disponiveis_, selecionados_, true); });
    connect(excluir_, &QPushButton::clicked, this, [this] { move(selecionados_, disponiveis_, false); });
    connect(excluirTodos_, &QPushButton::clicked, this, [this] { move(selecionados_, disponiveis_, true); });
    connect(limpar_, &QPushButton::clicked, this, [this] { limpar(); });
    connect(executar_, &QPushButton::clicked, this, [this] { executar(); });
    connect(sair_, &QPushButton::clicked, this, [this] { reject(); });
    atualizaBotoes();
}

void TFoDesenhoProcedimentos::showEvent(QShowEvent* e) {
    JanelaDesenho::showEvent(e);
    if (!e->spontaneous()) limpar();
}

void TFoDesenhoProcedimentos::limpar() {
    const QSignalBlocker bloqueio(conteudo_);
    conteudo_->clear();
    titulo_->clear();
    disponiveis_->clear();
    selecionados_->clear();
    atualizaBotoes();
    conteudo_->setFocus();
}

void TFoDesenhoProcedimentos::procura() {
    if (conteudo_->text().trimmed().isEmpty()) {
        // An empty search empties the choice as well.
        titulo_->clear();
        disponiveis_->clear();
        selecionados_->clear();
        atualizaBotoes();
        return;
    }
    disponiveis_->clear();
    try {
        const bool porNome = modo_->currentIndex() == 1;
        if (contexto_.familia == def::Familia::Laih28) {
            // The CID table is searched whatever month the codes are valid in.
            const auto modo = porNome ? reports::laih28::ModoBusca::Nome : reports::laih28::ModoBusca::Codigo;
            for (const auto& item : reports::laih28::buscaCids(contexto_.session->transaction(), modo, ss(conteudo_->text())))
                disponiveis_->addItem(qs(item));
            contexto_.session->commit();
        } else {
            const auto modo = porNome ? reports::laih24::ModoBusca::Nome : reports::laih24::ModoBusca::Codigo;
            for (const auto& p : reports::laih24::procuraProcedimentos(*contexto_.session, contexto_.familia, modo,
                                                                       ss(conteudo_->text()), contexto_.cmpt))
                disponiveis_->addItem(qs(p.item()));
        }
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
    atualizaBotoes();
}

void TFoDesenhoProcedimentos::move(QListWidget* de, QListWidget* para, bool todos) {
    moveItens(de, para, todos);
    atualizaBotoes();
}

void TFoDesenhoProcedimentos::atualizaBotoes() {
    incluir_->setEnabled(disponiveis_->count() > 0);
    incluirTodos_->setEnabled(disponiveis_->count() > 0);
    excluir_->setEnabled(selecionados_->count() > 0);
    excluirTodos_->setEnabled(selecionados_->count() > 0);
}

void TFoDesenhoProcedimentos::executar() {
    if (contexto_.cmpt.empty()) return;
    std::vector<std::string> codigos;
    const int n = textosDe(contexto_.familia).codigo;
    for (int i = 0; i < selecionados_->count(); ++i) codigos.push_back(ss(selecionados_->item(i)->text().left(n)));
    try {
        def::gravar(*contexto_.session, contexto_.familia, ss(titulo_->text()), codigos);
    } catch (const def::ErroDefinicao& e) {
        hooks().information(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
        (e.campo() == def::ErroDefinicao::Campo::Titulo ? static_cast<QWidget*>(titulo_) : conteudo_)->setFocus();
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
