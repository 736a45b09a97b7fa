/*
 * Builds the "Gerar Reduzida" dialog: a manager table and month list filled from the report
 * filter, a read-only path edit holding the template file name, and the log and progress bar that
 * follow a generation. gerar gathers the selected manager, month, folder and SP option into a
 * request, asks before each existing file is replaced, then runs the generator on a QThread that
 * reports lines and progress through a WorkerFeed's onLine and onProgress callbacks. When the
 * thread finishes, terminou joins and deletes it, clears worker_ and shows any captured failure.
 * While worker_ is set, closing and Esc are refused and the destructor waits for the thread.
 */
#include "reduzida/gera_reduzida_window.hpp"

#include "common/app_hooks.hpp"
#include "common/worker_feed.hpp"
#include "db/session.hpp"
#include "reduzida/gera_reduzida.hpp"
#include "reports/framework/filter_model.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>


namespace zav::app {

namespace {

// Appends the template file name to the folder, adding a '/' first unless the folder already ends
// with one, so "/home/u" and "/home/u/" give the same path.
QString modelo(const QString& folder) {
    QString f = folder;
    if (!f.endsWith('/')) f += '/';
    return f + QString::fromUtf8(reduzida::kArquivoModelo);
}

} // namespace

TFoGeraReduzida::TFoGeraReduzida(db::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), filtro_(std::make_unique<reports::TDMFiltroRelatorio>(session)) {
    setObjectName(QStringLiteral("TFoGeraReduzida"));
    setWindowTitle(QStringLiteral("Gerar Reduzida"));
    resize(760, 560);
    // The default question is a Yes/No box that answers true only when Yes is chosen.
    pergunta = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("ZAVD"), text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };

    auto* pathLabel = new QLabel(QStringLiteral("Caminho para o arquivo REDUZIDAanoMes.DBF:"), this);
    // Starts in the home folder; only the folder part of this text matters, since gerar takes its
    // absolutePath.
    arquivo_ = new QLineEdit(modelo(QDir::homePath()), this);
    arquivo_->setObjectName(QStringLiteral("edtArquivo"));
    arquivo_->setReadOnly(true);
    auto* escolhe = new QToolButton(this);
    escolhe->setObjectName(QStringLiteral("SpeedButton1"));
    escolhe->setText(QString::fromUtf8("···"));
    sp_ = new QCheckBox(QStringLiteral("Gerar SPanoMes.DBF"), this);
    sp_->setObjectName(QStringLiteral("CheckBox1"));

    auto* progLabel = new QLabel(QStringLiteral("Progresso:"), this);
    historico_ = new QTextEdit(this);
    historico_->setObjectName(QStringLiteral("Historico"));
    historico_->setReadOnly(true);
    historico_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    progresso_ = new QProgressBar(this);
    // A 0..1 range at value 0 shows an idle bar; gerar switches it to the busy 0..0 range until
    // the first progress report.
    progresso_->setRange(0, 1);
    progresso_->setValue(0);

    gestores_ = new QTableWidget(this);
    gestores_->setObjectName(QStringLiteral("DBGrid1"));
    gestores_->setColumnCount(2);
    gestores_->setHorizontalHeaderLabels({QStringLiteral("Cod Gestor"), QStringLiteral("Nome Gestor")});
    gestores_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gestores_->setSelectionBehavior(QAbstractItemView::SelectRows);
    gestores_->setSelectionMode(QAbstractItemView::SingleSelection);
    gestores_->verticalHeader()->setVisible(false);
    gestores_->horizontalHeader()->setStretchLastSection(true);

    auto* aviso = new QLabel(QString::fromUtf8(reduzida::kAvisoCompetencias), this);
    aviso->setObjectName(QStringLiteral("Label4"));
    aviso->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    auto* cmptLabel = new QLabel(QString::fromUtf8("Competência:"), this);
    cmpt_ = new QComboBox(this);
    cmpt_->setObjectName(QStringLiteral("cmbxCMPT"));
    cmptLabel->setBuddy(cmpt_);

    gerar_ = new QPushButton(QStringLiteral("Gerar"), this);
    gerar_->setObjectName(QStringLiteral("btnOK"));
    gerar_->setDefault(true);
    sair_ = new QPushButton(QStringLiteral("Sair"), this);
    sair_->setObjectName(QStringLiteral("btnSair"));

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(arquivo_, 1);
    pathRow->addWidget(escolhe);
    auto* cmptRow = new QHBoxLayout;
    cmptRow->addWidget(cmptLabel);
    cmptRow->addWidget(cmpt_);
    cmptRow->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(gerar_);
    buttons->addWidget(sair_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pathLabel);
    layout->addLayout(pathRow);
    layout->addWidget(sp_);
    layout->addWidget(gestores_, 2);
    layout->addWidget(aviso);
    layout->addLayout(cmptRow);
    layout->addWidget(progLabel);
    layout->addWidget(historico_, 3);
    layout->addWidget(progresso_);
    layout->addLayout(buttons);

    // The manager and month lists of the report filter, in their variant for this window.
    filtro_->PreparaFiltro(reports::FilterWindow::Reduzida, {});
    const auto& g = filtro_->clntGestor();
    gestores_->setRowCount(g.rowCount());
    // The filter's lists are 1-based, hence r - 1 for the table row.
    for (int r = 1; r <= g.rowCount(); ++r) {
        gestores_->setItem(r - 1, 0, new QTableWidgetItem(QString::fromStdString(g.row(r).GE_COD_OE)));
        gestores_->setItem(r - 1, 1, new QTableWidgetItem(QString::fromStdString(g.row(r).GE_NOME)));
    }
    // The first manager starts selected so gerar has a current row; with no managers gerar returns
    // at once.
    if (g.rowCount() > 0) gestores_->selectRow(0);
    gestores_->resizeColumnToContents(0);
    const auto& c = filtro_->clntCMPT();
    for (int r = 1; r <= c.rowCount(); ++r) cmpt_->addItem(QString::fromStdString(c.row(r).PR_CMPT));

