/*
 * Checks and runs the query tool's read-only statements, reads the catalog and turns rows into
 * text. In executar a typed statement goes through these steps in order: the size limit, the
 * forbidden-word check (comandoPermitido, with motivoPalavraProibida naming the reason),
 * line-comment blanking (comandoExecutado), the depth limit (encadeamento), an attachment that
 * proves the query user is installed, the time-limit watch, a read-only transaction, the generator
 * and procedure check, and finally the engine's statement type. ConsultaBD keeps one attachment
 * plus the open transaction and statement, and fechar releases them before each new statement or
 * catalog read. Refusals are raised as ComandoRecusado, and engine messages are shortened by
 * motivoDoMotor.
 */
#include "consulta/consulta_bd.hpp"

#include "consulta/usuario_consulta.hpp"
#include "db/connection.hpp"
#include "db/db_error.hpp"
#include "db/sql_literal.hpp"
#include "db/sql_scanner.hpp"
#include "db/interrupt.hpp"
#include "util/files.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>

namespace zav::consulta {

// Built once on first call. Each entry is matched as a plain substring of upper-cased text, so a
// trailing blank means the word must be followed by white space or by a comment that has been
// turned into a blank.
const std::vector<std::string>& palavrasProibidas() {
    static const std::vector<std::string> w = {
        "$",          "ALTER ",    "COMMIT ",   "CLOSE",      "CONNECT ",  "CREATE ",    "GEN_ID ",
        "GRANT ",     "DEBUG",     "DELETE ",   "DESCRIBE ",  "DISCONNECT", "DROP ",     "EXECUTE ",
        "FETCH ",     "FILE ",     "GRANT ",    "INSERT ",    "OWNER",     "QUIT",       "REVOKE ",
        "ROLLBACK",   "SET ",      "TRIGGER",   "UPDATE ",    "TMP_CARGA", "TB_CONTROLE", "TB_RSTR",
        "TB_LOG",     "TB_RSTR",   "TB_LFCES",  "TB_DPE",     "TB_DPL",    "TB_DPT",     "TB_CA_",
        "TB_AUTHIST", "TB_AUTUSR", "TB_TXT",    "TB_LAIH34",  "TB_CS",     "TB_MOD",     "TB_MOD_INC"};
    return w;
}

// Turns every line break into exactly one blank: a CR LF pair gives one blank, and so does a lone
// CR or a lone LF, so a<CR><LF>b becomes "a b". Every other character, tabs included, passes
// through unchanged.
std::string normaliza(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += ' ';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {
std::string upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Only letters and underscore may start a word; the characters that may follow are whatever
// db::sqlWordChar accepts.
bool inicioDePalavra(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

// The words of a stretch of code, upper-cased, each given to `palavra`.
template <class Palavra> void palavrasDoCodigo(std::string_view code, Palavra&& palavra) {
    // Characters that cannot start a word are skipped one at a time, so in 1ABC the word reported
    // is ABC. A word then runs on for as long as db::sqlWordChar accepts its characters.
    for (std::size_t i = 0; i < code.size();) {
        if (!inicioDePalavra(code[i])) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < code.size() && db::sqlWordChar(code[j])) ++j;
        palavra(upper(code.substr(i, j - i)));
        i = j;
    }
}

// The text as the word check reads it: upper-cased, every control character a blank.
std::string paraFiltro(std::string_view text) {
    std::string t = upper(text);
    for (auto& c : t)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return t;
}

// True as soon as any forbidden word appears anywhere in the text, even inside a longer word or a
// quoted string.
bool contemPalavraProibida(const std::string& t) {
    for (const auto& w : palavrasProibidas())
        if (t.find(w) != std::string::npos) return true;
    return false;
}
} // namespace

bool comandoPermitido(std::string_view text) {
    // First pass: line breaks become blanks, the text is upper-cased and control characters are
    // blanked, so DELETE<TAB>FROM matches "DELETE ".
    if (contemPalavraProibida(paraFiltro(normaliza(text)))) return false;
    // The same text with each comment read as the blank the engine reads it as.
    std::string semComentarios;
    db::scanSql(text, [&](std::string_view parte, db::SqlPiece kind) {
        const bool comentario = kind == db::SqlPiece::LineComment || kind == db::SqlPiece::BlockComment;
        semComentarios += comentario ? std::string_view(" ") : parte;
    });
    return !contemPalavraProibida(paraFiltro(semComentarios));
}

// Only Code pieces are split into words, so words inside quoted text and comments never reach the
// first-word, table and generator checks that use this list.
std::vector<std::string> palavrasDoComando(std::string_view sql) {
    std::vector<std::string> out;
    db::scanSql(sql, [&](std::string_view parte, db::SqlPiece kind) {
        if (kind == db::SqlPiece::Code) palavrasDoCodigo(parte, [&](std::string w) { out.push_back(std::move(w)); });
    });
    return out;
}

// Only line comments are replaced, because once line breaks become blanks each one would swallow
// the rest of the statement. Block comments and quoted text are kept and only have their line
// breaks turned into blanks.
std::string comandoExecutado(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    db::scanSql(text, [&](std::string_view parte, db::SqlPiece kind) {
        if (kind == db::SqlPiece::LineComment)
            out += ' ';
        else
            out += normaliza(parte);
    });
    return out;
}

// Message for a text over kTamanhoMaximo. executar passes it as the refusal's own text, so
// textoDaRecusa shows it without the general heading.
std::string mensagemTamanho(std::size_t bytes) {
    return "O comando tem " + std::to_string(bytes) + " bytes, acima do limite de " + std::to_string(kTamanhoMaximo) +
           " bytes (64 KB): divida a consulta.";
}

std::string mensagemEncadeamento() {
    return "O comando encadeia ou aninha mais de " + std::to_string(kEncadeamentoMaximo) +
           " condições e operações: divida a consulta.";
}

namespace {

// Kinds of operator the engine chains into a tree without parentheses, each kind a chain of
// its own: conditions (AND, OR, NOT), comparisons, values (arithmetic and ||), CASE and WHEN.
enum Classe { Condicao, Comparacao, Valor, Caso, kClasses };

// The chains of one level of parentheses since its last comma.
struct Nivel {
    // Operators counted per kind, indexed by Classe, since the level opened or since its last
    // comma.
    std::array<std::size_t, kClasses> cadeias{};
    // How deep the level's own tree may go: its longest chain, one more for each other kind
    // hanging under it.
    std::size_t profundidade() const {
        // Example: chains {3, 1, 0, 0} give a longest chain of 3 and two kinds, so the depth is 3
        // + 1 = 4. An empty level has depth 0.
        std::size_t longest = 0, kinds = 0;
        for (std::size_t c : cadeias) {
            longest = std::max(longest, c);
            kinds += c > 0 ? 1 : 0;
        }
        return longest + (kinds > 0 ? kinds - 1 : 0);
    }
};

// Only condition and CASE words are classed here; comparison and value operators are symbols,
// which encadeamento reads itself.
std::optional<Classe> classeDaPalavra(std::string_view w) {
    const std::string u = upper(w);
    if (u == "AND" || u == "OR" || u == "NOT") return Condicao;
    if (u == "CASE" || u == "WHEN") return Caso;
    return std::nullopt;
}

// A run of these characters is read as one operator, so <= or || counts once.
bool simboloDeOperador(char c) { return std::string_view("+-*/|=<>!^~").find(c) != std::string_view::npos; }

} // namespace

// Example a AND b AND c = 1: the two ANDs raise the top level's depth to 1 and then 2. The = adds
// a comparison chain, giving the longest chain 2 plus one other kind, so depth 3, and the result
// is 3.
std::size_t encadeamento(std::string_view sql) {
    std::vector<Nivel> niveis(1);
    std::size_t profundidade = 0;  // open parentheses plus the depth of every open level
    std::size_t maximo = 0;
    // Adds only the change in the current level's depth to the running total. This keeps the total
    // equal to the open parentheses plus the sum of every open level's depth.
    auto soma = [&](Classe c) {
        Nivel& n = niveis.back();
        const std::size_t antes = n.profundidade();
        ++n.cadeias[c];
        profundidade += n.profundidade() - antes;
    };
    db::scanSql(sql, [&](std::string_view parte, db::SqlPiece kind) {
        if (kind != db::SqlPiece::Code) return;
        for (std::size_t i = 0; i < parte.size();) {
            const char c = parte[i];
            std::size_t j = i + 1;
            if (c == '(') {
                niveis.emplace_back();
                // Each parenthesis opens a fresh level and counts one toward the depth by itself:
                // (x+1) reaches 2 at the + and drops back to 0 at the ).
                ++profundidade;
            } else if (c == ')') {
                if (niveis.size() > 1) {  // a parenthesis closed too often is the engine's to refuse
                    // Removes both the closed level's own depth and its parenthesis, undoing
                    // everything that level added.
                    profundidade -= niveis.back().profundidade() + 1;
                    niveis.pop_back();
                }
            } else if (c == ',') {
                // A comma ends a list item, so the level's chains restart and their depth leaves
                // the total.
                profundidade -= niveis.back().profundidade();
                niveis.back() = Nivel{};
            } else if (simboloDeOperador(c)) {
                while (j < parte.size() && simboloDeOperador(parte[j])) ++j;
                const std::string_view op = parte.substr(i, j - i);
                // A run holding any comparison character counts as a comparison; otherwise it
                // counts as arithmetic or concatenation. A lone - before a number also counts as a
                // value operator.
                const bool comparacao = op.find_first_of("=<>!^~") != std::string_view::npos;
                soma(comparacao ? Comparacao : Valor);
            } else if (inicioDePalavra(c)) {
                while (j < parte.size() && db::sqlWordChar(parte[j])) ++j;
                if (const auto classe = classeDaPalavra(parte.substr(i, j - i))) soma(*classe);
            }
            // The peak is taken after every token, so depth that is reached and later closed still
            // counts.
            maximo = std::max(maximo, profundidade);
            i = j;
        }
    });
    return maximo;
}

namespace {
// Checks the first code word only. An empty statement, or one made only of comments and quoted
// text, fails.
bool comecaPorSelecao(const std::vector<std::string>& words) {
    return !words.empty() && (words.front() == "SELECT" || words.front() == "WITH");
}
std::string semBrancos(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
} // namespace

std::string textoDaRecusa(const ComandoRecusado& refusal) {
    // Texts other than the general heading, such as the size and chaining limits, are shown alone.
    // Otherwise the detail, when present, follows in parentheses, as in "Verifique o comando. (só
    // SELECT ou WITH)".
    if (std::string(refusal.what()) != kVerifique) return refusal.what();
    return std::string(kVerifique) + (refusal.detail().empty() ? "" : " (" + refusal.detail() + ")");
}

// Reasons are tried in this order: the first word, then a code word holding $, then a code word
// starting with a TB_ or TMP_ entry, then any forbidden word in the filtered text. If none is
// found, the first-word reason is given.
std::string motivoPalavraProibida(std::string_view text) {
    const std::string sql = normaliza(text);
    const auto words = palavrasDoComando(sql);
    if (!comecaPorSelecao(words)) return kSoSelect;
    // A protected table named in the statement, by its own name.
    for (const auto& w : words) {
        // Matched by prefix, so FROM TB_CONTROLE_X gives "tabela não permitida: TB_CONTROLE_X",
        // naming the word as typed.
        if (w.find('$') != std::string::npos) return kTabelaNaoPermitida + w;
        for (const auto& p : palavrasProibidas())
            if ((p.rfind("TB_", 0) == 0 || p.rfind("TMP_", 0) == 0) && w.rfind(semBrancos(p), 0) == 0)
                return kTabelaNaoPermitida + w;
    }
    // This last search also sees quoted text and comments, which the word list above leaves out.
    const std::string t = paraFiltro(sql);
    for (const auto& p : palavrasProibidas())
        if (t.find(p) != std::string::npos) return "palavra não permitida: " + semBrancos(p);
    return kSoSelect;
}

std::string motivoDoMotor(std::string_view engineText) {
    // The engine's message is a list of lines, each after the first beginning with "-".
    std::vector<std::string> lines;
    std::string line;
    // Line feeds split lines and carriage returns are dropped, so both CR LF and LF endings give
    // the same lines.
    for (const char c : engineText) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    lines.push_back(line);
    for (auto& l : lines)
        if (!l.empty() && l.front() == '-') l.erase(0, 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (const auto at = l.find("access to TABLE "); l.rfind("no permission for", 0) == 0 && at != std::string::npos)
            return kTabelaNaoPermitida + semBrancos(l.substr(at + 16));
        if (const auto at = l.find("access to VIEW "); l.rfind("no permission for", 0) == 0 && at != std::string::npos)
            return kTabelaNaoPermitida + semBrancos(l.substr(at + 15));
        // The name is taken from the line after the heading: the lines Table unknown and NADA give
        // "tabela não encontrada: NADA".
        if (l == "Table unknown" && i + 1 < lines.size()) return "tabela não encontrada: " + lines[i + 1];
        if (l == "Column unknown" && i + 1 < lines.size()) return "coluna não encontrada: " + lines[i + 1];
    }
    const bool sintaxe = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Token unknown", 0) == 0 || l.rfind("Unexpected end of command", 0) == 0;
    });
    // Anything else: the engine's lines after its general heading, on one line.
    std::string out;
    for (const auto& l : lines) {
        // Empty lines, the general heading and the error-code line are dropped, and the rest are
        // joined with single blanks.
        if (l.empty() || l == "Dynamic SQL Error" || l.rfind("SQL error code", 0) == 0) continue;
        out += (out.empty() ? "" : " ") + l;
    }
    return sintaxe ? "erro de sintaxe: " + out : out;
}

// Each forbidden word becomes a NOT LIKE prefix filter on the table name, quoted by
// db::sqlLiteral, so "ALTER " becomes 'ALTER %'. Tables whose names begin with any entry are left
// out of the listing.
std::string comandoListaTabelas() {
    std::string sql =
        "select a.rdb$relation_name as TABELA, a.rdb$field_name as COLUNA, c.rdb$type_name as TIPO_DE_DADO, "
        "b.rdb$field_length as TAMANHO\n"
        "from rdb$relation_fields a, rdb$fields b, rdb$types c\n"
        "where\n"
        "     a.rdb$system_flag = 0 \n";
    for (const auto& w : palavrasProibidas())
        sql += " AND a.rdb$Relation_name not like " + db::sqlLiteral(std::string(w) + "%") + "\n";
    sql += " AND b.rdb$field_name    = a.rdb$field_source\n"
           " AND c.rdb$field_name    = 'RDB$FIELD_TYPE'\n"
           " AND c.rdb$type          = b.rdb$field_type\n"
           " ORDER BY a.rdb$Relation_name, a.rdb$field_name";
    return sql;
}

const std::vector<ConsultaPredefinida>& consultasPredefinidas() {
    // Filled once, on first use, by an immediately called lambda. The helpers tu, vinc and dados
    // build families of statements that differ only in table and column names or in one value.
    static const std::vector<ConsultaPredefinida> q = [] {
        std::vector<ConsultaPredefinida> v;
        auto tu = [&](const std::string& item, const std::string& table, const std::string& fim) {
            v.push_back({item, "SELECT * FROM " + table + "\nWHERE CO_PROCEDIMENTO = 'XXXX'\nAND " + fim + " = '999999'"});
        };
        tu("TU - Tabela de Procedimentos", "TU_PROCEDIMENTO", "DT_FIM_VIGENCIA");
        tu("TU - Rel. Procedimento x Detalhe", "TU_PROCEDIMENTO_DETALHE", "TU_PROCDET_CMPT_FIM");
        tu("TU - Rel. Procedimento x Registro", "TU_PROCEDIMENTO_REGISTRO", "TU_PROCREG_CMPT_FIM");
        tu("TU - Rel. Procedimento x CID", "TU_PROCEDIMENTO_CID", "TU_PROCCID_CMPT_FIM");
        tu("TU - Rel. Procedimento x CBO (Ocupação)", "TU_PROCEDIMENTO_OCUPACAO", "TU_PROCOCU_CMPT_FIM");
        tu("TU - Rel. Procedimento x Habilitação", "TU_PROCEDIMENTO_HABILITACAO", "TU_PROCHAB_CMPT_FIM");
        v.push_back({"TU - Compatibilidade de Procedimentos",
                     "SELECT * FROM TU_PROCEDIMENTO_COMPATIVEL\nWHERE CO_PROCEDIMENTO_COMPATIVEL = 'XXXX'\nAND "
                     "TU_PROCCOMP_CMPT_FIM = '999999'"});
        v.push_back({"SH - Tabela de Descrições",
                     "SELECT * FROM TB_C_D\nWHERE C_D_COD_TAB = '9999'\nAND C_D_CMPT_FIM = '999999'\nORDER BY "
                     "C_D_COD_TAB, C_D_COD_ITEM"});
        auto vinc = [&](const std::string& item, const std::string& vinculo) {
            v.push_back({item, "SELECT * FROM TB_TC, TB_TC_VINC\nWHERE TC_VINC_CMPT_FIM = '999999'\nAND TC_CMPT_FIM = "
                               "'999999'\nAND TC_OE_GESTOR = TC_VINC_OE_GESTOR\nAND TC_IDENT = TC_VINC_IDENT\nAND TC_DOC = "
                               "TC_VINC_DOC\nAND TC_VINC_VINCULO = '" +
                                   vinculo + "'\nORDER BY TC_VINC_CNES, TC_VINC_IDENT, TC_VINC_DOC"});
        };
        vinc("CNES - Profissionais com Vínculo", "1");
        vinc("CNES - Profissionais sem Vínculo", "2");
        v.push_back({"AIH(Movimento) - Total de AIHs Aprovadas por CNES",
                     "SELECT AH_CNES, COUNT(*) FROM TB_AIH\nWHERE AH_SITUACAO = '0'\nGROUP BY AH_CNES\nORDER BY AH_CNES"});
        v.push_back({"AIH(Movimento) - Total de AIHs Rejeitadas por CNES",
                     "SELECT AH_CNES, COUNT(*) FROM TB_AIH\nWHERE AH_SITUACAO <> '0'\nGROUP BY AH_CNES\nORDER BY AH_CNES"});
        auto dados = [&](const std::string& item, const std::string& aih, const std::string& pa) {
            const std::string cols =
                "ah_cnes CNES, ah_especialidade ESPECIALIDADE, ah_num_aih AIH, ah_ident IDENT, ah_paciente_nome "
                "PACIENTE,\nah_prontuario PRONTUARIO, ah_enfermaria ENFERMARIA, ah_leito LEITO, "
                "ah_paciente_dt_nascimento DT_NASC,\nah_dt_internacao DT_INT, ah_dt_saida DT_ALTA, ah_proc_solicitado "
                "PROC_SOLICITADO,\nah_proc_realizado PROC_PRINCIPAL, ah_diag_pri DIAG_PRINC, ah_car_internacao "
                "CAR_INTERN, ah_mot_saida MOT_SAIDA";
            const std::string group =
                "ah_cnes, ah_especialidade, ah_num_aih, ah_ident, ah_paciente_nome, ah_prontuario, ah_enfermaria, "
                "ah_leito,\nah_paciente_dt_nascimento, ah_dt_internacao, ah_dt_saida, ah_proc_solicitado, "
                "ah_proc_realizado,\nah_diag_pri, ah_car_internacao, ah_mot_saida";
            v.push_back({item, "select " + cols + ",\nsum(pa_valor) VALOR\nfrom " + aih + " left outer join " + pa +
                                   " on (pa_seq_princ=ah_seq) and (pa_oe_gestor = ah_oe_gestor) and (pa_cmpt=ah_cmpt)\n"
                                   "where ah_situacao='0' and AH_CNES = 'COLOQUE_O_CNES'\ngroup by " +
                                   group + "\norder by ah_cnes, ah_especialidade, ah_num_aih, ah_ident"});
        };
        dados("AIH(Movimento) - Dados de AIH por CNES", "tb_aih", "tb_pa");
        dados("AIH(Histórico) - Dados de AIH por CNES", "tb_haih", "tb_hpa");
        return v;
    }();
    return q;
}

// The mutex guards parar, and the condition variable wakes the thread early. The thread is joined
// by paraCronometro before the struct is freed.
struct ConsultaBD::Cronometro {
    std::mutex m;
    std::condition_variable cv;
    bool parar = false;
    std::thread thread;
};

ConsultaBD::ConsultaBD(db::ConnectParams params) : params_(std::move(params)) {}
// fechar joins the watch thread here. That thread refers to this object, so it must end before the
// members are destroyed.
ConsultaBD::~ConsultaBD() { fechar(); }

void ConsultaBD::iniciaCronometro() {
    // Any previous watch is joined first, so resetting interrupcao_ cannot race with an old thread
    // that is setting it.
    paraCronometro();
    interrupcao_ = 0;
    // No limit, or no attachment yet, means no watch. executar calls this after conexao, so the
    // attachment exists there.
    if (limiteSegundos_ <= 0 || !connection_.attached()) return;
    cronometro_ = std::make_unique<Cronometro>();
    Cronometro* c = cronometro_.get();
    // The handle is captured by value so the thread never touches connection_ itself.
    Firebird::IAttachment* att = connection_.handle();
    const auto limite = std::chrono::seconds(limiteSegundos_);
    c->thread = std::thread([this, c, att, limite] {
        std::unique_lock lock(c->m);
        // wait_for with a predicate returns true when paraCronometro set parar before the limit
        // ran out; the thread then leaves without cancelling.
        if (c->cv.wait_for(lock, limite, [c] { return c->parar; })) return;
        int nada = 0;
        // The exchange from 0 lets only the first of the watch and cancelar record a reason and
        // cancel; whichever comes later does nothing.
        if (interrupcao_.compare_exchange_strong(nada, 1)) db::cancelAttachment(att);
    });
}

void ConsultaBD::paraCronometro() {
    // parar is set under the lock so the waiting thread cannot miss the wake-up. join then blocks
    // until the thread has left, after which the watch is freed.
    if (!cronometro_) return;
    {
        std::lock_guard lock(cronometro_->m);
        cronometro_->parar = true;
    }
    cronometro_->cv.notify_all();
    cronometro_->thread.join();
    cronometro_.reset();
}

void ConsultaBD::cancelar() {
    // Does nothing without an attachment. Otherwise it records 2 only if no reason is set yet, and
    // then asks the engine to cancel the attachment's running work.
    if (!connection_.attached()) return;
    int nada = 0;
    if (interrupcao_.compare_exchange_strong(nada, 2)) db::cancelAttachment(connection_.handle());
}

// The reason stays set after fechar until the next iniciaCronometro resets it, so it can still be
// read once the statement has failed.
bool ConsultaBD::interrompida() const { return interrupcao_.load() != 0; }

std::string ConsultaBD::motivoInterrupcao() const {
    switch (interrupcao_.load()) {
    case 1: return "consulta interrompida após " + std::to_string(limiteSegundos_) + " s";
    case 2: return "consulta cancelada";
    default: return {};
    }
}

void ConsultaBD::fechar() {
    // The watch stops first. Then the statement is released before the transaction it belongs to
    // is rolled back; the attachment itself stays open for the next statement.
    paraCronometro();
    st_.reset();
    if (tr_) {
        try {
            tr_->rollback();
        } catch (const db::Error&) {
            // A read-only transaction holds nothing to lose.
        }
        tr_.reset();
    }
}

db::Connection& ConsultaBD::conexao() {
    // Attaches lazily on the first call and reuses the attachment afterwards.
    if (connection_.attached()) return connection_;
    db::Connection c = db::Connection::attach(params_);
    {
        // A database the query user was never installed on refuses every table: say so
        // instead of answering every statement with "Verifique o comando.".
        db::TransactionOptions ro;
        ro.readOnly = true;
        db::Transaction tr(c, ro);
        // The check runs in its own read-only transaction, which is rolled back whatever it found.
        const bool instalado = usuarioConsultaInstalado(tr, params_.user);
        tr.rollback();
        if (!instalado)
            throw Error("O usuário de consulta " + params_.user +
                        " não tem acesso a este banco de dados: execute a instalação do release "
                        "(zavdts-cli release --install).");
    }
    // The attachment is kept only after the check passes, so a refused database is attached again
    // on the next call.
    connection_ = std::move(c);
    return connection_;
}

// Sequences move forward even inside a read-only transaction and the database's procedures
// hand out identifiers: a selection may neither call GEN_ID nor NEXT VALUE FOR, nor name a
// stored procedure, and it must begin as a selection. The query user holds no privilege on
// sequences or procedures; these checks only give the refusal early.
void ConsultaBD::recusaGeradores(const std::string& sql) {
    // Runs inside tr_, so executar must open the transaction before calling this.
    const auto words = palavrasDoComando(sql);
    if (!comecaPorSelecao(words)) throw ComandoRecusado(kSoSelect);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "GEN_ID") throw ComandoRecusado("gerador não permitido: GEN_ID");
        // Words are already upper-cased and taken from outside strings and comments, so next value
        // for in lower case, or split across lines, is still found.
        if (words[i] == "NEXT" && i + 2 < words.size() && words[i + 1] == "VALUE" && words[i + 2] == "FOR")
            throw ComandoRecusado("gerador não permitido: NEXT VALUE FOR");
    }
    // Every stored procedure name is read, and any statement word equal to one of them refuses the
    // statement, wherever that word stands.
    db::Statement procs(*tr_, "select trim(rdb$procedure_name) from rdb$procedures", db::ParamStyle::None);
    auto rs = procs.open();
    std::set<std::string> names;
    while (rs.next()) names.insert(rs.text(0));
    for (const auto& w : words)
        if (names.count(w)) throw ComandoRecusado("procedimento não permitido: " + w);
}

