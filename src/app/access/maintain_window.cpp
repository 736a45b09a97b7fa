/*
 * A user-maintenance dialog with the tabs "Senha", "Usuários", "Permissões" and, only for a user
 * with no manager above him, "Funções". Edits are kept in the editors and in working copies
 * (pendingRights_, functions_, takenOut_, programShown_). They reach the database only through
 * store(tab): OK stores the active tab and then every other modified one, and Aplicar stores only
 * the active tab. modified(tab) decides each tab's marker icon and whether Aplicar is enabled, and
 * refreshMarkers recomputes both after edits. While the code itself refills editors and trees,
 * filling_ silences the change handlers, and busy_ holds back the focus-out checks while a box is
 * cleared or a message is shown. Calls to UserMaintenance run inside guarded, which turns errors
 * into message boxes and a false result.
 */
#include "access/maintain_window.hpp"

#include "access/access_control_ui.hpp"
#include "access/program_link.hpp"
#include "access/texts.hpp"
#include "common/app_hooks.hpp"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zav::app {

namespace t = access::texts;
using access::Right;

namespace {

QString tx(const char* s) { return QString::fromUtf8(s); }

// The 16×16 transparent base of every icon drawn here.
QPixmap canvas() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    return pm;
}

// A small badge with a letter: the users' types.
QIcon badge(const QColor& colour, const QString& letter) {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(140));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    return QIcon(pm);
}

// Types "A", "M" and "Z" get their own colours, and "M" shows the letter "G". Any other type, the
// empty one included, gets the green "O".
QIcon userIcon(const std::string& type) {
    if (type == "A") return badge(QColor(0xB0, 0x30, 0x30), "A");
    if (type == "M") return badge(QColor(0x20, 0x60, 0xB0), "G");
    if (type == "Z") return badge(QColor(0x80, 0x50, 0xA0), "Z");
    return badge(QColor(0x30, 0x90, 0x50), "O");
}

// Two overlapping green rings for a program function with a stored counterpart, one grey ring
// otherwise.
QIcon linkIcon(bool linked) {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (linked) {
        p.setPen(QPen(QColor(0x20, 0x80, 0x30), 2.2));
        p.drawEllipse(QRectF(1.5, 4.5, 8, 7));
        p.drawEllipse(QRectF(6.5, 4.5, 8, 7));
    } else {
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    }
    return QIcon(pm);
}

// The tab marker shown by refreshMarkers on each modified tab.
QIcon markerIcon() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xE0, 0x80, 0x00));
    p.setPen(QColor(0x90, 0x50, 0x00));
    const QPointF pencil[] = {{3, 13}, {4, 9}, {11, 2}, {14, 5}, {7, 12}};
    p.drawPolygon(pencil, 5);
    return QIcon(pm);
}

QLabel* captionCell(const char* text, QWidget* parent) {
    auto* l = new QLabel(tx(text), parent);
    l->setFrameStyle(QFrame::Panel | QFrame::Raised);
    l->setMinimumWidth(90);
    return l;
}

// Bold marks a change and strike-out marks a function set for removal; the change flag is also
// kept under kChangedRole.
void setChanged(QTreeWidgetItem* item, bool changed, bool struck = false) {
    QFont f = item->font(0);
    f.setBold(changed);
    f.setStrikeOut(struck);
    item->setFont(0, f);
    item->setData(0, TFAACMaintain::kChangedRole, changed);
}

// The state is kept as an int under kStateRole, next to its icon.
void setState(QTreeWidgetItem* item, Right r) {
    const RightState s = rightState(r);
    item->setData(0, TFAACMaintain::kStateRole, static_cast<int>(s));
    item->setIcon(0, rightIcon(s));
}

// A custom context menu policy makes each tree emit customContextMenuRequested, where a menu
// matching the current item is shown.
QTreeWidget* makeTree(QWidget* parent, const char* name) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    return tree;
}

} // namespace

// Maps the two flags to the four states; for example visible without enabled gives VisibleOnly.
RightState rightState(Right r) {
    if (r.visible && r.enabled) return RightState::VisibleEnabled;
    if (r.visible) return RightState::VisibleOnly;
    if (r.enabled) return RightState::EnabledOnly;
    return RightState::Neither;
}

