/*
 * Provides the selection window of a report: grids over the filter model's manager, municipality
 * and hospital lists, the competência box, the level radios, the options the report's definition
 * declares, and a worker thread that runs the report. The filter model (amb_.filtro) holds the
 * state. User choices are written into it through moveTo, setNivel, setRelCMPT and typeAhead. Its
 * onChanged calls atualiza, which reads it back into the controls with sincronizando_ set so those
 * reads are not written back. showEvent installs onChanged and prepares the filter; done and the
 * destructor remove it. imprimir copies what the run needs and starts a QThread with its own
 * session. terminou, reached through the thread's finished signal, shows the error, the empty
 * message or the preview, then unlocks the window.
 */
#include "reports/relatorio_window.hpp"

#include "common/aguardar.hpp"
#include "common/app_hooks.hpp"
#include "common/worker_feed.hpp"
#include "preview/preview_window.hpp"
#include "reports/filter_list_model.hpp"
#include "reports/filtro_av_window.hpp"

#include "db/session.hpp"
#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/registry.hpp"
#include "shell/dates.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <optional>

namespace zav::app {

using reports::FilterList;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The wait panel counts the lines by this many.
constexpr std::int64_t kPassoLinhas = 500;

// Grouped the Brazilian way, e.g. 12500 gives "12.500 linhas".
QString linhas(std::int64_t n) {
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(static_cast<qlonglong>(n)) + QStringLiteral(" linhas");
}

// ", N páginas" prepared so far; nothing before the report told any.
QString paginas(std::int64_t n) {
    // A negative count means no page count has been reported yet. Otherwise n = 1 gives ", 1
    // página" and n = 3 gives ", 3 páginas".
    if (n < 0) return {};
    return QStringLiteral(", ") + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(static_cast<qlonglong>(n)) +
           (n == 1 ? QString::fromUtf8(" página") : QString::fromUtf8(" páginas"));
}

// The name the advanced filter knows the asking report by: the one its definition gives, or its
// code in lower case.
std::string origemFiltro(const reports::ReportDefinition* def, const std::string& code) {
    // Without a definition or its own name, the code is lower-cased, e.g. "LAIH14" gives "laih14".
    if (def && !def->filterOrigin.empty()) return def->filterOrigin;
    std::string o = code;
    for (auto& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return o;
}

} // namespace

// What the worker leaves for the window: the run's result, or the failure's text.
struct TFoRelatorio::Saida {
    // The worker sets one of the two: erro when the run threw, resultado otherwise. terminou
    // checks erro first.
    std::optional<reports::RunResult> resultado;
    std::string erro;
};

// def_ may be null for the whole life of the window. Each use checks it: no options are built, the
// window type falls back to Report, and imprimir does not run.
TFoRelatorio::TFoRelatorio(const reports::CatalogueEntry& entry, AmbienteRelatorios ambiente, QWidget* parent)
    : TFoRelatorio(entry, reports::findDefinition(entry.code), std::move(ambiente), parent) {}

TFoRelatorio::TFoRelatorio(const reports::CatalogueEntry& entry,
                           std::shared_ptr<const reports::ReportDefinition> definition, AmbienteRelatorios ambiente,
                           QWidget* parent)
    : QDialog(parent), entry_(entry), def_(std::move(definition)), amb_(std::move(ambiente)) {
    setObjectName(q(entry_.windowClass));
    setWindowTitle(q(entry_.hint));
    const bool temOpcoes = def_ && !def_->options.empty();
    // Windows with their own options get the larger size, 900x640 instead of 820x600.
    resize(temOpcoes ? 900 : 820, temOpcoes ? 640 : 600);
    auto& f = *amb_.filtro;

    // The lists of the filter model, as grids.
    modeloGestor_ = new FilterListModel(
        {QStringLiteral("Gestor"), QStringLiteral("Nome")}, [&f] { return f.clntGestor().rowCount(); },
        [&f](int r, int c) { return q(c == 0 ? f.clntGestor().row(r).GE_COD_OE : f.clntGestor().row(r).GE_NOME); },
        this);
    modeloMun_ = new FilterListModel(
        {QStringLiteral("Municipio"), QStringLiteral("Nome")}, [&f] { return f.clntMN().rowCount(); },
        [&f](int r, int c) { return q(c == 0 ? f.clntMN().row(r).MUN_COD : f.clntMN().row(r).MUN_NOME); }, this);
    modeloHa_ = new FilterListModel(
        {QStringLiteral("CNES"), QStringLiteral("Estabelecimento")}, [&f] { return f.clntHA().rowCount(); },
        [&f](int r, int c) { return q(c == 0 ? f.clntHA().row(r).HA_CNES : f.clntHA().row(r).HA_RAZAO); }, this);

    auto* lblGestor = new QLabel(QStringLiteral("&Gestor:"), this);
    gradeGestor_ = novaGrade("DBGridGestor", modeloGestor_, false);
    lblGestor->setBuddy(gradeGestor_);
    auto* lblMun = new QLabel(QStringLiteral("&Município:"), this);
    gradeMun_ = novaGrade("DBGridMunicipio", modeloMun_, false);
    lblMun->setBuddy(gradeMun_);
    auto* lblHa = new QLabel(QStringLiteral("&Estabelecimento:"), this);
    gradeHa_ = novaGrade("DBGridHospital", modeloHa_, false);
    lblHa->setBuddy(gradeHa_);

    auto* lblCmpt = new QLabel(QString::fromUtf8("&Competência:"), this);
    cmpt_ = new QComboBox(this);
    cmpt_->setObjectName(QStringLiteral("DBLookupComboBoxCMPT"));
    lblCmpt->setBuddy(cmpt_);
    // A report without a competência reads the list's current row only for its header.
    lblCmpt->setVisible(entry_.offers('C'));
    cmpt_->setVisible(entry_.offers('C'));

    // Shown only for reports that offer the advanced filter ('F').
    filtrar_ = new QPushButton(QStringLiteral("&Filtrar"), this);
    filtrar_->setObjectName(QStringLiteral("btnFiltrar"));
    filtrar_->setVisible(entry_.offers('F'));
    imprimir_ = new QPushButton(QStringLiteral("&Imprimir"), this);
    imprimir_->setObjectName(QStringLiteral("btnImprimir"));
    // "Imprimir" is the default button and the others are not auto-default, so Enter prints
    // whichever of them has the focus.
    imprimir_->setDefault(true);
    imprimir_->setAutoDefault(true);
    sair_ = new QPushButton(QStringLiteral("&Sair"), this);
    sair_->setObjectName(QStringLiteral("btnSair"));
    sair_->setAutoDefault(false);
    filtrar_->setAutoDefault(false);

    auto* grids = new QVBoxLayout;
    grids->addWidget(lblGestor);
    grids->addWidget(gradeGestor_, 2);
    grids->addWidget(lblMun);
    grids->addWidget(gradeMun_, 3);
    grids->addWidget(lblHa);
    grids->addWidget(gradeHa_, 3);
    // The lists the report's selection has: a report read by manager alone shows no municipality
    // or hospital to choose.
    lblMun->setVisible(entry_.offers('M'));
    gradeMun_->setVisible(entry_.offers('M'));
    lblHa->setVisible(entry_.offers('H'));
    gradeHa_->setVisible(entry_.offers('H'));

    auto* side = side_ = new QVBoxLayout;
    side->addWidget(lblCmpt);
    side->addWidget(cmpt_);
    side->addSpacing(12);

    // The level radios exist only for 'R' reports. A click writes the level into the filter model;
    // atualiza later reads the enabled and checked states back from radios().
    if (entry_.offers('R')) {
        auto* grupo = new QGroupBox(QStringLiteral("Nível"), this);
        rdGestor_ = new QRadioButton(QStringLiteral("Gestor"), grupo);
        rdGestor_->setObjectName(QStringLiteral("rdbtPorEstado"));
        rdMun_ = new QRadioButton(QStringLiteral("Municipio"), grupo);
        rdMun_->setObjectName(QStringLiteral("rdbtPorMunicipio"));
        rdHa_ = new QRadioButton(QStringLiteral("Estabelecimento"), grupo);
        rdHa_->setObjectName(QStringLiteral("rdbtPorEstabelecimento"));
        auto* gl = new QVBoxLayout(grupo);
        gl->addWidget(rdGestor_);
        gl->addWidget(rdMun_);
        gl->addWidget(rdHa_);
        side->addWidget(grupo);
        const std::pair<QRadioButton*, reports::Nivel> botoes[] = {
            {rdGestor_, reports::Nivel::Gestor},
            {rdMun_, reports::Nivel::Municipio},
            {rdHa_, reports::Nivel::Estabelecimento}};
        for (const auto& [b, nivel] : botoes)
            connect(b, &QRadioButton::clicked, this, [this, nivel] {
                if (!sincronizando_) amb_.filtro->setNivel(nivel);
            });
    }

    // The report's own options, as its definition declares them: tick boxes, text boxes and the
    // grid of AIHs whose marked rows are the option's values.
    QList<QWidget*> ordemOpcoes;
    for (const auto& o : def_ ? def_->options : std::vector<reports::ReportOption>{}) {
        if (o.answersQuestion) continue;  // the window asks the question itself
        QWidget* w = nullptr;
        if (o.kind == reports::OptionKind::Flag) {
            w = new QCheckBox(q(o.label), this);
            side->addWidget(w);
        } else if (o.kind == reports::OptionKind::Choice) {
            // Radio buttons, the first value chosen.
            auto* grupo = new QGroupBox(q(o.label), this);
            auto* lay = new QVBoxLayout(grupo);
            for (std::size_t i = 0; i < o.choices.size(); ++i) {
                auto* b = new QRadioButton(q(o.choices[i].second), grupo);
                // Each radio carries its value in the "valor" property, which valoresDasOpcoes
                // reads back from the checked one.
                b->setProperty("valor", q(o.choices[i].first));
                b->setChecked(i == 0);
                lay->addWidget(b);
            }
            side->addWidget(grupo);
            w = grupo;
        } else if (o.kind == reports::OptionKind::Text) {
            auto* label = new QLabel(q(o.label), this);
            auto* edit = new QLineEdit(this);
            if (o.maxLength) edit->setMaxLength(static_cast<int>(o.maxLength));
            label->setBuddy(edit);
            // Typing re-evaluates "Filtrar", which is turned off while an option that excludes the
            // advanced filter holds text.
            connect(edit, &QLineEdit::textChanged, this, [this] { atualizaFiltrar(); });
            side->addWidget(label);
            side->addWidget(edit);
            w = edit;
        } else {
            modeloAih_ = new FilterListModel(
                {q(o.label)}, [&f] { return f.clntAIH().rowCount(); },
                [&f](int r, int) { return q(f.clntAIH().row(r).AH_NUM_AIH); }, this);
            gradeAih_ = novaGrade(o.objectName.c_str(), modeloAih_, true);
            side->addWidget(gradeAih_, 1);
            w = gradeAih_;
        }
        // opcoes_ maps the option's key to its control; valoresDasOpcoes and atualizaFiltrar find
        // the controls through it.
        w->setObjectName(q(o.objectName));
        opcoes_[o.key] = w;
        ordemOpcoes << w;
    }
    side->addStretch();

    filtroEmVigor_ = new QLabel(this);
    filtroEmVigor_->setObjectName(QStringLiteral("lblFiltroEmVigor"));
    filtroEmVigor_->setWordWrap(true);
    filtroEmVigor_->setVisible(entry_.offers('F'));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(filtroEmVigor_, 1);
    buttons->addStretch();
    buttons->addWidget(filtrar_);
    buttons->addWidget(imprimir_);
    buttons->addWidget(sair_);

    auto* top = new QHBoxLayout;
    top->addLayout(grids, 3);
    top->addLayout(side, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // Tab order: grids, the report's text boxes and grid, competência, levels, tick boxes, buttons.
    QList<QWidget*> order{gradeGestor_, gradeMun_, gradeHa_};
    for (auto* w : ordemOpcoes)
        if (!qobject_cast<QCheckBox*>(w)) order << w;
    order << cmpt_;
    if (rdGestor_) order << rdGestor_ << rdMun_ << rdHa_;
    for (auto* w : ordemOpcoes)
        if (qobject_cast<QCheckBox*>(w)) order << w;
    order << filtrar_ << imprimir_ << sair_;
    // Each widget is chained to the next, so Tab follows the list above from the grids to "Sair".
    for (int k = 1; k < order.size(); ++k) setTabOrder(order[k - 1], order[k]);

    aguardar_ = std::make_unique<TAguardar>(this);

    // Only a real row (index >= 0) is written, and only outside atualiza's own refill of the box.
    connect(cmpt_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!sincronizando_ && cmpt_->currentIndex() >= 0) amb_.filtro->setRelCMPT(cmpt_->currentText().toStdString());
    });
    connect(imprimir_, &QPushButton::clicked, this, [this] { imprimir(); });
    connect(aguardar_->botaoCancelar(), &QPushButton::clicked, this, [this] { cancelar(); });
    connect(sair_, &QPushButton::clicked, this, [this] { close(); });
    // After the filter window closes, the button's state and the "em vigor" label are both
    // refreshed from the new filter.
    connect(filtrar_, &QPushButton::clicked, this, [this] {
        if (abreFiltro) abreFiltro();
        atualizaFiltrar();
        atualizaFiltroEmVigor();
    });

