// definitions: the report definitions users store (procedure lists, AIH field lists, CID lists),
// listed, shown, added and deleted with the rules of the report's windows.
#include "commands.hpp"
#include "logon.hpp"

#include "db/session.hpp"
#include "reports/definicoes/definicoes.hpp"
#include "reports/framework/catalogue.hpp"

#include <iostream>

namespace zav::cli {

namespace {

namespace def = reports::definicoes;

// Turns the family text into a Familia through familiaDoRelatorio; text it does not know is a
// usage error and exits with 2.
def::Familia familiaDe(const std::string& texto) {
    const auto f = def::familiaDoRelatorio(texto);
    if (!f) throw Failure{"Família desconhecida: " + texto + " (use LAIH24, LAIH25, LAIH26 ou LAIH28)", 2};
    return *f;
}

// The right to a family's definitions is that of its report (its menu hint), as the report command checks it.
const reports::CatalogueEntry& entradaDa(def::Familia f) {
    // The family's code with "A" appended names the catalogue report whose menu hint grants the
    // right to its definitions: a code C looks up report "CA".
    const std::string code = std::string(def::codigo(f)) + "A";
    const reports::CatalogueEntry* e = reports::findReport(code);
    // A family whose report is missing from the catalogue fails with the default exit code 1, not
    // as a usage error.
    if (!e) throw Failure{"Relatório fora do catálogo: " + code};
    return *e;
}

} // namespace

// The CID limit is read from kMaximoCids, so the help text always shows the limit that def
// enforces.
std::string definitionsUsage() {
    return "  definitions list FAMILIA | show FAMILIA \"TÍTULO\" | add FAMILIA --titulo \"TÍTULO\" ITEM...\n"
           "        | delete FAMILIA \"TÍTULO\"\n"
           "        definições gravadas dos relatórios configuráveis (FAMILIA: LAIH24, LAIH25, LAIH26, LAIH28);\n"
           "        ITEM é um código de procedimento (10 dígitos), um CID (4 caracteres; até " +
           std::to_string(def::kMaximoCids) +
           " numa lista) ou, no\n"
           "        LAIH25, a legenda de um campo; as definições entregues com o sistema não podem ser excluídas;\n"
           "        uma lista recusada, aqui ou ao rodar o relatório, sai com 2\n";
}

// The subcommand and the family are both taken as positional 0. Each take removes its argument, so
// the next positional moves to index 0.
int cmdDefinitions(Context& ctx) {
    const std::string sub = ctx.takePositional(0, "o subcomando (list, show, add ou delete)");
    // The subcommand is checked before the family, so an unknown subcommand is reported even when
    // the family is also wrong.
    if (sub != "list" && sub != "show" && sub != "add" && sub != "delete")
        throw Failure{"Subcomando desconhecido: " + sub + " (use list, show, add ou delete)", 2};
    const def::Familia familia = familiaDe(ctx.takePositional(0, "a família (LAIH24, LAIH25, LAIH26 ou LAIH28)"));
    std::optional<std::string> titulo;
    std::vector<std::string> itens;
    // For add, --titulo is taken out first, and every other argument must be a non-option. Items
    // are the arguments followed by the operands after "--", so an item beginning with "--" is
    // accepted only after "--". Both lists are cleared so that expectNoMore passes.
    if (sub == "add") {
        titulo = ctx.option("--titulo");
        if (!titulo) throw Failure{"Informe o título com --titulo \"TÍTULO\".", 2};
        for (const auto& a : ctx.args)
            if (looksLikeOption(a)) throw Failure{"Opção desconhecida: " + a, 2};
        itens = ctx.args;
        itens.insert(itens.end(), ctx.operands.begin(), ctx.operands.end());
        ctx.args.clear();
        ctx.operands.clear();
    } else if (sub == "show" || sub == "delete") {
        titulo = ctx.takePositional(0, "o título da definição");
    }
    // Every argument check runs before logging on, so a usage error never opens the database.
    ctx.expectNoMore();

    const auto& entrada = entradaDa(familia);
    // Logging on checks the right of the family's report hint, the same right the report command
    // checks.
    Logon logon = logOnCompatible(ctx, entrada.hint.c_str());
    db::Session session(ctx.connectParams());
    // Refusals under the definition rules arrive as ErroDefinicao and exit with 2, as the usage
    // text promises.
    try {
        if (sub == "list") {
            for (const auto& d : def::listar(session, familia)) {
                // Output is tab-separated: the title, then whether the definition was delivered or
                // is a user's, then the item count, or the definition's own error text when it has
                // one.
                std::cout << d.titulo << '\t' << (d.entregue ? "entregue" : "usuário") << '\t';
                if (d.erro.empty()) std::cout << d.itens.size() << (d.itens.size() == 1 ? " item" : " itens");
                else std::cout << d.erro;
                std::cout << '\n';
            }
        } else if (sub == "show") {
            // When no definition matches, the failure message shows the title after
            // normalizarTitulo, the form the lookup compares.
            const auto d = def::buscar(session, familia, *titulo);
            if (!d) throw Failure{"Não existe definição " + std::string(def::codigo(familia)) + " com o título \"" +
                                  def::normalizarTitulo(*titulo) + "\"."};
            std::cout << d->titulo << (d->entregue ? " (entregue com o sistema)" : "") << '\n';
            for (const auto& i : d->itens) std::cout << i << '\n';
        } else if (sub == "add") {
            // The printed count is the number of items given on the command line, after gravar has
            // accepted them.
            def::gravar(session, familia, *titulo, itens);
            std::cout << "Definição gravada: " << def::normalizarTitulo(*titulo) << " (" << itens.size()
                      << (itens.size() == 1 ? " item" : " itens") << ")\n";
        } else {
            // Any refusal from excluir arrives through the ErroDefinicao handler and exits with 2.
            def::excluir(session, familia, *titulo);
            std::cout << " DEFINIÇÃO DE RELATORIO EXCLUIDA! " << '\n';
        }
    } catch (const def::ErroDefinicao& e) {
        throw Failure{e.what(), 2};
    }
    return 0;
}

} // namespace zav::cli
