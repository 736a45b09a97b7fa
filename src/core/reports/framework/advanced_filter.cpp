/*
 * Builds the advanced filter of the AIH reports and splices it into their statements. The window's
 * lists are fixed option tables indexed by position, plus code lists read from tb_c_d.
 * validaFiltro checks a filled form and returns every message. montaFiltro turns a valid form into
 * an AdvancedFilter whose sql is a run of conditions, each ending in " and ", with a matching
 * description. insertAdvancedFilter then puts that predicate right after each where of a
 * statement. TDMFiltroAv drives this for the window: abre shows the form in force and loads the
 * month's reason lists, ok validates before building and writing into the shared AdvancedFilter,
 * and limpafiltro empties both.
 */
#include "reports/framework/advanced_filter.hpp"

#include "db/session.hpp"
#include "db/sql_literal.hpp"
#include "schema/month_tables.hpp"
#include "shell/text_functions.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace zav::reports {

namespace {

constexpr std::array<Opcao, 3> kSituacao{{{"Todos", "0"}, {"Aprovadas", "1"}, {"Rejeitadas", "2"}}};
// The value written for each situation entry.
constexpr std::array<std::string_view, 3> kSituacaoValor{"", "0", "1"};

// Each code is written unchanged into ah_contrato. Index 0 adds no condition, because montaFiltro
// acts only on positions above 0. Trailing blanks of the captions are dropped from the
// description.
constexpr std::array<Opcao, 5> kContrato{{{"SEM CONTRATO    ", "0"},
                                          {"COM CONTRATO NA MEDIA    ", "7102"},
                                          {"COM CONTRATO NA ALTA    ", "7104"},
                                          {"COM CONTRATO FAEC    ", "7105"},
                                          {"COM CONTRATO TOTAL    ", "7106"}}};

// The condition compares the abbreviation itself, not the numeric code: index 26 gives
// ah_paciente_logr_uf = 'SP'. Index 0 adds nothing.
constexpr std::array<Opcao, 28> kUF{
    {{"Todos", "0"}, {"AC", "12"}, {"AL", "27"}, {"AM", "13"}, {"AP", "16"}, {"BA", "29"}, {"CE", "23"},
     {"DF", "53"},   {"ES", "32"}, {"GO", "52"}, {"MA", "21"}, {"MG", "31"}, {"MS", "50"}, {"MT", "51"},
     {"PA", "15"},   {"PB", "25"}, {"PE", "26"}, {"PI", "22"}, {"PR", "41"}, {"RJ", "33"}, {"RN", "24"},
     {"RO", "11"},   {"RR", "14"}, {"RS", "43"}, {"SC", "42"}, {"SE", "28"}, {"SP", "35"}, {"TO", "17"}}};

// The condition takes M or F from kSexoValor at the same index; index 0 adds nothing.
constexpr std::array<Opcao, 3> kSexo{{{"TODOS    ", "0"}, {"MASC ", "1"}, {"FEM ", "3"}}};
constexpr std::array<std::string_view, 3> kSexoValor{"", "M", "F"};

// Codes are padded to two digits for ah_car_internacao, so ELETIVO gives '01'.
constexpr std::array<Opcao, 7> kCarater{{{"TODOS    ", "0"},
                                         {"ELETIVO", "1"},
                                         {"URGENCIA", "2"},
                                         {"ACIDENTE NO LOCAL DE TRABALHO OU A SERV DA EMPRESA", "3"},
                                         {"ACIDENTE NO TRAJETO PARA O TRABALHO", "4"},
                                         {"OUTROS TIPOS DE ACIDENTE DE TRANSITO", "5"},
                                         {"OUTROS TIPOS DE LESõES E ENVENENAMENTOS", "6"}}};

// Codes get the same two-digit padding for ah_especialidade, so PEDIATRIA gives '07'.
constexpr std::array<Opcao, 10> kEspecialidade{{{"TODOS    ", "0"},
                                                {"CIRURGIA    ", "1"},
                                                {"OBSTETRÍCIA    ", "2"},
                                                {"CLÍNICA MÉDICA    ", "3"},
                                                {"FORA DE POSSIBILIDADE TERAPEUTICA(FPT)    ", "4"},
                                                {"PSIQUIATRIA    ", "5"},
                                                {"TISIOLOGIA    ", "6"},
                                                {"PEDIATRIA   ", "7"},
                                                {"REABILITAÇÃO    ", "8"},
                                                {"CLÍNICA PSIQUIATRICA HOSP. DIA  ", "9"}}};

using util::rtrim;
using util::trim;

bool vazio(std::string_view s) {
    return trim(s).empty();
}

// An empty text counts as digits, which is why isnum lets every blank optional field through.
bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Compares two digit strings by value, without a size limit.
int compareNumbers(std::string_view typedA, std::string_view typedB) {
    // Leading zeros are dropped but one digit stays, so "000" equals "0". A longer number is
    // larger, and equal lengths compare as text: "007" against "12" becomes "7" against "12" and
    // gives -1.
    const std::string trimmedA = trim(typedA), trimmedB = trim(typedB);
    std::string_view a = trimmedA, b = trimmedB;
    while (a.size() > 1 && a.front() == '0')
        a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0')
        b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// Part of a text by 1-based position and length, clamped as the platform's copy is.
std::string_view copy(std::string_view s, std::size_t from, std::size_t count) {
    // A start past the end gives an empty text, and substr shortens a count that runs past the
    // end.
    if (from < 1 || from > s.size()) return {};
    return s.substr(from - 1, count);
}

// DDMMAAAA as typed -> AAAAMMDD.
std::string anoMesDia(std::string_view typed) {
    // "31012011" gives "20110131", which sorts in date order when compared as text.
    const std::string t = trim(typed);
    std::string out(copy(t, 5, 4));
    out += copy(t, 3, 2);
    out += copy(t, 1, 2);
    return out;
}

std::string upperAscii(std::string_view s) {
    // Only a to z change; accented letters keep their case.
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string Q(std::string_view value) {
    // Every value placed in the predicate as a literal goes through this one quoting function.
    return db::sqlLiteral(value);
}

// A value as the description prints it: between single quotes, as the user chose it.
std::string D(std::string_view value) {
    // Used only for the description text, never in the statement.
    return "'" + std::string(value) + "'";
}

// A real day of the calendar written DDMMAAAA.
bool dataValida(std::string_view t) {
    // Checks the month's length and the leap-year rule: "29022012" passes, while "29022011" and
    // "31042011" fail.
    if (t.size() != 8 || !digits(t)) return false;
    const int d = std::stoi(std::string(t.substr(0, 2)));
    const int m = std::stoi(std::string(t.substr(2, 2)));
    const int y = std::stoi(std::string(t.substr(4, 4)));
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    static constexpr int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bissexto = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= dias[m - 1] + (m == 2 && bissexto ? 1 : 0);
}

std::string pad(std::string_view value, int n) {
    // Left-pads with zeros to n characters.
    return shell::lpad(value, n, '0');
}

// A code of a list read as a number and written back (leading zeros and blanks dropped).
std::string comoNumero(std::string_view code) {
    const std::string t = trim(code);
    // A blank or non-numeric code comes back trimmed but otherwise unchanged.
    if (t.empty() || !digits(t)) return t;
    // The min keeps the last digit when all digits are zeros: "0023" gives "23" and "000" gives
    // "0".
    return t.substr(std::min(t.find_first_not_of('0'), t.size() - 1));
}

// The text being built: each condition ends with " and ", each description after the first
// is preceded by " , ".
struct Montagem {
    AdvancedFilter f;
    // Callers end every condition with " and ", so the predicate can precede the statement's own
    // condition. Any add marks the filter active.
    void add(const std::string& condicao, const std::string& descricao) {
        f.sql += condicao;
        if (!f.texto.empty()) f.texto += " , ";
        f.texto += descricao;
        f.ativo = true;
    }
    // True before the first add; montaFiltro uses it to pick the shorter label of the two reason
    // fields.
    bool primeira() const { return f.texto.empty(); }
};

template <std::size_t N> const Opcao& opcao(const std::array<Opcao, N>& list, int index) {
    // at() throws std::out_of_range for a position outside the list. ok runs validaFiltro first,
    // which refuses such positions.
    return list.at(static_cast<std::size_t>(index));
}

std::vector<CodeItem> readCodes(db::Session& session, const std::string& sql, std::string_view cmpt) {
    std::vector<CodeItem> items;
    // The month is bound as :pcmpt for the statement's validity range.
    auto rs = session.query(sql, {{"pcmpt", std::string(cmpt)}});
    while (rs.next())
        items.push_back({rtrim(rs.text(0)), rtrim(rs.text(1))});
    rs.close();
    return items;
}

bool isWordChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as word characters, as do _ and $, so a UTF-8 letter next to where
    // keeps it from matching.
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

bool matchesAt(std::string_view text, std::size_t i, std::string_view word) {
    if (i + word.size() > text.size()) return false;
    // Only the text is lowered, so the word must be given in lower case; "WHERE" and "Where" both
    // match "where".
    for (std::size_t k = 0; k < word.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[i + k])) != word[k]) return false;
    return true;
}

// The predicate over the history tables: "tb_aih" -> "tb_haih", "tb_err" -> "tb_herr"
// ("tb_aih_msg" too).
std::string paraHistorico(std::string_view predicate) {
    return schema::trocaTabelas(predicate, {"tb_aih", "tb_err"}, true);
}

} // namespace

