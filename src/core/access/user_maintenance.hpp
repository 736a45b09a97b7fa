#pragma once
#include "access/access_control.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zav::access {

// Type letter <-> type text ("A" "Administrador", "M" "Gerente", "O" "Operador",
// "Z" "Autorizador"); an unknown letter or text gives the empty text.
std::string typeText(const std::string& letter);
std::string typeLetter(const std::string& text);

// One node of the users tree.
struct UserRecord {
    std::int64_t id = 0;
    std::int64_t parent = 0;      // PRNT: the manager (-1 for the administrator)
    std::string name, fullName, cpf;
    std::string type;             // letter
    std::string managerName;      // "---" when none
    std::int64_t createdBy = 0;
    std::string creatorName;      // "AAC" for -1, "---" when gone
    bool active = true;
    bool hasPassword = false;
    bool oldFormPassword = false; // kept from the earlier program: needs a new one
    int depth = 0;                // 0 for the root (the logged-on user)
    bool hasUsersBelow = false;
};

struct NewUser {
    std::string name;
    std::string password;
    std::string fullName;
    std::string cpf;
    std::string type = "O";
    std::int64_t manager = 0;  // 0: the logged-on user
    bool active = true;
};

// Changes to a stored user; what is not given stays.
struct UserChanges {
    std::optional<std::string> name, fullName, cpf, type, password;
    std::optional<std::int64_t> manager;
    std::optional<bool> active;
};

struct FunctionRight {
    std::int64_t function = 0;  // HNTK
    std::string text;
    Right right;                // the user's (or the administrator's) right
    Right reference;            // what the reference may do
};

// One change of the administrator's function list, stored together with the others.
struct FunctionChange {
    enum class Kind { TakeIn, TakeOut, Rename, SetRight } kind = Kind::TakeIn;
    std::string text;     // the function (for Rename: its present text)
    std::string newText;  // Rename
    Right right;          // TakeIn, SetRight: the administrator's right
};

// The store operations of user maintenance for the logged-on user of an access-control
// component, on its own connection. Each operation runs in one transaction: a refusal or a
// failure rolls it back and raises EAACMaintenance with the text to show (the engine's text
// in detail()). Passwords are stored as salted hashes. Events of the component are raised
// after each commit.
class UserMaintenance {
public:
    // Yes/No questions (No by default).
    using Confirm = std::function<bool(const std::string& question)>;

    // Requires a logged-on user with a password and complete connection settings.
    UserMaintenance(AccessControl& control, Confirm confirm);

    // The logged-on user and, for an administrator or manager, everyone below him.
    std::vector<UserRecord> usersTree();
    std::optional<UserRecord> findUser(const std::string& name);  // in the tree, case-insensitive
    std::vector<std::string> typeChoices(const UserRecord& user);       // type texts
    std::vector<std::string> managerChoices(const UserRecord& user);    // user names

    // "Senha": whether a typed text is the logged-on user's password (checked as the box is left).
    bool ownPasswordMatches(const std::string& typed);
    // "Senha": the logged-on user's own password.
    void changeOwnPassword(const std::string& current, const std::string& newPassword, const std::string& confirmation);
    // "Usuários": a new user below an administrator or manager; answers his identifier.
    std::int64_t insertUser(const NewUser& user);
    // Answers false when the user declined the rename question (nothing stored).
    bool updateUser(std::int64_t userId, const UserChanges& changes);
    // Answers false when the user declined the question.
    bool removeUser(std::int64_t userId);

    // "Permissões": the rights of a user against his reference, with what the reference lacks
    // cut away and stored at once.
    std::vector<FunctionRight> loadRights(std::int64_t userId);
    // Stores changed rights of a user below the logged-on user, taking away from everyone
    // below him whatever is taken from him.
    void storeRights(std::int64_t userId, const std::vector<std::pair<std::string, Right>>& changes);

    // "Funções" (administrator only): the controlled functions with the administrator's right.
    std::vector<FunctionRight> storedFunctions();
    void storeFunctions(const std::vector<FunctionChange>& changes);
    // The users of the tree that have a permission row for a function, with that right.
    std::vector<std::pair<UserRecord, Right>> functionUsers(const std::string& text);

private:
    struct Member {
        std::int64_t id = 0, parent = 0, createdBy = 0;
        std::string name, fullName, cpf, type, pass;
        bool active = true;
    };
    std::vector<Member> members();
    std::vector<std::int64_t> below(const std::vector<Member>& all, std::int64_t id) const;
    bool inTree(const std::vector<Member>& all, std::int64_t id) const;
    const Member& member(const std::vector<Member>& all, std::int64_t id) const;
    std::map<std::int64_t, Right> rightsOf(std::int64_t userId);
    void requireAdministrator() const;
    template <class F>
    void inTransaction(const char* failureText, F&& body);

    AccessControl& ac_;
    Confirm confirm_;
};

} // namespace zav::access
