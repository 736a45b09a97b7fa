/*
 * Scans the arguments in order and answers the first --version, --help or -h with exit code 0,
 * printing either the version text or a usage line followed by the caller's help; any other
 * argument is ignored.
 */
#include "common/command_line.hpp"

#include "release/ladder.hpp"

#include <filesystem>
#include <iostream>
#include <string_view>

namespace zav::app {

std::optional<int> answerVersionOrHelp(int argc, char** argv, const char* help) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--version") {
            std::cout << release::textoVersaoPrograma(argv[0]) << '\n';
            return 0;
        }
        if (a == "--help" || a == "-h") {
            // Only the program's file name is shown, without its directory.
            std::cout << "Uso: " << std::filesystem::path(argv[0]).filename().string() << " [--help] [--version]\n" << help;
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace zav::app
