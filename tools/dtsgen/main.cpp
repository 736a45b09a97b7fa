// dtsgen: writes synthetic DTS archives for tests, benchmarks and demonstrations.
#include "db/interrupt.hpp"
#include "dts_writer.hpp"
#include "error.hpp"
#include "release/ladder.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Usage text in Portuguese, with defaults shown in parentheses. It goes to standard output for
// --help and to standard error, with exit code 2, when --out is missing.
const char* const kUsage =
    "Uso: dtsgen --out PASTA [opções]\n"
    "       dtsgen --help | --version\n"
    "Grava na pasta arquivos DTS sintéticos (dados inventados mas coerentes) e escreve o caminho de\n"
    "cada um na saída; o total de linhas do último vai para a saída de erro.\n"
    "  --month AAAAMM         competência (201202); repetível: um arquivo por mês\n"
    "  --producer-version N   versão do programa produtor gravada em TB_CONTROLE (592)\n"
    "  --mun CODIGO           município do gestor, 6 dígitos (355030)\n"
    "  --kind E|M|EM          gestor estadual, municipal ou ambos (M); com EM, um arquivo por\n"
    "                         gestor, os mesmos CNES e números de AIH nos dois\n"
    "  --other-mun CODIGO     município de metade dos hospitais do gestor estadual\n"
    "  --seed N               semente do conteúdo (1)\n"
    "  --admissions N         AIHs (200)\n"
    "  --lines N              linhas de procedimento por AIH, em média (6)\n"
    "  --hospitals N, --third-parties N, --codes N\n"
    "  --procedures N         linhas de TU_PROCEDIMENTO (300)\n"
    "  --links N              linhas de cada tabela TU_PROCEDIMENTO_* (200)\n"
    "  --cids N               linhas de TU_CID (200)\n"
    "  --opm-suppliers N      fornecedores de OPM; com algum, linhas de OPM (grupo 07) (0)\n"
    "  --name NOME.DTS        nome do arquivo (o do produtor)\n"
    "  --member NOME          nome do membro no zip (NOME.GDB)\n"
    "  --password-hex HEX     senha do zip em bytes hexadecimais\n"
    "  --without-control      sem TB_CONTROLE\n"
    "  --drop-table TABELA    deixa a tabela de fora (repetível)\n"
    "  --drop-column TABELA.COLUNA\n"
    "                         deixa a coluna de fora (repetível)\n"
    "  --help, -h             mostra este texto\n"
    "  --version              mostra a versão do programa\n";

// Parses a non-negative int and requires the whole text to be consumed. For example, "12" gives
// 12, while "12x" stops after two of three characters and is rejected. "-1" fails the v >= 0 test,
// and values outside int make std::stoi throw, which is caught here.
int number(const std::string& text, const std::string& option) {
    try {
        std::size_t used = 0;
        const int v = std::stoi(text, &used);
        if (used == text.size() && v >= 0) return v;
    } catch (const std::exception&) {
    }
    // Every failure path ends here, so the message names both the option and the rejected text.
    throw zav::Error("Valor inválido para " + option + ": " + text);
}

} // namespace

// Returns 0 on success or help, 2 when --out is missing, 1 on any other error, and 128 plus the
// signal number after an interrupt.
int main(int argc, char** argv) {
    // Before any thread starts: a signal cancels the engine's work, the archive in hand is
    // removed and the program ends, never inside the engine.
    zav::db::installInterruptHandling();
    // Starts from the writer's defaults; each option overwrites one field, and options not given
    // keep their defaults.
    zav::dtsgen::DtsOptions o;
    std::string out;
    std::vector<std::string> months;
    // With no --kind option, the municipal manager is assumed, matching the usage text.
    std::string kinds = "M";
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            // Consumes the following argument as this option's value and advances i so the loop
            // does not treat it as an option. It throws when the option is the last argument.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw zav::Error("A opção " + a + " precisa de um valor.");
                return argv[++i];
            };
            // Help and version end the run at once, but an invalid option earlier on the command
            // line has already thrown.
            if (a == "-h" || a == "--help") {
                std::cout << kUsage;
                return 0;
            } else if (a == "--version") {
                std::cout << zav::release::textoVersaoPrograma(argv[0]) << '\n';
                return 0;
            } else if (a == "--out") out = value();
            else if (a == "--month") months.push_back(value());
            else if (a == "--producer-version") o.version = number(value(), a);
            else if (a == "--mun") o.municipality = value();
            else if (a == "--other-mun") o.otherMunicipality = value();
            else if (a == "--kind") {
                kinds = value();
                // "ME" is accepted alongside "EM" and is passed through unchanged to
                // writeDtsArchives.
                if (kinds != "E" && kinds != "M" && kinds != "EM" && kinds != "ME")
                    throw zav::Error("--kind deve ser E, M ou EM.");
            } else if (a == "--seed") o.seed = static_cast<std::uint64_t>(number(value(), a));
            else if (a == "--admissions") o.admissions = number(value(), a);
            else if (a == "--lines") o.linesPerAdmission = number(value(), a);
            else if (a == "--hospitals") o.hospitals = number(value(), a);
            else if (a == "--third-parties") o.thirdParties = number(value(), a);
            else if (a == "--codes") o.codes = number(value(), a);
            else if (a == "--procedures") o.procedures = number(value(), a);
            else if (a == "--links") o.procedureLinks = number(value(), a);
            else if (a == "--cids") o.cids = number(value(), a);
            else if (a == "--opm-suppliers") o.opmSuppliers = number(value(), a);
            else if (a == "--name") o.archiveName = value();
            else if (a == "--member") o.memberName = value();
            else if (a == "--password-hex") o.passwordHex = value();
            else if (a == "--without-control") o.withoutControl = true;
            else if (a == "--drop-table") o.dropTables.push_back(value());
            else if (a == "--drop-column") o.dropColumns.push_back(value());
            else throw zav::Error("Opção desconhecida: " + a);
        }
        // This is checked only after every argument is parsed, so an unknown option still exits
        // with 1 rather than 2.
        if (out.empty()) {
            std::cerr << kUsage;
            return 2;
        }
        // Without --month, exactly one month is written, taken from the options' default.
        if (months.empty()) months.push_back(o.month);
        // An existing folder is not an error; a failure to create it throws and exits with 1.
        std::filesystem::create_directories(out);  // a folder of its own on a first run
        // The first archive takes the seed as given.
        for (const auto& archive : zav::dtsgen::writeDtsArchives(out, o, months, kinds))
            std::cout << archive.string() << '\n';
        // The 64-bit sum covers only the tables of the last archive written, as the usage text
        // promises.
        std::int64_t total = 0;
        for (const auto& t : zav::dtsgen::lastWrittenRows()) total += t.rows;
        std::cerr << "dtsgen: " << total << " linhas em " << zav::dtsgen::lastWrittenRows().size()
                  << " tabelas (último arquivo)\n";
        return 0;
    } catch (const std::exception& e) {
        // An exception raised after a signal is reported as an interruption rather than as its own
        // message. For example, SIGINT (2) gives exit code 130.
        if (zav::db::interruptRequested()) {
            std::cerr << "dtsgen: interrompido (" << zav::db::interruptSignalName() << ")\n";
            return 128 + zav::db::interruptSignal();
        }
        // Every other failure, including filesystem errors and invalid options, ends with exit
        // code 1.
        std::cerr << "dtsgen: " << e.what() << '\n';
        return 1;
    }
}
