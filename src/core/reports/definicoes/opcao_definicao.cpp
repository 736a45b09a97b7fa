/*
 * Declares the text option that names a stored definition, limited to the title column's width. At
 * run time it reads that definition through buscar, which normalises the title and checks the
 * stored items.
 */
#include "reports/definicoes/opcao_definicao.hpp"

namespace zav::reports::definicoes {

ReportOption opcaoDefinicao() {
    ReportOption o{kOpcaoDefinicao, OptionKind::Text, "Relatório Existente (Título)", "edDefinicao",
                   "título da definição gravada (zavdts-cli definitions list)"};
    o.maxLength = kTamanhoTitulo;
    return o;
}

std::optional<std::vector<std::string>> itensDaExecucao(Familia f, RunContext& ctx) {
    if (!ctx.options.has(kOpcaoDefinicao)) return std::nullopt;
    const std::string titulo = ctx.options.text(kOpcaoDefinicao);
    auto d = buscar(ctx.session, f, titulo);
    if (!d)
        throw ErroDefinicao("Não existe definição " + std::string(codigo(f)) + " com o título \"" +
                            normalizarTitulo(titulo) + "\".");
    // The stored, normalised title replaces the run's caption.
    ctx.caption = d->titulo;
    return std::move(d->itens);
}

} // namespace zav::reports::definicoes