std::span<const Opcao> opcoesSituacao() {
    // Spans over the static tables, valid for the whole run. The position in each table is what
    // the form stores.
    return kSituacao;
}
std::span<const Opcao> opcoesContrato() {
    return kContrato;
}
std::span<const Opcao> opcoesUF() {
    return kUF;
}
std::span<const Opcao> opcoesSexo() {
    return kSexo;
}
std::span<const Opcao> opcoesCarater() {
    return kCarater;
}
std::span<const Opcao> opcoesEspecialidade() {
    return kEspecialidade;
}

bool isnum(std::string_view text) {
    // The text is trimmed first; a blank text counts as numeric.
    return digits(trim(text));
}

bool cpfValido(std::string_view text) {
    // A blank text gets here as digits and becomes eleven zeros, which the repeated-digit test
    // refuses.
    std::string v(text);
    if (!digits(v)) return false;
    // Fewer than 11 digits are left-padded with zeros; more than 11 keep the last 11.
    if (v.size() < 11) v.insert(0, 11 - v.size(), '0');
    if (v.size() > 11) v = v.substr(v.size() - 11);
    // A number made of one repeated digit is refused, even though its check digits work out.
    if (v.find_first_not_of(v[0]) == std::string::npos) return false;
    // Weights run from count+1 down to 2, and a remainder below 2 gives 0. For 111444777 the first
    // sum is 162, remainder 8, digit 3. With that digit the second sum is 204, remainder 6, digit
    // 5, so 11144477735 passes.
    auto checkDigit = [&](std::size_t count) {
        int sum = 0;
        for (std::size_t k = 0; k < count; ++k)
            sum += (v[k] - '0') * static_cast<int>(count + 1 - k);
        const int rest = sum % 11;
        return rest < 2 ? 0 : 11 - rest;
    };
    return checkDigit(9) == v[9] - '0' && checkDigit(10) == v[10] - '0';
}