db::ResultSet ConsultaBD::executar(std::string_view text) {
    // Releases the previous result first, so only one statement is open at a time.
    fechar();
    // The text checks run before any attachment is made, so a refused text never reaches the
    // database.
    if (text.size() > kTamanhoMaximo) throw ComandoRecusado("tamanho", mensagemTamanho(text.size()));
    if (!comandoPermitido(text)) throw ComandoRecusado(motivoPalavraProibida(normaliza(text)));
    // The depth check and every later step use the text as the engine gets it, with line comments
    // blanked.
    const std::string sql = comandoExecutado(text);
    if (encadeamento(sql) > kEncadeamentoMaximo) throw ComandoRecusado("encadeamento", mensagemEncadeamento());
    db::Connection& c = conexao();
    // The limit runs from here until the rows are read (or the next statement).
    iniciaCronometro();
    try {
        db::TransactionOptions ro;
        ro.readOnly = true;
        tr_ = std::make_unique<db::Transaction>(c, ro);
        recusaGeradores(sql);
        st_ = std::make_unique<db::Statement>(*tr_, sql, db::ParamStyle::None);
        // The engine's own statement type: a plain selection only (no change, no procedure
        // call, no FOR UPDATE). It types a block that suspends as a selection: the first word
        // above refuses that.
        if (!st_->isPlainSelect()) throw ComandoRecusado(kSoSelect);
        return st_->open();
    } catch (const ComandoRecusado&) {
        fechar();
        throw;
    } catch (const zav::Error& e) {
        // The reason is read before fechar, and an interruption takes precedence over the engine's
        // own cancellation message.
        const bool parada = interrompida();
        const std::string motivo = motivoInterrupcao();
        fechar();
        if (parada) throw ConsultaInterrompida(motivo);
        // Any other engine failure becomes a refusal whose detail is the shortened engine message.
        throw ComandoRecusado(motivoDoMotor(e.what()));
    }
}

