/*
 * A window for ad hoc SELECT statements. executar runs the typed command through tool_ on a worker
 * thread behind a delayed wait dialog, then hands the result set and its first batch of rows to
 * model_, which grid_ shows. The navigator, cell copying, export, saving and loading all work from
 * that state. Export runs the last command or table list again on a separate ConsultaBD on another
 * thread, polling a WorkerFeed for its count. ultimoComando_ and ultimoFoiLista_ link the last run
 * to the export.
 */
#include "consulta/consulta_bd_window.hpp"

#include "common/app_hooks.hpp"
#include "common/worker_feed.hpp"
#include "consulta/result_model.hpp"

#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QFileInfo>

#include <exception>
#include <QVBoxLayout>

namespace zav::app {

TFoConsultaBD::TFoConsultaBD(db::ConnectParams params, QWidget* parent)
    : QDialog(parent), params_(std::move(params)), tool_(params_) {
    setWindowTitle(QStringLiteral("Consultar Banco de Dados"));
    setObjectName(QStringLiteral("TFoConsultaBD"));
    resize(900, 620);

    auto* label = new QLabel(QStringLiteral("Comando SELECT"), this);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    // The statement editor uses the default font enlarged by three points.
    QFont big = memo_->font();
    big.setPointSize(big.pointSize() + 3);
    memo_->setFont(big);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    label->setBuddy(memo_);

    executar_ = new QPushButton(QStringLiteral("&Executar"), this);
    executar_->setObjectName(QStringLiteral("Button1"));
    tabelas_ = new QPushButton(QStringLiteral("Lista de Tabelas"), this);
    tabelas_->setObjectName(QStringLiteral("Tabelas_Button"));
    auto* predefinidas = new QPushButton(QString::fromUtf8("Consultas Pré-definidas"), this);
    predefinidas->setObjectName(QStringLiteral("Button3"));
    predefinidas->setVisible(false);  // hidden and disabled in this window's layout
    predefinidas->setEnabled(false);
    auto* salvar = new QPushButton(QStringLiteral("Salvar Consulta"), this);
    salvar->setObjectName(QStringLiteral("Button5"));
    auto* salvas = new QPushButton(QStringLiteral("Consultas Salvas"), this);
    salvas->setObjectName(QStringLiteral("Button4"));

    model_ = new ResultModel(this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->horizontalHeader()->setStretchLastSection(false);
    // Rows are six pixels taller than the font height.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);

    // Navigator: first, previous, next, last.
    auto* nav = new QHBoxLayout;
    const struct {
        const char* text;
        const char* tip;
    } navs[] = {{"|◀", "Primeiro registro"}, {"◀", "Registro anterior"}, {"▶", "Próximo registro"}, {"▶|", "Último registro"}};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(navs[i].text));
        b->setToolTip(QString::fromUtf8(navs[i].tip));
        nav->addWidget(b);
        // i is the button's index: 0 first, 1 previous, 2 next, 3 last. The column is kept, and
        // without a current cell the move starts from row 0, column 0.
        connect(b, &QToolButton::clicked, this, [this, i] {
            if (model_->rowCount() == 0) return;
            const int col = std::max(0, grid_->currentIndex().column());
            int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
            if (i == 0) row = 0;
            if (i == 1) row = std::max(0, row - 1);
            if (i == 2) {
                // With 50 rows loaded and row 49 current, "next" first asks the model for more
                // rows and then moves to row 50. If there are no more rows, the min keeps the
                // current row at 49.
                if (row + 1 >= model_->rowCount() && model_->canFetchMore({})) model_->fetchMore({});
                row = std::min(model_->rowCount() - 1, row + 1);
            }
            if (i == 3) {
                // All remaining rows are fetched first, so "last" reaches the true final row, not
                // only the last one loaded.
                model_->fetchAll();
                row = model_->rowCount() - 1;
            }
            grid_->setCurrentIndex(model_->index(row, col));
        });
    }
    nav->addStretch();

