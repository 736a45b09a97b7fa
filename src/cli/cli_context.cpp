/*
 * Parses zavdts-cli arguments and builds connection parameters. option and flag remove what they
 * consume from args, positional reads operands and takePositional removes them, and expectNoMore
 * then rejects anything left over. Options must therefore be taken before positionals, or an
 * unconsumed option value would count as a positional. Errors are thrown as Failure; argument
 * errors carry code 2.
 */
#include "cli_context.hpp"

#include "importdts/import_run.hpp"
#include "shell/location_dialog_rules.hpp"
#include "shell/settings.hpp"

#include <fstream>

namespace zav::cli {

std::optional<std::string> Context::option(const std::string& name) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            // Both "--x value" and "--x=value" are accepted. After a bare name, the next argument
            // is taken as the value even if it looks like an option.
            if (i + 1 >= args.size()) throw Failure{"A opção " + name + " precisa de um valor.", 2};
            std::string v = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            return v;
        }
        // Only the first occurrence is consumed. A repeated option stays in args, and expectNoMore
        // later reports it as unknown.
        if (args[i].rfind(name + "=", 0) == 0) {
            std::string v = args[i].substr(name.size() + 1);
            args.erase(args.begin() + static_cast<long>(i));
            return v;
        }
    }
    return std::nullopt;
}

bool Context::flag(const std::string& name) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            args.erase(args.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

namespace {

// Widths of the database columns the options end up in.
struct OptionWidth {
    const char* option;
    std::size_t width;
    const char* what;
};
// Each entry is matched against the option string the caller passes, so the "usuário" entry
// applies only where a caller checks under that name.
constexpr OptionWidth kWidths[] = {
    {"--user", 60, "o nome do usuário"},       {"--gerente", 60, "o nome do gerente"},
    {"--nome", 100, "o nome completo"},        {"--cpf", 11, "o CPF"},
    {"--gestor", 10, "o código do gestor"},    {"--mun", 6, "o código do município"},
    {"--cnes", 7, "o CNES"},                   {"--cmpt", 6, "a competência"},
    {"--funcao", 127, "o texto da função"},    {"--admin", 60, "o nome do administrador"},
    {"usuário", 60, "o nome do usuário"},
};

// Characters as the database counts them (one per UTF-8 sequence).
std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are not counted. For example, "ção" is 5 bytes
    // but counts as 3 characters.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

// Example: --cpf with a 12-character value exceeds the 11-character limit and fails with code 2.
void checkWidth(const std::string& option, const std::string& value) {
    for (const auto& w : kWidths)
        if (option == w.option && characters(value) > w.width)
            throw Failure{std::string("Valor longo demais para ") + w.option + ": " + w.what + " tem no máximo " +
                              std::to_string(w.width) + " caracteres.",
                          2};
}

void checkForm(const std::string& option, const std::string& value) {
    if (option == "--cmpt" && !importdts::validMonth(value))
        throw Failure{"Competência inválida: " + value + " (use AAAAMM, por exemplo 201202)", 2};
}

// A bare "--" is not an option, because its size must be greater than 2.
bool looksLikeOption(const std::string& a) {
    // An option name has no blank: "-- comentário\nselect ..." is a statement, not an option.
    return a.rfind("--", 0) == 0 && a.size() > 2 && a.find_first_of(" \t\r\n") == std::string::npos;
}

// Index i runs over the non-option args first and then continues into operands, as one sequence.
std::string Context::positional(std::size_t i, const std::string& what) const {
    std::size_t k = 0;
    for (const auto& a : args) {
        if (looksLikeOption(a)) continue;
        if (k++ == i) return a;
    }
    for (const auto& a : operands)
        if (k++ == i) return a;
    throw Failure{"Falta " + what + ".", 2};
}

std::string Context::takePositional(std::size_t i, const std::string& what) {
    std::size_t k = 0;
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (looksLikeOption(*it)) continue;
        if (k++ == i) {
            std::string v = *it;
            args.erase(it);
            return v;
        }
    }
    for (auto it = operands.begin(); it != operands.end(); ++it)
        if (k++ == i) {
            std::string v = *it;
            operands.erase(it);
            return v;
        }
    throw Failure{"Falta " + what + ".", 2};
}

void Context::expectNoMore() const {
    for (const auto& a : args)
        if (looksLikeOption(a)) throw Failure{"Opção desconhecida: " + a + " (veja zavdts-cli " + command + " --help)", 2};
    if (!args.empty()) throw Failure{"Argumento não reconhecido: " + args.front(), 2};
    if (!operands.empty()) throw Failure{"Argumento não reconhecido: " + operands.front(), 2};
}

std::string readSecretFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    // This Failure carries no explicit code, unlike the argument errors.
    if (!in) throw Failure{"Não foi possível ler o arquivo de senha: " + file};
    // A password file is small: read one byte past the limit and refuse anything longer, so
    // that a device or a huge file (/dev/zero) is never read without end.
    std::string data(kSecretFileLimit + 1, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    if (data.size() > kSecretFileLimit)
        throw Failure{"O arquivo de senha passa de " + std::to_string(kSecretFileLimit) + " bytes: " + file};
    // Only the first line is kept; reading in binary mode keeps any CR, which is cut here along
    // with the LF. An empty file yields an empty password.
    const auto end = data.find_first_of("\r\n");
    if (end != std::string::npos) data.resize(end);
    return data;
}

db::ConnectParams Context::connectParams() const {
    db::ConnectParams p;
    const auto folder = shell::settingsFolder();
    const auto deployment = shell::readDeploymentSettings(folder / shell::kDeploymentFileName);
    const auto file = folder / shell::kLocationFileName;
    const auto settings = shell::readLocationSettings(file);
    if (db) {
        p.database = *db;
        // The database of the settings file is reached with its login (on a server, the
        // programs' own) unless the command names a login or a password; another one with
        // the deployment's administrator.
        const bool same = settings && !settings->path.empty() && settings->connectionName() == *db && !dbUser && !dbPasswordFile;
        p.user = dbUser.value_or(same && !settings->user.empty() ? settings->user : deployment.adminUser);
        p.password = dbPasswordFile ? readSecretFile(*dbPasswordFile) : same ? settings->password : deployment.adminPassword;
        return p;
    }
    if (!settings) throw Failure{"Arquivo de configuração não encontrado: " + file.string() + " (use --db)"};
    if (settings->path.empty()) throw Failure{"O arquivo de configuração não indica o banco de dados: " + file.string()};
    // Without --db, a settings path that caminhoLocalDoWindows flags is refused with its own
    // message.
    if (shell::caminhoLocalDoWindows(*settings)) throw Failure{shell::mensagemCaminhoDoWindows(file.string(), settings->path)};
    p.database = settings->connectionName();
    // An empty user in the settings falls back to the administrator, but the password still comes
    // from the settings unless a password file is given.
    p.user = dbUser.value_or(settings->user.empty() ? deployment.adminUser : settings->user);
    p.password = dbPasswordFile ? readSecretFile(*dbPasswordFile) : settings->password;
    return p;
}

} // namespace zav::cli