db::ResultSet ConsultaBD::listaTabelas() {
    // Runs the fixed listing with no word check, depth check or time limit. tr_ and st_ stay open
    // so the rows can be read until the next fechar.
    fechar();
    db::Connection& c = conexao();
    db::TransactionOptions ro;
    ro.readOnly = true;
    tr_ = std::make_unique<db::Transaction>(c, ro);
    st_ = std::make_unique<db::Statement>(*tr_, comandoListaTabelas(), db::ParamStyle::None);
    return st_->open();
}

namespace {
// Reads the rows of a statement on the system tables, in a read-only transaction of its own.
template <class Row>
void leCatalogo(db::Connection& c, const std::string& sql, Row&& row) {
    // The result is closed before the rollback. The transaction is separate from tr_ and lives
    // only for this read.
    db::TransactionOptions ro;
    ro.readOnly = true;
    db::Transaction tr(c, ro);
    db::Statement st(tr, sql, db::ParamStyle::None);
    auto rs = st.open();
    while (rs.next()) row(rs);
    rs.close();
    tr.rollback();
}
} // namespace

std::vector<std::string> ConsultaBD::tabelasPermitidas() {
    // Closes any open result of executar or listaTabelas first.
    fechar();
    std::vector<std::string> out;
    leCatalogo(conexao(),
               "select distinct trim(rdb$relation_name) from rdb$user_privileges "
               "where rdb$user = current_user and rdb$user_type = 8 and rdb$privilege = 'S' order by 1",
               [&](const db::ResultSet& rs) { out.push_back(rs.text(0)); });
    return out;
}

