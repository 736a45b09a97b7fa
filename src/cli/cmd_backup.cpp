// backup: a copy of the consolidated database in the engine's backup format, made by the
// engine's backup service while the programs keep working (restore reads it back).
#include "commands.hpp"
#include "logon.hpp"

#include "db/backup.hpp"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace zav::cli {

int cmdBackup(Context& ctx) {
    const std::string file = ctx.takePositional(0, "o arquivo de backup a gravar (ARQUIVO.fbk)");
    ctx.expectNoMore();
    // Any application user who logs on; through a server the server's backup service also wants
    // its administrator.
    exigeAdministradorDoServidor(ctx.connectParams(), "O backup");
    Logon logon = logOn(ctx);
    logon.control->disconnect();
    const db::ConnectParams params = ctx.connectParams();
    const bool remote = db::isRemoteName(params.database);
    std::cout << "Gravando o backup de " << params.database << " em " << file << (remote ? " (no servidor)" : "") << '\n'
              << std::flush;
    db::backupDatabase(params, file, [quiet = ctx.quiet](const std::string& line) {
        if (!quiet) std::cout << line << '\n' << std::flush;
    });
    std::cout << "Backup gravado: " << file;
    if (std::error_code ec; !remote) {
        const auto size = fs::file_size(file, ec);
        if (!ec) std::cout << " (" << (size + 512 * 1024) / (1024 * 1024) << " MB)";
    }
    std::cout << '\n';
    return 0;
}

} // namespace zav::cli
