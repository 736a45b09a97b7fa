/*
 * Builds the advanced-filter dialog over a reports::TDMFiltroAv and copies values between that
 * model's form and the widgets. The constructor opens the filter for the calling report and the
 * list's competência, builds the grouped widgets, then mostra copies the form into them. OK runs
 * recolhe, which copies widgets back into the form, and asks the model to accept it for the open
 * competência; the dialog closes only on acceptance. Limpar resets the model and shows it again.
 * Widgets are found by object name, so the names set in buildWindow must match the names used in
 * mostra and recolhe.
 */
#include "reports/filtro_av_window.hpp"

#include "common/app_hooks.hpp"
#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/filter_model.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>
#include <span>

namespace zav::app {

namespace {

using reports::CodeItem;
using reports::Opcao;

// The string is built from pointer and size, so the view need not be null-terminated.
QString u8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A group box whose rows are a caption and one or more controls.
class Grupo {
public:
    // Column 0 holds captions and column 1 the controls, and only column 1 stretches. Grupo itself
    // is a short-lived helper; its widgets live on because they are parented to box, which is
    // parented to the dialog.
    Grupo(QWidget* parent, const char* title, const char* name) : box(new QGroupBox(QString::fromUtf8(title), parent)) {
        box->setObjectName(QString::fromUtf8(name));
        grid_ = new QGridLayout(box);
        grid_->setColumnStretch(1, 1);
    }
    // A caption (with its accelerator) over the first control of the row.
    void linha(const char* caption, QWidget* first, QWidget* second = nullptr, const char* between = nullptr) {
        auto* l = new QLabel(QString::fromUtf8(caption), box);
        // The buddy makes the caption's & accelerator move focus to the first control.
        l->setBuddy(first);
        grid_->addWidget(l, row_, 0);
        // Only texto with a character count caps a field's maximum width, which is what the test
        // below checks.
        if (!second) {
            // Short fields keep to the left; lists and long texts take the whole column.
            if (first->maximumWidth() < QWIDGETSIZE_MAX)
                grid_->addWidget(first, row_, 1, Qt::AlignLeft);
            else
                grid_->addWidget(first, row_, 1);
        } else {
            // A range: the two bounds side by side.
            auto* range = new QHBoxLayout;
            range->addWidget(first);
            range->addWidget(new QLabel(QString::fromUtf8(between), box));
            range->addWidget(second);
            range->addStretch();
            grid_->addLayout(range, row_, 1);
        }
        // row_ advances so each call appends a row below the previous one.
        ++row_;
    }
    // A field followed by a note on how it is matched.
    void linhaComNota(const char* caption, QWidget* field, const char* nota) {
        auto* l = new QLabel(QString::fromUtf8(caption), box);
        l->setBuddy(field);
        grid_->addWidget(l, row_, 0);
        auto* h = new QHBoxLayout;
        h->addWidget(field);
        auto* n = new QLabel(QString::fromUtf8(nota), box);
        // The note is named after its field with a "Nota" suffix, for example edtMunicipioNota.
        n->setObjectName(field->objectName() + QStringLiteral("Nota"));
        n->setStyleSheet(QStringLiteral("color: #555555;"));
        h->addWidget(n);
        // The stretch follows only a width-capped field, so the note sits right beside it; an
        // uncapped field takes the spare width itself.
        if (field->maximumWidth() < QWIDGETSIZE_MAX) h->addStretch();
        grid_->addLayout(h, row_, 1);
        ++row_;
    }
    QGroupBox* box;

private:
    QGridLayout* grid_;
    int row_ = 0;
};

// The combo's index equals the option's index in opcoes, and mostra and recolhe store that index
// as a plain int in the form.
QComboBox* fixa(QWidget* parent, const char* name, std::span<const Opcao> opcoes) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    for (const auto& o : opcoes) c->addItem(u8(o.texto));
    return c;
}

// maxLength 0 leaves the length uncapped. chars caps the width at the advance of chars + 2 zero
// digits plus 12 pixels; for example, 8 measures "0000000000".
QLineEdit* texto(QWidget* parent, const char* name, int maxLength = 0, int chars = 0) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    if (chars > 0) e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QString(chars + 2, QChar('0'))) + 12);
    return e;
}