    // The preview and the filter window are opened only through these std::function members;
    // replacing them changes what a finished run and "Filtrar" open.
    mostraPreview = [this](const reports::PreparedReport& report) {
        TQRPreview preview(report, this);
        preview.exec();
    };
    abreFiltro = [this] {
        // Modal: the filter logic, this window's filter model as the lists, the name the report is
        // known by to the filter, and the open competência.
        TFoFiltroAv w(*amb_.filtroAv, *amb_.filtro, origemFiltro(def_.get(), entry_.code), amb_.cmptAberta, this);
        w.exec();
    };

    // Key presses of every control pass here first, for the grids' type-ahead search.
    for (auto* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

TFoRelatorio::~TFoRelatorio() {
    // A run still under way (the program ending) is stopped and waited for.
    if (worker_) {
        feed_->cancel();
        worker_->wait();
        delete worker_;
    }
    // Stops the filter model from calling atualiza on a window that no longer exists.
    if (amb_.filtro) amb_.filtro->onChanged = nullptr;
}

QTableView* TFoRelatorio::novaGrade(const char* name, FilterListModel* model, bool multi) {
    auto* v = new QTableView(this);
    v->setObjectName(QString::fromLatin1(name));
    v->setModel(model);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    v->verticalHeader()->setVisible(false);
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    v->horizontalHeader()->setStretchLastSection(true);
    // Tab leaves the grid instead of stepping through its cells, so the tab order set in the
    // constructor applies.
    v->setTabKeyNavigation(false);
    v->setAlternatingRowColors(true);
    // The list is told apart by the model pointer, so the model member must already be assigned
    // when this is called; any model other than the three becomes the AIH list.
    const FilterList list = model == modeloGestor_ ? FilterList::Gestor
                            : model == modeloMun_  ? FilterList::Municipio
                            : model == modeloHa_   ? FilterList::Hospital
                                                   : FilterList::Aih;
    // Grid rows count from 0 and the filter model's rows from 1, e.g. clicking grid row 0 moves
    // the list to row 1. Moves made by atualiza are ignored.
    connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, list](const QModelIndex& current, const QModelIndex&) {
                if (!sincronizando_ && current.isValid()) escolheLinha(list, current.row() + 1);
            });
    // Only the multi-select (AIH) grid re-evaluates "Filtrar" when its marks change.
    if (multi)
        connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { atualizaFiltrar(); });
    return v;
}

