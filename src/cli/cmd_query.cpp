// query: the query tool from the command line: the same checks as the window, on the tool's
// own attachment as the query user.
#include "commands.hpp"
#include "logon.hpp"

#include "consulta/consulta_bd.hpp"
#include "consulta/usuario_consulta.hpp"
#include "shell/menu_functions.hpp"
#include "shell/settings.hpp"

#include <iostream>

namespace zav::cli {

int cmdQuery(Context& ctx) {
    const std::string sql = ctx.positional(0, "o comando SELECT");
    ctx.args.erase(std::find(ctx.args.begin(), ctx.args.end(), sql));
    const std::string sep = ctx.option("--sep").value_or(";");
    const auto out = ctx.option("--out");
    ctx.expectNoMore();
    if (sep.size() > 5) throw Failure{"O separador de campo tem no máximo 5 caracteres.", 2};

    Logon logon = logOn(ctx, shell::menu::kConsultarBanco);
    logon.control->disconnect();  // the tool attaches as its own user; the log-on's work is done
    const auto deployment = shell::readDeploymentSettings(shell::settingsFolder() / shell::kDeploymentFileName);
    consulta::ConsultaBD tool(consulta::conexaoConsulta(ctx.connectParams(), consulta::usuarioConsulta(deployment)));
    db::ResultSet rs;
    try {
        rs = tool.executar(sql);
    } catch (const consulta::ComandoRecusado&) {
        std::cerr << consulta::kVerifique << '\n';
        return 2;
    }
    if (out) {
        const auto rows = consulta::exportar(rs, *out, sep);
        std::cerr << rows << (rows == 1 ? " linha" : " linhas") << " em " << *out << '\n';
        return 0;
    }
    while (rs.next()) {
        for (int c = 0; c < rs.columnCount(); ++c) {
            if (c > 0) std::cout << sep;
            std::cout << consulta::textoColuna(rs, c);
        }
        std::cout << '\n';
    }
    return 0;
}

} // namespace zav::cli
