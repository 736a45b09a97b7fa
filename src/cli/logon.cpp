/*
 * Logs a command-line user on to access control and can check the user's right to one function.
 * logOn takes the user and password file from the context, lets --user and --password-file
 * override them, and falls back to ZAVDTS_USER and ZAVDTS_PASSWORD_FILE. It then reads the
 * password and drives AccessControl::Logon through OneShotPrompt. The returned Logon keeps that
 * password and owns the control. A refused log-on or a denied function becomes a Failure with exit
 * code 3.
 */
#include "logon.hpp"

#include "access/texts.hpp"
#include "access/users.hpp"
#include "shell/novo_banco.hpp"

#include <cstdlib>
#include <filesystem>


namespace zav::cli {

namespace {

// The command line answers the password dialog once; a refusal ends the log-on.
class OneShotPrompt : public access::LogonPrompt {
public:
    OneShotPrompt(std::string user, std::string password) : answer_{std::move(user), std::move(password)} {}
    // Only the first call gets the answer; any later one gets nullopt, so the same credentials are
    // never offered twice.
    std::optional<Answer> ask(const std::string&, bool, int) override {
        if (asked_) return std::nullopt;
        asked_ = true;
        return answer_;
    }
    // Keeps the first refusal message, which logOn reports in place of the generic
    // invalid-password text.
    void refused(const std::string& message, const std::string&) override {
        if (refusal.empty()) refusal = message;
    }
    std::string refusal;

private:
    Answer answer_;
    bool asked_ = false;
};

// An unset variable and an empty one are treated alike.
std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

} // namespace

Logon logOn(Context& ctx, const char* function) {
    std::optional<std::string> user = ctx.appUser;
    if (auto u = ctx.option("--user")) user = u;
    if (!user) user = env("ZAVDTS_USER");
    std::optional<std::string> passwordFile = ctx.appPasswordFile;
    if (auto f = ctx.option("--password-file")) passwordFile = f;
    if (!passwordFile) passwordFile = env("ZAVDTS_PASSWORD_FILE");

    Logon result;
    // With no password file at all, the empty string is the password offered.
    result.password = passwordFile ? readSecretFile(*passwordFile) : std::string();
    const db::ConnectParams params = ctx.connectParams();
    // A database file that is not there is named as such, before the engine answers in its own words.
    if (shell::bancoNaoEncontrado(params.database)) throw Failure{shell::textoBancoNaoEncontrado(params.database)};
    result.control = std::make_unique<access::AccessControl>(params, access::kAppName);
    OneShotPrompt prompt(user.value_or(""), result.password);
    if (!result.control->Logon(prompt))
        throw Failure{prompt.refusal.empty() ? std::string(access::texts::kInvalidPassword) : prompt.refusal, 3};
    if (function && !result.control->mayUse(function))
        throw Failure{"Acesso negado à função \"" + std::string(function) + "\" para o usuário " +
                          result.control->state().userName,
                      3};
    return result;
}

} // namespace zav::cli