// Without a definition the window counts as a plain report window.
reports::FilterWindow TFoRelatorio::tipoJanela() const {
    return def_ ? def_->selectionWindow : reports::FilterWindow::Report;
}

QWidget* TFoRelatorio::opcao(const std::string& key) const {
    const auto it = opcoes_.find(key);
    return it == opcoes_.end() ? nullptr : it->second;
}

// Only text boxes are emptied; tick boxes, radios and AIH marks are kept.
void TFoRelatorio::limpaTextos() {
    for (const auto& [key, w] : opcoes_)
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
}

// Tick boxes always give a value, a choice gives its checked radio's "valor", and a text box gives
// its text only when it is non-empty. The AIH grid gives a list only when the filter stands past
// row 1.
reports::OptionValues TFoRelatorio::valoresDasOpcoes() const {
    reports::OptionValues v;
    for (const auto& [key, w] : opcoes_) {
        if (auto* c = qobject_cast<QCheckBox*>(w)) v.setFlag(key, c->isChecked());
        else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            for (auto* b : g->findChildren<QRadioButton*>())
                if (b->isChecked()) v.set(key, b->property("valor").toString().toStdString());
        }
        else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (!e->text().isEmpty()) v.set(key, e->text().toStdString());
        } else if (w == gradeAih_ && amb_.filtro->rowNumber(FilterList::Aih) > 1) {
            // The grid stands on a real AIH: its marked rows (the "all" row never counts).
            std::vector<std::string> marcadas;
            const auto& aihs = amb_.filtro->clntAIH();
            for (const auto& i : gradeAih_->selectionModel()->selectedRows())
                if (i.row() > 0) marcadas.push_back(aihs.row(i.row() + 1).AH_NUM_AIH);
            v.setList(key, marcadas);
        }
    }
    return v;
}