// Neither also gets a red diagonal across both halves.
QIcon rightIcon(RightState s) {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Left half: visibility (an eye's pupil), right half: use (a bar); grey when missing.
    const QColor on(0x20, 0x90, 0x30), use(0x20, 0x60, 0xC0), off(0xC8, 0xC8, 0xC8);
    const bool v = s == RightState::VisibleEnabled || s == RightState::VisibleOnly;
    const bool e = s == RightState::VisibleEnabled || s == RightState::EnabledOnly;
    p.setPen(Qt::NoPen);
    p.setBrush(v ? on : off);
    p.drawEllipse(QRectF(0.5, 3.5, 8, 8));
    p.setBrush(e ? use : off);
    p.drawRect(QRectF(10, 2, 5, 12));
    if (s == RightState::Neither) {
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
    }
    return QIcon(pm);
}

// ---------------------------------------------------------------------------------------------

TFAACMaintain::TFAACMaintain(AccessControlUi& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setObjectName("TFAACMaintain");
    setWindowTitle(tx(t::kManutencaoCaption));
    // Questions the maintenance logic asks are shown as yes/no boxes through the hooks, with "no"
    // as the default.
    um_ = std::make_unique<access::UserMaintenance>(ui_.core(), [this](const std::string& q) {
        return hooks().question(this, qs(q), tx(t::kControleDeAcesso), false);
    });
    const auto& st = ui_.core().state();
    // "Funções" is built only when the program allows it and the logged-on user has no parent
    // (parentId -1).
    showFunctions_ = ui_.showFunctions && st.parentId == -1;
    modifiedIcon_ = markerIcon();
    // Asks for a function's new text; a cancelled box gives no text, and the rename is then
    // dropped.
    askText = [this](const QString& current) -> std::optional<QString> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, tx(t::kMenuRenomear), tx(t::kTabFuncoes), QLineEdit::Normal, current, &ok);
        if (!ok) return std::nullopt;
        return text;
    };

    auto* v = new QVBoxLayout(this);
    appLabel_ = new QLabel(qs(ui_.core().appName()), this);
    appLabel_->setObjectName("PanelApp");
    appLabel_->setAlignment(Qt::AlignCenter);
    appLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont af = appLabel_->font();
    af.setBold(true);
    af.setPointSizeF(af.pointSizeF() * 1.3);
    appLabel_->setFont(af);
    appLabel_->setMinimumHeight(30);
    v->addWidget(appLabel_);

    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl");
    pageSenha_ = buildSenha();
    pageUsuarios_ = buildUsuarios();
    pagePermissoes_ = buildPermissoes();
    pages_->addTab(pageSenha_, tx(t::kTabSenha));
    pages_->addTab(pageUsuarios_, tx(t::kTabUsuarios));
    pages_->addTab(pagePermissoes_, tx(t::kTabPermissoes));
    if (showFunctions_) {
        pageFuncoes_ = buildFuncoes();
        pages_->addTab(pageFuncoes_, tx(t::kTabFuncoes));
    }
    v->addWidget(pages_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(tx(t::kOK), this);
    apply_ = new QPushButton(tx(t::kAplicar), this);
    cancel_ = new QPushButton(tx(t::kCancelar), this);
    ok_->setObjectName("BtnOK");
    apply_->setObjectName("BtnAplicar");
    cancel_->setObjectName("BtnCancelar");
    ok_->setDefault(true);
    apply_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    for (auto* b : {ok_, apply_, cancel_}) {
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] {
        // The tab index doubles as the Tab value, which holds because the pages are added in the
        // enum's order.
        const Tab active = static_cast<Tab>(pages_->currentIndex());
        // A failed store of the active tab keeps the dialog open on that tab.
        if (modified(active) && !store(active)) return;
        for (Tab tab : {Senha, Usuarios, Permissoes, Funcoes})
            if (tab != active && modified(tab) && !store(tab)) {
                pages_->setCurrentIndex(tab);
                return;
            }
        accept();
    });
    connect(apply_, &QPushButton::clicked, this, [this] { applyActive(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(pages_, &QTabWidget::currentChanged, this, [this] { refreshMarkers(); });

    // The tree starts on the logged-on user. The "Permissões" user choice starts empty, so no
    // rights are loaded until a user is picked.
    loadUsers(st.userId);
    rightsUser_->setCurrentIndex(-1);
    rights_->clear();
    if (showFunctions_) loadFunctions();
    // The tray's password check and "Sobre" wait while the window is open.
    if (QAction* a = ui_.trayAction(itCheckPassword)) {
        // The states from before are kept so that done can put them back.
        trayCheckWasEnabled_ = a->isEnabled();
        a->setEnabled(false);
    }
    if (QAction* a = ui_.trayAction(itAbout)) {
        trayAboutWasEnabled_ = a->isEnabled();
        a->setEnabled(false);
    }
    // The first page is "Usuários" for a user with no parent or when "Senha" is hidden, otherwise
    // "Senha".
    pages_->setCurrentIndex(st.parentId == -1 || !pages_->isTabVisible(Senha) ? Usuarios : Senha);
    refreshMarkers();
    // The opening is announced to the partner programs; done announces the closing.
    if (ui_.link()) ui_.link()->announce(access::link::MaintenanceOpened);
    resize(760, 520);
}

TFAACMaintain::~TFAACMaintain() = default;

// QDialog sends accept, reject and closing through done, so this clean-up runs however the dialog
// ends.
void TFAACMaintain::done(int result) {
    if (QAction* a = ui_.trayAction(itCheckPassword)) a->setEnabled(trayCheckWasEnabled_);
    if (QAction* a = ui_.trayAction(itAbout)) a->setEnabled(trayAboutWasEnabled_);
    if (ui_.link()) ui_.link()->announce(access::link::MaintenanceClosed);
    ui_.core().disconnect();
    // Stored functions change what the logged-on user may do in the open windows.
    if (functionsStored_) ui_.reapplyRights();
    QDialog::done(result);
}

QWidget* TFAACMaintain::page(Tab tab) const {
    switch (tab) {
    case Senha: return pageSenha_;
    case Usuarios: return pageUsuarios_;
    case Permissoes: return pagePermissoes_;
    case Funcoes: return pageFuncoes_;
    }
    // Also reached for Funcoes when that page was not built, since pageFuncoes_ is then null.
    return nullptr;
}

bool TFAACMaintain::modified(Tab tab) const {
    switch (tab) {
    // Counts as modified only when all three boxes are filled and the new password equals the
    // confirmation. For example "a", "b", "c" is not modified, so Aplicar stays disabled.
    case Senha:
        return !current_->text().isEmpty() && !newPass_->text().isEmpty() && !confirm_->text().isEmpty() &&
               newPass_->text() == confirm_->text();
    case Usuarios: return usersModified();
    case Permissoes: return !pendingRights_.empty();
    case Funcoes:
        // Without the page, "Funções" is never modified, so OK skips it.
        if (!showFunctions_) return false;
        if (!takenOut_.empty()) return true;
        // Any new, marked, renamed or re-righted stored function counts, as well as any function
        // already taken out.
        return std::any_of(functions_.begin(), functions_.end(), [](const StoredFunction& f) {
            return f.isNew || f.marked || f.text != f.original || f.right != f.storedRight;
        });
    }
    return false;
}

void TFAACMaintain::refreshMarkers() {
    for (Tab tab : {Senha, Usuarios, Permissoes, Funcoes})
        if (page(tab)) pages_->setTabIcon(tab, modified(tab) ? modifiedIcon_ : QIcon());
    apply_->setEnabled(modified(static_cast<Tab>(pages_->currentIndex())));
}

bool TFAACMaintain::store(Tab tab) {
    bool ok = true;
    switch (tab) {
    case Senha: ok = storeSenha(); break;
    case Usuarios: ok = storeUsuarios(); break;
    case Permissoes: ok = storePermissoes(); break;
    case Funcoes: ok = storeFuncoes(); break;
    }
    // Markers are refreshed whether the store succeeded or not.
    refreshMarkers();
    return ok;
}

bool TFAACMaintain::applyActive() {
    const Tab tab = static_cast<Tab>(pages_->currentIndex());
    // A tab without changes counts as stored. After storing, focus returns to the tab's main
    // editor or tree.
    const bool ok = !modified(tab) || store(tab);
    QWidget* main = nullptr;
    switch (tab) {
    case Senha: main = current_; break;
    case Usuarios: main = users_; break;
    case Permissoes: main = rights_; break;
    case Funcoes: main = stored_; break;
    }
    if (main) main->setFocus(Qt::OtherFocusReason);
    return ok;
}

// An AccessError shows its own message as an error. Any other std::exception shows the generic
// database message as information. Both give false, and exceptions of other types pass through.
bool TFAACMaintain::guarded(const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const access::AccessError& e) {
        hooks().error(this, QString::fromUtf8(e.what()), tx(t::kControleDeAcesso));
    } catch (const std::exception&) {
        hooks().information(this, tx(t::kDatabaseError), tx(t::kControleDeAcesso));
    }
    return false;
}

bool TFAACMaintain::eventFilter(QObject* watched, QEvent* event) {
    // The focus-out checks are skipped while busy_ is set, so a message box taking focus does not
    // start the same check again.
    if (event->type() == QEvent::FocusOut && !busy_) {
        if (watched == current_) leaveCurrent();
        else if (watched == newPass_) leaveNew();
        else if (watched == confirm_) leaveConfirm();
        else if (watched == name_ || watched == fullName_ || watched == cpf_) trimEditor(static_cast<QLineEdit*>(watched));
    } else if (event->type() == QEvent::FocusIn && (watched == name_ || watched == password_)) {
        // The value on entering the name or password box is kept, so Escape can restore it.
        entryValue_ = static_cast<QLineEdit*>(watched)->text();
    } else if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Escape && (watched == name_ || watched == password_)) {
            static_cast<QLineEdit*>(watched)->setText(entryValue_);
            // Escape is consumed there, so it does not also close the dialog.
            return true;
        }
        if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) &&
            (watched == current_ || watched == newPass_ || watched == confirm_)) {
            QLineEdit* order[] = {current_, newPass_, confirm_};
            int i = watched == current_ ? 0 : watched == newPass_ ? 1 : 2;
            // Down moves one box forward and Up two, which wraps round to the one before; for
            // example Up from the current password (0) gives (0 + 2) % 3 = 2, the confirmation.
            i = (i + (k->key() == Qt::Key_Down ? 1 : 2)) % 3;
            order[i]->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- "Senha" ----------------------------------------------------------------------------------

QWidget* TFAACMaintain::buildSenha() {
    auto* page = new QWidget(this);
    page->setObjectName("TabSenha");
    auto* form = new QFormLayout;
    // Each password box is limited to 64 characters, sends its focus and key events to
    // eventFilter, and refreshes the markers on every edit.
    const auto box = [&](const char* name) {
        auto* e = new QLineEdit(page);
        e->setObjectName(name);
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(64);
        e->setMinimumWidth(220);
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, [this] { refreshMarkers(); });
        return e;
    };
    current_ = box("EdSenhaAtual");
    newPass_ = box("EdNovaSenha");
    confirm_ = box("EdConfirmacao");
    form->addRow(tx(t::kSenhaAtual), current_);
    form->addRow(tx(t::kNovaSenha), newPass_);
    form->addRow(tx(t::kConfirmacao), confirm_);
    auto* outer = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addLayout(form);
    row->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(2);
    return page;
}