// A code list into a combo box: first the program's own "TODOS" entry (no restriction, no
// code), then the rows, descriptions shown and codes kept beside them; the entry in force
// stands on it. An entry in force that the month's list lacks still shows, after "TODOS".
void preenche(QComboBox* c, const std::vector<CodeItem>& items, const std::optional<CodeItem>& atual) {
    c->clear();
    c->addItem(u8(reports::kTodosCodigo));
    if (atual && !reports::procuraCodigo(items, atual->code))
        c->addItem(QString::fromStdString(atual->descricao), QString::fromStdString(atual->code));
    for (const auto& i : items) c->addItem(QString::fromStdString(i.descricao), QString::fromStdString(i.code));
    const int k = atual ? c->findData(QString::fromStdString(atual->code)) : 0;
    c->setCurrentIndex(k >= 0 ? k : 0);
}

// The chosen row; nothing on "TODOS", the one entry without a code.
std::optional<CodeItem> lido(const QComboBox* c) {
    const QVariant code = c->currentData();
    if (c->currentIndex() < 0 || !code.isValid()) return std::nullopt;
    // The stored description is the text shown, paired with the code kept as item data.
    return CodeItem{code.toString().toStdString(), c->currentText().toStdString()};
}

} // namespace

TFoFiltroAv::TFoFiltroAv(reports::TDMFiltroAv& filtro, const reports::TDMFiltroRelatorio& listas,
                         const std::string& relatorioOrigem, const std::string& cmptAberta, QWidget* parent)
    : QDialog(parent), filtro_(filtro), listas_(listas), cmptAberta_(cmptAberta) {
    setObjectName(QStringLiteral("TFoFiltroAv"));
    setWindowTitle(QString::fromUtf8("Filtro Avançado"));
    // The filter must be opened before buildWindow, which reads outrosVisivel, and before mostra,
    // which reads the form and the lists. filtro_ and listas_ are references, so both must outlive
    // the dialog.
    filtro_.abre(relatorioOrigem, listas_.RelCMPT());
    buildWindow();
    mostra();
}

TFoFiltroAv::~TFoFiltroAv() = default;