void TFoRelatorio::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A show coming from the window system, such as restoring from minimised, changes nothing;
    // only the program's own show prepares the filter again.
    if (e->spontaneous()) return;
    // Installed before PreparaFiltro, so the changes it makes reach the controls. A failure is
    // shown and the window still opens with whatever the model holds.
    amb_.filtro->onChanged = [this] { atualiza(); };
    try {
        reports::FilterDefaults defaults = amb_.defaults;
        defaults.cmptAberta = amb_.cmptAberta;
        amb_.filtro->PreparaFiltro(tipoJanela(), defaults);
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
    limpaTextos();
    assinaturas_.clear();  // the lists were read again
    atualiza();
    atualizaFiltroEmVigor();
    // The manager grid gets the focus.
    gradeGestor_->setFocus();
}

void TFoRelatorio::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    // The report's text boxes (the AIH number) start empty whenever the window is activated.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !executando_) limpaTextos();
}

// A failed move is shown, and "Filtrar" is re-evaluated either way.
void TFoRelatorio::escolheLinha(FilterList list, int row) {
    try {
        amb_.filtro->moveTo(list, row);
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
    atualizaFiltrar();
}

void TFoRelatorio::atualiza() {
    const auto& f = *amb_.filtro;
    // Set for the whole pass, so the grid, combo and radio changes made here are not sent back to
    // the filter model.
    sincronizando_ = true;
    // A grid is read again only when its list shows other rows, and moved only when the list
    // stands on another row: marked rows of the AIH grid survive a click that adds one.
    const auto posiciona = [this](QTableView* v, FilterListModel* m, const auto& list, int rowNumber) {
        const std::string assinatura =
            std::to_string(list.isOpen()) + "|" + std::to_string(list.rowCount()) + "|" + list.filterText();
        std::string& antes = assinaturas_[m];
        if (assinatura != antes) {
            antes = assinatura;
            m->reload();
        }
        // rowNumber is 1-based, and 0 leaves the grid where it is.
        if (rowNumber > 0 && v->currentIndex().row() != rowNumber - 1) {
            const QModelIndex i = m->index(rowNumber - 1, 0);
            v->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            v->scrollTo(i);
        }
    };
    posiciona(gradeGestor_, modeloGestor_, f.clntGestor(), f.rowNumber(FilterList::Gestor));
    posiciona(gradeMun_, modeloMun_, f.clntMN(), f.rowNumber(FilterList::Municipio));
    posiciona(gradeHa_, modeloHa_, f.clntHA(), f.rowNumber(FilterList::Hospital));
    if (gradeAih_) posiciona(gradeAih_, modeloAih_, f.clntAIH(), f.rowNumber(FilterList::Aih));

    QStringList cmpts;
    for (int r = 1; r <= f.clntCMPT().rowCount(); ++r) cmpts << q(f.clntCMPT().row(r).PR_CMPT);
    QStringList atuais;
    for (int k = 0; k < cmpt_->count(); ++k) atuais << cmpt_->itemText(k);
    // The box is refilled only when the competências differ. Refilling fires currentIndexChanged,
    // which sincronizando_ keeps from reaching the model.
    if (atuais != cmpts) {
        cmpt_->clear();
        cmpt_->addItems(cmpts);
    }
    // A competência not in the list gives index -1, leaving the box with no current item.
    cmpt_->setCurrentIndex(cmpts.indexOf(q(f.RelCMPT())));

    if (rdGestor_) {
        const auto& r = f.radios();
        const std::pair<QRadioButton*, reports::RadioState> estados[] = {
            {rdGestor_, r.gestor}, {rdMun_, r.municipio}, {rdHa_, r.estabelecimento}};
        for (const auto& [b, st] : estados) {
            b->setEnabled(st.enabled);
            // Only "checked" is applied; the radios of the group are auto-exclusive, so checking
            // one unchecks the others.
            if (st.checked) b->setChecked(true);
        }
    }
    sincronizando_ = false;
    // Run after sincronizando_ is cleared, from the grid positions just set.
    atualizaFiltrar();
}

void TFoRelatorio::atualizaFiltroEmVigor() {
    if (!entry_.offers('F')) return;
    const bool ativo = amb_.filtroAtivo && amb_.filtroAtivo->ativo;
    // With an advanced filter active its description is shown in bold red; otherwise a neutral
    // "Nenhum filtro em vigor".
    filtroEmVigor_->setText(ativo ? QStringLiteral("Filtro em vigor:") + q(amb_.filtroAtivo->texto)
                                  : QStringLiteral("Nenhum filtro em vigor"));
    filtroEmVigor_->setStyleSheet(ativo ? QStringLiteral("color: #b00000; font-weight: bold;") : QString());
}

void TFoRelatorio::atualizaFiltrar() {
    // "Filtrar" is off while an option the advanced filter excludes has a value: a typed text, a
    // grid standing on a real row.
    bool habilitado = true;
    for (const auto& o : def_ ? def_->options : std::vector<reports::ReportOption>{}) {
        if (!o.excludesFilter) continue;
        QWidget* w = opcao(o.key);
        if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->text().isEmpty()) habilitado = false;
        // The AIH list's row 1 is the "all" row, so only a row above 1 counts as a chosen AIH.
        if (w && w == gradeAih_ && amb_.filtro->rowNumber(FilterList::Aih) > 1) habilitado = false;
    }
    filtrar_->setEnabled(habilitado);
}

