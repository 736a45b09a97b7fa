// users: the user maintenance of access control from the command line, with the rules and
// messages of the maintenance window. The command line itself is the confirmation of what
// the window asks (rename, removal).
#include "commands.hpp"
#include "logon.hpp"

#include "access/texts.hpp"
#include "access/user_maintenance.hpp"
#include "access/users.hpp"
#include "db/session.hpp"
#include "schema/column_widths.hpp"
#include "shell/config_module.hpp"
#include "shell/menu_functions.hpp"

#include <algorithm>
#include <iostream>

namespace zav::cli {

namespace {

bool yesNo(const std::optional<std::string>& v, const char* option) {
    if (!v) throw Failure{std::string("Informe ") + option + " S ou N.", 2};
    if (*v == "S" || *v == "s") return true;
    if (*v == "N" || *v == "n") return false;
    throw Failure{std::string("Valor inválido para ") + option + ": " + *v + " (use S ou N)", 2};
}

access::UserRecord requireUser(access::UserMaintenance& m, const std::string& name) {
    const auto u = m.findUser(name);
    if (!u) throw Failure{std::string(access::texts::kAppUserNotFound) + ": " + name};
    return *u;
}

// The program's side of the user events: the authoriser tables follow the users.
void wireEvents(access::AccessControl& ac, shell::TDMConfig& config) {
    const auto report = [](const std::optional<std::string>& failure) {
        if (failure) std::cerr << "zavdts-cli: aviso: tabelas de autorizadores não atualizadas: " << *failure << '\n';
    };
    ac.events.OnChangeUserName = [&config, report](const std::string& o, const std::string& n) {
        report(shell::aoTrocarNomeUsuario(config, o, n));
    };
    ac.events.OnChangeUserType = [&config, report](const std::string& u, const std::string& o, const std::string& n) {
        report(shell::aoTrocarTipoUsuario(config, u, o, n));
    };
    ac.events.OnRemoveUser = [&config, report](const std::string& u) { report(shell::aoRemoverUsuario(config, u)); };
}

// The last column tells the passwords that are not ours: "do programa anterior" (kept from the
// earlier program: the user cannot log on until the administrator gives a new one, users reset)
// and "nenhuma"; empty for a password of ours.
int list(access::UserMaintenance& m) {
    std::cout << "Usuário\tTipo\tGerente\tCriado por\tAtivo\tNome\tCPF\tSenha\n";
    for (const auto& u : m.usersTree()) {
        const char* senha = u.oldFormPassword ? "do programa anterior" : !u.hasPassword ? "nenhuma" : "";
        std::cout << std::string(static_cast<std::size_t>(u.depth) * 2, ' ') << u.name << '\t' << access::typeText(u.type)
                  << '\t' << u.managerName << '\t' << u.creatorName << '\t' << (u.active ? "Sim" : "Não") << '\t'
                  << u.fullName << '\t' << u.cpf << '\t' << senha << '\n';
    }
    return 0;
}

// A new password for a user: his own through the password tab's rule (the current one is the
// one he logged on with), another's through the users tab.
void storePassword(access::UserMaintenance& m, const Logon& logon, const access::UserRecord& target,
                   const std::string& password) {
    if (target.id == logon.control->state().userId) {
        m.changeOwnPassword(logon.password, password, password);
        return;
    }
    access::UserChanges ch;
    ch.password = password;
    m.updateUser(target.id, ch);
}

// users reset NAME --password-file F: a new password for a user whose stored one cannot be
// used (kept from the earlier program) or is forgotten. The administrator logs on to give it;
// when his own password is the one kept from the earlier program nobody can log on, and the
// database administrator's credentials, given explicitly, stand for the log-on (through a
// server the server checks them; a local file is open to its owner anyway).
int resetPassword(Context& ctx) {
    const auto file = ctx.option("--password-file");
    if (!file) throw Failure{"Informe a nova senha do usuário com --password-file ARQUIVO.", 2};
    const std::string name = ctx.takePositional(0, "o nome do usuário");
    checkWidth("usuário", name);
    const std::string password = readSecretFile(*file);
    if (password.empty()) throw Failure{"O arquivo de senha está vazio: " + *file, 2};

    bool adminLocked = false;
    {
        db::Session s(ctx.connectParams());
        // A database brought over from an old installation may hold the passwords narrower
        // than a new one is written: widened before anything is written.
        for (const auto& w : schema::widenNarrowColumns(s)) std::cout << w.text() << '\n';
        adminLocked = access::administratorHasOldFormPassword(s, access::kAppName);
        if (adminLocked) {
            ctx.expectNoMore();
            if (!ctx.dbUser || !ctx.dbPasswordFile)
                throw Failure{"A senha do administrador é do programa anterior: informe as credenciais do "
                              "administrador do banco de dados com --db-user e --db-password-file.",
                              3};
            access::resetOldFormAdministratorPassword(s, access::kAppName, name, password);
            std::cout << "Senha refeita: " << name << '\n';
            return 0;
        }
    }
    Logon logon = logOn(ctx, shell::menu::kCadastroUsuarios);
    ctx.expectNoMore();
    access::AccessControl& ac = *logon.control;
    if (ac.state().parentId != -1) throw Failure{"Somente o administrador refaz senhas de usuários.", 3};
    access::UserMaintenance m(ac, [](const std::string&) { return true; });
    const access::UserRecord target = requireUser(m, name);
    storePassword(m, logon, target, password);
    std::cout << "Senha refeita: " << target.name << '\n';
    return 0;
}

} // namespace

int cmdUsers(Context& ctx) {
    if (ctx.args.empty() || ctx.args.front().rfind("--", 0) == 0)
        throw Failure{"Falta o subcomando (list, add, passwd, reset, remove, grant).", 2};
    const std::string sub = ctx.args.front();
    ctx.args.erase(ctx.args.begin());
    if (auto u = ctx.option("--user")) ctx.appUser = u;
    if (sub == "reset") return resetPassword(ctx);
    if (sub != "list" && sub != "add" && sub != "passwd" && sub != "remove" && sub != "grant")
        throw Failure{"Subcomando desconhecido: users " + sub, 2};

    // The subcommand's own options first: --password-file after "add"/"passwd" is the new password.
    std::optional<std::string> newPasswordFile, tipo, gerente, nome, cpf, funcao, visivel, habilitada;
    std::string name;
    if (sub == "add" || sub == "passwd") {
        newPasswordFile = ctx.option("--password-file");
        if (!newPasswordFile) throw Failure{"Informe a senha do usuário com --password-file ARQUIVO.", 2};
    }
    else if (auto f = ctx.option("--password-file")) ctx.appPasswordFile = f;
    if (sub == "add") {
        tipo = ctx.option("--tipo");
        gerente = ctx.option("--gerente");
        nome = ctx.option("--nome");
        cpf = ctx.option("--cpf");
    }
    if (sub == "grant") {
        funcao = ctx.option("--funcao");
        visivel = ctx.option("--visivel");
        habilitada = ctx.option("--habilitada");
        if (!funcao) throw Failure{"Informe a função com --funcao \"TEXTO DA FUNÇÃO\".", 2};
    }
    if (sub != "list") name = ctx.takePositional(0, "o nome do usuário");
    checkWidth("usuário", name);
    const std::string newPassword = newPasswordFile ? readSecretFile(*newPasswordFile) : std::string();
    const access::Right right = sub == "grant" ? access::Right{yesNo(visivel, "--visivel"), yesNo(habilitada, "--habilitada")}
                                               : access::Right{};
    if (tipo && *tipo != "A" && *tipo != "M" && *tipo != "O" && *tipo != "Z")
        throw Failure{"Tipo inválido: " + *tipo + " (use A, M, O ou Z)", 2};

    Logon logon = logOnCompatible(ctx, shell::menu::kCadastroUsuarios);
    ctx.expectNoMore();
    access::AccessControl& ac = *logon.control;
    db::Session main(ctx.connectParams());
    shell::TDMConfig config(main.transaction());
    wireEvents(ac, config);
    access::UserMaintenance m(ac, [](const std::string&) { return true; });

    if (sub == "list") return list(m);

    if (sub == "add") {
        access::NewUser n;
        n.name = name;
        n.password = newPassword;
        n.type = tipo.value_or("O");
        n.fullName = nome.value_or(name);
        n.cpf = cpf.value_or("");
        if (gerente) n.manager = requireUser(m, *gerente).id;
        m.insertUser(n);
        std::cout << "Usuário incluído: " << name << '\n';
        return 0;
    }

    const access::UserRecord target = requireUser(m, name);
    if (sub == "passwd") {
        storePassword(m, logon, target, newPassword);
        std::cout << "Senha alterada: " << target.name << '\n';
        return 0;
    }
    if (sub == "remove") {
        m.removeUser(target.id);
        std::cout << "Usuário excluído: " << target.name << '\n';
        return 0;
    }
    // grant: the administrator's own right decides which functions are controlled.
    if (target.id == ac.state().userId && ac.state().parentId == -1) {
        access::FunctionChange c;
        c.kind = access::FunctionChange::Kind::TakeIn;
        c.text = *funcao;
        c.right = right;
        m.storeFunctions({c});
    } else {
        m.storeRights(target.id, {{*funcao, right}});
    }
    std::cout << "Direitos gravados: " << target.name << " - " << *funcao << '\n';
    return 0;
}

} // namespace zav::cli