std::vector<std::string> validaFiltro(const AdvancedFilterForm& f, const SituacaoCritica& critica) {
    // Every check runs and adds its message, so one form can collect many messages, including the
    // same one more than once.
    std::vector<std::string> erros;
    auto erro = [&](const char* msg) { erros.emplace_back(msg); };
    auto longo = [](const std::string& value, std::size_t max) { return trim(value).size() > max; };

    // Positions the window's lists never offer (the command line takes them as typed).
    const struct {
        int index;
        std::size_t size;
        const char* msg;
    } listas[] = {{f.situacao, kSituacao.size(), " ERRO SITUACAO "},
                  {f.contrato, kContrato.size(), " ERRO CONTRATO "},
                  {f.uf, kUF.size(), " ERRO UF "},
                  {f.sexo, kSexo.size(), " ERRO SEXO "},
                  {f.carater, kCarater.size(), " ERRO CARATER "},
                  {f.especialidade, kEspecialidade.size(), " ERRO ESPECIALIDADE "}};
    // Negative positions and positions past the end of the list are refused alike.
    for (const auto& l : listas)
        if (l.index < 0 || static_cast<std::size_t>(l.index) >= l.size) erro(l.msg);

    // Aprovadas is refused for the open month while prConcluido is "N" and TB_CONTROLE holds no
    // CTR_TS_crit_tab value.
    if (critica.cmptAberta && critica.prConcluido == "N" && critica.critTabVazio && f.situacao == 1)
        erro(" ERRO SITUACAO : AIHS AINDA NAO CRITICADAS ");

    auto cpf = [&](const std::string& value, const char* naoNumerico, const char* invalido) {
        // A blank value passes both tests. "12a" fails both, so it gives both messages.
        if (!isnum(value) || longo(value, kMaxCpf)) erro(naoNumerico);
        if (!vazio(value) && !cpfValido(trim(value))) erro(invalido);
    };
    cpf(f.cpfSolicitante, " ERRO CPF SOLICITANTE ", " CPF SOLICITANTE INVALIDO ");
    cpf(f.cpfResponsavel, " ERRO CPF RESPONSAVEL ", " CPF RESPONSAVEL INVALIDO ");

    if (!isnum(f.procPrincipal) || longo(f.procPrincipal, kMaxProcedimento)) erro(" ERRO PROCEDIMENTO REALIZADO ");
    if (!isnum(f.municipio) || longo(f.municipio, kMaxMunicipio)) erro(" ERRO MUNICIPIO ");
    if (longo(f.diagPrincipal, kMaxDiagnostico)) erro(" ERRO DIAGNOSTICO PRINCIPAL ");
    if (longo(f.nomePaciente, kMaxNome)) erro(" ERRO NOME PACIENTE ");

    // Age: one message per failed test.
    {
        // Blank bounds count as numeric. A lone upper bound and an upper bound below the lower one
        // are separate failures: "30" to "20" gives one message, and blank to "x" gives two.
        const bool numeric = isnum(f.idadeDe) && isnum(f.idadeAte) && !longo(f.idadeDe, kMaxIdade) &&
                             !longo(f.idadeAte, kMaxIdade);
        if (!numeric) erro(" ERRO IDADE ");
        if (numeric && !vazio(f.idadeDe) && !vazio(f.idadeAte) && compareNumbers(f.idadeAte, f.idadeDe) < 0)
            erro(" ERRO IDADE ");
        if (vazio(f.idadeDe) && !vazio(f.idadeAte)) erro(" ERRO IDADE ");
    }

    // A date is a real day written DDMMAAAA: "2011" or "31022011" select nothing and are refused.
    auto datas = [&](const std::string& de, const std::string& ate, const char* msg) {
        // A blank start with the end filled, an impossible date, and an end before the start are
        // each a failure. "01022011" to "31012011" fails because "20110131" sorts before
        // "20110201".
        if (vazio(de) && !vazio(ate)) erro(msg);
        const bool numeric = (vazio(de) || dataValida(trim(de))) && (vazio(ate) || dataValida(trim(ate)));
        if (!numeric) erro(msg);
        if (numeric && !vazio(de) && !vazio(ate) && anoMesDia(ate) < anoMesDia(de)) erro(msg);
    };
    datas(f.dtInternacaoDe, f.dtInternacaoAte, " ERRO DATA INTERNACAO ");
    datas(f.dtSaidaDe, f.dtSaidaAte, " ERRO DATA SAIDA ");

    auto nascidos = [&](const std::string& value, const char* msg) {
        // A blank value passes; otherwise the value must be digits within kMaxNascidos.
        if (!isnum(value) || longo(value, kMaxNascidos)) erro(msg);
    };
    nascidos(f.nascVivos, " ERRO NASC VIVOS ");
    nascidos(f.nascMortos, " ERRO NASC MORTOS ");
    nascidos(f.saidosAlta, " ERRO SAIDOS ALTA ");
    nascidos(f.saidosTransf, " ERRO SAIDOS TRANSF ");
    nascidos(f.saidosObito, " ERRO SAIDOS OBITO ");

    // The value must be either blank or exactly ten digits after trimming.
    if (!vazio(f.procRealizado) && (!isnum(f.procRealizado) || trim(f.procRealizado).size() != 10))
        erro(" ERRO PROCEDIMENTOS REALIZADOS ");
    return erros;
}

