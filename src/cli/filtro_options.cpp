/*
 * Turns "CAMPO=VALOR" command-line pairs into the advanced filter form and lists the fields with
 * the values they take. A table of Campo entries, built once by campos(), gives each field one of
 * three kinds and the setter that writes it into the form: a fixed option list, a code list loaded
 * per competência, or typed text. filtroDasOpcoes looks up each pair's name in that table and acts
 * on its kind. camposDoFiltro and listaCamposDoFiltro walk the same table, so messages and the
 * listing show the fields in definition order. Code-list fields read a ListasDoFiltro that
 * carregaListasDoFiltro must load first.
 */
#include "filtro_options.hpp"

#include "cli_context.hpp"
#include "db/session.hpp"
#include "util/text.hpp"

#include <functional>
#include <optional>
#include <ostream>
#include <span>

namespace zav::cli {

namespace {

using Form = reports::AdvancedFilterForm;
using reports::CodeItem;
using reports::Opcao;

// A field of the filter window: a fixed list, a code list or a typed text.
struct Campo {
    // Compared exactly, case included, with the text before the '=' of a pair.
    const char* nome;
    // The kind is decided by testing fixa first, then codigos; a field with neither is typed text.
    // Each builder below sets only its own kind's pointer and setter, so the other setters stay
    // empty and are never called.
    std::span<const Opcao> (*fixa)() = nullptr;                      // fixed list
    // Returns a pointer into the ListasDoFiltro it is given, so the result is only valid while
    // that object lives.
    const std::vector<CodeItem>* (*codigos)(const ListasDoFiltro&) = nullptr; // code list
    const char* descricaoCodigos = nullptr;
    // Receives the index of the matched entry within fixa()'s list.
    std::function<void(Form&, int)> posicao{};                        // fixed list
    // Receives std::nullopt when the value asks for all codes (empty or kTodosCodigo), otherwise
    // the row found.
    std::function<void(Form&, std::optional<CodeItem>)> codigo{};    // code list
    std::function<void(Form&, const std::string&)> texto{};          // typed text
    const char* nota = nullptr;                                       // typed text: what it takes
};

// Built on the first call by an immediately invoked lambda into a function-local static, so later
// calls return the same vector. The push order here is the order of every listing and message.
const std::vector<Campo>& campos() {
    static const std::vector<Campo> c = [] {
        std::vector<Campo> v;
        // Each helper starts a Campo from its name alone, fills one kind and appends it to v,
        // which is captured by reference.
        auto fixa = [&](const char* nome, std::span<const Opcao> (*lista)(), std::function<void(Form&, int)> set) {
            Campo k{nome};
            k.fixa = lista;
            k.posicao = std::move(set);
            v.push_back(std::move(k));
        };
        auto cod = [&](const char* nome, const std::vector<CodeItem>* (*lista)(const ListasDoFiltro&),
                       const char* descr, std::function<void(Form&, std::optional<CodeItem>)> set) {
            Campo k{nome};
            k.codigos = lista;
            k.descricaoCodigos = descr;
            k.codigo = std::move(set);
            v.push_back(std::move(k));
        };
        auto txt = [&](const char* nome, const char* nota, std::function<void(Form&, const std::string&)> set) {
            Campo k{nome};
            k.texto = std::move(set);
            k.nota = nota;
            v.push_back(std::move(k));
        };
        fixa("situacao", reports::opcoesSituacao, [](Form& f, int i) { f.situacao = i; });
        fixa("contrato", reports::opcoesContrato, [](Form& f, int i) { f.contrato = i; });
        cod("tipo_faec", [](const ListasDoFiltro& l) { return &l.codigos.faec; }, "tipos de FAEC em vigor",
            [](Form& f, std::optional<CodeItem> i) { f.tipoFaec = std::move(i); });
        cod("complexidade", [](const ListasDoFiltro& l) { return &l.codigos.complexidade; }, "complexidades",
            [](Form& f, std::optional<CodeItem> i) { f.complexidade = std::move(i); });
        cod("financiamento", [](const ListasDoFiltro& l) { return &l.codigos.financiamento; }, "financiamentos",
            [](Form& f, std::optional<CodeItem> i) { f.financiamento = std::move(i); });
        txt("cpf_solicitante", "CPF, até 11 dígitos", [](Form& f, const std::string& s) { f.cpfSolicitante = s; });
        txt("cpf_responsavel", "CPF, até 11 dígitos", [](Form& f, const std::string& s) { f.cpfResponsavel = s; });
        txt("proc_principal", "código do procedimento, até 10 dígitos",
            [](Form& f, const std::string& s) { f.procPrincipal = s; });
        fixa("uf", reports::opcoesUF, [](Form& f, int i) { f.uf = i; });
        txt("municipio", "código IBGE, até 7 dígitos; o início do código",
            [](Form& f, const std::string& s) { f.municipio = s; });
        cod("nacionalidade", [](const ListasDoFiltro& l) { return &l.codigos.nacionalidade; }, "nacionalidades",
            [](Form& f, std::optional<CodeItem> i) { f.nacionalidade = std::move(i); });
        fixa("sexo", reports::opcoesSexo, [](Form& f, int i) { f.sexo = i; });
        txt("idade_de", "idade, até 3 dígitos", [](Form& f, const std::string& s) { f.idadeDe = s; });
        txt("idade_ate", "idade, até 3 dígitos (com idade_de)", [](Form& f, const std::string& s) { f.idadeAte = s; });
        txt("nome_paciente", "parte do nome, até 70 caracteres",
            [](Form& f, const std::string& s) { f.nomePaciente = s; });
        fixa("carater", reports::opcoesCarater, [](Form& f, int i) { f.carater = i; });
        fixa("especialidade", reports::opcoesEspecialidade, [](Form& f, int i) { f.especialidade = i; });
        txt("diag_principal", "CID, até 4 caracteres; o início do código",
            [](Form& f, const std::string& s) { f.diagPrincipal = s; });
        // Unlike the code boxes above, the exit and rejection reasons come from the competência
        // given to carregaListasDoFiltro.
        cod("motivo_saida", [](const ListasDoFiltro& l) { return &l.motivosSaida; }, "motivos de saída da competência",
            [](Form& f, std::optional<CodeItem> i) { f.motivoSaida = std::move(i); });
        txt("dt_internacao_de", "data DDMMAAAA", [](Form& f, const std::string& s) { f.dtInternacaoDe = s; });
        txt("dt_internacao_ate", "data DDMMAAAA (com dt_internacao_de)",
            [](Form& f, const std::string& s) { f.dtInternacaoAte = s; });
        txt("dt_saida_de", "data DDMMAAAA", [](Form& f, const std::string& s) { f.dtSaidaDe = s; });
        txt("dt_saida_ate", "data DDMMAAAA (com dt_saida_de)", [](Form& f, const std::string& s) { f.dtSaidaAte = s; });
        txt("nasc_vivos", "um dígito", [](Form& f, const std::string& s) { f.nascVivos = s; });
        txt("nasc_mortos", "um dígito", [](Form& f, const std::string& s) { f.nascMortos = s; });
        txt("saidos_alta", "um dígito", [](Form& f, const std::string& s) { f.saidosAlta = s; });
        txt("saidos_transf", "um dígito", [](Form& f, const std::string& s) { f.saidosTransf = s; });
        txt("saidos_obito", "um dígito", [](Form& f, const std::string& s) { f.saidosObito = s; });
        txt("proc_realizado", "código do procedimento, 10 dígitos; só no LAIH14",
            [](Form& f, const std::string& s) { f.procRealizado = s; });
        cod("mot_rejeicao", [](const ListasDoFiltro& l) { return &l.motivosRejeicao; },
            "motivos de rejeição da competência; só no LAIH14",
            [](Form& f, std::optional<CodeItem> i) { f.motRejeicao = std::move(i); });
        return v;
    }();
    return c;
}

// Numbers each entry from zero and trims its text, with no separator before the first: a
// three-entry list gives "0=a, 1=b, 2=c".
std::string opcoesFixas(std::span<const Opcao> lista) {
    std::string out;
    for (std::size_t k = 0; k < lista.size(); ++k)
        out += (k ? ", " : "") + std::to_string(k) + "=" + util::trim(lista[k].texto);
    return out;
}

} // namespace

// The four code boxes are loaded without a month; the exit and rejection reasons are loaded for
// cmpt.
ListasDoFiltro carregaListasDoFiltro(db::Session& session, const std::string& cmpt) {
    ListasDoFiltro l;
    l.codigos = reports::carregaListasCodigos(session);
    l.motivosSaida = reports::carregaMotivosSaida(session, cmpt);
    l.motivosRejeicao = reports::carregaMotivosRejeicao(session, cmpt);
    return l;
}

// Joins the names with ", " in table order, with no separator before the first.
std::string camposDoFiltro() {
    std::string out;
    for (const auto& c : campos()) out += (out.empty() ? "" : ", ") + std::string(c.nome);
    return out;
}

// Starts from a default form and applies the pairs in order. Because every setter assigns, a field
// named twice keeps its last value.
reports::AdvancedFilterForm filtroDasOpcoes(const std::vector<std::string>& pairs, const ListasDoFiltro& listas) {
    Form form;
    for (const auto& p : pairs) {
        // Splits at the first '=', so the value may itself contain '='. A pair with no '=' or with
        // an empty name is rejected, while "CAMPO=" passes on with an empty value.
        const auto eq = p.find('=');
        if (eq == std::string::npos || eq == 0)
            throw Failure{"Use --filtro CAMPO=VALOR (campos: " + camposDoFiltro() + ").", 2};
        const std::string nome = p.substr(0, eq), valor = p.substr(eq + 1);
        const Campo* campo = nullptr;
        // The search does not stop at a match; the table's names are distinct, so the match found
        // is the only one.
        for (const auto& c : campos())
            if (nome == c.nome) campo = &c;
        if (!campo)
            throw Failure{"Campo do filtro desconhecido: " + nome + " (campos: " + camposDoFiltro() + ").", 2};
        if (campo->fixa) {
            // A negative index means the value is not accepted; the message then lists every entry
            // with its position.
            const int i = reports::opcaoPorTexto(campo->fixa(), valor);
            if (i < 0)
                throw Failure{"O campo " + nome + " do filtro não aceita \"" + valor + "\" (aceita " +
                                  opcoesFixas(campo->fixa()) + ").",
                              2};
            campo->posicao(form, i);
        } else if (campo->codigos) {
            // An empty or blank value, or the all-codes marker after trimming, clears the field
            // with nullopt instead of looking it up, and continue moves on to the next pair.
            if (util::trim(valor).empty() || util::trim(valor) == reports::kTodosCodigo) {
                campo->codigo(form, std::nullopt);
                continue;
            }
            // The value goes to the lookup as typed, untrimmed, and is searched only in this
            // field's own list.
            auto item = reports::procuraCodigo(*campo->codigos(listas), valor);
            if (!item)
                throw Failure{"O campo " + nome + " do filtro não aceita o código \"" + valor +
                                  "\" (veja zavdts-cli filtros).",
                              2};
            campo->codigo(form, std::move(item));
        } else {
            // Typed text is stored as given, untrimmed and unchecked here.
            campo->texto(form, valor);
        }
    }
    return form;
}

// Writes one line per field: its name, a tab, then either its fixed options, or the all-codes
// marker followed by each code=descricao of its list, or the note for typed text.
void listaCamposDoFiltro(std::ostream& out, const ListasDoFiltro& listas) {
    for (const auto& c : campos()) {
        out << c.nome << '\t';
        if (c.fixa) {
            out << opcoesFixas(c.fixa());
        } else if (c.codigos) {
            out << c.descricaoCodigos << ": " << reports::kTodosCodigo;
            for (const auto& i : *c.codigos(listas)) out << ", " << i.code << "=" << i.descricao;
        } else {
            out << c.nota;
        }
        out << '\n';
    }
}

} // namespace zav::cli