void TFAACMaintain::leaveCurrent() {
    // An empty box is not checked.
    if (current_->text().isEmpty()) return;
    bool matches = true;
    // A database error leaves the box as it is; its message already came from guarded.
    if (!guarded([&] { matches = um_->ownPasswordMatches(ss(current_->text())); })) return;
    if (matches) return;
    busy_ = true;
    current_->clear();
    hooks().error(this, tx(t::kSenhaAtualNaoConfere), tx(t::kControleDeAcesso));
    busy_ = false;
}

void TFAACMaintain::leaveNew() {
    // A confirmation that no longer matches the new password is emptied without a message.
    if (!confirm_->text().isEmpty() && confirm_->text() != newPass_->text()) confirm_->clear();
}

void TFAACMaintain::leaveConfirm() {
    // An empty confirmation, or one that matches, is left alone.
    if (confirm_->text().isEmpty() || confirm_->text() == newPass_->text()) return;
    busy_ = true;
    confirm_->clear();
    hooks().error(this, tx(t::kNovaSenhaNaoConfirmada), tx(t::kControleDeAcesso));
    busy_ = false;
}

bool TFAACMaintain::storeSenha() {
    const bool ok = guarded([&] {
        // All three texts go to the maintenance logic, which decides whether the change is
        // accepted.
        um_->changeOwnPassword(ss(current_->text()), ss(newPass_->text()), ss(confirm_->text()));
    });
    // The boxes are emptied whatever the outcome.
    busy_ = true;
    current_->clear();
    newPass_->clear();
    confirm_->clear();
    busy_ = false;
    return ok;
}

// ---- "Usuários" -------------------------------------------------------------------------------

QWidget* TFAACMaintain::buildUsuarios() {
    auto* page = new QWidget(this);
    page->setObjectName("TabUsuarios");
    auto* split = new QSplitter(Qt::Horizontal, page);
    split->setObjectName("Splitter");
    users_ = makeTree(split, "TreeUsuarios");
    // Sorted by name ascending; loadUsers sorts again after each rebuild.
    users_->setSortingEnabled(true);
    users_->sortByColumn(0, Qt::AscendingOrder);
    users_->setMinimumWidth(180);

    auto* editors = new QWidget(split);
    auto* grid = new QGridLayout(editors);
    grid->setHorizontalSpacing(2);
    const auto line = [&](const char* name) {
        auto* e = new QLineEdit(editors);
        e->setObjectName(name);
        e->installEventFilter(this);
        // Edits refresh the markers except while the code itself fills the editors.
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!filling_) refreshMarkers();
        });
        return e;
    };
    const auto list = [&](const char* name) {
        auto* c = new QComboBox(editors);
        c->setObjectName(name);
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (!filling_) refreshMarkers();
        });
        return c;
    };
    name_ = line("EdUsuario");
    // The limits are 31 characters for the name, 64 for the password, 60 for the full name and 11
    // for the CPF.
    name_->setMaxLength(31);
    password_ = line("EdSenha");
    password_->setEchoMode(QLineEdit::Password);
    password_->setMaxLength(64);
    fullName_ = line("EdNome");
    fullName_->setMaxLength(60);
    cpf_ = line("EdCPF");
    cpf_->setMaxLength(11);
    type_ = list("CbTipo");
    creator_ = line("EdCriadoPor");
    creator_->setReadOnly(true);
    manager_ = list("CbGerente");
    active_ = list("CbAtivo");
    int r = 0;
    // One row per field, with its caption cell on the left and its editor on the right.
    for (auto [caption, editor] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {t::kColUsuario, name_}, {t::kColSenha, password_}, {t::kColNome, fullName_}, {t::kColCpf, cpf_},
             {t::kColTipo, type_}, {t::kColCriadoPor, creator_}, {t::kColGerente, manager_}, {t::kColAtivo, active_}}) {
        grid->addWidget(captionCell(caption, editors), r, 0);
        grid->addWidget(editor, r, 1);
        ++r;
    }
    grid->setRowStretch(r, 1);
    grid->setColumnStretch(1, 1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    oldPasswords_ = new QLabel(page);
    oldPasswords_->setObjectName("LbSenhasAntigas");
    oldPasswords_->setWordWrap(true);
    oldPasswords_->setStyleSheet("color: #b00000;");
    // Hidden until showOldFormPasswords finds such users.
    oldPasswords_->hide();
    auto* l = new QVBoxLayout(page);
    l->addWidget(split, 1);
    l->addWidget(oldPasswords_);

    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only while the unsaved new user is being edited (cur_.id 0), the typed name is also
        // shown on his node.
        if (newItem_ && cur_.id == 0 && !filling_) newItem_->setText(0, text);
    });
    connect(users_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem* previous) { userSelected(item, previous); });

    usersMenu_ = new QMenu(this);
    actDireitos_ = usersMenu_->addAction(tx(t::kMenuDireitos), this, [this] { showRights(); });
    actIncluir_ = usersMenu_->addAction(tx(t::kMenuIncluir), this, [this] { insertUser(); });
    actExcluir_ = usersMenu_->addAction(tx(t::kMenuExcluir), this, [this] { removeUser(); });
    connect(users_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right-click first selects the item under the cursor, so usersMenu computes its entries
        // for that user.
        if (QTreeWidgetItem* item = users_->itemAt(pos)) users_->setCurrentItem(item);
        usersMenu()->exec(users_->viewport()->mapToGlobal(pos));
    });
    return page;
}