AdvancedFilter montaFiltro(const AdvancedFilterForm& f, std::string_view /*cmptEscolhida*/) {
    // validaFiltro must have passed first, because positions index the tables with at() and the
    // age goes in unquoted. Conditions are added in this fixed order, which is also the order of
    // the description.
    Montagem m;
    // List captions lose their trailing blanks in the description.
    auto entry = [](std::string_view texto) { return rtrim(texto); };

    if (f.situacao == 1 || f.situacao == 2) {
        const auto& o = opcao(kSituacao, f.situacao);
        m.add(" ah_situacao = " + Q(kSituacaoValor.at(static_cast<std::size_t>(f.situacao))) + " and ",
              " situacao = " + D(entry(o.texto)));
    }
    if (f.uf > 0) {
        const auto& o = opcao(kUF, f.uf);
        m.add(" ah_paciente_logr_uf =  " + Q(o.texto) + " and ", " uf =  " + D(o.texto));
    }
    if (f.sexo == 1 || f.sexo == 2) {
        const auto& o = opcao(kSexo, f.sexo);
        m.add(" ah_paciente_sexo  = " + Q(kSexoValor.at(static_cast<std::size_t>(f.sexo))) + " and ",
              " sexo  = " + D(entry(o.texto)));
    }
    if (f.nacionalidade) {
        m.add(" ah_paciente_nacionalidade = " + Q(trim(f.nacionalidade->code)) + " and ",
              " nacionalidade = " + D(entry(f.nacionalidade->descricao)));
    }
    if (f.carater > 0) {
        const auto& o = opcao(kCarater, f.carater);
        m.add(" ah_car_internacao = " + Q(pad(o.codigo, 2)) + " and ",
              " carater internação = " + D(entry(o.texto)));
    }
    if (f.motivoSaida) {
        // When it opens the description, the label is the shorter "Mot Saida".
        const std::string label = m.primeira() ? " Mot Saida = " : " Motivo Saida = ";
        // A code such as "0012" is read as 12 and written back as '12'; "5" becomes '05'.
        m.add(" ah_mot_saida  = " + Q(pad(comoNumero(f.motivoSaida->code), 2)) + " and ",
              label + D(entry(f.motivoSaida->descricao)));
    }
    if (f.especialidade > 0) {
        const auto& o = opcao(kEspecialidade, f.especialidade);
        m.add(" ah_especialidade = " + Q(pad(o.codigo, 2)) + " and ",
              " especialidade = " + D(entry(o.texto)));
    }
    if (f.contrato > 0) {
        const auto& o = opcao(kContrato, f.contrato);
        m.add(" ah_contrato = " + Q(o.codigo) + " and ", " contrato = " + D(entry(o.texto)));
    }
    if (!vazio(f.cpfSolicitante)) {
        const auto v = trim(f.cpfSolicitante);
        // CPFs are stored in 15 positions, so 11144477735 is compared as '000011144477735'.
        m.add(" ah_med_sol_doc = " + Q(pad(v, 15)) + " and ", " medico solicitante = " + D(v));
    }
    if (!vazio(f.cpfResponsavel)) {
        const auto v = trim(f.cpfResponsavel);
        m.add(" ah_med_resp_doc = " + Q(pad(v, 15)) + " and ", " medico responsável = " + D(v));
    }
    if (!vazio(f.procPrincipal)) {
        // The typed code is padded to ten digits and shown padded: "301010072" gives '0301010072'.
        const std::string v = pad(f.procPrincipal, 10);
        m.add(" ah_proc_realizado = " + Q(v) + " and ", " procedimento realizado = " + D(v));
    }
    // Codes typed in part select the codes that begin with them; the text is compared as
    // text (no wildcards). The municipality is stored with its six digits, without the check
    // digit a seven-digit IBGE code carries.
    if (!vazio(f.municipio)) {
        const std::string v(trim(f.municipio));
        // "3550308" becomes the prefix '355030'; a shorter code such as "35" is used whole.
        m.add(" AH_PACIENTE_LOGR_MUNICIPIO starting with " + Q(v.substr(0, 6)) + " and ", " municipio = " + D(v));
    }
    if (!vazio(f.diagPrincipal)) {
        // Only ASCII letters are raised, so "a01" looks for codes starting with 'A01'.
        const std::string v = upperAscii(trim(f.diagPrincipal));
        m.add(" ah_diag_pri starting with " + Q(v) + " and ", " diagnóstico principal = " + D(v));
    }
    // One date gives an equality and two give an inclusive between. The description shows the
    // dates as typed, DDMMAAAA, without quotes. "01012011" to "31012011" gives between '20110101'
    // and '20110131'.
    auto datas = [&](const std::string& de, const std::string& ate, const char* coluna, const char* rotulo) {
        if (vazio(de)) return;
        const std::string lo(trim(de));
        if (vazio(ate)) {
            m.add(std::string(" ") + coluna + " = " + Q(anoMesDia(lo)) + " and ",
                  std::string(" ") + rotulo + " = " + lo);
        } else {
            const std::string hi(trim(ate));
            m.add(std::string(" ") + coluna + " between " + Q(anoMesDia(lo)) + " and " + Q(anoMesDia(hi)) +
                      " and ",
                  std::string(" ") + rotulo + " entre " + lo + " e " + hi);
        }
    };
    datas(f.dtInternacaoDe, f.dtInternacaoAte, "AH_DT_INTERNACAO", "data internação");
    datas(f.dtSaidaDe, f.dtSaidaAte, "ah_dt_saida", "data saida");

    auto nascidos = [&](const std::string& value, const char* coluna, const char* rotulo) {
        if (vazio(value)) return;
        const auto v = trim(value);
        // The count is compared as quoted text, exactly as typed after trimming.
        m.add(std::string(" ") + coluna + " = " + Q(v) + " and ", std::string(" ") + rotulo + " = " + D(v));
    };
    nascidos(f.nascVivos, "ah_parto_qtd_nasc_vivos", "nascidos vivos");
    nascidos(f.nascMortos, "ah_parto_qtd_nasc_mortos", "nascidos mortos");
    nascidos(f.saidosAlta, "ah_parto_qtd_alta", "nascidos alta");
    nascidos(f.saidosTransf, "ah_parto_qtd_tran", "nascidos transferidos");
    nascidos(f.saidosObito, "ah_parto_qtd_obito", "nascidos obito");

    // The age goes in without quotes: validation has made sure both bounds are digits.
    if (!vazio(f.idadeDe)) {
        const std::string lo(trim(f.idadeDe));
        if (vazio(f.idadeAte)) {
            m.add(" ah_paciente_idade = " + lo + " and ", " Idade = " + lo);
        } else {
            const std::string hi(trim(f.idadeAte));
            m.add(" ah_paciente_idade between " + lo + " and " + hi + " and ",
                  " Idade entre " + lo + " e " + hi);
        }
    }
    if (f.tipoFaec) {
        m.add(" ah_tipo_faec = " + Q(trim(f.tipoFaec->code)) + " and ",
              " Tipo FAEC = " + D(entry(f.tipoFaec->descricao)));
    }
    if (f.complexidade) {
        m.add(" ah_complexidade = " + Q(trim(f.complexidade->code)) + " and ",
              " complexidade = " + D(entry(f.complexidade->descricao)));
    }
    if (f.financiamento) {
        m.add(" ah_financiamento = " + Q(trim(f.financiamento->code)) + " and ",
              " financiamento = " + D(entry(f.financiamento->descricao)));
    }
    if (!vazio(f.procRealizado)) {
        const auto v = trim(f.procRealizado);
        // The pa_ conditions tie each procedure line to its AIH by manager, sequence, number and
        // month before the procedure code is tested.
        m.add(" pa_oe_gestor = ah_oe_gestor and pa_seq_princ = ah_seq and pa_num_aih = ah_num_aih and "
              "pa_cmpt = ah_cmpt and pa_procedimento = " +
                  Q(v) + " and ",
              " Proced Realizado = " + D(v));
        // usaPA marks that the predicate names pa_ columns; limpafiltro clears it together with
        // the predicate.
        m.f.usaPA = true;
    }
    // The name is found anywhere in the stored name, as text, whatever the case and accents
    // typed or stored (the stored names are upper case, with or without accents).
    if (!vazio(f.nomePaciente)) {
        const std::string v(trim(f.nomePaciente));
        m.add(" ah_paciente_nome collate WIN_PTBR containing " + Q(v) + " and ", " Nome Paciente = " + D(v));
    }
    // The rejection reasons of the AIH itself (manager, competência and sequence), read from
    // the errors table of the same set as the AIH table: history runs read the history errors.
    if (f.motRejeicao) {
        const std::string label = m.primeira() ? " Mot Rejeicao = " : " Motivo Rejeicao = ";
        // "0023" becomes 23 and is padded back to '000023' for er_cod.
        m.add(" exists (select 1 from tb_err where er_oe_gestor = ah_oe_gestor and er_cmpt = ah_cmpt and "
              "er_seq_princ = ah_seq and er_cod = " +
                  Q(pad(comoNumero(f.motRejeicao->code), 6)) + ") and ",
              label + D(entry(f.motRejeicao->descricao)));
    }
    return m.f;
}