    exportar_ = new QPushButton(QStringLiteral("Exportar para texto"), this);
    exportar_->setObjectName(QStringLiteral("Exporta_Button"));
    exportar_->setEnabled(false);
    auto* sepLabel = new QLabel(QStringLiteral("Separador de Campo"), this);
    separador_ = new QLineEdit(QStringLiteral(";"), this);
    separador_->setObjectName(QStringLiteral("Separador_Edit"));
    separador_->setMaxLength(5);
    separador_->setMaximumWidth(80);
    sepLabel->setBuddy(separador_);
    // How long a statement may run before the engine stops it (0: no limit).
    auto* limiteLabel = new QLabel(QStringLiteral("&Limite (s)"), this);
    limite_ = new QSpinBox(this);
    limite_->setObjectName(QStringLiteral("Limite_Spin"));
    // The limit ranges up to 86400 seconds (24 × 3600).
    limite_->setRange(0, 24 * 3600);
    limite_->setValue(consulta::kLimitePadraoSegundos);
    limite_->setToolTip(QString::fromUtf8("Segundos que um comando pode levar; 0: sem limite"));
    limiteLabel->setBuddy(limite_);
    auto* sair = new QPushButton(QStringLiteral("Sair"), this);
    sair->setObjectName(QStringLiteral("Button2"));

    auto* buttons = new QVBoxLayout;
    // The hidden predefined-queries button still gets its slot in the column.
    for (QWidget* w : std::initializer_list<QWidget*>{executar_, tabelas_, predefinidas, salvar, salvas}) buttons->addWidget(w);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(memo_, 1);
    top->addLayout(buttons);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(nav);
    bottom->addStretch();
    bottom->addWidget(exportar_);
    bottom->addWidget(sepLabel);
    bottom->addWidget(separador_);
    bottom->addSpacing(12);
    bottom->addWidget(limiteLabel);
    bottom->addWidget(limite_);
    bottom->addSpacing(20);
    bottom->addWidget(sair);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    // The statement area and the grid share the extra height two to three.
    layout->addLayout(top, 2);
    layout->addWidget(grid_, 3);
    layout->addLayout(bottom);

    connect(executar_, &QPushButton::clicked, this, &TFoConsultaBD::executar);
    connect(tabelas_, &QPushButton::clicked, this, &TFoConsultaBD::listaTabelas);
    connect(predefinidas, &QPushButton::clicked, this, [this] {
        TFoConsultaBD_ConsPre dlg(this);
        // The chosen statement replaces the editor's text only when the dialog is accepted.
        if (dlg.exec() == QDialog::Accepted) memo_->setPlainText(QString::fromStdString(dlg.comandoEscolhido()));
    });
    connect(grid_, &QTableView::clicked, this, &TFoConsultaBD::copiaCelula);
    connect(exportar_, &QPushButton::clicked, this, [this] {
        if (model_->rowCount() == 0) return;
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Exporta para arquivo texto"), QDir::homePath(),
                                                          QStringLiteral("Arquivos texto (*.txt);;Todos os arquivos (*.*)"));
        if (!file.isEmpty()) exportarPara(file);
    });
    connect(salvar, &QPushButton::clicked, this, [this] {
        if (memo_->toPlainText().isEmpty()) return;
        QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Salva Consulta para Arquivo"), QDir::homePath(),
                                                    QStringLiteral("Comando SQL (*.sql);;Todos os arquivos (*.*)"));
        if (file.isEmpty()) return;
        // A name without a suffix gets .sql, so "consulta" is saved as "consulta.sql". A name with
        // any suffix is kept as typed.
        if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".sql");
        salvarPara(file);
    });
    connect(salvas, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Carrega Consulta a partir de arquivo"),
                                                          QDir::homePath(),
                                                          QStringLiteral("Comando SQL (*.sql);;Todos os arquivos (*.*)"));
        if (!file.isEmpty()) carregarDe(file);
    });
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);
}

// The model goes first, then tool_. The model holds a result set that came from tool_.
TFoConsultaBD::~TFoConsultaBD() {
    model_->clear();
    tool_.fechar();
}

// Used for refused and interrupted statements. Unlike the attach-failure branch in executar, it
// also closes tool_ before showing the reason.
void TFoConsultaBD::recusa(const char* message) {
    model_->clear();
    tool_.fechar();
    atualizaBotoes();
    hooks().error(this, QString::fromUtf8(message), QString::fromUtf8(kAppTitle));
}

void TFoConsultaBD::atualizaBotoes() { exportar_->setEnabled(model_->rowCount() > 0); }

