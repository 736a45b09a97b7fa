// The rule that restricts the desktop program to help and exit when the database belongs to
// another version or is not a production database, applied to the commands that work on it.
#include "commands.hpp"
#include "logon.hpp"

#include "db/session.hpp"
#include "release/ladder.hpp"
#include "shell/after_logon.hpp"
#include "shell/controle.hpp"

namespace zav::cli {

Logon logOnCompatible(Context& ctx, const char* function) {
    Logon logon = logOn(ctx, function);
    db::Session session(ctx.connectParams());
    shell::TControle controle(session.transaction(), release::kVersaoBanco, release::kVersaoBeta, release::kVersaoPrograma);
    session.commit();
    if (!(controle.VersoesOk && controle.PermiteRelease)) {
        std::string text = shell::mensagemVersaoIncompativel(controle);
        std::erase(text, '\r');
        for (auto& c : text)
            if (c == '\n') c = ' ';
        throw Failure{text + " (só release e init-db funcionam neste banco de dados)", kExitVersao};
    }
    return logon;
}

} // namespace zav::cli