// A linear search of the loaded records; an id not among them, such as 0 for the new node, gives
// nullptr.
const access::UserRecord* TFAACMaintain::record(std::int64_t id) const {
    for (const auto& r : records_)
        if (r.id == id) return &r;
    return nullptr;
}

namespace {
const char* const kOldFormTip = "Senha do programa anterior: o usuário precisa de uma nova senha";

// A user whose password was kept from the earlier program cannot log on: his node is drawn in
// red with a tip, and the label under the tree names every such user.
void markOldFormPassword(QTreeWidgetItem* item, const access::UserRecord& r) {
    if (!r.oldFormPassword) return;
    item->setForeground(0, QColor(0xb0, 0, 0));
    item->setToolTip(0, QString::fromUtf8(kOldFormTip));
}

void showOldFormPasswords(const std::vector<access::UserRecord>& records, QLabel* label) {
    QStringList names;
    for (const auto& r : records)
        if (r.oldFormPassword) names << QString::fromStdString(r.name);
    // The label shows only when at least one user is listed; the names are joined with ", ".
    label->setVisible(!names.isEmpty());
    label->setText(QString::fromUtf8("Aguardam nova senha (senha do programa anterior): ") + names.join(", "));
}
} // namespace

QTreeWidgetItem* TFAACMaintain::userItem(const QString& name) const {
    // MatchFixedString compares whole names without regard to case, and MatchRecursive searches
    // the nested nodes too; the first match is returned.
    const auto found = users_->findItems(name, Qt::MatchFixedString | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void TFAACMaintain::loadUsers(std::int64_t select) {
    records_ = um_->usersTree();
    // filling_ makes userSelected ignore the current-item changes caused by clearing and
    // rebuilding.
    filling_ = true;
    users_->clear();
    newItem_ = nullptr;
    std::map<std::int64_t, QTreeWidgetItem*> items;
    for (const auto& r : records_) {
        const auto p = items.find(r.parent);
        // A record nests under its parent only when the parent came earlier in records_; a depth-0
        // record, or one whose parent has not been seen yet, becomes a top-level node.
        auto* item = r.depth == 0 || p == items.end() ? new QTreeWidgetItem(users_) : new QTreeWidgetItem(p->second);
        item->setText(0, qs(r.name));
        item->setData(0, kIdRole, static_cast<qlonglong>(r.id));
        item->setIcon(0, userIcon(r.type));
        markOldFormPassword(item, r);
        items[r.id] = item;
    }
    showOldFormPasswords(records_, oldPasswords_);
    users_->sortItems(0, Qt::AscendingOrder);
    users_->expandAll();
    // The user asked for when loaded, otherwise the first top-level node; an empty tree gives null
    // and the editors keep their contents.
    QTreeWidgetItem* chosen = items.count(select) ? items[select] : users_->topLevelItem(0);
    users_->setCurrentItem(chosen);
    filling_ = false;
    // The editors are filled here because userSelected was silenced during the rebuild.
    if (const auto* rec = chosen ? record(chosen->data(0, kIdRole).toLongLong()) : nullptr) {
        cur_ = *rec;
        fillEditors();
    }

    // The user choice of "Permissões" follows the tree.
    const QString keep = rightsUser_ ? rightsUser_->currentText() : QString();
    if (rightsUser_) {
        filling_ = true;
        rightsUser_->clear();
        for (const auto& r : records_) rightsUser_->addItem(qs(r.name), static_cast<qlonglong>(r.id));
        // The same name is chosen again after the rebuild; a name no longer present, or an empty
        // one, leaves no selection.
        rightsUser_->setCurrentIndex(keep.isEmpty() ? -1 : rightsUser_->findText(keep));
        filling_ = false;
    }
}

void TFAACMaintain::userSelected(QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (filling_) return;
    // filling_ is set because deleting the current node changes the current item and would call
    // this method again.
    if (newItem_ && item != newItem_) {
        // Selecting another user discards the unsaved new one.
        filling_ = true;
        QTreeWidgetItem* gone = newItem_;
        newItem_ = nullptr;
        delete gone;
        filling_ = false;
    }
    // The new node (id 0) leaves the editors as they are.
    if (!item || item->data(0, kIdRole).toLongLong() == 0) return;
    if (const auto* rec = record(item->data(0, kIdRole).toLongLong())) {
        cur_ = *rec;
        fillEditors();
    }
}

void TFAACMaintain::fillEditors() {
    // isRoot is the logged-on user himself: his password box is read-only and he cannot be made
    // inactive.
    const bool isRoot = cur_.id != 0 && cur_.id == ui_.core().state().userId;
    filling_ = true;
    name_->setText(qs(cur_.name));
    password_->clear();
    password_->setReadOnly(isRoot);  // he changes it on "Senha"
    fullName_->setText(qs(cur_.fullName));
    cpf_->setText(qs(cur_.cpf));
    creator_->setText(qs(cur_.creatorName));
    type_->clear();
    // The type and manager lists come from the maintenance logic for this user; findText gives -1
    // when the stored value is not among them.
    for (const auto& text : um_->typeChoices(cur_)) type_->addItem(qs(text));
    type_->setCurrentIndex(type_->findText(qs(access::typeText(cur_.type))));
    manager_->clear();
    for (const auto& name : um_->managerChoices(cur_)) manager_->addItem(qs(name));
    manager_->setCurrentIndex(manager_->findText(qs(cur_.managerName)));
    active_->clear();
    active_->addItem(tx(t::kSim));
    if (!isRoot) active_->addItem(tx(t::kNao));
    // Index 0 is "Sim" (active), index 1 "Não".
    active_->setCurrentIndex(cur_.active ? 0 : 1);
    filling_ = false;
    refreshMarkers();
}

bool TFAACMaintain::usersModified() const {
    // The unsaved new user counts as modified once his name is not blank.
    if (cur_.id == 0) return newItem_ && !name_->text().trimmed().isEmpty();
    // A stored user is modified when any editor differs from his record or a password has been
    // typed.
    return name_->text() != qs(cur_.name) || !password_->text().isEmpty() || fullName_->text() != qs(cur_.fullName) ||
           cpf_->text() != qs(cur_.cpf) || type_->currentText() != qs(access::typeText(cur_.type)) ||
           manager_->currentText() != qs(cur_.managerName) || (active_->currentIndex() == 0) != cur_.active;
}

void TFAACMaintain::trimEditor(QLineEdit* box) {
    const QString trimmed = box->text().trimmed();
    // A blank name goes back to the stored name, or to empty for the new user; other boxes only
    // lose surrounding spaces.
    if (box == name_ && trimmed.isEmpty()) box->setText(cur_.id == 0 ? QString() : qs(cur_.name));
    else if (trimmed != box->text()) box->setText(trimmed);
}

QMenu* TFAACMaintain::usersMenu() {
    QTreeWidgetItem* item = users_->currentItem();
    const bool onNew = item && item == newItem_;
    const auto* rec = item && !onNew ? record(item->data(0, kIdRole).toLongLong()) : nullptr;
    // "Direitos" is shown for a stored user while no new one is pending. "Incluir" is shown only
    // under types "A" and "M". "Excluir" is shown for the new node, or for a user below the top
    // who has no users below him.
    actDireitos_->setVisible(rec && !newItem_);
    actIncluir_->setVisible(rec && (rec->type == "A" || rec->type == "M") && !newItem_);
    actExcluir_->setVisible(onNew || (rec && rec->depth > 0 && !rec->hasUsersBelow));
    return usersMenu_;
}

void TFAACMaintain::insertUser() {
    QTreeWidgetItem* parent = users_->currentItem();
    const auto* manager = parent ? record(parent->data(0, kIdRole).toLongLong()) : nullptr;
    // Only one new user at a time, and only under a loaded user.
    if (!manager || newItem_) return;
    const auto& st = ui_.core().state();
    // The new record starts as type "O" under the current user, created by the logged-on user,
    // active, one level deeper than his manager.
    access::UserRecord n;
    n.parent = manager->id;
    n.type = "O";
    n.managerName = manager->name;
    n.createdBy = st.userId;
    n.creatorName = st.userName;
    n.active = true;
    n.depth = manager->depth + 1;
    // filling_ keeps userSelected from running while the new node becomes current; the editors are
    // then filled from the new record.
    filling_ = true;
    newItem_ = new QTreeWidgetItem(parent);
    newItem_->setData(0, kIdRole, 0);
    newItem_->setIcon(0, userIcon("O"));
    parent->setExpanded(true);
    users_->setCurrentItem(newItem_);
    filling_ = false;
    cur_ = n;
    fillEditors();
    name_->setFocus(Qt::OtherFocusReason);
}

void TFAACMaintain::removeUser() {
    QTreeWidgetItem* item = users_->currentItem();
    if (!item) return;
    if (item == newItem_) {
        // The unsaved new user: selecting his manager discards him.
        users_->setCurrentItem(item->parent());
        return;
    }
    const access::UserRecord gone = cur_;
    bool removed = false;
    guarded([&] { removed = um_->removeUser(gone.id); });
    // The tree is reloaded on the removed user's manager only when the removal happened.
    if (removed) guarded([&] { loadUsers(gone.parent); });
    refreshMarkers();
}

void TFAACMaintain::showRights() {
    if (newItem_ || cur_.id == 0) return;
    const int i = rightsUser_->findData(static_cast<qlonglong>(cur_.id));
    pages_->setCurrentWidget(pagePermissoes_);
    // When the choice is already this user, setCurrentIndex would not emit currentIndexChanged, so
    // the rights are loaded directly.
    if (i == rightsUser_->currentIndex()) loadRights();
    else rightsUser_->setCurrentIndex(i);
}

bool TFAACMaintain::storeUsuarios() {
    if (!usersModified()) return true;
    for (QLineEdit* box : {name_, fullName_, cpf_}) trimEditor(box);
    // A blank name stores nothing and gives false without a message, which keeps OK from closing
    // the dialog.
    if (name_->text().isEmpty()) return false;
    const std::string name = ss(name_->text());
    bool declined = false;
    const bool ok = guarded([&] {
        if (cur_.id == 0) {
            access::NewUser n;
            n.name = name;
            n.password = ss(password_->text());
            n.fullName = ss(fullName_->text());
            n.cpf = ss(cpf_->text());
            n.type = access::typeLetter(ss(type_->currentText()));
            // The new user's manager is the user under whom the node was inserted.
            n.manager = cur_.parent;
            n.active = active_->currentIndex() == 0;
            const auto id = um_->insertUser(n);
            // The reload selects the new user by the id the insert returned.
            loadUsers(id);
            return;
        }
        // Only the fields that differ from the record are set in the changes.
        access::UserChanges c;
        if (name != cur_.name) c.name = name;
        if (!password_->text().isEmpty()) c.password = ss(password_->text());
        if (ss(fullName_->text()) != cur_.fullName) c.fullName = ss(fullName_->text());
        if (ss(cpf_->text()) != cur_.cpf) c.cpf = ss(cpf_->text());
        if (type_->currentText() != qs(access::typeText(cur_.type))) c.type = access::typeLetter(ss(type_->currentText()));
        if (manager_->currentText() != qs(cur_.managerName))
            for (const auto& r : records_)
                if (qs(r.name) == manager_->currentText()) c.manager = r.id;
        if ((active_->currentIndex() == 0) != cur_.active) c.active = active_->currentIndex() == 0;
        if (!um_->updateUser(cur_.id, c)) {
            // "No" to renaming in every application: the old name comes back, nothing is stored.
            declined = true;
            name_->setText(qs(cur_.name));
            return;
        }
        loadUsers(cur_.id);
    });
    // A declined rename gives false, so OK keeps the dialog open.
    return ok && !declined;
}

// ---- "Permissões" -----------------------------------------------------------------------------

QWidget* TFAACMaintain::buildPermissoes() {
    auto* page = new QWidget(this);
    page->setObjectName("TabPermissoes");
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(tx(t::kUsuarioLabel), page);
    rightsUser_ = new QComboBox(page);
    rightsUser_->setObjectName("CbUsuario");
    rightsUser_->setMinimumWidth(200);
    label->setBuddy(rightsUser_);
    top->addWidget(label);
    top->addWidget(rightsUser_);
    top->addStretch(1);
    v->addLayout(top);
    auto* group = new QGroupBox(tx(t::kGrupoFuncoes), page);
    auto* gl = new QVBoxLayout(group);
    rights_ = makeTree(group, "TreeDireitos");
    rights_->setRootIsDecorated(false);
    gl->addWidget(rights_);
    v->addWidget(group, 1);

    connect(rightsUser_, &QComboBox::currentIndexChanged, this, [this] {
        // Picking another user discards that tab's pending switches through loadRights.
        if (!filling_) loadRights();
    });
    rightsMenu_ = new QMenu(this);
    actRVisivel_ = rightsMenu_->addAction(tx(t::kMenuVisivel), this, [this] { switchRight(true); });
    actRHabilitada_ = rightsMenu_->addAction(tx(t::kMenuHabilitada), this, [this] { switchRight(false); });
    actRVisivel_->setCheckable(true);
    actRHabilitada_->setCheckable(true);
    connect(rights_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QTreeWidgetItem* item = rights_->itemAt(pos)) rights_->setCurrentItem(item);
        rightsMenu()->exec(rights_->viewport()->mapToGlobal(pos));
    });
    return page;
}