    connect(escolhe, &QToolButton::clicked, this, [this] {
        // Opens in the folder of the current path; a cancelled dialog returns an empty string and
        // the edit keeps its text.
        const QString dir = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Pasta para gravar o arquivo REDUZIDAanoMes.DBF"),
            QFileInfo(arquivo_->text()).absolutePath());
        if (!dir.isEmpty()) arquivo_->setText(modelo(dir));
    });
    connect(gerar_, &QPushButton::clicked, this, &TFoGeraReduzida::gerar);
    connect(sair_, &QPushButton::clicked, this, &TFoGeraReduzida::reject);
}

TFoGeraReduzida::~TFoGeraReduzida() {
    if (worker_) {
        // Waits for a generation still running before deleting the thread, so the worker's lambda
        // never outlives the window it captures.
        worker_->wait();
        delete worker_;
    }
}

void TFoGeraReduzida::logLine(const QString& line) {
    // "hh:nn  " in regular type, the rest bold on the opening, closing and final lines; the
    // blanks of the line are kept as they are. Always given as rich text: the log never shows markup.
    const bool bold = reduzida::isBoldLogLine(line.toStdString());
    // The first 7 characters are the time part; each part is escaped on its own, so the span and
    // bold tags added here are the only markup. A line shorter than 7 characters goes wholly into
    // the time part.
    const QString time = line.left(7).toHtmlEscaped();
    const QString rest = line.mid(7).toHtmlEscaped();
    historico_->append(QStringLiteral("<span style=\"white-space: pre\">") + time +
                       (bold ? "<b>" + rest + "</b>" : rest) + QStringLiteral("</span>"));
}

void TFoGeraReduzida::gerar() {
    // A second click while running does nothing; without a selected manager row or a month nothing
    // starts.
    if (gerando()) return;
    const QString path = arquivo_->text();
    if (cmpt_->currentIndex() < 0 || gestores_->currentRow() < 0) return;
    reduzida::ReduzidaRequest req;
    req.gestor = gestores_->item(gestores_->currentRow(), 0)->text().toStdString();
    req.cmpt = cmpt_->currentText().toStdString();
    // Only the folder of the edit's path goes into the request.
    req.folder = QFileInfo(path).absolutePath().toStdString();
    req.gerarSP = sp_->isChecked();
    // The edit shows the template name; the question names the files that would be replaced.
    for (const auto& existing : reduzida::arquivosExistentes(req))
        if (!pergunta(QString::fromStdString(reduzida::perguntaSubstituir(existing.string())))) return;

    gerar_->setEnabled(false);
    sair_->setEnabled(false);
    progresso_->setRange(0, 0);
    auto sink = std::make_shared<WorkerFeed>(this, 50);
    sink->onLine = [this](const QString& l) { logLine(l); };
    sink->onProgress = [this](const WorkerFeed::State& s) {
        // The stage total is clamped to at least 1 so a report never sets the busy 0..0 range;
        // e.g. total 0 and done 0 give 0..1 at 0.
        progresso_->setRange(0, static_cast<int>(std::max<std::int64_t>(s.stageTotal, 1)));
        progresso_->setValue(static_cast<int>(s.stageDone));
    };
    // Shared string written by the worker and read by the finished handler; only a caught
    // exception sets it, so empty means success.
    auto failure = std::make_shared<QString>();
    worker_ = QThread::create([this, req, sink, failure] {
        try {
            // Runs on the worker thread with the session's transaction; the same sink is passed
            // for both of the generator's feed parameters.
            reduzida::GeraReduzida gen(session_.transaction(), *sink, *sink);
            gen.run(req);
        } catch (const reduzida::GenerationError& e) {
            *failure = QString::fromUtf8(e.what()) + "\n" + QString::fromStdString(e.detail());
        } catch (const std::exception& e) {
            *failure = QString::fromUtf8(e.what());
        }
    });
    // The finished handler runs in this window's thread, where terminou joins and deletes the
    // thread.
    connect(worker_, &QThread::finished, this, [this, failure] { terminou(*failure); });
    worker_->start();
}

void TFoGeraReduzida::terminou(const QString& failure) {
    if (worker_) {
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    sair_->setEnabled(true);  // "Gerar" stays disabled until the window is opened again
    // Returns to the idle 0..1 range only when no progress report ever arrived.
    if (progresso_->maximum() == 0) progresso_->setRange(0, 1);
    if (!failure.isEmpty()) hooks().error(this, failure, QString::fromUtf8(kAppTitle));
}

void TFoGeraReduzida::aguardar() {
    // Does nothing when idle; worker_ stays set until terminou runs from the event loop.
    if (!worker_) return;
    worker_->wait();
}

void TFoGeraReduzida::closeEvent(QCloseEvent* e) {
    if (gerando()) {
        e->ignore();  // the window stays until the generation ends
        return;
    }
    QDialog::closeEvent(e);
}

void TFoGeraReduzida::reject() {
    // Sair and Esc do nothing while worker_ is set.
    if (gerando()) return;
    QDialog::reject();
}

} // namespace zav::app
