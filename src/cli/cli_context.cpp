#include "cli_context.hpp"

#include "shell/settings.hpp"

#include <fstream>

namespace zav::cli {

std::optional<std::string> Context::option(const std::string& name) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size()) throw Failure{"A opção " + name + " precisa de um valor.", 2};
            std::string v = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            return v;
        }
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

std::string Context::positional(std::size_t i, const std::string& what) const {
    std::size_t k = 0;
    for (const auto& a : args) {
        if (a.rfind("--", 0) == 0) continue;
        if (k++ == i) return a;
    }
    throw Failure{"Falta " + what + ".", 2};
}

void Context::expectNoMore() const {
    if (!args.empty()) throw Failure{"Argumento não reconhecido: " + args.front(), 2};
}

std::string readSecretFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Failure{"Não foi possível ler o arquivo de senha: " + file};
    // A password file is small: read one byte past the limit and refuse anything longer, so
    // that a device or a huge file (/dev/zero) is never read without end.
    std::string data(kSecretFileLimit + 1, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    if (data.size() > kSecretFileLimit)
        throw Failure{"O arquivo de senha passa de " + std::to_string(kSecretFileLimit) + " bytes: " + file};
    const auto end = data.find_first_of("\r\n");
    if (end != std::string::npos) data.resize(end);
    return data;
}

db::ConnectParams Context::connectParams() const {
    db::ConnectParams p;
    const auto folder = shell::settingsFolder();
    const auto deployment = shell::readDeploymentSettings(folder / shell::kDeploymentFileName);
    if (db) {
        p.database = *db;
        p.user = dbUser.value_or(deployment.adminUser);
        p.password = dbPasswordFile ? readSecretFile(*dbPasswordFile) : deployment.adminPassword;
        return p;
    }
    const auto file = folder / shell::kLocationFileName;
    const auto settings = shell::readLocationSettings(file);
    if (!settings) throw Failure{"Arquivo de configuração não encontrado: " + file.string() + " (use --db)"};
    if (settings->path.empty()) throw Failure{"O arquivo de configuração não indica o banco de dados: " + file.string()};
    p.database = settings->connectionName();
    p.user = dbUser.value_or(settings->user.empty() ? deployment.adminUser : settings->user);
    p.password = dbPasswordFile ? readSecretFile(*dbPasswordFile) : settings->password;
    return p;
}

} // namespace zav::cli