void TFoFiltroAv::buildWindow() {
    // Left column: the AIH, the request and the patient.
    Grupo aih(this, " AIH ", "gbAIH");
    aih.linha("&Situacao", fixa(aih.box, "cbxSituacao", reports::opcoesSituacao()));
    aih.linha("Contrato", fixa(aih.box, "cbxContrato", reports::opcoesContrato()));
    // These three combos start empty; mostra fills them from the month's code lists. The minimum
    // of 24 characters keeps their width from depending on the longest description.
    for (auto [caption, name] : {std::pair{"Tipo FAEC", "cbxTipoFaec"}, std::pair{"Complexidade", "cbxComplexidade"},
                                 std::pair{"Financiamento", "cbxFinanciamento"}}) {
        auto* c = new QComboBox(aih.box);
        c->setObjectName(QString::fromUtf8(name));
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(24);
        aih.linha(caption, c);
    }

    Grupo sol(this, " Solicitação ", "gbSolicitacao");
    sol.linha("CPF So&licitante", texto(sol.box, "edtCPFSolicitante", 11, 11));
    sol.linha("CPF Responsavel", texto(sol.box, "edtCPFResponsavel", 11, 11));
    sol.linha("Procedimento Principal", texto(sol.box, "edtProcPrincipal", 10, 10));

    Grupo pac(this, " Paciente ", "gbPaciente");
    pac.linha("&UF", fixa(pac.box, "cbxUF", reports::opcoesUF()));
    // The maximum length comes from reports::kMaxMunicipio, while the width fits 7 characters.
    auto* mun = texto(pac.box, "edtMunicipio", static_cast<int>(reports::kMaxMunicipio), 7);
    mun->setToolTip(QString::fromUtf8("Informe o código IBGE do município"));
    pac.linhaComNota("Municipio", mun, "início do código");
    auto* nac = new QComboBox(pac.box);
    nac->setObjectName(QStringLiteral("cbxNacionalidade"));
    nac->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    nac->setMinimumContentsLength(24);
    pac.linha("Nacionalidade", nac);
    pac.linha("Sexo", fixa(pac.box, "cbxSexo", reports::opcoesSexo()));
    // Created one after the other: the order of creation is the tab order.
    auto* idadeDe = texto(pac.box, "edtIdadeDe", 3, 3);
    // "a" is the text shown between the two bounds of the range.
    auto* idadeAte = texto(pac.box, "edtIdadeAte", 3, 3);
    pac.linha("Idade", idadeDe, idadeAte, "a");
    // With no character count the name field is uncapped, so it takes the whole column and its
    // note follows with no stretch.
    pac.linhaComNota("Nome Paciente", texto(pac.box, "edtNomePaciente", static_cast<int>(reports::kMaxNome)),
                     "parte do nome");

    // Right column: the admission, the births and, for the AIH mirror, the other entries.
    Grupo inte(this, " Internação ", "gbInternacao");
    auto* carater = fixa(inte.box, "cbxCarater", reports::opcoesCarater());
    carater->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    carater->setMinimumContentsLength(24);
    inte.linha("Ca&rater", carater);
    inte.linha("Especialidade", fixa(inte.box, "cbxEspecialidade", reports::opcoesEspecialidade()));
    inte.linhaComNota("Diag Principal (CID)",
                      texto(inte.box, "edtDiagPrincipal", static_cast<int>(reports::kMaxDiagnostico), 6),
                      "início do código");
    auto* motSaida = new QComboBox(inte.box);
    motSaida->setObjectName(QStringLiteral("cbxMotivoSaida"));
    motSaida->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    motSaida->setMinimumContentsLength(24);
    inte.linha("Motivo Saida", motSaida);
    auto* dtIntDe = texto(inte.box, "edtDtInternacaoDe", 8, 8);
    dtIntDe->setToolTip(QStringLiteral("formato ddmmaaaa"));
    auto* dtIntAte = texto(inte.box, "edtDtInternacaoAte", 8, 8);
    inte.linha("Data Internação (DDMMAAAA)", dtIntDe, dtIntAte, "a ");
    auto* dtSaiDe = texto(inte.box, "edtDtSaidaDe", 8, 8);
    auto* dtSaiAte = texto(inte.box, "edtDtSaidaAte", 8, 8);
    inte.linha("Data Saida (DDMMAAAA)", dtSaiDe, dtSaiAte, "a ");

    Grupo nasc(this, " Nascidos ", "gbNascidos");
    // The birth and discharge counts are single-character fields.
    nasc.linha("&Vivos", texto(nasc.box, "edtNascVivos", 1, 1));
    nasc.linha("Mortos", texto(nasc.box, "edtNascMortos", 1, 1));
    nasc.linha("Saídos Alta", texto(nasc.box, "edtSaidosAlta", 1, 1));
    nasc.linha("Saídos Transferêcia", texto(nasc.box, "edtSaidosTransf", 1, 1));
    nasc.linha("Saídos Óbito", texto(nasc.box, "edtSaidosObito", 1, 1));

    Grupo outros(this, "Outros", "gbOutros");
    // No length cap here; only the width is set for 10 characters.
    outros.linha("Proced R&ealizado", texto(outros.box, "edtProcRealizado", 0, 10));
    auto* motRej = new QComboBox(outros.box);
    motRej->setObjectName(QStringLiteral("cbxMotRejeicao"));
    motRej->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    motRej->setMinimumContentsLength(24);
    outros.linha("Mot Rejeicao", motRej);
    // gbOutros_ is kept because recolhe ignores its entries whenever the group is hidden. Its
    // visibility is fixed once, from the model as opened.
    gbOutros_ = outros.box;
    gbOutros_->setVisible(filtro_.outrosVisivel());

    // Shows the model's message after mostra and after each OK.
    lblMensagem_ = new QLabel(this);
    lblMensagem_->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem_->setWordWrap(true);
    lblMensagem_->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));

    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    // OK is the default button; the others have autoDefault off, so Enter never moves to Limpar or
    // Sair when they have focus.
    btnOK_->setDefault(true);
    btnLimpar_ = new QPushButton(QStringLiteral("Lim&par"), this);
    btnLimpar_->setObjectName(QStringLiteral("btnLimpar"));
    btnLimpar_->setAutoDefault(false);
    btnSair_ = new QPushButton(QStringLiteral("Sa&ir"), this);
    btnSair_->setObjectName(QStringLiteral("btnSair"));
    btnSair_->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(aih.box);
    left->addWidget(sol.box);
    left->addWidget(pac.box);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(inte.box);
    right->addWidget(nasc.box);
    right->addWidget(gbOutros_);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnLimpar_);
    buttons->addWidget(btnSair_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(lblMensagem_);
    layout->addLayout(buttons);

    connect(btnOK_, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnLimpar_, &QPushButton::clicked, this, [this] { limpar(); });
    // Sair rejects without running recolhe, so edits that OK did not accept stay out of the form.
    // A reset done by Limpar has already reached the model.
    connect(btnSair_, &QPushButton::clicked, this, [this] { reject(); });
}

