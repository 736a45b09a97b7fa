/*
 * Drives the removal of loaded DTS archives. The constructor builds the grid, count label and
 * buttons, then reads the list through the window's own transaction listaTr_. apaga collects the
 * selected archives, reads their sizes through the session and asks for confirmation. It then
 * starts a QThread that opens a separate Session with the same connection parameters and calls
 * importdts::removeRemessas, whose status lines reach the wait panel through a WorkerFeed. When
 * the thread finishes, terminou frees it, reloads the list and re-enables the buttons only if
 * nothing failed. apagando_ blocks a second removal and any close while the thread runs.
 */
#include "importdts/exclui_dts_window.hpp"

#include "access/rights.hpp"
#include "common/aguardar.hpp"
#include "common/app_hooks.hpp"
#include "common/worker_feed.hpp"
#include "db/session.hpp"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <set>

namespace zav::app {

namespace {

// Each grid cell is a new item whose ownership passes to the table through setItem.
QTableWidgetItem* cell(const std::string& text, bool centred) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    if (centred) item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

// listaTr_ is opened on the session's connection but is separate from the session's own
// transaction, which apaga uses for the sizes.
TFoExcluiDTS::TFoExcluiDTS(db::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), listaTr_(std::make_unique<db::Transaction>(session.connection())) {
    setObjectName(QStringLiteral("TFoExcluiDTS"));
    setWindowTitle(QStringLiteral("Excluir DTS"));
    resize(620, 480);
    // The default input box returns an empty string on cancel, and localiza treats that as nothing
    // to look for.
    pedeTexto = [this](const QString& title, const QString& prompt) {
        bool ok = false;
        const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, QString(), &ok);
        return ok ? text : QString();
    };

    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setColumnCount(3);
    const QStringList titles = {QStringLiteral("REMESSA"), QString::fromUtf8("VERSÃO do ZAVD"), QStringLiteral("GESTOR")};
    for (int c = 0; c < 3; ++c) {
        auto* h = new QTableWidgetItem(titles[c]);
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        h->setTextAlignment(c < 2 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        grid_->setHorizontalHeaderItem(c, h);
    }
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended selection lets Ctrl and Shift pick several rows, and that selection is the set
    // apaga removes.
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->verticalHeader()->setVisible(false);
    // Row height is the font's line height plus 8 pixels.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(0, 200);
    grid_->setColumnWidth(1, 140);
    setHint(grid_, QStringLiteral("Utilize a tecla [CTRL] para selecionar mais de uma remessa"));

    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("tot_remessas"));
    QFont big = total_->font();
    big.setBold(true);
    big.setPointSize(14);
    total_->setFont(big);

