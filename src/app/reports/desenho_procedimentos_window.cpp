/*
 * Builds the code-list design window for LAIH24, LAIH26 and LAIH28 on JanelaDesenho, with each
 * family's captions and code length taken from textosDe. Each edit of the search text reruns
 * procura. procura replaces the available list with the CID search for LAIH28 or the procedure
 * search otherwise, by code or by name according to the mode combo, and keeps the chosen list.
 * Changing the mode, pressing Limpar Seleção or showing the window clears everything through
 * limpar. executar keeps only the leading code characters of each chosen row and passes them to
 * grava.
 */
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

// What differs between the families this window serves: the class, the caption, the lists'
// captions and the characters of an item that are its code.
struct Textos {
    const char* classe;
    const char* titulo;
    const char* disponiveis;
    const char* selecionados;
    // How many leading characters of a list row are stored as its code: 10 for the procedure
    // families, 4 for CIDs.
    int codigo;
};

const Textos& textosDe(def::Familia f) {
    static const Textos laih24{"TFoLAIH24", "Seleção de Procedimentos para Relatório", "Procedimentos Disponíveis ",
                               "Procedimentos Selecionados", 10};
    static const Textos laih26{"TFoLAIH26", "Seleção de Procedimentos", "Procedimentos Disponíveis ",
                               "Procedimentos Selecionados", 10};
    static const Textos laih28{"TFoLAIH28", "Seleção de CIDs", "CIDs Disponíveis ", "CIDs Selecionados", 4};
    // Any family other than Laih28 or Laih26 gets the LAIH24 texts.
    return f == def::Familia::Laih28 ? laih28 : f == def::Familia::Laih26 ? laih26 : laih24;
}

} // namespace

TFoDesenhoProcedimentos::TFoDesenhoProcedimentos(const ContextoDesenho& contexto, QWidget* parent)
    : JanelaDesenho(contexto, parent) {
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

    auto* listas = criaListas(QString::fromUtf8(t.disponiveis), QString::fromUtf8(t.selecionados), true);
    limpar_ = botao(QString::fromUtf8("Limpar Seleção"), "btnLimpar");
    auto* tituloLinha = criaTitulo();
    criaExecutarSair();

    auto* busca = new QHBoxLayout;
    busca->addWidget(lblModo);
    busca->addWidget(modo_);
    busca->addSpacing(16);
    busca->addWidget(lblConteudo);
    busca->addWidget(conteudo_, 1);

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

    // Switching between code and name clears the search and both lists, since the found rows came
    // from the other mode.
    connect(modo_, &QComboBox::currentIndexChanged, this, [this](int) { limpar(); });
    // Every edit of the search text runs a new search.
    connect(conteudo_, &QLineEdit::textChanged, this, [this] { procura(); });
    connect(limpar_, &QPushButton::clicked, this, [this] { limpar(); });
    atualizaBotoes();
}

void TFoDesenhoProcedimentos::showEvent(QShowEvent* e) {
    JanelaDesenho::showEvent(e);
    if (!e->spontaneous()) limpar();
}

void TFoDesenhoProcedimentos::limpar() {
    // Signals are blocked so clearing the search text does not emit textChanged and run procura in
    // the middle of the reset.
    const QSignalBlocker bloqueio(conteudo_);
    conteudo_->clear();
    titulo_->clear();
    disponiveis_->clear();
    selecionados_->clear();
    atualizaBotoes();
    conteudo_->setFocus();
}

void TFoDesenhoProcedimentos::procura() {
    // Text made only of spaces counts as empty.
    if (conteudo_->text().trimmed().isEmpty()) {
        // An empty search empties the choice as well.
        titulo_->clear();
        disponiveis_->clear();
        selecionados_->clear();
        atualizaBotoes();
        return;
    }
    // Only the available list is replaced, so rows already chosen stay chosen across searches.
    disponiveis_->clear();
    try {
        const bool porNome = modo_->currentIndex() == 1;
        if (contexto_.familia == def::Familia::Laih28) {
            // The CID table is searched whatever month the codes are valid in.
            const auto modo = porNome ? reports::laih28::ModoBusca::Nome : reports::laih28::ModoBusca::Codigo;
            // The CID search runs on the session's transaction, which is committed once the rows
            // are in the list.
            for (const auto& item : reports::laih28::buscaCids(contexto_.session->transaction(), modo, ss(conteudo_->text())))
                disponiveis_->addItem(qs(item));
            contexto_.session->commit();
        } else {
            const auto modo = porNome ? reports::laih24::ModoBusca::Nome : reports::laih24::ModoBusca::Codigo;
            // Unlike the CID search, the procedure search is given the context's competência.
            for (const auto& p : reports::laih24::procuraProcedimentos(*contexto_.session, contexto_.familia, modo,
                                                                       ss(conteudo_->text()), contexto_.cmpt))
                disponiveis_->addItem(qs(p.item()));
        }
    } catch (const std::exception& ex) {
        // A failed search shows its message. The available list keeps whatever was added before
        // the exception.
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
    atualizaBotoes();
}

void TFoDesenhoProcedimentos::executar() {
    if (contexto_.cmpt.empty()) return;
    std::vector<std::string> codigos;
    const int n = textosDe(contexto_.familia).codigo;
    // left(n) keeps the first n characters of each chosen row, for example 4 for a CID row. The
    // codes are stored in the chosen list's order.
    for (int i = 0; i < selecionados_->count(); ++i) codigos.push_back(ss(selecionados_->item(i)->text().left(n)));
    grava(codigos, conteudo_);
}

} // namespace zav::app