std::int64_t TFAACMaintain::rightsUserId() const {
    // No selection gives 0.
    return rightsUser_->currentIndex() < 0 ? 0 : rightsUser_->currentData().toLongLong();
}

void TFAACMaintain::loadRights() {
    // Pending switches are dropped; user 0 leaves the tree empty.
    pendingRights_.clear();
    loadedRights_.clear();
    rightsUserLoaded_ = rightsUserId();
    if (rightsUserLoaded_ != 0) guarded([&] { loadedRights_ = um_->loadRights(rightsUserLoaded_); });
    refreshRightsTree();
}

void TFAACMaintain::refreshRightsTree() {
    // The selection is kept across the rebuild by the function's text.
    const QString keep = rights_->currentItem() ? rights_->currentItem()->text(0) : QString();
    rights_->clear();
    for (const auto& f : loadedRights_) {
        auto* item = new QTreeWidgetItem(rights_);
        item->setText(0, qs(f.text));
        item->setData(0, kIdRole, static_cast<qlonglong>(f.function));
        const auto p = pendingRights_.find(f.function);
        // A pending switch overrides the loaded right and marks the node as changed.
        setState(item, p == pendingRights_.end() ? f.right : p->second);
        setChanged(item, p != pendingRights_.end());
        if (item->text(0) == keep) rights_->setCurrentItem(item);
    }
    refreshMarkers();
}

