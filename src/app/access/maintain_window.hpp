#pragma once
// The user-maintenance window of access control, "Controle de Acesso - Manutenção": the
// logged-on user's password, the users below him, their rights per function and, for the
// administrator, which of the program's functions are controlled. Every store goes through the
// core's UserMaintenance; the access-control window layer announces the changes.
#include "access/user_maintenance.hpp"

#include <QDialog>
#include <QIcon>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zav::app {

class AccessControlUi;

// Opens the window modally for the logged-on user (registering the program's functions first);
// a refusal (no password, no connection settings, database failure) is shown instead.
void showUserMaintenance(AccessControlUi& ui, QWidget* parent);

// The four states of a right, as the trees show them.
enum class RightState { VisibleEnabled = 0, VisibleOnly = 1, EnabledOnly = 2, Neither = 3 };
RightState rightState(access::Right r);

class TFAACMaintain : public QDialog {
public:
    enum Tab { Senha, Usuarios, Permissoes, Funcoes };
    // Item data roles of the trees.
    static constexpr int kIdRole = Qt::UserRole;           // users tree: user id (0: not stored)
    static constexpr int kStateRole = Qt::UserRole + 1;    // rights trees: RightState
    static constexpr int kChangedRole = Qt::UserRole + 2;  // rights trees: differs from what is stored
    static constexpr int kLinkedRole = Qt::UserRole + 3;   // program tree: has a stored counterpart
    static constexpr int kMarkedRole = Qt::UserRole + 4;   // stored tree: marked for removal

    // Throws (access errors) when maintenance cannot open for the logged-on user.
    TFAACMaintain(AccessControlUi& ui, QWidget* parent = nullptr);
    ~TFAACMaintain() override;

    QTabWidget* pages() const { return pages_; }
    QWidget* page(Tab t) const;  // nullptr for "Funções" when it is not shown
    bool modified(Tab t) const;
    QPushButton* okButton() const { return ok_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }
    // "Aplicar": stores the active tab when modified; false when the store failed or was declined.
    bool applyActive();
    // Whether "Funções" was stored while the window was open.
    bool functionsStored() const { return functionsStored_; }

    // "Senha"
    QLineEdit* currentBox() const { return current_; }
    QLineEdit* newBox() const { return newPass_; }
    QLineEdit* confirmBox() const { return confirm_; }

    // "Usuários"
    QTreeWidget* usersTree() const { return users_; }
    // Names the users whose password was kept from the earlier program; hidden when none.
    QLabel* oldPasswordsLabel() const { return oldPasswords_; }
    QTreeWidgetItem* userItem(const QString& name) const;
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* passwordBox() const { return password_; }
    QLineEdit* fullNameBox() const { return fullName_; }
    QLineEdit* cpfBox() const { return cpf_; }
    QLineEdit* creatorBox() const { return creator_; }
    QComboBox* typeBox() const { return type_; }
    QComboBox* managerBox() const { return manager_; }
    QComboBox* activeBox() const { return active_; }
    // The pop-up of the users tree, its items offered for the current node.
    QMenu* usersMenu();
    QAction* rightsAction() const { return actDireitos_; }
    QAction* insertAction() const { return actIncluir_; }
    QAction* removeAction() const { return actExcluir_; }

    // "Permissões"
    QComboBox* rightsUserBox() const { return rightsUser_; }
    QTreeWidget* rightsTree() const { return rights_; }
    QTreeWidgetItem* rightsItem(const QString& function) const;
    QMenu* rightsMenu();
    QAction* rightsVisibleAction() const { return actRVisivel_; }
    QAction* rightsEnabledAction() const { return actRHabilitada_; }

    // "Funções"
    QTreeWidget* programTree() const { return program_; }
    QTreeWidget* storedTree() const { return stored_; }
    QTreeWidgetItem* programItem(const QString& function) const;
    QTreeWidgetItem* storedItem(const QString& function) const;
    QPushButton* linkButton() const { return btnLink_; }
    QPushButton* takeInButton() const { return btnIn_; }
    QPushButton* takeAllInButton() const { return btnAllIn_; }
    QPushButton* takeOutButton() const { return btnOut_; }
    QPushButton* takeUnusedOutButton() const { return btnAllOut_; }
    QMenu* programMenu();
    QMenu* storedMenu();
    QAction* programUsersAction() const { return actPUsuarios_; }
    QAction* programRenameAction() const { return actPRenomear_; }
    QAction* storedVisibleAction() const { return actFVisivel_; }
    QAction* storedEnabledAction() const { return actFHabilitada_; }
    QAction* storedRenameAction() const { return actFRenomear_; }
    QAction* storedRemoveAction() const { return actFExcluir_; }
    // Asks for a function's new text ("Renomear"); nothing when cancelled. Replaceable for tests.
    std::function<std::optional<QString>(const QString& current)> askText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    struct StoredFunction {
        std::string original;  // text as stored; empty for a function taken in now
        std::string text;      // text shown (renamed)
        access::Right right, storedRight;
        bool isNew = false;
        bool marked = false;   // "Excluir"
    };