SituacaoCritica leSituacaoCritica(db::Session& session, std::string_view cmptAberta,
                                  std::string_view cmptEscolhida) {
    SituacaoCritica c;
    // Months are compared trimmed, so blanks around either one do not matter.
    c.cmptAberta = trim(cmptAberta) == trim(cmptEscolhida);
    c.prConcluido = schema::situacaoConclusao(session.transaction(), cmptAberta);
    {
        auto rs = session.query("select CTR_TS_crit_tab from TB_CONTROLE");
        // A missing TB_CONTROLE row counts as an empty criticism time, just like a null value.
        c.critTabVazio = !rs.next() || rs.isNull(0);
        rs.close();
    }
    return c;
}

// The reason lists hold the table's rows valid in the month and nothing else: their "TODOS"
// entry is the program's own, so that no real reason stands in for it when the anchor row a
// statement would copy it from is missing in a month. Descriptions come whole, as long as the
// column holds them.
std::vector<CodeItem> carregaMotivosSaida(db::Session& session, std::string_view cmpt) {
    // Reads table 0023, keeping rows whose validity range covers the month, with codes cast to
    // text and ordered by code.
    return readCodes(session,
                     "select distinct cast(c_d_cod_item as char(10)) item, c_d_descricao descr "
                     "from tb_c_d where c_d_cod_tab = '0023' and c_d_cmpt_ini <= :pcmpt and c_d_cmpt_fim >= "
                     ":pcmpt order by 1",
                     cmpt);
}

