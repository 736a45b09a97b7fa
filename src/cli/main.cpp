// zavdts-cli: the headless front end of the DTS consolidation system.
#include "cli_context.hpp"
#include "commands.hpp"
#include "access/errors.hpp"
#include "db/interrupt.hpp"
#include "db/lock_folder.hpp"
#include "release/ladder.hpp"
#include "shell/module_lock.hpp"
#include "util/utf8.hpp"
#include "error.hpp"

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>

using namespace zav::cli;

namespace {

// The fixed top of the full help. usage() appends each command's block after it in the map's key
// order, so the commands are listed alphabetically, not in the order they are written in the table
// below.
const char* const kHeader =
    "Uso: zavdts-cli [--db CONEXAO] [--db-user NOME] [--db-password-file ARQUIVO]\n"
    "                [--user USUARIO] [--password-file ARQUIVO] COMANDO [opções]\n"
    "       zavdts-cli COMANDO --help\n"
    "       zavdts-cli --version\n"
    "\n"
    "Conexão: CONEXAO é um caminho (banco local, motor embutido) ou servidor:caminho.\n"
    "Sem --db, vale o arquivo zavdts.ibb da pasta de configuração (ZAVDTS_HOME, senão ~/.config/zavdts).\n"
    "\n"
    "Acesso: todo comando exceto init-db pede o usuário da aplicação e sua senha: --user e\n"
    "--password-file (primeira linha do arquivo), ou as variáveis ZAVDTS_USER e ZAVDTS_PASSWORD_FILE.\n"
    "Em \"users add\" e \"users passwd\", --password-file depois do comando é a senha do usuário\n"
    "tratado; a do usuário que executa vem antes do comando ou das variáveis.\n"
    "\n"
    "--quiet (antes ou depois do comando) cala o progresso (import, restore, backup, reduzida, report); os\n"
    "erros e o resultado continuam saindo. Num terminal, o progresso é uma linha reescrita no lugar.\n"
    "\n"
    "\"--\" encerra as opções: o que vem depois nunca é tomado por opção.\n"
    "\n"
    "Códigos de saída: 0 sucesso, 1 falha, 2 uso incorreto (ou comando recusado, relatório vazio),\n"
    "3 acesso negado, 4 banco de dados ocupado por outro módulo, 5 banco de dados de outra versão\n"
    "ou que não é de produção (só release e init-db funcionam).\n"
    "\n"
    "Comandos:\n";

#ifndef ZAV_WITH_PAINEL
// A build without the desktop programs has no charts.
int cmdPainel(Context&) {
    // Thrown rather than returned, so run() prints the text on standard error with the Failure's
    // exit code. The command stays in the table and in the help either way.
    throw Failure{"O painel não está disponível nesta instalação (compilada sem a interface gráfica)."};
}
#endif

// One entry of the command table. `run` gets the parsed Context and returns the process exit code.
// `usage` is the command's help block: it is printed alone for "COMANDO --help" and appended to
// the full help.
struct Command {
    std::function<int(Context&)> run;
    std::string usage;
};

// Built once, on the first call, as a function-local static, and shared by the help, the lookup of
// the command word and the dispatch. Keys are matched exactly and are case-sensitive, so "Import"
// is an unknown command (exit 2).
const std::map<std::string, Command>& commands() {
    static const std::map<std::string, Command> table = {
        {"init-db", {cmdInitDb,
                     "  init-db CAMINHO --admin NOME --admin-password-file ARQUIVO\n"
                     "        cria um banco consolidado novo na versão atual, com o administrador da aplicação;\n"
                     "        o nome do arquivo deve conter BDDTS (por exemplo /dados/BDDTS.FDB) e a pasta deve existir\n"}},
        {"release", {cmdRelease,
                     "  release [--install]\n"
                     "        mostra as versões gravadas no banco; com --install aplica as versões que faltam\n"}},
        {"restore", {cmdRestore,
                     "  restore [--quiet] BACKUP.fbk [CAMINHO]\n"
                     "        restaura um backup do servidor antigo num banco novo (CAMINHO ou --db; servidor:caminho restaura\n"
                     "        pelo servidor), com as linhas de progresso (sem elas com --quiet); depois: release --install\n"}},
        {"backup", {cmdBackup,
                    "  backup [--quiet] ARQUIVO.fbk\n"
                    "        grava um backup do banco de dados pelo serviço de backup do motor, com as linhas de progresso\n"
                    "        (sem elas com --quiet); um banco local é lido pelo motor embutido e o arquivo, legível só pelo\n"
                    "        dono, nunca substitui outro; com servidor:caminho quem grava é o servidor, e ARQUIVO é um\n"
                    "        caminho no servidor; para restaurar: restore ARQUIVO.fbk NOVO_CAMINHO\n"}},
        {"users", {cmdUsers,
                   "  users list | add NOME --password-file ARQ [--tipo A|M|O|Z] [--gerente NOME] [--nome \"NOME\"] [--cpf CPF]\n"
                   "        | passwd NOME --password-file ARQ | remove NOME\n"
                   "        | reset NOME --password-file ARQ   (nova senha dada pelo administrador; quando a dele é do\n"
                   "          programa anterior, com --db-user e --db-password-file do administrador do banco)\n"
                   "        | grant NOME --funcao \"TEXTO\" --visivel S|N --habilitada S|N\n"
                   "        administração de usuários, com as regras da janela de manutenção\n"}},
        {"reports", {cmdReports,
                     "  reports\n"
                     "        lista os relatórios do catálogo\n"}},
        {"report", {cmdReport, reportUsage()}},
        {"definitions", {cmdDefinitions, definitionsUsage()}},
        {"print-saved", {cmdPrintSaved,
                         "  print-saved ARQUIVO.zrel --out ARQUIVO(.pdf|.txt) | --out -\n"
                         "        imprime de novo um relatório salvo\n"}},
        {"painel", {cmdPainel,
                    "  painel [--gestor COD] [--mun COD] [--cnes COD] --out ARQUIVO(.pdf|.png)\n"
                    "        o painel mensal de todas as competências carregadas: AIHs aprovadas e rejeitadas, valor\n"
                    "        aprovado SH e SP, taxa de rejeição por código de erro e os dez maiores hospitais\n"}},
        {"alertas", {cmdAlertas, alertasUsage()}},
        {"indicadores", {cmdIndicadores,
                         "  indicadores [--gestor COD] [--mun COD] [--cnes COD] [--desvios K] [--minimo N]\n"
                         "         --out ARQUIVO(.xlsx|.csv|.pdf)\n"
                         "        indicadores de todas as competências carregadas, por gestor, município e hospital:\n"
                         "        internações aprovadas, permanência média, mortalidade, cesáreas, valor médio, rejeição,\n"
                         "        diárias de UTI; e as internações por condições sensíveis à atenção primária por\n"
                         "        município de residência; cada valor ao lado da mediana dos meses anteriores e do valor\n"
                         "        do gestor no mês, marcado quando sai da faixa (mediana ± K desvios robustos, padrão 3;\n"
                         "        só com N internações no mês ou mais, padrão 30); a planilha tem uma linha por unidade,\n"
                         "        mês e indicador, o PDF o último mês de cada um com sua tendência\n"}},
        {"filtros", {cmdFiltros,
                      "  filtros [--cmpt AAAAMM]\n"
                      "        lista os campos de --filtro e os valores que cada um aceita\n"}},
        {"import", {cmdImport,
                    "  import [--verbose] [--quiet] ARQUIVO.DTS...\n"
                    "        importa arquivos DTS (linhas de status na saída, progresso na saída de erro: num terminal,\n"
                    "        por tabela, as linhas copiadas, a porcentagem e a taxa); termina\n"
                    "        com 0 só quando todos os arquivos ficam carregados; --verbose mostra o texto do banco de\n"
                    "        dados quando um arquivo é recusado; --quiet omite o progresso\n"}},
        {"remove", {cmdRemove,
                    "  remove REMESSA...\n"
                    "        exclui remessas carregadas\n"}},
        {"remessas", {cmdRemessas,
                      "  remessas [--find TEXTO]\n"
                      "        lista os arquivos DTS carregados, ou o primeiro cujo nome começa pelo texto\n"}},
        {"months", {cmdMonths,
                    "  months\n"
                    "        lista as competências processadas, da mais recente à mais antiga\n"}},
        {"query", {cmdQuery,
                   "  query [--sep S] [--sem-cabecalho] [--limite S] [--out ARQUIVO] [--] \"SELECT ...\" | query [...] -\n"
                   "        | query --tabelas | query --colunas TABELA\n"
                   "        consulta somente de leitura; na saída, uma linha com os nomes das colunas (sem ela com\n"
                   "        --sem-cabecalho) e as linhas; no arquivo (--out), só as linhas; com \"-\" (ou sem comando)\n"
                   "        o comando vem da entrada padrão; recusa: \"Verifique o comando.\" e o motivo (só SELECT ou\n"
                   "        WITH, tabela não permitida: X, ...), código 2; --tabelas lista as tabelas que a consulta\n"
                   "        pode ler, --colunas as colunas de uma delas (nome, tipo, tamanho); --limite S: segundos que\n"
                   "        o comando pode levar (padrão 120; 0 sem limite): passado o limite, \"consulta interrompida\n"
                   "        após S s\", código 1\n"}},
        {"reduzida", {cmdReduzida,
                      "  reduzida --gestor COD --cmpt AAAAMM --dir PASTA [--sp] [--substituir]\n"
                      "        grava REDUZIDA_COD_AAAAMM.DBF (com --sp também SP_COD_AAAAMM.DBF) na pasta, somente para\n"
                      "        competências encerradas; arquivos já existentes só são substituídos com --substituir;\n"
                      "        progresso na saída (sem as linhas \"AIHs lidas\" com --quiet) e, num terminal, na saída de\n"
                      "        erro; outro módulo ativo: aviso, código 4\n"}},
        {"lock", {cmdLock,
                  "  lock status | lock clear [--forcar]\n"
                  "        mostra o bloqueio do banco de dados (módulo que o detém); clear o libera, para quando o\n"
                  "        programa que o detinha terminou sem liberá-lo; o bloqueio de um programa ainda em execução\n"
                  "        (sua conexão continua no banco) só é liberado com --forcar, com um aviso, código 4 sem ele\n"}},
    };
    return table;
}

// The engine's words when another program (a server, or a tool in another mode) has the
// database file open for itself.
bool heldByAnotherProgram(const std::string& text) {
    // Only these two substrings are recognised, in the engine's message text. Any other wording is
    // reported as an ordinary error with exit 1, not 4.
    return text.find("already opened with engine instance") != std::string::npos ||
           text.find("incompatible with current") != std::string::npos;
}

constexpr const char* kHeldByAnotherProgram =
    "O banco de dados está aberto por outro programa (ou por um servidor) que não permite acesso simultâneo; "
    "tente de novo quando ele terminar.";

// Rebuilt on each call by concatenating the header and every command's usage block.
std::string usage() {
    std::string u = kHeader;
    for (const auto& [name, c] : commands()) u += c.usage;
    return u;
}

} // namespace