    QWidget* buildSenha();
    QWidget* buildUsuarios();
    QWidget* buildPermissoes();
    QWidget* buildFuncoes();
    void refreshMarkers();
    bool store(Tab t);
    // Runs a store; access errors show their text, other failures the database message.
    bool guarded(const std::function<void()>& body);

    // "Senha"
    void leaveCurrent();
    void leaveNew();
    void leaveConfirm();
    bool storeSenha();

    // "Usuários"
    void loadUsers(std::int64_t select);
    void userSelected(QTreeWidgetItem* item, QTreeWidgetItem* previous);
    void fillEditors();
    bool usersModified() const;
    void trimEditor(QLineEdit* box);
    void insertUser();
    void removeUser();
    void showRights();
    bool storeUsuarios();
    const access::UserRecord* record(std::int64_t id) const;

    // "Permissões"
    void loadRights();
    void refreshRightsTree();
    void switchRight(bool visibility);
    bool storePermissoes();
    std::int64_t rightsUserId() const;

    // "Funções"
    void loadFunctions();
    void refreshFunctionTrees();
    const StoredFunction* counterpart(const std::string& programText) const;
    void linkSelection();
    void takeIn(bool all);
    void takeOut(bool unused);
    void switchFunctionRight(bool visibility);
    void renameStored();
    void renameProgram();
    void markStored();
    void showFunctionUsers();
    StoredFunction* selectedStored();
    bool storeFuncoes();

    AccessControlUi& ui_;
    std::unique_ptr<access::UserMaintenance> um_;
    bool showFunctions_ = false;
    bool functionsStored_ = false;
    bool trayCheckWasEnabled_ = false, trayAboutWasEnabled_ = false;
    bool busy_ = false;  // a message box of a leaving box is up
    QIcon modifiedIcon_;

    QLabel* appLabel_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QWidget* pageSenha_ = nullptr;
    QWidget* pageUsuarios_ = nullptr;
    QWidget* pagePermissoes_ = nullptr;
    QWidget* pageFuncoes_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;

    QLineEdit* current_ = nullptr;
    QLineEdit* newPass_ = nullptr;
    QLineEdit* confirm_ = nullptr;

    QTreeWidget* users_ = nullptr;
    QLabel* oldPasswords_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* fullName_ = nullptr;
    QLineEdit* cpf_ = nullptr;
    QLineEdit* creator_ = nullptr;
    QComboBox* type_ = nullptr;
    QComboBox* manager_ = nullptr;
    QComboBox* active_ = nullptr;
    QMenu* usersMenu_ = nullptr;
    QAction* actDireitos_ = nullptr;
    QAction* actIncluir_ = nullptr;
    QAction* actExcluir_ = nullptr;
    std::vector<access::UserRecord> records_;
    access::UserRecord cur_;              // the selected user (id 0: the new one)
    QTreeWidgetItem* newItem_ = nullptr;  // the unsaved new user
    QString entryValue_;                  // of the name or password box, for Esc
    bool filling_ = false;

    QComboBox* rightsUser_ = nullptr;
    QTreeWidget* rights_ = nullptr;
    QMenu* rightsMenu_ = nullptr;
    QAction* actRVisivel_ = nullptr;
    QAction* actRHabilitada_ = nullptr;
    std::vector<access::FunctionRight> loadedRights_;
    std::map<std::int64_t, access::Right> pendingRights_;  // by function id
    std::int64_t rightsUserLoaded_ = 0;

    QTreeWidget* program_ = nullptr;
    QTreeWidget* stored_ = nullptr;
    QPushButton* btnLink_ = nullptr;
    QPushButton* btnIn_ = nullptr;
    QPushButton* btnAllIn_ = nullptr;
    QPushButton* btnOut_ = nullptr;
    QPushButton* btnAllOut_ = nullptr;
    QMenu* programMenu_ = nullptr;
    QMenu* storedMenu_ = nullptr;
    QAction* actPUsuarios_ = nullptr;
    QAction* actPRenomear_ = nullptr;
    QAction* actFVisivel_ = nullptr;
    QAction* actFHabilitada_ = nullptr;
    QAction* actFRenomear_ = nullptr;
    QAction* actFExcluir_ = nullptr;
    std::vector<StoredFunction> functions_;
    std::vector<std::string> takenOut_;             // stored texts taken out
    std::map<std::string, std::string> programShown_;  // program text -> text shown after "Renomear"
    QTreeWidget* lastFunctionTree_ = nullptr;
};

// "Usuários" of a program function: the users of the tree with a permission row for it, each
// with the icon of his right.
class TFAACFuncUsers : public QDialog {
public:
    TFAACFuncUsers(const QString& function, const std::vector<std::pair<access::UserRecord, access::Right>>& users,
                   QWidget* parent = nullptr);
    QTreeWidget* list() const { return list_; }

private:
    QTreeWidget* list_;
};

// The icon of a right's state.
QIcon rightIcon(RightState s);

} // namespace zav::app