std::vector<CodeItem> carregaMotivosRejeicao(db::Session& session, std::string_view cmpt) {
    // Reads table 0027 for the month, ordered by description rather than by code.
    return readCodes(session,
                     "select distinct cast(c_d_cod_item as char(10)) item, c_d_descricao descr "
                     "from tb_c_d where c_d_cod_tab = '0027' and c_d_cmpt_ini <= :pcmpt and c_d_cmpt_fim >= "
                     ":pcmpt order by 2",
                     cmpt);
}

ListasCodigos carregaListasCodigos(db::Session& session) {
    // Unlike the reason lists, these read rows of every month. Only the FAEC types are limited, to
    // rows whose c_d_cmpt_fim is '999999'.
    auto read = [&](const char* sql) {
        std::vector<CodeItem> items;
        auto rs = session.query(sql);
        while (rs.next())
            items.push_back({rtrim(rs.text(0)), rtrim(rs.text(1))});
        rs.close();
        return items;
    };
    ListasCodigos l;
    l.nacionalidade = read("select distinct cast(c_d_cod_item as char(10)), c_d_descricao "
                           "from TB_C_D where C_D_COD_TAB = '0029' order by 2");
    l.complexidade = read("select distinct cast(c_d_cod_item as char(10)), c_d_descricao "
                          "from tb_c_d where c_d_cod_tab = '0025' order by 1");
    l.financiamento = read("select distinct cast(c_d_cod_item as char(10)), c_d_descricao "
                           "from tb_c_d where c_d_cod_tab = '0004' order by 1");
    l.faec = read("select distinct cast(c_d_cod_item as char(10)), c_d_descricao from tb_c_d "
                  "where c_d_cod_tab = '0013' and c_d_cmpt_fim = '999999' order by 1");
    return l;
}