QComboBox* TFoFiltroAv::combo(const char* objectName) const {
    // combo and edit are only called with names created in buildWindow, and their results are used
    // without a null check.
    return findChild<QComboBox*>(QString::fromUtf8(objectName));
}

QLineEdit* TFoFiltroAv::edit(const char* objectName) const {
    return findChild<QLineEdit*>(QString::fromUtf8(objectName));
}

void TFoFiltroAv::mostra() {
    const auto& f = filtro_.form;
    // The fixed combos take the form's stored indexes directly.
    combo("cbxSituacao")->setCurrentIndex(f.situacao);
    combo("cbxContrato")->setCurrentIndex(f.contrato);
    combo("cbxUF")->setCurrentIndex(f.uf);
    combo("cbxSexo")->setCurrentIndex(f.sexo);
    combo("cbxCarater")->setCurrentIndex(f.carater);
    combo("cbxEspecialidade")->setCurrentIndex(f.especialidade);

    // The entries hold references into listas_, filtro_ and the form; they are valid only during
    // this call.
    const struct {
        const char* name;
        const std::vector<CodeItem>& items;
        const std::optional<CodeItem>& atual;
    } lookups[] = {{"cbxTipoFaec", listas_.clntFAEC(), f.tipoFaec},
                   {"cbxComplexidade", listas_.clntComplexidade(), f.complexidade},
                   {"cbxFinanciamento", listas_.clntFinanciamento(), f.financiamento},
                   {"cbxNacionalidade", listas_.clntNacionalidade(), f.nacionalidade},
                   {"cbxMotivoSaida", filtro_.motivosSaida(), f.motivoSaida},
                   {"cbxMotRejeicao", filtro_.motivosRejeicao(), f.motRejeicao}};
    for (const auto& l : lookups) preenche(combo(l.name), l.items, l.atual);

    const struct {
        const char* name;
        const std::string& value;
    } texts[] = {{"edtCPFSolicitante", f.cpfSolicitante}, {"edtCPFResponsavel", f.cpfResponsavel},
                 {"edtProcPrincipal", f.procPrincipal},    {"edtMunicipio", f.municipio},
                 {"edtIdadeDe", f.idadeDe},                {"edtIdadeAte", f.idadeAte},
                 {"edtNomePaciente", f.nomePaciente},      {"edtDiagPrincipal", f.diagPrincipal},
                 {"edtDtInternacaoDe", f.dtInternacaoDe},  {"edtDtInternacaoAte", f.dtInternacaoAte},
                 {"edtDtSaidaDe", f.dtSaidaDe},            {"edtDtSaidaAte", f.dtSaidaAte},
                 {"edtNascVivos", f.nascVivos},            {"edtNascMortos", f.nascMortos},
                 {"edtSaidosAlta", f.saidosAlta},          {"edtSaidosTransf", f.saidosTransf},
                 {"edtSaidosObito", f.saidosObito},        {"edtProcRealizado", f.procRealizado}};
    // Text fields receive the form's strings unchanged; mostra does no formatting.
    for (const auto& t : texts) edit(t.name)->setText(QString::fromStdString(t.value));
    lblMensagem_->setText(QString::fromStdString(filtro_.mensagem()));
}

