/*
 * Parses the tab-separated ICSAP list into numbered groups, each holding ranges of ICD-10 codes,
 * and tells which group a principal diagnosis falls in. The constructor checks each line as it
 * reads it, so a list that builds has groups numbered 1, 2, 3... in order and ranges of
 * equal-length, ordered codes. grupo scans groups in that order and returns the first whose range
 * holds the code; nacional builds the shipped list on first use.
 */
#include "indicadores/icsap.hpp"

#include "error.hpp"
#include "util/text.hpp"

#include <cctype>
#include <cstdlib>
#include <cstddef>

namespace zav::embedded {
extern const char icsap_tsv[];
extern const std::size_t icsap_tsv_size;
}

namespace zav::indicadores {

namespace {

// A line with no tab gives one field and a trailing tab gives an empty last field, so the field
// counts the constructor checks are exact.
std::vector<std::string> campos(std::string_view linha) {
    std::vector<std::string> c;
    std::size_t inicio = 0;
    for (;;) {
        const std::size_t tab = linha.find('\t', inicio);
        c.emplace_back(util::trim(linha.substr(inicio, tab == std::string_view::npos ? std::string_view::npos : tab - inicio)));
        if (tab == std::string_view::npos) return c;
        inicio = tab + 1;
    }
}

// A code as the list compares it: capitals, no dot, no blanks.
std::string normaliza(std::string_view cid) {
    std::string s;
    for (const char c : cid)
        if (c != '.' && !util::isBlank(c)) s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A capital letter and two or three digits, as "J45" or "J459"; with this shape and equal lengths,
// comparing strings orders codes as codes.
bool codigoValido(const std::string& c) {
    if (c.size() != 3 && c.size() != 4) return false;
    if (!std::isupper(static_cast<unsigned char>(c[0]))) return false;
    for (std::size_t i = 1; i < c.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(c[i]))) return false;
    return true;
}

} // namespace

ListaIcsap::ListaIcsap(std::string_view texto) {
    int numeroLinha = 0;
    while (!texto.empty()) {
        const std::size_t fim = texto.find('\n');
        std::string_view linha = texto.substr(0, fim);
        texto = fim == std::string_view::npos ? std::string_view() : texto.substr(fim + 1);
        // Counted before blank and comment lines are skipped, so errors name the line as it stands
        // in the file; '#' marks a comment only in the first column.
        ++numeroLinha;
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        if (util::trimView(linha).empty() || linha.front() == '#') continue;
        const auto c = campos(linha);
        auto erro = [&](const std::string& motivo) {
            return zav::Error("Lista ICSAP, linha " + std::to_string(numeroLinha) + ": " + motivo);
        };
        if (c[0] == "grupo" && c.size() == 3) {
            GrupoIcsap g;
            g.numero = std::atoi(c[1].c_str());
            // atoi gives 0 for a number it cannot read, so such a line also fails this order
            // check.
            if (g.numero != static_cast<int>(grupos_.size()) + 1) throw erro("grupo fora de ordem: " + c[1]);
            g.nome = c[2];
            grupos_.push_back(std::move(g));
        } else if (c[0] == "cid" && c.size() == 5) {
            const int n = std::atoi(c[1].c_str());
            if (n < 1 || n > static_cast<int>(grupos_.size())) throw erro("grupo não declarado: " + c[1]);
            FaixaCid f{normaliza(c[2]), normaliza(c[3]), c[4]};
            // Example: J45 to J46 is accepted; J45 to J460 fails on length and J46 to J45 on
            // order.
            if (!codigoValido(f.de) || !codigoValido(f.ate) || f.de.size() != f.ate.size() || f.ate < f.de)
                throw erro("faixa inválida: " + c[2] + " a " + c[3]);
            grupos_[static_cast<std::size_t>(n - 1)].faixas.push_back(std::move(f));
        } else {
            throw erro("linha não reconhecida");
        }
    }
}

const ListaIcsap& ListaIcsap::nacional() {
    // A malformed embedded list throws from the first call; by the rules of local statics the next
    // call tries again.
    static const ListaIcsap lista(std::string_view(embedded::icsap_tsv, embedded::icsap_tsv_size));
    return lista;
}

int ListaIcsap::grupo(std::string_view cid) const {
    const std::string c = normaliza(cid);
    if (c.size() < 3) return 0;
    const std::string categoria = c.substr(0, 3);
    for (const GrupoIcsap& g : grupos_)
        for (const FaixaCid& f : g.faixas) {
            // Three-character ranges compare the category, so "J189" falls in J12 to J18 through
            // "J18"; four-character ranges only match four-character codes, so a bare "J18" never
            // falls in one.
            if (f.de.size() == 3) {
                if (categoria >= f.de && categoria <= f.ate) return g.numero;
            } else if (c.size() == 4 && c >= f.de && c <= f.ate) {
                return g.numero;
            }
        }
    return 0;
}

} // namespace zav::indicadores