std::optional<CodeItem> procuraCodigo(const std::vector<CodeItem>& list, std::string_view code) {
    // Codes are compared trimmed on both sides, and the first match wins.
    const auto c = trim(code);
    for (const auto& i : list)
        if (trim(i.code) == c) return i;
    return std::nullopt;
}

int opcaoPorTexto(std::span<const Opcao> list, std::string_view value) {
    const auto v = trim(value);
    // Up to three digits are read as a position: "26" on the UF list gives 26 and "30" gives -1.
    // Longer digit runs and other text are matched against the captions, trimmed and in ASCII
    // capitals, so "sp" gives 26. A blank value gives -1.
    if (!v.empty() && digits(v) && v.size() < 4) {
        const int k = std::stoi(std::string(v));
        return k < static_cast<int>(list.size()) ? k : -1;
    }
    const std::string wanted = upperAscii(v);
    for (std::size_t k = 0; k < list.size(); ++k)
        if (!wanted.empty() && upperAscii(trim(list[k].texto)) == wanted) return static_cast<int>(k);
    return -1;
}

FilteredStatement insertAdvancedFilter(std::string sql, const AdvancedFilter& filter, bool history) {
    FilteredStatement out;
    // The statement as given is kept alongside, whether or not a filter applies.
    out.original = sql;
    if (!filter.ativo) {
        out.sql = std::move(sql);
        return out;
    }
    // For history runs the predicate's table names are changed before it is spliced in.
    const std::string predicate = history ? paraHistorico(filter.sql) : filter.sql;
    // db::rewriteCode hands over the statement in parts, each with the character before it, and
    // every where in them is followed by the predicate. "from tb_aih where ah_cmpt = :c" with a UF
    // filter becomes "from tb_aih where ah_paciente_logr_uf =  'SP' and  ah_cmpt = :c".
    out.sql = db::rewriteCode(sql, [&](std::string_view part, char before) {
        std::string r;
        for (std::size_t i = 0; i < part.size();) {
            const char prev = i == 0 ? before : part[i - 1];
            // The word must stand alone: "somewhere" fails on the character before and "whereas"
            // on the one after. At the start of a part, the character before comes from
            // rewriteCode.
            if (matchesAt(part, i, "where") && !isWordChar(prev) &&
                (i + 5 >= part.size() || !isWordChar(part[i + 5]))) {
                r += part.substr(i, 5);
                r += predicate;
                i += 5;
            } else {
                r += part[i++];
            }
        }
        return r;
    });
    return out;
}