std::vector<ConsultaBD::Coluna> ConsultaBD::colunas(const std::string& tabela) {
    // The name is upper-cased before the comparison, so tb_aih matches TB_AIH in the permitted
    // list. The check costs a second catalog read before the column read.
    const std::string nome = upper(tabela);
    const auto permitidas = tabelasPermitidas();
    if (std::find(permitidas.begin(), permitidas.end(), nome) == permitidas.end())
        throw ComandoRecusado(kTabelaNaoPermitida + nome);
    std::vector<Coluna> out;
    leCatalogo(conexao(),
               "select trim(a.rdb$field_name), trim(t.rdb$type_name), b.rdb$field_length "
               "from rdb$relation_fields a join rdb$fields b on b.rdb$field_name = a.rdb$field_source "
               "join rdb$types t on t.rdb$field_name = 'RDB$FIELD_TYPE' and t.rdb$type = b.rdb$field_type "
               "where a.rdb$relation_name = " +
                   db::sqlLiteral(nome) + " order by a.rdb$field_position",
               [&](const db::ResultSet& rs) {
                   // The column length is narrowed to int for the Coluna field.
                   out.push_back({rs.text(0), rs.text(1), static_cast<int>(rs.integer(2))});
               });
    return out;
}

namespace {
std::string decimal(double v) {
    char buf[40];
    // %.15g gives up to 15 significant digits without trailing zeros. The point then becomes a
    // comma, so 2.5 reads 2,5.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s = buf;
    for (auto& c : s)
        if (c == '.') c = ',';
    return s;
}
std::string two(int v) {
    char b[8];
    // Pads to two digits: 7 gives 07.
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}
} // namespace