QTreeWidgetItem* TFAACMaintain::rightsItem(const QString& function) const {
    const auto found = rights_->findItems(function, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

QMenu* TFAACMaintain::rightsMenu() {
    QTreeWidgetItem* item = rights_->currentItem();
    const access::FunctionRight* f = nullptr;
    if (item)
        for (const auto& r : loadedRights_)
            if (r.function == item->data(0, kIdRole).toLongLong()) f = &r;
    // Only for users below the logged-on user, and only as far as the reference goes.
    const bool below = rightsUserLoaded_ != 0 && rightsUserLoaded_ != ui_.core().state().userId;
    Right now;
    if (f) {
        // Both actions show the pending state where there is one.
        const auto p = pendingRights_.find(f->function);
        now = p == pendingRights_.end() ? f->right : p->second;
    }
    actRVisivel_->setVisible(below && f && f->reference.visible);
    actRVisivel_->setChecked(now.visible);
    actRHabilitada_->setVisible(below && f && f->reference.enabled);
    actRHabilitada_->setChecked(now.enabled);
    // "Habilitada" cannot be used while the function is neither visible nor enabled.
    actRHabilitada_->setEnabled(now.visible || now.enabled);
    return rightsMenu_;
}

// Switching off is always allowed; switching on needs the reference right. For example {visible,
// enabled} loses both flags when visibility is switched off.
void TFAACMaintain::switchRight(bool visibility) {
    QTreeWidgetItem* item = rights_->currentItem();
    if (!item) return;
    for (const auto& f : loadedRights_) {
        if (f.function != item->data(0, kIdRole).toLongLong()) continue;
        const auto p = pendingRights_.find(f.function);
        Right r = p == pendingRights_.end() ? f.right : p->second;
        if (visibility) {
            if (!r.visible && !f.reference.visible) return;
            r.visible = !r.visible;
            if (!r.visible) r.enabled = false;  // a hidden function cannot stay enabled
        } else {
            if (!r.visible && !r.enabled) return;  // use cannot be switched on while hidden
            if (!r.enabled && !f.reference.enabled) return;
            r.enabled = !r.enabled;
        }
        // A switch that brings the right back to the loaded value drops the pending entry, so
        // switching twice leaves nothing to store.
        if (r == f.right) pendingRights_.erase(f.function);
        else pendingRights_[f.function] = r;
        break;
    }
    refreshRightsTree();
}

bool TFAACMaintain::storePermissoes() {
    if (pendingRights_.empty()) return true;
    std::vector<std::pair<std::string, Right>> changes;
    // The changes are sent by function text, in the order of the loaded rights.
    for (const auto& f : loadedRights_)
        if (const auto p = pendingRights_.find(f.function); p != pendingRights_.end()) changes.emplace_back(f.text, p->second);
    const bool ok = guarded([&] { um_->storeRights(rightsUserLoaded_, changes); });
    // Stored or not, the tree shows what the database holds now.
    loadRights();
    return ok;
}

// ---- "Funções" --------------------------------------------------------------------------------

QWidget* TFAACMaintain::buildFuncoes() {
    auto* page = new QWidget(this);
    page->setObjectName("TabFuncoes");
    auto* h = new QHBoxLayout(page);
    // The program tree lists each registered function with its components as child nodes; the
    // stored tree is flat.
    program_ = makeTree(page, "TreeFuncoesPrograma");
    stored_ = makeTree(page, "TreeFuncoesCadastradas");
    stored_->setRootIsDecorated(false);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    const auto button = [&](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), page);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setFixedWidth(44);
        middle->addWidget(b);
        return b;
    };
    btnLink_ = button("<=>", "BtnLigar");
    middle->addSpacing(12);
    btnIn_ = button(">", "BtnIncluir");
    btnAllIn_ = button(">>", "BtnIncluirTodas");
    middle->addSpacing(12);
    btnOut_ = button("<", "BtnRetirar");
    btnAllOut_ = button("<<", "BtnRetirarTodas");
    middle->addStretch(1);
    h->addWidget(program_, 1);
    h->addLayout(middle);
    h->addWidget(stored_, 1);

    connect(btnLink_, &QPushButton::clicked, this, [this] { linkSelection(); });
    connect(btnIn_, &QPushButton::clicked, this, [this] { takeIn(false); });
    connect(btnAllIn_, &QPushButton::clicked, this, [this] { takeIn(true); });
    connect(btnOut_, &QPushButton::clicked, this, [this] { takeOut(false); });
    connect(btnAllOut_, &QPushButton::clicked, this, [this] { takeOut(true); });
    for (QTreeWidget* tree : {program_, stored_})
        connect(tree, &QTreeWidget::currentItemChanged, this, [this, tree](QTreeWidgetItem* item) {
            // Remembers the tree whose current item changed last, so "<=>" knows which side to
            // start from.
            if (item) lastFunctionTree_ = tree;
        });

    programMenu_ = new QMenu(this);
    actPUsuarios_ = programMenu_->addAction(tx(t::kMenuUsuarios), this, [this] { showFunctionUsers(); });
    actPRenomear_ = programMenu_->addAction(tx(t::kMenuRenomear), this, [this] { renameProgram(); });
    storedMenu_ = new QMenu(this);
    actFVisivel_ = storedMenu_->addAction(tx(t::kMenuVisivel), this, [this] { switchFunctionRight(true); });
    actFHabilitada_ = storedMenu_->addAction(tx(t::kMenuHabilitada), this, [this] { switchFunctionRight(false); });
    actFRenomear_ = storedMenu_->addAction(tx(t::kMenuRenomear), this, [this] { renameStored(); });
    // Removal only toggles a mark; the function is taken out when "Funções" is stored.
    actFExcluir_ = storedMenu_->addAction(tx(t::kMenuExcluirFuncao), this, [this] { markStored(); });
    actFVisivel_->setCheckable(true);
    actFHabilitada_->setCheckable(true);
    actFExcluir_->setCheckable(true);
    connect(program_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QTreeWidgetItem* item = program_->itemAt(pos)) program_->setCurrentItem(item);
        programMenu()->exec(program_->viewport()->mapToGlobal(pos));
    });
    connect(stored_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QTreeWidgetItem* item = stored_->itemAt(pos)) stored_->setCurrentItem(item);
        storedMenu()->exec(stored_->viewport()->mapToGlobal(pos));
    });
    return page;
}

