/*
 * Builds the "Alertas" page of the panel and runs its alert search on a worker thread. The
 * constructor lists the loaded months from TB_PR and lays out the K spin box, the two tables and
 * the buttons. On the first show or on "Atualizar", atualiza starts a QThread that opens its own
 * db::Session from the copied connection parameters and writes into a Saida it shares with the
 * page. When the thread finishes, terminou runs on the GUI thread, deletes the thread and shows
 * either the error or the alerts. Choosing an alert refills the admissions table. abreEspelho runs
 * the LAIH14 report on the page's own session for the chosen admission.
 */
#include "painel/alertas_page.hpp"

#include "common/app_hooks.hpp"
#include "db/session.hpp"
#include "export/spreadsheet_writer.hpp"
#include "painel/painel.hpp"
#include "preview/preview_window.hpp"
#include "render/report_painter.hpp"
#include "reports/framework/catalogue.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih14/espelho_aih.hpp"
#include "shell/after_logon.hpp"
#include "shell/dates.hpp"
#include "shell/format.hpp"
#include "util/text.hpp"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>


namespace zav::app {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The check ignores case, so "a.PDF" stays as it is and "a" becomes "a.pdf". Any other ending also
// gets the extension added, so "a.txt" becomes "a.txt.pdf".
QString comExtensao(QString name, const QString& ext) {
    if (!name.endsWith(ext, Qt::CaseInsensitive)) name += ext;
    return name;
}

// Makes a read-only table with one column per title, no rows and single whole-row selection. The
// vertical header is hidden and the last column stretches to fill the width.
QTableWidget* novaTabela(QWidget* parent, const char* nome, const QStringList& titulos) {
    auto* t = new QTableWidget(0, static_cast<int>(titulos.size()), parent);
    t->setObjectName(QString::fromLatin1(nome));
    t->setHorizontalHeaderLabels(titulos);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setAlternatingRowColors(true);
    t->setWordWrap(false);
    t->setTextElideMode(Qt::ElideRight);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QTableWidgetItem* celula(const QString& texto, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* i = new QTableWidgetItem(texto);
    i->setTextAlignment(align);
    return i;
}

} // namespace

// The worker thread writes into this and the GUI thread reads it only after the thread has
// finished. If leAlertas throws, only erro is set and resultado stays empty.
struct AlertasPage::Saida {
    std::optional<alertas::Resultado> resultado;
    std::string erro;
};

// params_ is a copy of the connection parameters so the worker can open an attachment of its own.
// The three std::function members start as real dialogs and a modal preview, and tests can replace
// them before use.
AlertasPage::AlertasPage(db::Session& session, const reports::Selection& selecao, QWidget* parent)
    : QWidget(parent), session_(session), params_(session.connection().params()), selecao_(selecao) {
    setObjectName(QStringLiteral("pagAlertas"));
    nomeParaPdf = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Salvar alertas"), suggested, QStringLiteral("PDF (*.pdf)"));
    };
    nomeParaPlanilha = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Salvar alertas"), suggested,
                                            QStringLiteral("Planilha (*.xlsx);;CSV (*.csv)"));
    };
    mostraPreview = [this](const reports::PreparedReport& report) {
        TQRPreview preview(report, this);
        preview.exec();
    };

    auto* layout = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    auto* rotulo = new QLabel(QString::fromUtf8("&Competência:"), this);
    cmpt_ = new QComboBox(this);
    cmpt_->setObjectName(QStringLiteral("cbCompetencia"));
    rotulo->setBuddy(cmpt_);
    {
        // The months loaded, the latest first; the report windows' month is the one chosen.
        auto rs = session_.query("select PR_CMPT from TB_PR order by PR_CMPT desc");
        while (rs.next()) {
            // The trailing blanks are cut, and the trimmed code is kept as the item's data.
            // findData below matches selecao_.cmpt against it, and atualiza passes it on to the
            // run.
            const std::string c = util::rtrim(rs.text(0));
            cmpt_->addItem(q(painel::mesAno(c)), q(c));
        }
        rs.close();
        session_.commit();
    }
    // If the selection's month is not in the list, the combo stays on index 0, which is the latest
    // month.
    if (const int i = cmpt_->findData(q(selecao_.cmpt)); i >= 0) cmpt_->setCurrentIndex(i);
    auto* rotuloK = new QLabel(QStringLiteral("&K (permanência):"), this);
    k_ = new QDoubleSpinBox(this);
    k_->setObjectName(QStringLiteral("spK"));
    // setValue clamps the default from alertas::Opcoes to the range 1.5 to 100.
    k_->setRange(1.5, 100);
    k_->setSingleStep(0.5);
    k_->setDecimals(1);
    k_->setValue(alertas::Opcoes{}.k);
    k_->setToolTip(QString::fromUtf8("Permanência longa: mais de K vezes a mediana do procedimento"));
    rotuloK->setBuddy(k_);
    atualizar_ = new QPushButton(QStringLiteral("&Atualizar"), this);
    atualizar_->setObjectName(QStringLiteral("btnAtualizar"));
    connect(atualizar_, &QPushButton::clicked, this, [this] { atualiza(); });
    topo->addWidget(rotulo);
    topo->addWidget(cmpt_);
    topo->addSpacing(12);
    topo->addWidget(rotuloK);
    topo->addWidget(k_);
    topo->addWidget(atualizar_);
    topo->addStretch(1);
    layout->addLayout(topo);

    situacao_ = new QLabel(this);
    situacao_->setObjectName(QStringLiteral("lblSituacao"));
    situacao_->setWordWrap(true);
    layout->addWidget(situacao_);

    auto* divisor = new QSplitter(Qt::Vertical, this);
    alertas_ = novaTabela(divisor, "gradeAlertas",
                          {QString::fromUtf8("Nº"), QStringLiteral("Tipo"), QStringLiteral("Hospital"),
                           QString::fromUtf8("Descrição")});
    internacoes_ = novaTabela(divisor, "gradeInternacoes",
                              {QString::fromUtf8("Competência"), QStringLiteral("Gestor"), QStringLiteral("CNES"),
                               QStringLiteral("Hospital"), QStringLiteral("AIH"), QStringLiteral("Paciente"),
                               QString::fromUtf8("Internação"), QString::fromUtf8("Saída"), QStringLiteral("Procedimento"),
                               QStringLiteral("Valor")});
    internacoes_->setToolTip(QString::fromUtf8("Enter ou duplo clique: espelho da AIH"));
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 2);
    layout->addWidget(divisor, 1);
    // Changing the current alert refills the lower table. Changing the current admission enables
    // or disables "Espelho". Enter and Return on the lower table are caught by eventFilter.
    connect(alertas_, &QTableWidget::currentCellChanged, this, [this] { mostraInternacoes(); });
    connect(internacoes_, &QTableWidget::currentCellChanged, this,
            [this] { espelho_->setEnabled(internacaoEscolhida() != nullptr); });
    connect(internacoes_, &QTableWidget::cellDoubleClicked, this, [this] { abreEspelho(); });
    internacoes_->installEventFilter(this);

    auto* botoes = new QHBoxLayout;
    espelho_ = new QPushButton(QStringLiteral("&Espelho da AIH"), this);
    espelho_->setObjectName(QStringLiteral("btnEspelho"));
    espelho_->setEnabled(false);
    connect(espelho_, &QPushButton::clicked, this, [this] { abreEspelho(); });
    pdf_ = new QPushButton(QStringLiteral("Salvar P&DF"), this);
    pdf_->setObjectName(QStringLiteral("btnAlertasPdf"));
    connect(pdf_, &QPushButton::clicked, this, [this] { salvarPdf(); });
    planilha_ = new QPushButton(QStringLiteral("Salvar p&lanilha"), this);
    planilha_->setObjectName(QStringLiteral("btnAlertasPlanilha"));
    connect(planilha_, &QPushButton::clicked, this, [this] { salvarPlanilha(); });
    pdf_->setEnabled(false);
    planilha_->setEnabled(false);
    botoes->addWidget(espelho_);
    botoes->addStretch(1);
    botoes->addWidget(pdf_);
    botoes->addWidget(planilha_);
    layout->addLayout(botoes);

    // With no months, "Atualizar" is disabled. Both atualiza and showEvent check the combo's
    // count, so no run is ever started.
    if (cmpt_->count() == 0) {
        situacao_->setText(QString::fromUtf8("Nenhuma competência processada."));
        atualizar_->setEnabled(false);
    }
}