std::string textoColuna(const db::ResultSet& rs, int i) {
    if (rs.isNull(i)) return {};
    // Only real, date, time and timestamp columns are reformatted; every other type uses the
    // result set's own text.
    switch (rs.column(i).type) {
    case db::ColumnType::Real: return decimal(rs.real(i));
    case db::ColumnType::Timestamp:
    case db::ColumnType::Date: {
        const auto t = rs.timestamp(i);
        std::string s = two(t.day) + "/" + two(t.month) + "/" + std::to_string(t.year);
        // The time is appended only when some part of it is non-zero, so a midnight timestamp
        // shows the date alone. Day 5 of month 3 starts as 05/03/.
        if (t.hour || t.minute || t.second) s += " " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
        return s;
    }
    case db::ColumnType::Time: {
        const auto t = rs.timestamp(i);
        return two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
    }
    default: return rs.text(i);
    }
}

std::int64_t exportar(db::ResultSet& rs, const std::filesystem::path& file, const std::string& separador,
                      Progress* progress) {
    // Checked before any file is opened, so a bad separator leaves nothing behind.
    if (separador.size() > 5) throw Error("O separador de campo tem no máximo 5 caracteres.");
    // Rows go to the name plus .parcial and are renamed only after a clean close, so the target
    // never holds a partial export.
    const std::filesystem::path tmp = file.string() + ".parcial";
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw Error("Não foi possível gravar " + file.string());
    std::int64_t rows = 0;
    if (progress) progress->start("Gerando o Arquivo ...", 0);
    try {
        while (rs.next()) {
            for (int c = 0; c < rs.columnCount(); ++c) {
                if (c > 0) out << separador;
                out << textoColuna(rs, c);
            }
            // Every row ends with CR LF, written in binary mode so the stream leaves it as is.
            out << "\r\n";
            ++rows;
            // Every 100 rows the stream is flushed and progress advances by 100. A cancellation is
            // seen only at these points, and a final batch of fewer than 100 rows is not reported
            // before finish.
            if (rows % 100 == 0) {
                out.flush();
                if (progress) {
                    progress->advance(100);
                    if (progress->cancelled()) throw Error("Exportação cancelada.");
                }
            }
        }
        out.close();
        if (!out) throw Error("Não foi possível gravar " + file.string());
        std::filesystem::rename(tmp, file);
    } catch (...) {
        out.close();
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        throw;
    }
    if (progress) progress->finish();
    return rows;
}

void salvarConsulta(const std::filesystem::path& file, const std::string& text) {
    // Delegates to util::writeFileAtomically.
    util::writeFileAtomically(file, text);
}

std::string carregarConsulta(const std::filesystem::path& file) { return util::readFile(file); }

} // namespace zav::consulta
