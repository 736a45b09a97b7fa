/*
 * Decides whether a competência is read from the current or the history tables, and rewrites SQL
 * from one set to the other. situacaoConclusao reads the month's row in TB_PR, and
 * competenciaConcluida and usaHistorico build on its answer. nomeHistorico derives each history
 * name, and trocaTabelas uses it to build the pairs it swaps inside the code parts that
 * db::rewriteCode hands it.
 */
#include "schema/month_tables.hpp"

#include "db/sql_literal.hpp"
#include "db/statement.hpp"
#include "error.hpp"
#include "util/text.hpp"

#include <cctype>

namespace zav::schema {

std::string situacaoConclusao(db::Transaction& tr, std::string_view cmpt) {
    db::Statement st(tr, "select pr_concluido from tb_pr where pr_cmpt = :pCMPT");
    st.set("pCMPT", std::string(cmpt));
    auto rs = st.open();
    // No row or a null column gives an empty text. rtrim drops only trailing blanks, so "S "
    // becomes "S".
    std::string situacao = rs.next() && !rs.isNull(0) ? util::rtrim(rs.text(0)) : std::string();
    rs.close();
    return situacao;
}

bool competenciaConcluida(db::Transaction& tr, std::string_view cmpt) {
    return situacaoConclusao(tr, cmpt) == "S";
}

bool usaHistorico(db::Transaction& tr, std::string_view cmpt, std::string_view cmptAberta) {
    // Both months are trimmed before comparing, so "201202 " equals "201202". TB_PR is queried
    // only when the months match.
    return util::trim(cmpt) != util::trim(cmptAberta) || competenciaConcluida(tr, cmpt);
}

namespace {

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    // Bounds check before indexing: a word that runs past the end of the text never matches.
    if (at + word.size() > text.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[at + k])) != std::tolower(static_cast<unsigned char>(word[k])))
            return false;
    return true;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::string nomeHistorico(std::string_view table) {
    // The length test rejects a bare "tb_", which has nothing after the prefix.
    if (table.size() < 4 || !startsWithNoCase(table, 0, "tb_"))
        throw Error("A tabela " + std::string(table) + " não tem cópia histórica.");
    // The case follows the prefix's second letter: "TB_ERR" gives 'H' and "TB_HERR", while
    // "Tb_err" gives 'h'.
    const char h = std::isupper(static_cast<unsigned char>(table[1])) ? 'H' : 'h';
    return std::string(table.substr(0, 3)) + h + std::string(table.substr(3));
}

std::string trocaTabelas(std::string_view sql, const std::vector<std::string>& currentTables, bool history) {
    // The names looked for and what each becomes, in lower case.
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& table : currentTables) {
        // Names are lowered first, so the replacement text is always lower case whatever case the
        // statement used.
        const std::string current = lower(table), copy = nomeHistorico(current);
        // With history true "tb_err" becomes ("tb_err", "tb_herr"); with history false the pair is
        // reversed.
        names.push_back(history ? std::pair{current, copy} : std::pair{copy, current});
    }
    // Only the parts that rewriteCode passes to this callback are changed; the char argument is
    // not used.
    return db::rewriteCode(sql, [&names](std::string_view part, char) {
        std::string out;
        out.reserve(part.size() + 8);
        for (std::size_t i = 0; i < part.size();) {
            // The longest name found here wins ("tb_aih_msg" before "tb_aih").
            const std::pair<std::string, std::string>* hit = nullptr;
            for (const auto& n : names)
                if (startsWithNoCase(part, i, n.first) && (!hit || n.first.size() > hit->first.size())) hit = &n;
            if (hit) {
                out += hit->second;
                // There is no check on the characters around a match, so a name is replaced
                // wherever it starts.
                i += hit->first.size();
            } else {
                out += part[i++];
            }
        }
        return out;
    });
}

} // namespace zav::schema