namespace {
int run(int argc, char** argv);
}

// Interrupt handling is installed before run(), so a signal arriving during any command is seen by
// interruptRequested() below.
int main(int argc, char** argv) {
    // Before any thread starts: signals cancel the engine's work instead of ending the
    // program inside it.
    zav::db::installInterruptHandling();
    // run() does all parsing and dispatch. main only decides, afterwards, whether an interruption
    // overrides the returned code.
    const int code = run(argc, argv);
    // A command that said itself what the interruption left returns 128 + the signal.
    if (zav::db::interruptRequested() && code != 128 + zav::db::interruptSignal()) {
        // The code is replaced by 128 + the signal number: SIGINT (2) gives 130, SIGTERM (15)
        // gives 143, whatever the command returned.
        std::cerr << "zavdts-cli: interrompido (" << zav::db::interruptSignalName()
                  << "); o trabalho em andamento foi desfeito.\n";
        return 128 + zav::db::interruptSignal();
    }
    return code;
}

namespace {

// One pass over argv. Global options are accepted anywhere, the first word not starting with "--"
// becomes the command, and everything else after it is collected in ctx.args for the command to
// take. Then come the value checks, the lookup and the dispatch. Each exception family is mapped
// to its exit code.
int run(int argc, char** argv) {
    Context ctx;
    std::string command;
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            // Consumes the next argument as the option's value by advancing the loop index. It
            // takes whatever comes next, even something starting with "--": "--db --quiet" sets
            // the connection to "--quiet". A missing value at the end of argv is refused with exit
            // 2.
            auto value = [&](const std::string& name) -> std::string {
                if (i + 1 >= args.size()) throw Failure{"A opção " + name + " precisa de um valor.", 2};
                return args[++i];
            };
            // "--" is special only after the command. Before it, "--" is refused further down as
            // an unknown option, exit 2.
            if (a == "--" && !command.empty()) {
                // Everything after it is an operand of the command.
                ctx.operands.assign(args.begin() + static_cast<long>(i) + 1, args.end());
                break;
            }
            // The bare word "help" means help only before the command; after it, the word is
            // passed to the command. Help is decided when it is met, so arguments after it are
            // never looked at.
            if (a == "-h" || a == "--help" || (a == "help" && command.empty())) {
                // Help never needs a database nor a log-on.
                if (command.empty()) {
                    std::cout << usage();
                    return 0;
                }
                const auto it = commands().find(command);
                // An unknown command followed by --help leaves the loop. The lookup after the
                // checks then refuses it with "Comando desconhecido", exit 2.
                if (it == commands().end()) break;
                std::cout << "Uso:\n" << it->second.usage;
                return 0;
            }
            // After the command, --version is not recognised here and goes into ctx.args.
            if (a == "--version" && command.empty()) {
                std::cout << zav::release::textoVersaoPrograma(argv[0]) << '\n';
                return 0;
            }
            // --quiet and the three --db options are taken on either side of the command, and a
            // later occurrence overrides an earlier one. --user and --password-file are global
            // only before the command; after it they land in ctx.args and are taken out further
            // down.
            if (a == "--quiet") ctx.quiet = true;
            else if (a == "--db") ctx.db = value(a);
            else if (a == "--db-user") ctx.dbUser = value(a);
            else if (a == "--db-password-file") ctx.dbPasswordFile = value(a);
            else if (command.empty() && a == "--user") ctx.appUser = value(a);
            else if (command.empty() && a == "--password-file") ctx.appPasswordFile = value(a);
            else if (command.empty() && a.rfind("--", 0) != 0) command = a;
            else if (command.empty()) throw Failure{"Opção desconhecida: " + a + " (veja zavdts-cli --help)", 2};
            else ctx.args.push_back(a);
        }
        // Only global options and no command: the full help goes to standard error with exit 2.
        // Asking for help prints it on standard output with exit 0.
        if (command.empty()) {
            std::cerr << usage();
            return 2;
        }
        if (ctx.appUser) checkWidth("--user", *ctx.appUser);
        // ZAVDTS_USER is checked only when no --user came before the command. A --user after the
        // command is still in ctx.args and is checked by the pair loop below.
        if (const char* u = std::getenv("ZAVDTS_USER"); u && !ctx.appUser) checkWidth("--user", u);
        // Every adjacent pair is passed as option and value, so "--gestor 35" is checked under
        // "--gestor". The bound i + 1 < size lets the last argument run only as a value. With zero
        // or one argument the loop does not run.
        for (std::size_t i = 0; i + 1 < ctx.args.size(); ++i) {
            checkForm(ctx.args[i], ctx.args[i + 1]);
            checkWidth(ctx.args[i], ctx.args[i + 1]);
        }
        // The "--name=value" form is split at its first '=': "--cmpt=202401" is checked as
        // "--cmpt" and "202401". Arguments not starting with "--" are skipped even when they
        // contain '='.
        for (const auto& a : ctx.args)
            if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
                checkForm(a.substr(0, eq), a.substr(eq + 1));
                checkWidth(a.substr(0, eq), a.substr(eq + 1));
            }
        // The lookup comes after the value checks, so a malformed value is reported even when the
        // command word is also unknown.
        const auto it = commands().find(command);
        if (it == commands().end()) throw Failure{"Comando desconhecido: " + command + " (veja zavdts-cli --help)", 2};
        ctx.command = command;
        // The log-on options may also follow the command; taken out here, so that what is left
        // is the command's own. In "users add/passwd" --password-file names the new password.
        if (command != "users") {
            // A value given after the command replaces one given before it. When the option is
            // absent after the command, the earlier value or the variable stays in force.
            if (auto u = ctx.option("--user")) ctx.appUser = u;
            if (auto f = ctx.option("--password-file")) ctx.appPasswordFile = f;
        }
        return it->second.run(ctx);
    } catch (const Failure& f) {
        // The command's own refusals. The message is printed through visibleText, and the exit
        // code travels with the Failure (2 for usage, 3 for a refused log-on, and so on).
        std::cerr << "zavdts-cli: " << zav::util::visibleText(f.message) << '\n';
        return f.exitCode;
    } catch (const zav::shell::SistemaOcupado& e) {
        std::string msg = e.what();
        // Carriage returns are dropped so only '\n' line breaks remain. This message is printed
        // without the "zavdts-cli:" prefix.
        std::erase(msg, '\r');
        std::cerr << msg << '\n';
        return 4;
    } catch (const zav::db::locks::LockFolderError& e) {
        std::cerr << "zavdts-cli: " << zav::util::visibleText(e.what()) << '\n';
        return 4;
    } catch (const zav::access::AccessError& e) {
        // An access error caused by an interruption is not printed. main() then replaces this 1
        // with 128 + the signal and prints its own note.
        if (zav::db::interruptRequested()) return 1;
        std::string msg = e.what();
        // The engine's text may sit in the detail rather than the main message, so both are
        // searched together.
        if (heldByAnotherProgram(msg + e.detail())) {
            std::cerr << "zavdts-cli: " << kHeldByAnotherProgram << '\n';
            return 4;
        }
        // The detail is appended in parentheses, and '\n' and '\r' become spaces, so the whole
        // error stays on one line of standard error.
        if (!e.detail().empty()) msg += " (" + e.detail() + ")";
        for (auto& c : msg)
            if (c == '\n' || c == '\r') c = ' ';
        std::cerr << "zavdts-cli: " << zav::util::visibleText(msg) << '\n';
        return 1;
    } catch (const zav::Error& e) {
        // The engine's "operation was cancelled" of an interruption: main() says what happened.
        if (zav::db::interruptRequested()) return 1;
        std::string msg = e.what();
        if (heldByAnotherProgram(msg)) {
            std::cerr << "zavdts-cli: " << kHeldByAnotherProgram << '\n';
            return 4;
        }
        // Only '\n' is replaced here; a multi-line engine message is printed as one line.
        for (auto& c : msg)
            if (c == '\n') c = ' ';
        std::cerr << "zavdts-cli: " << zav::util::visibleText(msg) << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "zavdts-cli: " << zav::util::visibleText(e.what()) << '\n';
        return 1;
    }
}

} // namespace
