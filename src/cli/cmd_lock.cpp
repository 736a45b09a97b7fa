// lock: the module lock of the database, shown and, for a lock left by a program that ended
// without giving it back, released by hand.
#include "commands.hpp"
#include "logon.hpp"

#include "db/session.hpp"
#include "shell/controle.hpp"
#include "shell/menu_functions.hpp"

#include <iostream>

namespace zav::cli {

namespace {

std::string state(shell::TControle& controle) {
    if (!controle.LeBloqueio()) return "Banco de dados livre.";
    std::string t = "Banco de dados bloqueado por: " + (controle.ModuloAtivo.empty() ? std::string("(módulo não informado)") : controle.ModuloAtivo);
    if (controle.Contador > 0) t += " ( " + std::to_string(controle.Contador) + " )";
    return t;
}

} // namespace

int cmdLock(Context& ctx) {
    const std::string sub = ctx.takePositional(0, "o subcomando (status ou clear)");
    if (sub != "status" && sub != "clear") throw Failure{"Subcomando desconhecido: " + sub + " (use status ou clear)", 2};
    ctx.expectNoMore();
    // Looking is for any user; releasing is the right of "Liberar Banco de Dados".
    Logon logon = logOn(ctx, sub == "clear" ? shell::menu::kLiberarBD : nullptr);
    db::Session session(ctx.connectParams());
    shell::TControle controle(session.transaction(), 0, 0, 0);
    if (sub == "clear" && controle.LeBloqueio()) {
        std::cout << state(controle) << '\n';
        controle.LiberaBloqueio();
    }
    std::cout << state(controle) << '\n';
    session.commit();
    return 0;
}

} // namespace zav::cli