bool TFoRelatorio::eventFilter(QObject* watched, QEvent* e) {
    // Every key press goes to amb_.busca, told whether it came from one of the grids. The key is
    // consumed only when it came from a grid and busca returns a search buffer. Keys without text
    // are passed as 0.
    if (e->type() == QEvent::KeyPress && amb_.busca) {
        auto* k = static_cast<QKeyEvent*>(e);
        const FilterList* list = nullptr;
        static const FilterList kLists[] = {FilterList::Gestor, FilterList::Municipio, FilterList::Hospital,
                                            FilterList::Aih};
        if (watched == gradeGestor_) list = &kLists[0];
        else if (watched == gradeMun_) list = &kLists[1];
        else if (watched == gradeHa_) list = &kLists[2];
        else if (gradeAih_ && watched == gradeAih_) list = &kLists[3];
        const QString text = k->text();
        const char32_t key = text.isEmpty() ? 0 : text.toUcs4().value(0);
        const auto buffer = amb_.busca->key(key, list != nullptr);
        if (list && buffer) {
            if (amb_.filtro->typeAhead(*list, *buffer)) atualizaFiltrar();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// box picks an error box under the reports' title; otherwise an information box under the
// program's title.
void TFoRelatorio::mostraVazio(const std::string& message, bool box) {
    if (box) hooks().error(this, q(message), QString::fromUtf8(reports::kTituloMensagem));
    else hooks().information(this, q(message), QString::fromUtf8(kAppTitle));
}

void TFoRelatorio::imprimir() {
    // The empty-competência and missing-definition returns happen before anything is locked, so
    // the window stays as it was.
    if (executando_) return;
    const reports::Selection sel = amb_.filtro->selection();
    if (sel.cmpt.empty()) return;  // no processed competência: nothing to print
    if (!def_) return;

    executando_ = true;
    bloqueia(true);
    aguardar_->Exibe(QString::fromUtf8(reports::kAguardeRelatorio));
    aguardar_->PermiteCancelar(true);

    // The run works on an attachment of its own: the window's connection stays with the
    // window (its filter model, the main window's log-on and settings) while the worker reads.
    const db::ConnectParams params = amb_.session->connection().params();
    // Only 'F' reports take the advanced filter; the others run with a default-constructed
    // AdvancedFilter.
    reports::AdvancedFilter filtro;
    if (entry_.offers('F') && amb_.filtroAtivo) filtro = *amb_.filtroAtivo;
    const reports::OptionValues opcoes = valoresDasOpcoes();
    const std::string caption = windowTitle().toStdString();
    const db::Timestamp impressoEm = shell::agora();
    // Everything the run reads is copied now, before the thread starts, so changes made in the
    // window during the run do not reach it.
    const AmbienteRelatorios amb = amb_;
    const auto def = def_;

    feed_ = std::make_shared<WorkerFeed>(this, kPassoLinhas);
    // Reports from a replaced or cancelled feed are ignored, as are those under 500 lines. The
    // count is rounded down to a multiple of 500, e.g. 1234 shows "1.000 linhas".
    feed_->onProgress = [this, feed = feed_.get()](const WorkerFeed::State& s) {
        if (feed == feed_.get() && !feed->cancelled() && s.stageDone >= kPassoLinhas)
            aguardar_->Detalhe(linhas(s.stageDone / kPassoLinhas * kPassoLinhas) + paginas(s.pages));
    };
    // Shared with the worker through the lambda's copy; terminou moves it out of the member.
    saida_ = std::make_shared<Saida>();
    worker_ = QThread::create([this, feed = feed_, saida = saida_, params, sel, filtro, opcoes, caption, impressoEm,
                               amb, def] {
        try {
            db::Session session(params);
            reports::RunContext rc(session);
            rc.selection = sel;
            rc.filtro = filtro;
            rc.cmptAberta = amb.cmptAberta;
            rc.versao = amb.versao;
            rc.codGestor = amb.codGestor;
            rc.caption = caption;
            rc.impressoEm = impressoEm;
            rc.progress = feed.get();
            rc.options = opcoes;
            // The question is asked on the window's thread; the run waits for the answer.
            rc.ask = [this, feed](const std::string& pergunta, const std::string& titulo) {
                return feed->ask([this, p = q(pergunta), t = q(titulo)] { return hooks().question(this, p, t); });
            };
            saida->resultado = reports::runReport(*def, rc);
        } catch (const std::exception& ex) {
            saida->erro = ex.what();
        }
    });
    worker_->setObjectName(QStringLiteral("Relatorio"));
    // The finished signal reaches terminou on the window's thread, since the connection's context
    // is this window.
    connect(worker_, &QThread::finished, this, [this] { terminou(); });
    worker_->start();
}

// Cancelling only sets the feed's flag, once; the worker stops when it next checks. The panel
// shows "Cancelando ..." until terminou.
void TFoRelatorio::cancelar() {
    if (!feed_ || feed_->cancelled()) return;
    feed_->cancel();
    aguardar_->botaoCancelar()->setEnabled(false);
    aguardar_->Detalhe(QStringLiteral("Cancelando ..."));
}

void TFoRelatorio::terminou() {
    if (!worker_) return;
    // The thread has finished, so wait returns at once and the QThread can be deleted before the
    // result is read.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    // Read before feed_ is reset below.
    const bool cancelado = feed_->cancelled();
    const std::shared_ptr<Saida> saida = std::move(saida_);
    aguardar_->PermiteCancelar(false);
    // A cancelled run shows nothing: the user asked it to stop.
    if (!cancelado) {
        if (!saida->erro.empty()) {
            aguardar_->Oculta();
            hooks().error(this, QString::fromUtf8(saida->erro), QString::fromUtf8(kAppTitle));
        } else if (const auto* vazio = std::get_if<reports::EmptyResult>(&*saida->resultado)) {
            aguardar_->Oculta();
            mostraVazio(vazio->message, vazio->box);
        } else {
            // The panel shows the definition's printing text while the modal preview is open, and
            // is hidden after it closes.
            aguardar_->AtualizaTexto(q(def_->printingText));
            mostraPreview(std::get<reports::PreparedReport>(*saida->resultado));
        }
    }
    // Whatever the outcome: the window back in use, the panel hidden, the number box empty.
    feed_.reset();
    bloqueia(false);
    aguardar_->Oculta();
    limpaTextos();
    executando_ = false;
    atualizaFiltrar();
}

// Direct children only. The saved list lets unlocking re-enable just what was disabled here, so a
// control already off, such as "Filtrar", stays off.
void TFoRelatorio::bloqueia(bool on) {
    // The window's controls, not the window: the wait panel's "Cancelar" stays usable.
    if (on) {
        bloqueados_.clear();
        for (auto* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != aguardar_->panel() && w->isEnabled() && !w->isWindow()) {
                w->setEnabled(false);
                bloqueados_.push_back(w);
            }
    } else {
        for (auto* w : bloqueados_) w->setEnabled(true);
        bloqueados_.clear();
    }
}

void TFoRelatorio::closeEvent(QCloseEvent* e) {
    if (executando_) {
        // The close is refused while a run is under way.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFoRelatorio::done(int result) {
    // "Sair", Esc and the close box all end here; nothing closes the window during a run.
    if (executando_) return;
    // Some reports (the AIH mirror) leave no advanced filter behind them.
    if (def_ && def_->clearsFilterOnClose && amb_.filtroAv) amb_.filtroAv->limpafiltro();
    // Closed windows no longer follow the filter model; showEvent installs the callback again on
    // the next show.
    amb_.filtro->onChanged = nullptr;
    QDialog::done(result);
}

} // namespace zav::app
