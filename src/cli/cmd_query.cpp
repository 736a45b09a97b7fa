// query: the query tool from the command line: the same checks as the window, on the tool's
// own attachment as the query user.
#include "commands.hpp"
#include "logon.hpp"

#include "consulta/consulta_bd.hpp"
#include "consulta/usuario_consulta.hpp"
#include "shell/menu_functions.hpp"
#include "shell/settings.hpp"

#include <iostream>
#include <memory>
#include <iterator>

#include <unistd.h>

namespace zav::cli {

namespace {

// The statement without the blanks and comments before its first word (a script's heading).
std::string withoutLeadingComments(std::string sql) {
    for (;;) {
        const auto start = sql.find_first_not_of(" \t\r\n");
        if (start == std::string::npos) return {};
        if (sql.compare(start, 2, "--") == 0) {
            const auto end = sql.find('\n', start);
            if (end == std::string::npos) return {};
            sql.erase(0, end + 1);
        } else if (sql.compare(start, 2, "/*") == 0) {
            const auto end = sql.find("*/", start + 2);
            if (end == std::string::npos) return {};
            sql.erase(0, end + 2);
        } else {
            return sql.substr(start);
        }
    }
}

} // namespace

int cmdQuery(Context& ctx) {
    const std::string sep = ctx.option("--sep").value_or(";");
    const auto out = ctx.option("--out");
    const bool semCabecalho = ctx.flag("--sem-cabecalho");
    const bool tabelas = ctx.flag("--tabelas");
    const auto colunasDe = ctx.option("--colunas");
    // How long the statement may run (opening and reading its rows); 0: no limit.
    int limite = consulta::kLimitePadraoSegundos;
    if (const auto l = ctx.option("--limite")) {
        try {
            std::size_t used = 0;
            limite = std::stoi(*l, &used);
            if (used != l->size() || limite < 0) throw std::invalid_argument(*l);
        } catch (const std::exception&) {
            throw Failure{"--limite precisa de um número de segundos (0: sem limite): " + *l, 2};
        }
    }
    if (sep.size() > 5) throw Failure{"O separador de campo tem no máximo 5 caracteres.", 2};
    auto conecta = [&] {
        Logon logon = logOnCompatible(ctx, shell::menu::kConsultarBanco);
        logon.control->disconnect();  // the tool attaches as its own user; the log-on's work is done
        const auto deployment = shell::readDeploymentSettings(shell::settingsFolder() / shell::kDeploymentFileName);
        return std::make_unique<consulta::ConsultaBD>(
            consulta::conexaoConsulta(ctx.connectParams(), consulta::usuarioConsulta(deployment)));
    };
    auto recusa = [](const consulta::ComandoRecusado& e) {
        std::cerr << consulta::textoDaRecusa(e) << '\n';
        return 2;
    };
    // What the query user may read: the tables, or the columns of one of them.
    if (tabelas || colunasDe) {
        if (tabelas && colunasDe) throw Failure{"Use --tabelas ou --colunas TABELA, não os dois.", 2};
        if (out) throw Failure{"--out não vale com --tabelas nem com --colunas.", 2};
        ctx.expectNoMore();
        const auto tool = conecta();
        if (tabelas) {
            for (const auto& t : tool->tabelasPermitidas()) std::cout << t << '\n';
            return 0;
        }
        try {
            const auto cols = tool->colunas(*colunasDe);
            if (!semCabecalho) std::cout << "COLUNA" << sep << "TIPO" << sep << "TAMANHO\n";
            for (const auto& c : cols) std::cout << c.nome << sep << c.tipo << sep << c.tamanho << '\n';
        } catch (const consulta::ComandoRecusado& e) {
            return recusa(e);
        }
        return 0;
    }
    // The statement: an argument (after "--" when it begins with a "--" comment), or standard
    // input with "-" or when no statement is given and the input is not a terminal.
    std::string sql;
    const bool given = !ctx.operands.empty() || [&] {
        for (const auto& a : ctx.args)
            if (!looksLikeOption(a)) return true;
        return false;
    }();
    if (given) sql = ctx.takePositional(0, "o comando SELECT");
    if (!given || sql == "-") {
        if (!given && ::isatty(STDIN_FILENO)) throw Failure{"Falta o comando SELECT (como argumento ou na entrada padrão).", 2};
        sql.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (sql.find_first_not_of(" \t\r\n") == std::string::npos) throw Failure{"A entrada padrão não trouxe nenhum comando.", 2};
    }
    sql = withoutLeadingComments(sql);
    if (sql.empty()) throw Failure{"O comando só tem comentários.", 2};
    ctx.expectNoMore();

    const auto tool = conecta();
    tool->limiteDeTempo(limite);
    db::ResultSet rs;
    try {
        rs = tool->executar(sql);
    } catch (const consulta::ComandoRecusado& e) {
        return recusa(e);
    } catch (const consulta::ConsultaInterrompida& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    try {
        if (out) {
            // The file is the query window's export: rows only.
            const auto rows = consulta::exportar(rs, *out, sep);
            std::cerr << rows << (rows == 1 ? " linha" : " linhas") << " em " << *out << '\n';
            return 0;
        }
        if (!semCabecalho) {
            // The names of the columns, as the engine reports them (the alias when there is one).
            for (int c = 0; c < rs.columnCount(); ++c) std::cout << (c > 0 ? sep : "") << rs.column(c).name;
            std::cout << '\n';
        }
        while (rs.next()) {
            for (int c = 0; c < rs.columnCount(); ++c) {
                if (c > 0) std::cout << sep;
                std::cout << consulta::textoColuna(rs, c);
            }
            std::cout << '\n';
        }
    } catch (const zav::Error& e) {
        // Stopped while its rows were read: the limit says so; any other failure in plain words.
        if (tool->interrompida()) {
            std::cout.flush();
            std::cerr << tool->motivoInterrupcao() << '\n';
            return 1;
        }
        throw Failure{"Erro ao ler as linhas da consulta: " + consulta::motivoDoMotor(e.what())};
    }
    return 0;
}

} // namespace zav::cli