void TFoConsultaBD::executar() {
    model_->clear();
    ultimoComando_ = memo_->toPlainText().toStdString();
    ultimoFoiLista_ = false;
    // The limit is read on each run, so a changed value takes effect at the next Executar.
    tool_.limiteDeTempo(limite_->value());
    // The statement opens on a worker thread behind a wait dialog: its "Cancelar" stops the
    // statement through the engine, as the time limit does.
    db::ResultSet rs;
    ResultModel::Lote primeiro;  // the first rows: reading them is where a long statement spends its time
    std::exception_ptr failure;
    // Disabled while the nested loop below runs, so Executar cannot start a second run inside the
    // first.
    executar_->setEnabled(false);
    {
        QProgressDialog wait(QString::fromUtf8("Executando a consulta ..."), QStringLiteral("Cancelar"), 0, 0, this);
        wait.setObjectName(QStringLiteral("EsperaConsulta"));
        wait.setWindowTitle(QString::fromUtf8(kAppTitle));
        wait.setWindowModality(Qt::WindowModal);
        wait.setMinimumDuration(400);
        // Everything is captured by reference. The block cannot end before worker->wait(), so rs,
        // primeiro and failure outlive the thread.
        QThread* worker = QThread::create([&] {
            try {
                rs = tool_.executar(ultimoComando_);
                primeiro = ResultModel::leLote(rs);
            } catch (...) {
                // The exception is kept here and rethrown on the window's thread after the worker
                // ends.
                failure = std::current_exception();
            }
        });
        // The window's own loop goes on while the worker runs; the dialog shows itself when the
        // statement takes more than a moment.
        QEventLoop loop;
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        // Cancelar calls into tool_ from the window's thread while the worker is still inside
        // tool_.executar.
        QObject::connect(&wait, &QProgressDialog::canceled, &wait, [this] { tool_.cancelar(); });
        // The timer belongs to the dialog. A run that ends within 400 ms leaves the block,
        // destroying both, before the dialog ever shows.
        QTimer::singleShot(400, &wait, [&wait] { wait.show(); });
        worker->start();
        loop.exec();
        // finished only ends the loop; waiting here makes sure the thread has fully ended before
        // it is deleted.
        worker->wait();
        delete worker;
    }
    executar_->setEnabled(true);
    try {
        if (failure) std::rethrow_exception(failure);
        model_->setResult(std::move(rs), std::move(primeiro));
    } catch (const consulta::ComandoRecusado& e) {
        // The reason, in the words the command line uses.
        recusa(consulta::textoDaRecusa(e).c_str());
        return;
    } catch (const consulta::ConsultaInterrompida& e) {
        recusa(e.what());
        return;
    } catch (const std::exception& e) {
        // The tool could not attach as its user: the reason, not a verdict on the statement.
        model_->clear();
        atualizaBotoes();
        hooks().error(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
        return;
    }
    // An error came up while the rows were read. If tool_ was stopped by Cancelar or the time
    // limit, its reason is shown instead of the engine's text.
    if (!model_->error().empty() && tool_.interrompida()) {
        recusa(tool_.motivoInterrupcao().c_str());
        return;
    }
    if (!model_->error().empty()) {
        // Refused while its rows were read: the engine's reason.
        recusa(consulta::textoDaRecusa(consulta::ComandoRecusado(consulta::motivoDoMotor(model_->error()))).c_str());
        return;
    }
    atualizaBotoes();
    grid_->resizeColumnsToContents();
}

void TFoConsultaBD::listaTabelas() {
    model_->clear();
    // Remembered so that export lists the tables again rather than running the last command.
    ultimoFoiLista_ = true;
    try {
        // Unlike executar, the table list runs on the window's thread, with no wait dialog and no
        // time limit applied here.
        model_->setResult(tool_.listaTabelas());
    } catch (const std::exception& e) {
        model_->clear();
        hooks().error(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
    }
    atualizaBotoes();
    grid_->resizeColumnsToContents();
}

void TFoConsultaBD::copiaCelula(const QModelIndex& index) {
    if (!index.isValid() || model_->rowCount() == 0) return;
    // The cell's text, trimmed, goes into the editor as a new line, and focus returns there for
    // further typing.
    memo_->appendPlainText(model_->data(index, Qt::DisplayRole).toString().trimmed());
    memo_->setFocus();
}

bool TFoConsultaBD::exportarPara(const QString& file) {
    if (model_->rowCount() == 0) return false;
    // The separator, path, command and mode are copied before the thread starts, so the worker
    // reads no widget or member the window may change meanwhile.
    const std::string sep = separador_->text().toStdString();
    const std::string path = file.toStdString();
    const std::string sql = ultimoComando_;
    const bool lista = ultimoFoiLista_;
    executar_->setEnabled(false);
    tabelas_->setEnabled(false);
    exportar_->setEnabled(false);

    // The rows are read again from the first one, on a read-only transaction of their own,
    // while the window waits behind a progress dialog.
    std::string failure;
    QProgressDialog wait(QString::fromUtf8("Gerando o Arquivo ..."), QStringLiteral("Cancelar"), 0, 0, this);
    wait.setWindowTitle(QString::fromUtf8(kAppTitle));
    wait.setWindowModality(Qt::WindowModal);
    wait.setMinimumDuration(300);
    // Neither onLine nor onProgress is set, so the feed posts nothing. The window only polls
    // state() and uses the feed's cancel flag.
    WorkerFeed progress(&wait);
    QThread* worker = QThread::create([&] {
        try {
            // A ConsultaBD of its own, built from params_, separate from tool_ and the result set
            // the grid holds.
            consulta::ConsultaBD own(params_);
            db::ResultSet rs = lista ? own.listaTabelas() : own.executar(sql);
            consulta::exportar(rs, path, sep, &progress);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    // reset hides the dialog, which ends wait.exec() once the worker is done.
    QObject::connect(worker, &QThread::finished, &wait, &QProgressDialog::reset);
    // Cancelar only sets the cancel flag of the feed, which is the Progress the export receives.
    QObject::connect(&wait, &QProgressDialog::canceled, &wait, [&] { progress.cancel(); });
    auto* timer = new QTimer(&wait);
    // Every 200 ms the label shows the total items done so far, for example "Gerando o Arquivo ...
    // 1500 ".
    QObject::connect(timer, &QTimer::timeout, &wait, [&] {
        wait.setLabelText(QString::fromUtf8("Gerando o Arquivo ... %1 ").arg(progress.state().done));
    });
    timer->start(200);
    worker->start();
    // Skipped when the worker has already finished, so no dialog opens after the work is over.
    if (worker->isRunning()) wait.exec();
    worker->wait();
    delete worker;

    executar_->setEnabled(true);
    tabelas_->setEnabled(true);
    // Export is enabled again only if the grid still has rows.
    atualizaBotoes();
    if (!failure.empty()) {
        hooks().error(this, QString::fromUtf8(failure), QString::fromUtf8(kAppTitle));
        return false;
    }
    // Reached only when the worker left no failure text.
    hooks().information(this, QString::fromUtf8(consulta::kExportacaoConcluida), QString::fromUtf8(kAppTitle));
    return true;
}

// Saves the editor's text as it stands; a failure is shown in a message box and not passed on.
void TFoConsultaBD::salvarPara(const QString& file) {
    try {
        consulta::salvarConsulta(file.toStdString(), memo_->toPlainText().toStdString());
    } catch (const std::exception& e) {
        hooks().error(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
    }
}

void TFoConsultaBD::carregarDe(const QString& file) {
    try {
        // A loaded statement replaces the editor's whole text; on failure the text is left as it
        // was.
        memo_->setPlainText(QString::fromStdString(consulta::carregarConsulta(file.toStdString())));
    } catch (const std::exception& e) {
        hooks().error(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
    }
}

// One radio button per predefined query, in list order, with the first one checked so the choice
// is never empty.
TFoConsultaBD_ConsPre::TFoConsultaBD_ConsPre(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Seleção de Consultas Pre-definidas"));
    auto* group = new QGroupBox(QStringLiteral(" Consultas "), this);
    auto* g = new QVBoxLayout(group);
    for (const auto& c : consulta::consultasPredefinidas()) {
        auto* r = new QRadioButton(QString::fromStdString(c.item), group);
        g->addWidget(r);
        items_.push_back(r);
    }
    if (!items_.empty()) items_.front()->setChecked(true);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(box);
}

// Radio i maps to entry i of consultasPredefinidas(), so the list must come back in the same order
// as when the dialog was built. With no button checked, the result is an empty string.
std::string TFoConsultaBD_ConsPre::comandoEscolhido() const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->isChecked()) return consulta::consultasPredefinidas()[i].sql;
    return {};
}

} // namespace zav::app
