#pragma once
#include "db/connection.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zav::cli {

// Command-line failure: printed as one line on standard error, exit code given.
struct Failure {
    std::string message;
    int exitCode = 1;
};

// What every command sees: its own arguments and the global connection options.
struct Context {
    std::string command;            // the command's name
    std::vector<std::string> args;  // after the command name, global options removed
    // Arguments after "--": never options, whatever they begin with.
    std::vector<std::string> operands;
    std::optional<std::string> db;
    std::optional<std::string> dbUser;
    std::optional<std::string> dbPasswordFile;
    // Application log-on given before the command name (--user, --password-file).
    std::optional<std::string> appUser;
    std::optional<std::string> appPasswordFile;
    // --quiet: no progress lines (status lines, results and errors still print).
    bool quiet = false;

    // Takes "--name VALUE" out of args; nothing when absent.
    std::optional<std::string> option(const std::string& name);
    // Takes a flag "--name" out of args.
    bool flag(const std::string& name);
    // The remaining positional argument i, or a usage failure naming what is missing.
    std::string positional(std::size_t i, const std::string& what) const;
    // Takes the positional argument i out of the arguments (operands after "--" count too).
    std::string takePositional(std::size_t i, const std::string& what);
    // Fails on any argument left unread.
    void expectNoMore() const;

    // Connection parameters from the global options, or from the settings file.
    db::ConnectParams connectParams() const;
};

// Refuses, in one line, a value longer than the database column the option ends up in
// ("usuário" stands for a user name given as an argument).
void checkWidth(const std::string& option, const std::string& value);

// Refuses, in one line, a value in the wrong form: --cmpt must be a month AAAAMM.
void checkForm(const std::string& option, const std::string& value);

// Whether an argument is an option ("--name", no blanks in it).
bool looksLikeOption(const std::string& a);

// Reads a secret from a file: the first line, without its line ending. A file longer than
// kSecretFileLimit bytes is refused unread beyond that.
inline constexpr std::size_t kSecretFileLimit = 4096;
std::string readSecretFile(const std::string& file);

} // namespace zav::cli
