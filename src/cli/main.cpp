// zavdts-cli: the headless front end of the DTS consolidation system.
#include "cli_context.hpp"
#include "commands.hpp"
#include "access/errors.hpp"
#include "error.hpp"

#include <functional>
#include <iostream>
#include <map>

using namespace zav::cli;

namespace {

const char* const kUsage =
    "Uso: zavdts-cli [--db CONEXAO] [--db-user NOME] [--db-password-file ARQUIVO]\n"
    "                [--user USUARIO] [--password-file ARQUIVO] COMANDO [opções]\n"
    "\n"
    "Conexão: CONEXAO é um caminho (banco local, motor embutido) ou servidor:caminho.\n"
    "Sem --db, vale o arquivo zavdts.ibb da pasta de configuração (ZAVDTS_HOME ou a pasta do programa).\n"
    "\n"
    "Acesso: todo comando exceto init-db pede o usuário da aplicação e sua senha: --user e\n"
    "--password-file (primeira linha do arquivo), ou as variáveis ZAVDTS_USER e ZAVDTS_PASSWORD_FILE.\n"
    "Em \"users add\" e \"users passwd\", --password-file depois do comando é a senha do usuário\n"
    "tratado; a do usuário que executa vem antes do comando ou das variáveis.\n"
    "Acesso negado termina com o código 3.\n"
    "\n"
    "Comandos:\n"
    "  init-db CAMINHO --admin NOME --admin-password-file ARQUIVO\n"
    "        cria um banco consolidado novo na versão atual, com o administrador da aplicação\n"
    "  release [--install]\n"
    "        mostra as versões gravadas no banco; com --install aplica as versões que faltam\n"
    "  restore BACKUP.fbk [CAMINHO]\n"
    "        restaura um backup do servidor antigo num banco novo (CAMINHO ou --db; servidor:caminho restaura\n"
    "        pelo servidor), com as linhas de progresso; depois: release --install\n"
    "  users list | add NOME --password-file ARQ [--tipo A|M|O|Z] [--gerente NOME] [--nome \"NOME\"] [--cpf CPF]\n"
    "        | passwd NOME --password-file ARQ | remove NOME\n"
    "        | reset NOME --password-file ARQ   (nova senha dada pelo administrador; quando a dele é do\n"
    "          programa anterior, com --db-user e --db-password-file do administrador do banco)\n"
    "        | grant NOME --funcao \"TEXTO\" --visivel S|N --habilitada S|N\n"
    "        administração de usuários, com as regras da janela de manutenção\n"
    "  reports\n"
    "        lista os relatórios do catálogo\n"
    "  report CODIGO --cmpt AAAAMM [--gestor COD] [--mun COD] [--cnes COD]\n"
    "         [--nivel gestor|municipio|estabelecimento] [--filtro CAMPO=VALOR ...]\n"
    "         [--aih NUMERO [--historico] | --aihs N1,N2,...] [--sem-identificacao] [--opm] [--registro-civil]\n"
    "         --out ARQUIVO(.pdf|.txt|.zrel)\n"
    "        gera um relatório; sem registros mostra a mensagem do relatório e termina com o código 2\n"
    "  print-saved ARQUIVO.zrel --out ARQUIVO(.pdf|.txt)\n"
    "        imprime de novo um relatório salvo\n"
    "  import ARQUIVO.DTS...\n"
    "        importa arquivos DTS (linhas de status na saída, progresso na saída de erro)\n"
    "  remove REMESSA...\n"
    "        exclui remessas carregadas\n"
    "  remessas [--find TEXTO]\n"
    "        lista os arquivos DTS carregados, ou o primeiro cujo nome começa pelo texto\n"
    "  months\n"
    "        lista as competências processadas, da mais recente à mais antiga\n"
    "  query \"SELECT ...\" [--sep S] [--out ARQUIVO]\n"
    "        consulta somente de leitura; linhas na saída ou no arquivo; recusa: \"Verifique o comando.\", código 2\n"
    "  reduzida --gestor COD --cmpt AAAAMM --dir PASTA [--sp]\n"
    "        grava REDUZIDA_COD_AAAAMM.DBF (com --sp também SP_COD_AAAAMM.DBF) na pasta, somente para\n"
    "        competências encerradas; progresso na saída; outro módulo ativo: aviso, código 4\n";

struct Command {
    std::function<int(Context&)> run;
};

const std::map<std::string, Command>& commands() {
    static const std::map<std::string, Command> table = {
        {"init-db", {cmdInitDb}},
        {"release", {cmdRelease}},
        {"restore", {cmdRestore}},
        {"users", {cmdUsers}},
        {"report", {cmdReport}},
        {"reports", {cmdReports}},
        {"print-saved", {cmdPrintSaved}},
        {"query", {cmdQuery}},
        {"import", {cmdImport}},
        {"remove", {cmdRemove}},
        {"remessas", {cmdRemessas}},
        {"months", {cmdMonths}},
        {"reduzida", {cmdReduzida}},
    };
    return table;
}

} // namespace

int main(int argc, char** argv) {
    Context ctx;
    std::string command;
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            auto value = [&](const std::string& name) -> std::string {
                if (i + 1 >= args.size()) throw Failure{"A opção " + name + " precisa de um valor.", 2};
                return args[++i];
            };
            if (command.empty() && (a == "-h" || a == "--help" || a == "help")) {
                std::cout << kUsage;
                return 0;
            }
            if (a == "--db") ctx.db = value(a);
            else if (a == "--db-user") ctx.dbUser = value(a);
            else if (a == "--db-password-file") ctx.dbPasswordFile = value(a);
            else if (command.empty() && a == "--user") ctx.appUser = value(a);
            else if (command.empty() && a == "--password-file") ctx.appPasswordFile = value(a);
            else if (command.empty() && a.rfind("--", 0) != 0) command = a;
            else ctx.args.push_back(a);
        }
        if (command.empty()) {
            std::cerr << kUsage;
            return 2;
        }
        const auto it = commands().find(command);
        if (it == commands().end()) throw Failure{"Comando desconhecido: " + command + " (veja zavdts-cli --help)", 2};
        return it->second.run(ctx);
    } catch (const Failure& f) {
        std::cerr << "zavdts-cli: " << f.message << '\n';
        return f.exitCode;
    } catch (const zav::access::AccessError& e) {
        std::string msg = e.what();
        if (!e.detail().empty()) msg += " (" + e.detail() + ")";
        for (auto& c : msg)
            if (c == '\n' || c == '\r') c = ' ';
        std::cerr << "zavdts-cli: " << msg << '\n';
        return 1;
    } catch (const zav::Error& e) {
        std::string msg = e.what();
        for (auto& c : msg)
            if (c == '\n') c = ' ';
        std::cerr << "zavdts-cli: " << msg << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "zavdts-cli: " << e.what() << '\n';
        return 1;
    }
}
