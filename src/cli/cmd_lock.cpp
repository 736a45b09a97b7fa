// lock: the module lock of the database, shown and, for a lock left by a program that ended
// without giving it back, released by hand. A lock whose program still runs (its connection is
// still on the database or the server) is released only when the administrator insists.
#include "commands.hpp"
#include "logon.hpp"

#include "db/session.hpp"
#include "shell/controle.hpp"
#include "shell/menu_functions.hpp"

#include <iostream>

namespace zav::cli {

namespace {

std::string held(const shell::TControle& controle) {
    std::string t = "Banco de dados bloqueado por: " + (controle.ModuloAtivo.empty() ? std::string("(módulo não informado)") : controle.ModuloAtivo);
    if (controle.Contador > 0) t += " ( " + std::to_string(controle.Contador) + " )";
    return t;
}

std::string holders(const std::vector<shell::TControle::DonoBloqueio>& donos) {
    std::string t;
    for (const auto& d : donos) t += (t.empty() ? "" : "; ") + shell::TControle::TextoDono(d);
    return t;
}

} // namespace

int cmdLock(Context& ctx) {
    const std::string sub = ctx.takePositional(0, "o subcomando (status ou clear)");
    if (sub != "status" && sub != "clear") throw Failure{"Subcomando desconhecido: " + sub + " (use status ou clear)", 2};
    const bool force = sub == "clear" && ctx.flag("--forcar");
    ctx.expectNoMore();
    // Looking is for any user; releasing is the right of "Liberar Banco de Dados".
    Logon logon = logOn(ctx, sub == "clear" ? shell::menu::kLiberarBD : nullptr);
    db::Session session(ctx.connectParams());
    shell::TControle controle(session.transaction(), 0, 0, 0);
    if (!controle.LeBloqueio()) {
        session.commit();
        std::cout << "Banco de dados livre.\n";
        return 0;
    }
    const std::string module = controle.ModuloAtivo;
    if (controle.BloqueioAbandonado()) {
        // Its program ended without giving it back: the next module takes it over by itself.
        if (sub == "status") {
            std::cout << "Banco de dados livre (o bloqueio \"" << module
                      << "\" ficou de um programa que terminou sem liberá-lo).\n";
            return 0;
        }
    } else if (sub == "status") {
        std::cout << held(controle) << '\n';
        return 0;
    }
    const auto donos = controle.DonosAtivos();
    if (!donos.empty() && !force)
        throw Failure{"O bloqueio \"" + module + "\" pertence a um programa em execução (" + holders(donos) +
                          "); ele não foi liberado. Espere esse programa terminar, ou libere-o mesmo assim com: "
                          "zavdts-cli lock clear --forcar",
                      4};
    if (!donos.empty())
        std::cerr << "zavdts-cli: aviso: liberando o bloqueio \"" << module << "\" de um programa em execução ("
                  << holders(donos) << "); outro módulo pode agora trabalhar ao mesmo tempo que ele.\n";
    controle.LeBloqueio();
    std::cout << held(controle) << '\n';
    controle.LiberaBloqueio();
    controle.LeBloqueio();
    session.commit();
    std::cout << (controle.EmAtualizacao ? held(controle) : std::string("Banco de dados livre.")) << '\n';
    return 0;
}

} // namespace zav::cli