// Both references are kept, so the session and the shared filter must outlive the object.
TDMFiltroAv::TDMFiltroAv(db::Session& session, AdvancedFilter& state) : session_(session), state_(state) {}

void TDMFiltroAv::abre(std::string_view relatorioOrigem, std::string_view cmptEscolhida) {
    RelatorioOrigem = std::string(relatorioOrigem);
    // The chosen month is kept for ok, and the reason lists are reloaded for it at every opening.
    cmpt_ = std::string(cmptEscolhida);
    // What the window shows is what is in force: entries refused by an earlier "OK" or left
    // with "Sair" are not.
    if (!state_.ativo) emVigor_ = AdvancedFilterForm{};
    form = emVigor_;
    mensagem_.clear();
    motivosSaida_ = carregaMotivosSaida(session_, cmpt_);
    motivosRejeicao_ = carregaMotivosRejeicao(session_, cmpt_);
}

bool TDMFiltroAv::ok(std::string_view cmptAberta) {
    // A refused "OK" leaves the filter in force whole, its description included.
    mensagem_.clear();
    // The criticism state is read fresh at each OK. The messages are joined with nothing between
    // them, each carrying its own surrounding blanks.
    const auto erros = validaFiltro(form, leSituacaoCritica(session_, cmptAberta, cmpt_));
    if (!erros.empty()) {
        for (const auto& e : erros)
            mensagem_ += e;
        return false;
    }
    // Only a valid form replaces the shared filter and becomes the form in force; RelatorioOrigem
    // is then cleared.
    state_ = montaFiltro(form, cmpt_);
    emVigor_ = form;
    RelatorioOrigem.clear();
    return true;
}

void TDMFiltroAv::limpafiltro() {
    state_.sql.clear();
    state_.texto.clear();
    // With the predicate gone nothing is in force: a flag left set would make the AIH mirror
    // join the procedure lines with no condition.
    state_.ativo = false;
    state_.usaPA = false;
    mensagem_.clear();
    // Every entry back on nothing: an entry left showing would not be in force.
    form = AdvancedFilterForm{};
    emVigor_ = AdvancedFilterForm{};
}

} // namespace zav::reports