void TFAACMaintain::loadFunctions() {
    // Each stored function keeps its first text and right beside the edited ones, so renames and
    // right changes can be found later.
    functions_.clear();
    takenOut_.clear();
    programShown_.clear();
    for (const auto& f : um_->storedFunctions()) {
        StoredFunction s;
        s.original = s.text = f.text;
        s.right = s.storedRight = f.right;
        functions_.push_back(std::move(s));
    }
    refreshFunctionTrees();
}

const TFAACMaintain::StoredFunction* TFAACMaintain::counterpart(const std::string& programText) const {
    // Matches by functionKey rather than exact text; the first match wins.
    const auto key = access::functionKey(programText);
    for (const auto& f : functions_)
        if (access::functionKey(f.text) == key) return &f;
    return nullptr;
}

namespace {
// The program function of a node of the program tree (a component's node gives its function's).
QString programText(QTreeWidgetItem* item) {
    // A component's node gives its parent's function. The real registered text comes from kIdRole,
    // since the shown text may be a rename kept in programShown_.
    if (!item) return {};
    if (item->parent()) item = item->parent();
    return item->data(0, TFAACMaintain::kIdRole).toString();
}
} // namespace

void TFAACMaintain::refreshFunctionTrees() {
    // Without the "Funções" page there are no trees to fill.
    if (!program_) return;
    const QString keepProgram = programText(program_->currentItem());
    const QString keepStored = stored_->currentItem() ? stored_->currentItem()->text(0) : QString();
    const auto& registry = ui_.core().functions();
    program_->clear();
    for (const auto& text : registry.functions()) {
        auto* item = new QTreeWidgetItem(program_);
        const auto shown = programShown_.find(text);
        // The shown text may be a rename; the registered text stays in kIdRole for lookups.
        item->setText(0, qs(shown == programShown_.end() ? text : shown->second));
        item->setData(0, kIdRole, qs(text));
        const bool linked = counterpart(text) != nullptr;
        item->setData(0, kLinkedRole, linked);
        item->setIcon(0, linkIcon(linked));
        if (!linked) item->setForeground(0, QColor(0x70, 0x70, 0x70));
        for (const auto& c : registry.components(text)) new QTreeWidgetItem(item, QStringList{qs(c.description())});
        if (qs(text) == keepProgram) program_->setCurrentItem(item);
    }
    stored_->clear();
    std::vector<std::size_t> order(functions_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorted by plain string comparison. Each node keeps its index into functions_ rather than its
    // position, so selectedStored can find the entry; any change to functions_ must be followed by
    // this refresh.
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return functions_[a].text < functions_[b].text; });
    for (const auto i : order) {
        const auto& f = functions_[i];
        auto* item = new QTreeWidgetItem(stored_);
        item->setText(0, qs(f.text));
        item->setData(0, kIdRole, static_cast<qlonglong>(i));
        item->setData(0, kMarkedRole, f.marked);
        setState(item, f.right);
        setChanged(item, f.isNew || f.marked || f.text != f.original || f.right != f.storedRight, f.marked);
        if (item->text(0) == keepStored) stored_->setCurrentItem(item);
    }
    refreshMarkers();
}