void TFoFiltroAv::recolhe() {
    auto& f = filtro_.form;
    // The fixed combos are read back as plain indexes, the same way mostra wrote them.
    f.situacao = combo("cbxSituacao")->currentIndex();
    f.contrato = combo("cbxContrato")->currentIndex();
    f.uf = combo("cbxUF")->currentIndex();
    f.sexo = combo("cbxSexo")->currentIndex();
    f.carater = combo("cbxCarater")->currentIndex();
    f.especialidade = combo("cbxEspecialidade")->currentIndex();
    f.tipoFaec = lido(combo("cbxTipoFaec"));
    f.complexidade = lido(combo("cbxComplexidade"));
    f.financiamento = lido(combo("cbxFinanciamento"));
    f.nacionalidade = lido(combo("cbxNacionalidade"));
    f.motivoSaida = lido(combo("cbxMotivoSaida"));
    // Entries of a hidden group do not count.
    f.motRejeicao = gbOutros_->isVisibleTo(this) ? lido(combo("cbxMotRejeicao")) : std::nullopt;
    const auto t = [this](const char* name) { return edit(name)->text().toStdString(); };
    f.cpfSolicitante = t("edtCPFSolicitante");
    f.cpfResponsavel = t("edtCPFResponsavel");
    f.procPrincipal = t("edtProcPrincipal");
    f.municipio = t("edtMunicipio");
    f.idadeDe = t("edtIdadeDe");
    f.idadeAte = t("edtIdadeAte");
    f.nomePaciente = t("edtNomePaciente");
    f.diagPrincipal = t("edtDiagPrincipal");
    f.dtInternacaoDe = t("edtDtInternacaoDe");
    f.dtInternacaoAte = t("edtDtInternacaoAte");
    f.dtSaidaDe = t("edtDtSaidaDe");
    f.dtSaidaAte = t("edtDtSaidaAte");
    f.nascVivos = t("edtNascVivos");
    f.nascMortos = t("edtNascMortos");
    f.saidosAlta = t("edtSaidosAlta");
    f.saidosTransf = t("edtSaidosTransf");
    f.saidosObito = t("edtSaidosObito");
    // As with the rejection reason, the performed procedure is cleared when the Outros group is
    // hidden.
    f.procRealizado = gbOutros_->isVisibleTo(this) ? t("edtProcRealizado") : std::string();
}

void TFoFiltroAv::ok() {
    recolhe();
    bool aceito = false;
    try {
        // If the check throws, the error is shown, the dialog stays open and the message label
        // keeps its old text.
        aceito = filtro_.ok(cmptAberta_);
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
        return;
    }
    // The model's message is shown whether or not the form was accepted; a rejected form leaves
    // the dialog open for correction.
    lblMensagem_->setText(QString::fromStdString(filtro_.mensagem()));
    if (aceito) accept();
}

void TFoFiltroAv::limpar() {
    // The model is reset first, then mostra repaints every widget from the cleared form.
    filtro_.limpafiltro();
    mostra();
}

} // namespace zav::app