// The worker's lambda captures only copies: the shared Saida, the parameters, the selection and
// the options. After wait the thread no longer touches anything, so deleting it here is enough.
AlertasPage::~AlertasPage() {
    // The run cannot be stopped midway; the page waits for it before it goes.
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

// mostrada_ limits the automatic run to the first show. Later shows, such as coming back to the
// tab, keep the result already on screen.
void AlertasPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Worked out when first looked at, not with the panel: a large month takes a while.
    if (!mostrada_) {
        mostrada_ = true;
        if (!resultado_ && !worker_ && cmpt_->count() > 0) atualiza();
    }
}

// Enter or Return on the admissions table opens the mirror and is consumed, so the table does not
// act on the key. All other events go to the base class.
bool AlertasPage::eventFilter(QObject* watched, QEvent* e) {
    if (watched == internacoes_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            abreEspelho();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// Only one run at a time is allowed. The selection is the page's own selection with the month
// replaced by the combo's raw code. The controls are disabled so the month, K and the saving of
// the older result cannot change during the run. terminou re-enables them and restores the busy
// cursor.
void AlertasPage::atualiza() {
    if (worker_ || cmpt_->count() == 0) return;
    reports::Selection sel = selecao_;
    sel.cmpt = cmpt_->currentData().toString().toStdString();
    alertas::Opcoes opcoes;
    opcoes.k = k_->value();
    situacao_->setText(QString::fromUtf8("Calculando os alertas de %1 ...").arg(cmpt_->currentText()));
    for (QWidget* w : {static_cast<QWidget*>(atualizar_), static_cast<QWidget*>(cmpt_), static_cast<QWidget*>(k_),
                       static_cast<QWidget*>(pdf_), static_cast<QWidget*>(planilha_)})
        w->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    saida_ = std::make_shared<Saida>();
    // The session is created and destroyed inside the thread, so the attachment lives only on that
    // thread.
    worker_ = QThread::create([saida = saida_, params = params_, sel, opcoes] {
        try {
            db::Session s(params);
            saida->resultado = alertas::leAlertas(s, sel, opcoes);
        } catch (const std::exception& ex) {
            saida->erro = ex.what();
        }
    });
    worker_->setObjectName(QStringLiteral("Alertas"));
    // Because the receiver context is this page, which lives on the GUI thread, the finished
    // signal is queued there and terminou runs on the GUI thread.
    connect(worker_, &QThread::finished, this, [this] { terminou(); });
    worker_->start();
}

// The guard ignores a second call after the thread is already gone. wait returns at once because
// the thread has finished. Moving saida_ out leaves the member empty for the next run.
void AlertasPage::terminou() {
    if (!worker_) return;
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    QApplication::restoreOverrideCursor();
    const auto saida = std::move(saida_);
    // Only the three input controls come back here. PDF and spreadsheet are enabled again only by
    // mostraAlertas, so after an error they stay off while resultado_ still holds the earlier
    // result.
    for (QWidget* w : {static_cast<QWidget*>(atualizar_), static_cast<QWidget*>(cmpt_), static_cast<QWidget*>(k_)})
        w->setEnabled(true);
    if (!saida->erro.empty()) {
        situacao_->setText(QString());
        hooks().error(this, QString::fromUtf8(saida->erro), QString::fromUtf8(kAppTitle));
        return;
    }
    resultado_ = std::move(saida->resultado);
    mostraAlertas();
}

// Writes the summary line, for example "1 alerta" or "3 alertas", followed by the month's
// admission count. The admissions skipped for lacking valid dates are added only when there are
// any.
void AlertasPage::mostraAlertas() {
    const alertas::Resultado& r = *resultado_;
    QString texto = QString::fromUtf8("%1 - %2: %3 em %4 internações")
                        .arg(q(painel::mesAno(r.cmpt)), q(r.selecao),
                             r.alertas.size() == 1 ? QStringLiteral("1 alerta")
                                                   : QStringLiteral("%1 alertas").arg(r.alertas.size()),
                             q(shell::fmt::integer(r.internacoesDoMes)));
    if (r.semDatas > 0)
        texto += QString::fromUtf8(" (%1 sem datas válidas, não avaliadas)").arg(q(shell::fmt::integer(r.semDatas)));
    situacao_->setText(texto);
    // Setting the row count to 0 first drops every old item before the new rows are sized.
    alertas_->setRowCount(0);
    alertas_->setRowCount(static_cast<int>(r.alertas.size()));
    for (std::size_t i = 0; i < r.alertas.size(); ++i) {
        const auto& a = r.alertas[i];
        const int row = static_cast<int>(i);
        alertas_->setItem(row, 0, celula(QString::number(i + 1), Qt::AlignRight | Qt::AlignVCenter));
        alertas_->setItem(row, 1, celula(QString::fromUtf8(alertas::nomeDoTipo(a.tipo))));
        alertas_->setItem(row, 2, celula(q(a.gestor + " / " + a.cnes + " - " + a.hospital)));
        alertas_->setItem(row, 3, celula(q(a.descricao)));
        alertas_->item(row, 3)->setToolTip(q(a.descricao));
    }
    alertas_->resizeColumnsToContents();
    // A long description stays on its line, cut with "…"; its tooltip has it whole.
    if (alertas_->columnWidth(3) > 700) alertas_->setColumnWidth(3, 700);
    pdf_->setEnabled(true);
    planilha_->setEnabled(true);
    // Moving to the first row fires currentCellChanged, and that fills the lower table. With no
    // alerts, mostraInternacoes is called directly so the lower table is emptied and "Espelho" is
    // disabled.
    if (!r.alertas.empty()) alertas_->setCurrentCell(0, 1);
    else mostraInternacoes();
}

// The lower table is always cleared first. It is refilled only when a result exists and the
// current alert row is within the alert list.
void AlertasPage::mostraInternacoes() {
    internacoes_->setRowCount(0);
    const int row = alertas_->currentRow();
    if (resultado_ && row >= 0 && row < static_cast<int>(resultado_->alertas.size())) {
        const auto& a = resultado_->alertas[static_cast<std::size_t>(row)];
        internacoes_->setRowCount(static_cast<int>(a.internacoes.size()));
        for (std::size_t k = 0; k < a.internacoes.size(); ++k) {
            const auto& i = a.internacoes[k];
            const int r = static_cast<int>(k);
            // The ten texts follow the header order. Index 9 holds the money value and is the only
            // right-aligned column.
            const QString textos[] = {q(painel::mesAno(i.cmpt)), q(i.gestor), q(i.cnes), q(i.hospital), q(i.numeroAih),
                                      q(i.iniciais), q(reports::dataDMA(i.internacao)), q(reports::dataDMA(i.saida)),
                                      q(i.procedimento), q(shell::fmt::money(i.valor))};
            for (int c = 0; c < 10; ++c)
                internacoes_->setItem(r, c, celula(textos[c], c == 9 ? Qt::AlignRight | Qt::AlignVCenter
                                                                     : Qt::AlignLeft | Qt::AlignVCenter));
        }
        internacoes_->resizeColumnsToContents();
        // Puts the cursor on the first admission's AIH column, which also updates "Espelho"
        // through the connection.
        if (!a.internacoes.empty()) internacoes_->setCurrentCell(0, 4);
    }
    espelho_->setEnabled(internacaoEscolhida() != nullptr);
}

// The pointer points into resultado_ and stays valid until a successful run replaces that result.
// It is null when there is no result, no current alert or no current admission.
const alertas::Internacao* AlertasPage::internacaoEscolhida() const {
    const int a = alertas_->currentRow(), i = internacoes_->currentRow();
    if (!resultado_ || a < 0 || a >= static_cast<int>(resultado_->alertas.size())) return nullptr;
    const auto& lista = resultado_->alertas[static_cast<std::size_t>(a)].internacoes;
    if (i < 0 || i >= static_cast<int>(lista.size())) return nullptr;
    return &lista[static_cast<std::size_t>(i)];
}

// Runs on the GUI thread with the page's own session and blocks until the report is ready. The
// month comes from the admission itself, not from the combo.
void AlertasPage::abreEspelho() {
    const alertas::Internacao* i = internacaoEscolhida();
    if (!i) return;
    try {
        // The mirror of that AIH as its report window prints one marked AIH: the manager's
        // month, the number marked.
        const auto* entry = reports::findReport("LAIH14");
        reports::RunContext rc(session_);
        rc.selection.cmpt = i->cmpt;
        rc.selection.gestor = {i->gestor, true};
        rc.codGestor = shell::codGestorAposLogon(session_.transaction());
        // If LAIH14 is not in the catalogue, the caption is left empty.
        rc.caption = entry ? entry->hint : std::string();
        rc.impressoEm = shell::agora();
        reports::laih14::Opcoes opcoes;
        opcoes.aihsMarcadas = {i->numeroAih};
        QApplication::setOverrideCursor(Qt::BusyCursor);
        reports::RunResult r = reports::laih14::run(rc, opcoes, {});
        // The commit runs after the report so the session's transaction does not stay open.
        session_.commit();
        QApplication::restoreOverrideCursor();
        // If the report finds nothing, its message is shown and no preview opens.
        if (const auto* vazio = std::get_if<reports::EmptyResult>(&r)) {
            hooks().information(this, q(vazio->message), QString::fromUtf8(kAppTitle));
            return;
        }
        mostraPreview(std::get<reports::PreparedReport>(r));
    } catch (const std::exception& ex) {
        if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
}

// Suggests "alertas_<month code>.pdf" in the home folder. An empty name means the user cancelled,
// and writing errors are shown as a message.
void AlertasPage::salvarPdf() {
    if (!resultado_) return;
    QString name = nomeParaPdf(QDir::home().filePath(QStringLiteral("alertas_%1.pdf").arg(q(resultado_->cmpt))));
    if (name.isEmpty()) return;
    name = comExtensao(name, QStringLiteral(".pdf"));
    try {
        render::writePdf(alertas::relatorio(*resultado_), name);
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
}

void AlertasPage::salvarPlanilha() {
    if (!resultado_) return;
    QString name = nomeParaPlanilha(QDir::home().filePath(QStringLiteral("alertas_%1.xlsx").arg(q(resultado_->cmpt))));
    if (name.isEmpty()) return;
    // A name that is already a spreadsheet file, such as one ending in .csv, keeps its form. Any
    // other name gets ".xlsx" added.
    if (!exporting::isSpreadsheetFile(name.toStdString())) name = comExtensao(name, QStringLiteral(".xlsx"));
    try {
        exporting::writeSpreadsheet(*alertas::tabela(*resultado_), name.toStdString());
    } catch (const std::exception& ex) {
        hooks().error(this, QString::fromUtf8(ex.what()), QString::fromUtf8(kAppTitle));
    }
}

} // namespace zav::app