QTreeWidgetItem* TFAACMaintain::programItem(const QString& function) const {
    // Compares the registered text, not the shown text.
    for (int i = 0; program_ && i < program_->topLevelItemCount(); ++i)
        if (program_->topLevelItem(i)->data(0, kIdRole).toString() == function) return program_->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* TFAACMaintain::storedItem(const QString& function) const {
    if (!stored_) return nullptr;
    const auto found = stored_->findItems(function, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

TFAACMaintain::StoredFunction* TFAACMaintain::selectedStored() {
    QTreeWidgetItem* item = stored_->currentItem();
    if (!item) return nullptr;
    // An index past the end of functions_ gives nullptr.
    const auto i = static_cast<std::size_t>(item->data(0, kIdRole).toLongLong());
    return i < functions_.size() ? &functions_[i] : nullptr;
}

void TFAACMaintain::linkSelection() {
    // From the stored side it looks for a program function with the same key; from the program
    // side it looks for the current function's counterpart. The tree where one is found gets the
    // selection and focus.
    if (lastFunctionTree_ == stored_) {
        const StoredFunction* f = selectedStored();
        if (!f) return;
        const auto key = access::functionKey(f->text);
        for (int i = 0; i < program_->topLevelItemCount(); ++i)
            if (access::functionKey(ss(program_->topLevelItem(i)->data(0, kIdRole).toString())) == key) {
                program_->setCurrentItem(program_->topLevelItem(i));
                program_->setFocus();
                lastFunctionTree_ = program_;
                return;
            }
    } else {
        const QString text = programText(program_->currentItem());
        if (text.isEmpty()) return;
        if (const StoredFunction* f = counterpart(ss(text))) {
            if (QTreeWidgetItem* item = storedItem(qs(f->text))) {
                stored_->setCurrentItem(item);
                stored_->setFocus();
                lastFunctionTree_ = stored_;
            }
        }
    }
}

void TFAACMaintain::takeIn(bool all) {
    std::vector<std::string> texts;
    // Either every registered function or only the current one.
    if (all) texts = ui_.core().functions().functions();
    else if (const QString text = programText(program_->currentItem()); !text.isEmpty()) texts.push_back(ss(text));
    for (const auto& text : texts) {
        // A function with a counterpart already is skipped, so taking in twice adds nothing.
        if (counterpart(text)) continue;
        StoredFunction f;
        f.text = text;
        // A function taken in starts visible and enabled.
        f.right = Right{true, true};
        f.isNew = true;
        functions_.push_back(std::move(f));
    }
    refreshFunctionTrees();
}

// With `unused`, every stored function without a registered function of the same key is taken out;
// otherwise only the selected one.
void TFAACMaintain::takeOut(bool unused) {
    std::vector<StoredFunction> keep;
    const auto registered = ui_.core().functions().functions();
    const StoredFunction* selected = unused ? nullptr : selectedStored();
    if (!unused && !selected) return;
    for (auto& f : functions_) {
        bool out = &f == selected;
        if (unused)
            out = std::none_of(registered.begin(), registered.end(), [&](const std::string& text) {
                return access::functionKey(text) == access::functionKey(f.text);
            });
        if (!out) keep.push_back(f);
        else if (!f.isNew) takenOut_.push_back(f.original);
    }
    functions_ = std::move(keep);
    refreshFunctionTrees();
}

QMenu* TFAACMaintain::programMenu() {
    // Both entries need a current program function.
    const bool on = !programText(program_->currentItem()).isEmpty();
    actPUsuarios_->setEnabled(on);
    actPRenomear_->setEnabled(on);
    return programMenu_;
}

QMenu* TFAACMaintain::storedMenu() {
    const StoredFunction* f = selectedStored();
    const Right r = f ? f->right : Right{};
    for (QAction* a : {actFVisivel_, actFHabilitada_, actFRenomear_, actFExcluir_}) a->setEnabled(f != nullptr);
    actFVisivel_->setChecked(r.visible);
    actFHabilitada_->setChecked(r.enabled);
    // "Habilitada" needs a function that is visible or enabled.
    actFHabilitada_->setEnabled(f && (r.visible || r.enabled));
    actFExcluir_->setChecked(f && f->marked);
    return storedMenu_;
}

// The same rule as switchRight, but not limited by a reference: hiding also disables, and use
// cannot be switched on while hidden.
void TFAACMaintain::switchFunctionRight(bool visibility) {
    StoredFunction* f = selectedStored();
    if (!f) return;
    if (visibility) {
        f->right.visible = !f->right.visible;
        if (!f->right.visible) f->right.enabled = false;
    } else {
        if (!f->right.visible && !f->right.enabled) return;
        f->right.enabled = !f->right.enabled;
    }
    refreshFunctionTrees();
}

void TFAACMaintain::renameStored() {
    StoredFunction* f = selectedStored();
    if (!f) return;
    const auto answer = askText(qs(f->text));
    if (!answer) return;
    // The typed text goes through renamedFunctionText; an empty result leaves the name unchanged.
    const std::string text = access::renamedFunctionText(ss(*answer));
    if (text.empty()) return;
    f->text = text;
    refreshFunctionTrees();
    // The renamed node is selected again by its new text, since the sort may have moved it.
    if (QTreeWidgetItem* item = storedItem(qs(text))) stored_->setCurrentItem(item);
}

void TFAACMaintain::renameProgram() {
    const QString real = programText(program_->currentItem());
    if (real.isEmpty()) return;
    const auto shown = programShown_.find(ss(real));
    const auto answer = askText(shown == programShown_.end() ? real : qs(shown->second));
    if (!answer) return;
    const std::string text = access::renamedFunctionText(ss(*answer));
    if (text.empty()) return;
    // The text of a stored function that no program function has: linking the two renames the
    // stored function, for every application that shares it.
    const auto registered = ui_.core().functions().functions();
    for (auto& f : functions_) {
        // Only a stored function with the same key as the new text matters.
        if (access::functionKey(f.text) != access::functionKey(text)) continue;
        const bool unlinked = std::none_of(registered.begin(), registered.end(), [&](const std::string& p) {
            return access::functionKey(p) == access::functionKey(f.text);
        });
        // When that stored function has a program function already, or the program function has a
        // counterpart, the rename only shows in the tree.
        if (!unlinked || counterpart(ss(real))) break;
        if (!hooks().question(this, tx(t::kPerguntaRenomearFuncao), tx(t::kControleDeAcesso), false)) return;
        // For example, renaming program function "X" to the key of stored "Y" that no program
        // function has, and answering yes, stores "Y" under the text "X", linking the two.
        f.text = ss(real);
        programShown_.erase(ss(real));
        refreshFunctionTrees();
        return;
    }
    // Otherwise the new text shows only in the tree.
    if (text == ss(real)) programShown_.erase(text);
    else programShown_[ss(real)] = text;
    refreshFunctionTrees();
}

void TFAACMaintain::markStored() {
    if (StoredFunction* f = selectedStored()) {
        f->marked = !f->marked;
        refreshFunctionTrees();
    }
}

void TFAACMaintain::showFunctionUsers() {
    const QString text = programText(program_->currentItem());
    if (text.isEmpty()) return;
    std::vector<std::pair<access::UserRecord, Right>> users;
    // The list of users opens only when the lookup succeeded.
    if (!guarded([&] { users = um_->functionUsers(ss(text)); })) return;
    TFAACFuncUsers w(text, users, this);
    w.exec();
}

bool TFAACMaintain::storeFuncoes() {
    using K = access::FunctionChange::Kind;
    std::vector<access::FunctionChange> changes;
    // Take-outs come first (those already taken out, then the marked ones), followed by renames,
    // take-ins and right changes. A marked new function sends nothing.
    for (const auto& text : takenOut_) changes.push_back({K::TakeOut, text, {}, {}});
    for (const auto& f : functions_)
        if (f.marked && !f.isNew) changes.push_back({K::TakeOut, f.original, {}, {}});
    for (const auto& f : functions_)
        if (!f.marked && !f.isNew && f.text != f.original) changes.push_back({K::Rename, f.original, f.text, {}});
    for (const auto& f : functions_)
        if (!f.marked && f.isNew) changes.push_back({K::TakeIn, f.text, {}, f.right});
    for (const auto& f : functions_)
        if (!f.marked && !f.isNew && f.right != f.storedRight) changes.push_back({K::SetRight, f.text, {}, f.right});
    if (changes.empty()) return true;
    if (!guarded([&] { um_->storeFunctions(changes); })) return false;
    // Set only after a successful store, so done reapplies rights only when functions changed.
    functionsStored_ = true;
    // A reload failure still counts as stored; its message comes from guarded.
    guarded([&] { loadFunctions(); });
    return true;
}

// ---------------------------------------------------------------------------------------------

TFAACFuncUsers::TFAACFuncUsers(const QString& function,
                               const std::vector<std::pair<access::UserRecord, Right>>& users, QWidget* parent)
    : QDialog(parent) {
    // A read-only list of the function's users, each with the icon of his right.
    setObjectName("TFAACFuncUsers");
    setWindowTitle(function);
    auto* v = new QVBoxLayout(this);
    list_ = makeTree(this, "ListaUsuarios");
    list_->setRootIsDecorated(false);
    for (const auto& [u, r] : users) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, qs(u.name));
        setState(item, r);
    }
    v->addWidget(list_);
    auto* close = new QPushButton(tx(t::kOK), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(close);
    v->addLayout(h);
    resize(320, 360);
}

// ---------------------------------------------------------------------------------------------

void showUserMaintenance(AccessControlUi& ui, QWidget* parent) {
    std::unique_ptr<TFAACMaintain> w;
    try {
        // The functions of every tracked window are registered before the dialog lists them.
        ui.registerFunctions();
        w = std::make_unique<TFAACMaintain>(ui, parent);
    } catch (const access::AccessError& e) {
        hooks().information(parent, QString::fromUtf8(e.what()), tx(t::kControleDeAcesso));
        return;
    } catch (const std::exception&) {
        // Only a database failure disconnects the core here; once the dialog has opened, done
        // disconnects it.
        ui.core().disconnect();
        hooks().information(parent, tx(t::kDatabaseError), tx(t::kControleDeAcesso));
        return;
    }
    // The dialog is owned here and destroyed when exec returns.
    w->exec();
}

} // namespace zav::app
