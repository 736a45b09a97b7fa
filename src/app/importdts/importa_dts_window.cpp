/*
 * Runs DTS imports from a window. selecionar stores the chosen files, and executar starts a
 * QThread that opens its own Session and runs importdts::ImportRun over them. A 100 ms timer reads
 * the Shared counters and the feed state to draw the archive bar and the row counts. Status lines
 * reach the memo through the feed's onLine, and cancelar sets the feed's cancel request. When the
 * thread finishes, terminou copies the outcome from Shared into fim_, reports it and decides which
 * buttons come back.
 */
#include "importdts/importa_dts_window.hpp"

#include "common/app_hooks.hpp"
#include "common/worker_feed.hpp"
#include "db/session.hpp"
#include "importdts/table_transfer.hpp"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>

namespace zav::app {

// What the worker and the window share: the feed (status lines, the stage and the rows, the
// cancel request), the archive in hand (read by the window's timer) and, once the thread has
// ended, how the run ended.
struct TFoImportaDTS::Shared {
    // The feed is created with the window as its QObject parent argument.
    explicit Shared(QObject* window) : feed(window) {}
    WorkerFeed feed;
    // archive is 0 until the first archive starts; after that it is the i shown in "Arquivo i de
    // n".
    std::atomic<int> archive{0};
    std::atomic<int> count{0};
    // The rows of the archive in hand are done minus this value: with 12000 at its start and 15500
    // now, that gives 3500.
    std::atomic<qint64> archiveStart{0};  // rows of the run when the archive in hand started