    localiza_ = new QPushButton(QStringLiteral("Localiza Remessa"), this);
    localiza_->setObjectName(QStringLiteral("Button3"));
    apaga_ = new QPushButton(QStringLiteral("Apaga DTS Selecionados"), this);
    apaga_->setObjectName(QStringLiteral("Button1"));
    sair_ = new QPushButton(QStringLiteral("Sair"), this);
    sair_->setObjectName(QStringLiteral("Button2"));
    // With auto-default off, Enter pressed in the dialog does not trigger a button such as Apaga.
    for (QPushButton* b : {localiza_, apaga_, sair_}) b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(localiza_);
    buttons->addStretch();
    buttons->addWidget(apaga_);
    buttons->addWidget(sair_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addWidget(total_);
    layout->addLayout(buttons);

    // One wait panel serves every removal; terminou hides it again.
    aguardar_ = std::make_unique<TAguardar>(this, QStringLiteral("Excluindo ... "));

    connect(localiza_, &QPushButton::clicked, this, &TFoExcluiDTS::localiza);
    connect(apaga_, &QPushButton::clicked, this, &TFoExcluiDTS::apaga);
    connect(sair_, &QPushButton::clicked, this, &TFoExcluiDTS::reject);

    // Any exception from carregaLista leaves the constructor.
    carregaLista();
}

// The thread is waited for but not stopped. The list's transaction is committed if it is still
// active, and exceptions are swallowed because the destructor must not throw.
TFoExcluiDTS::~TFoExcluiDTS() {
    // The program going away under a removal: the archive in hand is finished first.
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
    try {
        if (listaTr_->active()) listaTr_->commit();
    } catch (...) {
    }
}

void TFoExcluiDTS::carregaLista() {
    db::Transaction& tr = *listaTr_;
    // A fresh read each time: what other programs committed meanwhile is seen.
    if (tr.active()) tr.commit();
    const std::int64_t total = importdts::countLoaded(tr);
    total_->setText(QString::fromStdString(importdts::loadedCountLabel(total)));
    lista_ = importdts::listLoaded(tr);
    // The transaction is committed as soon as the list is read, so none stays active between
    // reloads.
    tr.commit();

    // The selection is cleared before the rows are rewritten, so no old selection stays on a row
    // whose archive changed.
    grid_->clearSelection();
    grid_->setRowCount(static_cast<int>(lista_.size()));
    for (int r = 0; r < static_cast<int>(lista_.size()); ++r) {
        const auto& row = lista_[static_cast<std::size_t>(r)];
        grid_->setItem(r, 0, cell(row.remessa, true));
        grid_->setItem(r, 1, cell(row.version, true));
        grid_->setItem(r, 2, cell(row.manager, false));
    }
    // NoUpdate moves the current row to the top without selecting it, so apaga finds nothing
    // selected until the user picks rows.
    if (!lista_.empty())
        grid_->selectionModel()->setCurrentIndex(grid_->model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

void TFoExcluiDTS::localiza() {
    const QString text = pedeTexto ? pedeTexto(QStringLiteral("Localiza Remessa"),
                                               QStringLiteral("Informe o nome do arquivo de remessa"))
                                   : QString();
    if (text.isEmpty()) return;
    // The index from findRemessa points into lista_, which matches the grid rows because
    // carregaLista fills both in the same order.
    const auto at = importdts::findRemessa(lista_, text.toStdString());
    if (!at) return;  // nothing found: no message
    const QModelIndex index = grid_->model()->index(static_cast<int>(*at), 0);
    // The current row moves while the selection stays untouched, so rows already picked for
    // removal are kept.
    grid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    grid_->scrollTo(index);
}

void TFoExcluiDTS::seleciona(const std::vector<std::string>& remessas) {
    grid_->clearSelection();
    // Repeated names collapse in the set, and names not in the list select nothing.
    const std::set<std::string> wanted(remessas.begin(), remessas.end());
    for (int r = 0; r < static_cast<int>(lista_.size()); ++r)
        if (wanted.count(lista_[static_cast<std::size_t>(r)].remessa))
            grid_->selectionModel()->select(grid_->model()->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TFoExcluiDTS::apaga() {
    // Guards against a second removal starting while the worker runs.
    if (apagando_) return;
    avisos_.clear();

    // The selected rows from the first to the last.
    std::vector<int> rows;
    for (const QModelIndex& i : grid_->selectionModel()->selectedRows()) rows.push_back(i.row());
    // selectedRows follows the order of selection. Sorting gives top-to-bottom order, so rows
    // picked as 5, 1, 3 are handled as 1, 3, 5.
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> names;
    for (int r : rows)
        if (r >= 0 && r < static_cast<int>(lista_.size())) names.push_back(lista_[static_cast<std::size_t>(r)].remessa);

    // Removing cannot be undone: the user sees what goes, archive by archive, and confirms.
    if (!names.empty()) {
        std::vector<std::pair<std::string, importdts::RemessaSize>> sizes;
        try {
            // The sizes are read through the session's transaction and committed. On a failure the
            // error is shown, nothing is removed and the buttons stay as they were.
            for (const auto& n : names) sizes.emplace_back(n, importdts::remessaSize(session_.transaction(), n));
            session_.commit();
        } catch (const std::exception& e) {
            hooks().error(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
            return;
        }
        // The last argument is passed as false. A negative answer returns before any state
        // changes.
        if (!hooks().question(this, QString::fromStdString(importdts::perguntaExclusao(sizes)),
                              QString::fromUtf8(kAppTitle), false))
            return;
    }
    apagando_ = true;
    apaga_->setEnabled(false);
    sair_->setEnabled(false);
    // Grid repaints stay off for the whole removal; terminou turns them back on.
    grid_->setUpdatesEnabled(false);

    // The deletes run on a worker thread with an attachment of their own; the wait panel
    // names each archive as its turn comes.
    feed_ = std::make_unique<WorkerFeed>(this);
    // Each status line is kept in avisos_ in order, for avisos(), and also shown on the wait
    // panel.
    feed_->onLine = [this](const QString& t) {
        avisos_.append(t);
        aguardar_->Exibe(t);
    };
    // The failure text is shared between the worker and the finished handler. The worker writes
    // it, and terminou reads it only after the thread has ended.
    auto falha = std::make_shared<std::string>();
    // The names and connection parameters are captured by value. The worker opens its own Session,
    // so session_ is never used from the worker thread.
    worker_ = QThread::create([feed = feed_.get(), params = session_.connection().params(), names, falha] {
        try {
            db::Session session(params);
            importdts::removeRemessas(session, names, *feed);
        } catch (const std::exception& e) {
            *falha = e.what();
        }
    });
    // With the window as context, terminou runs on the window's thread after the worker ends.
    connect(worker_, &QThread::finished, this, [this, falha] { terminou(*falha); });
    worker_->start();
}

void TFoExcluiDTS::terminou(const std::string& falha) {
    // The thread is waited for before delete, so it has fully returned before the object is freed.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    // The feed is destroyed only after the thread has ended, because the worker held a raw pointer
    // to it.
    feed_.reset();
    bool falhou = false;
    aguardar_->Oculta();
    grid_->setUpdatesEnabled(true);
    if (!falha.empty()) {
        // What was deleted before the failure stays deleted; the rest of the walk is left.
        falhou = true;
        hooks().error(this, QString::fromUtf8(falha), QString::fromUtf8(kAppTitle));
    }
    // The list shows what is loaded now, also after a failure.
    try {
        // The list is reloaded even after a failure, so it shows the archives that remain.
        carregaLista();
    } catch (const std::exception& e) {
        falhou = true;
        hooks().error(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
    }
    apagando_ = false;
    // After a failure both buttons stay disabled; only the title-bar close remains.
    if (falhou) return;  // both buttons stay disabled until the window is opened again
    apaga_->setEnabled(true);
    sair_->setEnabled(true);
}

void TFoExcluiDTS::closeEvent(QCloseEvent* e) {
    // A removal under way keeps the window open.
    if (apagando_) {
        e->ignore();
        return;
    }
    // QDialog::closeEvent goes through reject, so this flag lets reject accept a title-bar close
    // even while Sair is disabled.
    fechandoPeloTitulo_ = true;
    QDialog::closeEvent(e);
    fechandoPeloTitulo_ = false;
}

void TFoExcluiDTS::reject() {
    // After a failed removal only the title-bar close button closes the window.
    if (apagando_ || (!sair_->isEnabled() && !fechandoPeloTitulo_)) return;
    QDialog::reject();
}

} // namespace zav::app
