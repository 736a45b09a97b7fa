// query: the query tool from the command line, with the same word check and the same
// read-only guarantee as the window.
#include "commands.hpp"
#include "logon.hpp"

#include "consulta/consulta_bd.hpp"
#include "db/session.hpp"
#include "shell/menu_functions.hpp"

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
    db::Session session(ctx.connectParams());
    consulta::ConsultaBD tool(session.connection());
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