    // Written by the worker before it ends; read by the window after the thread has finished.
    Fim fim = Fim::Nenhum;
    std::string mensagem;
};

namespace {

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TFoImportaDTS::TFoImportaDTS(Binding binding, QWidget* parent)
    : QDialog(parent), binding_(std::move(binding)) {
    setObjectName(QStringLiteral("TFoImportaDTS"));
    setWindowTitle(QStringLiteral("Importar DTS"));
    resize(640, 460);
    // The default picker allows several existing files; cancelling gives an empty list, which
    // selecionar treats as no selection.
    escolheArquivos = [this] {
        QFileDialog dialog(this, QStringLiteral("Arquivo DTS"), QDir::homePath(),
                           QStringLiteral("Arquivo DTS (*.DTS *.dts)"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setDefaultSuffix(QStringLiteral("DTS"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    };

    auto* arquivoLabel = boldLabel(QStringLiteral("Arquivo DTS"), this);
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("Path_DTS_Edit"));
    // The path box only displays the selection; files are chosen through the "..." button.
    path_->setReadOnly(true);
    path_->setEnabled(false);
    escolhe_ = new QToolButton(this);
    escolhe_->setObjectName(QStringLiteral("SpeedButton2"));
    escolhe_->setText(QStringLiteral("..."));
    arquivoLabel->setBuddy(escolhe_);

    auto* statusLabel = boldLabel(QStringLiteral("Status"), this);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);

    progresso_ = new QProgressBar(this);
    progresso_->setObjectName(QStringLiteral("pbArquivos"));
    // A range of 0 to 1 at value 0 with an empty format gives an empty, textless bar before the
    // first run.
    progresso_->setRange(0, 1);
    progresso_->setValue(0);
    progresso_->setFormat(QString());
    progresso_->setTextVisible(true);
    linhas_ = new QLabel(this);
    linhas_->setObjectName(QStringLiteral("lblLinhas"));
    linhas_->setTextFormat(Qt::PlainText);
    linhas_->setMinimumWidth(200);
    // The label is two lines tall to hold the two-line text of atualizaProgresso.
    linhas_->setMinimumHeight(2 * linhas_->fontMetrics().lineSpacing());
    cancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar_->setObjectName(QStringLiteral("btnCancelar"));
    cancelar_->setEnabled(false);

    executar_ = new QPushButton(QStringLiteral("Executar"), this);
    executar_->setObjectName(QStringLiteral("Button1"));
    executar_->setEnabled(false);
    sair_ = new QPushButton(QStringLiteral("Sair"), this);
    sair_->setObjectName(QStringLiteral("Button2"));
    // With auto-default off, Enter does not start or end the import.
    for (QPushButton* b : {executar_, sair_, cancelar_}) b->setAutoDefault(false);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(escolhe_);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progresso_, 1);
    progressRow->addWidget(cancelar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(executar_);
    buttons->addWidget(sair_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(arquivoLabel);
    layout->addLayout(pathRow);
    layout->addWidget(statusLabel);
    layout->addWidget(memo_, 1);
    layout->addLayout(progressRow);
    layout->addWidget(linhas_);
    layout->addLayout(buttons);

    // The timer runs only between executar and terminou.
    relogio_.setInterval(100);
    connect(&relogio_, &QTimer::timeout, this, [this] { atualizaProgresso(); });
    connect(escolhe_, &QToolButton::clicked, this, &TFoImportaDTS::selecionar);
    connect(executar_, &QPushButton::clicked, this, &TFoImportaDTS::executar);
    connect(sair_, &QPushButton::clicked, this, &TFoImportaDTS::reject);
    connect(cancelar_, &QPushButton::clicked, this, &TFoImportaDTS::cancelar);
}

TFoImportaDTS::~TFoImportaDTS() {
    if (worker_) {
        // The program is going away under a running import: stop it and let it roll back.
        shared_->feed.cancel();
        worker_->wait();
        delete worker_;
    }
}

void TFoImportaDTS::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // "Executar" waits for a selection made in this showing of the window.
    if (!e->spontaneous() && !executando()) executar_->setEnabled(false);
}

void TFoImportaDTS::selecionar() {
    if (executando()) return;
    path_->clear();
    const QStringList chosen = escolheArquivos ? escolheArquivos() : QStringList();
    // The list is replaced even when empty, so cancelling the picker drops the previous choice.
    arquivos_ = chosen;
    if (chosen.isEmpty()) {
        // Nothing chosen: nothing to run.
        executar_->setEnabled(false);
        return;
    }
    QString text;
    // Each path ends with ';', so two files appear as "a.DTS;b.DTS;" in native separators.
    for (const QString& f : chosen) text += QDir::toNativeSeparators(f) + ';';
    path_->setText(text);
    executar_->setEnabled(true);
}

QString TFoImportaDTS::agora() const {
    // A clock in the options replaces the system time when set; the " - " suffix makes the result
    // a prefix for memo lines.
    const std::string t = binding_.options.clock ? binding_.options.clock()
                                                 : QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
    return QString::fromStdString(t) + QStringLiteral(" - ");
}

void TFoImportaDTS::executar() {
    if (executando() || arquivos_.isEmpty()) return;
    // The binding's desligaChecagemOcioso hook, when set, is called before anything else is
    // started.
    if (binding_.desligaChecagemOcioso) binding_.desligaChecagemOcioso();
    executar_->setEnabled(false);
    sair_->setEnabled(false);
    escolhe_->setEnabled(false);
    cancelar_->setEnabled(true);
    fim_ = Fim::Nenhum;

    // Each run gets a new Shared, so the counters and outcome of an earlier run are not carried
    // over.
    shared_ = std::make_shared<Shared>(this);
    shared_->feed.onLine = [this](const QString& line) {
        memo_->appendPlainText(line);
        memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum());
    };
    // The count is set before the thread starts, so the first tick already knows the total.
    shared_->count = static_cast<int>(arquivos_.size());
    std::vector<std::filesystem::path> files;
    for (const QString& f : arquivos_) files.emplace_back(f.toStdString());
    progresso_->setRange(0, static_cast<int>(files.size()));
    progresso_->setValue(0);
    atualizaProgresso();

    // The callbacks and the worker hold copies of the shared pointer, so Shared lives until both
    // the window and the thread have let go of it.
    auto shared = shared_;
    importdts::ImportOptions options = binding_.options;
    // At each archive start the run's row count is recorded as the archive's base, and the stage
    // is emptied so the first label line is blank until a table begins.
    options.archiveStarted = [shared](std::size_t index, std::size_t count, const std::string&) {
        shared->archiveStart = shared->feed.state().done;
        shared->feed.start({}, 0);  // no table in hand yet
        shared->count = static_cast<int>(count);
        shared->archive = static_cast<int>(index);
    };
    const db::ConnectParams params = binding_.params;
    // Nothing of Qt's windows is touched from here: lines go through the sink, the rest
    // through the shared counters.
    worker_ = QThread::create([shared, params, options, files] {
        try {
            db::Session session(params);
            importdts::ImportRun run(session, shared->feed, shared->feed, options);
            const bool ok = run.run(files);
            // A false return from run is Falha, with lastFailure as the reason.
            shared->fim = ok ? Fim::Sucesso : Fim::Falha;
            shared->mensagem = run.lastFailure();
        } catch (const importdts::Cancelled& e) {
            shared->fim = Fim::Cancelado;
            shared->mensagem = e.what();
        } catch (const std::exception& e) {
            shared->fim = Fim::Erro;
            shared->mensagem = e.what();
        }
    });
    worker_->setObjectName(QStringLiteral("ImportaDTS"));
    // finished is delivered to the window's thread, where terminou can touch widgets.
    connect(worker_, &QThread::finished, this, &TFoImportaDTS::terminou);
    relogio_.start();
    worker_->start();
}

void TFoImportaDTS::cancelar() {
    if (!executando()) return;
    // This only requests the stop; the worker acts on it, and terminou reports the outcome.
    shared_->feed.cancel();
    cancelar_->setEnabled(false);
    linhas_->setText(QStringLiteral("Cancelando ..."));
}

qint64 TFoImportaDTS::linhasArquivo() const {
    // Before any run there is no Shared, and each of these accessors gives 0.
    return shared_ ? shared_->feed.state().done - shared_->archiveStart.load() : 0;
}
qint64 TFoImportaDTS::linhasTotal() const { return shared_ ? shared_->feed.state().done : 0; }
int TFoImportaDTS::arquivoAtual() const { return shared_ ? shared_->archive.load() : 0; }

void TFoImportaDTS::atualizaProgresso() {
    if (!shared_) return;
    const int n = shared_->count;
    const int i = shared_->archive;
    // The maximum is kept at 1 or more, because a 0 to 0 range makes QProgressBar show a busy
    // indicator.
    progresso_->setRange(0, std::max(n, 1));
    if (executando()) {
        // The bar counts finished archives: with archive 3 of 5 in hand it stands at 2 of 5.
        progresso_->setValue(std::max(i - 1, 0));
        progresso_->setFormat(i > 0 ? QStringLiteral("Arquivo %1 de %2").arg(i).arg(n) : QString());
        // The early return keeps "Cancelando ..." set by cancelar from being overwritten.
        if (shared_->feed.cancelled()) return;  // "Cancelando ..." stays
        const WorkerFeed::State s = shared_->feed.state();
        // The Brazilian locale groups digits with dots, so 1234567 rows read "1.234.567".
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        // Two lines: the table in hand, then the rows of the archive and of the run.
        QString text = s.stage.empty() ? QString()
                                       : QString::fromStdString(s.stage) + QStringLiteral(": ") +
                                             br.toString(s.stageDone) + QStringLiteral(" linhas");
        text += QStringLiteral("\n") + br.toString(s.done - shared_->archiveStart.load()) +
                QStringLiteral(" linhas copiadas deste arquivo, ") + br.toString(s.done) + QStringLiteral(" no total");
        linhas_->setText(text);
    }
}

void TFoImportaDTS::terminou() {
    // A second finished delivery finds worker_ already null and returns.
    if (!worker_) return;
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    relogio_.stop();
    cancelar_->setEnabled(false);
    fim_ = shared_->fim;
    const QString mensagem = QString::fromStdString(shared_->mensagem);
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const int n = shared_->count;
    const int i = shared_->archive;
    // On success the bar is full at n of n; otherwise it shows the archives finished before the
    // one in hand.
    progresso_->setValue(fim_ == Fim::Sucesso ? n : std::max(i - 1, 0));
    progresso_->setFormat(fim_ == Fim::Sucesso ? QStringLiteral("%1 de %2 arquivos").arg(n).arg(n)
                                               : QStringLiteral("Arquivo %1 de %2").arg(i).arg(n));
    linhas_->setText(br.toString(shared_->feed.state().done) + QStringLiteral(" linhas copiadas"));

    switch (fim_) {
    case Fim::Sucesso:
        hooks().information(this, QString::fromUtf8(importdts::kImportDone), QString::fromUtf8(kAppTitle));
        // The new log-on logs the user off, which closes this window among the others.
        if (binding_.novoLogon) binding_.novoLogon();
        accept();
        sair_->setEnabled(true);
        break;
    case Fim::Falha:
        // The memo says which step failed; the reason goes under the bar. Both buttons stay
        // disabled: the window closes only through its title bar.
        linhas_->setText(mensagem);
        hooks().error(this, QString::fromUtf8(importdts::kImportFailed), QString::fromUtf8(kAppTitle));
        break;
    case Fim::Erro:
        // A database error: the program's general error box, as for any other failure.
        linhas_->setText(QString::fromUtf8(importdts::kImportFailed));
        hooks().error(this, mensagem, QString::fromUtf8(kAppTitle));
        break;
    case Fim::Cancelado:
        // The archive in hand was rolled back; archives finished before it stay loaded.
        memo_->appendPlainText(agora() + mensagem);
        linhas_->setText(mensagem);
        // Only Sair returns. Executar and the file button stay disabled from executar.
        sair_->setEnabled(true);
        break;
    case Fim::Nenhum: break;
    }
}

void TFoImportaDTS::closeEvent(QCloseEvent* e) {
    // A running import ignores every close request.
    if (executando()) {
        e->ignore();  // the window stays until the run ends
        return;
    }
    fechandoPeloTitulo_ = true;
    QDialog::closeEvent(e);
    fechandoPeloTitulo_ = false;
}

void TFoImportaDTS::reject() {
    if (executando()) return;
    // Escape and Sair both come here; when Sair is disabled, only a title-bar close, flagged by
    // closeEvent, gets through.
    if (!sair_->isEnabled() && !fechandoPeloTitulo_) return;
    QDialog::reject();
}

} // namespace zav::app
