/*
 * Builds the month's audit alerts over the admission history tables for one selection of manager,
 * municipality and hospital. leAlertas first requires the month to be loaded, then runs four
 * detectors in turn: overlapping stays, AIH numbers presented twice, stays far above their
 * procedure's median, and hospitals above their own history. Each detector appends Alerta values
 * to one list. They share a Leitor, which reads each flagged admission by key and caches hospital
 * names, and condicoes, which adds the selection's filters to every query. instrucoes gives the
 * same queries with their parameters, and the result is sorted by type, manager and hospital.
 */
#include "alertas/alertas.hpp"

#include "db/session.hpp"
#include "db/statement.hpp"
#include "error.hpp"
#include "schema/permanencia.hpp"
#include "painel/painel.hpp"
#include "schema/hospital_key.hpp"
#include "shell/dates.hpp"
#include "shell/format.hpp"
#include "shell/lookups.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace zav::alertas {

namespace {

using util::rtrim;
using util::trim;

// An admission of the history tables: month, manager and sequence.
struct Chave {
    std::string cmpt, gestor;
    std::int64_t seq = 0;
    // The ordering compares month, then manager, then sequence. It sets the order of every set and
    // map keyed by Chave and the key order used for pairs.
    auto operator<=>(const Chave&) const = default;
};

// The selection's conditions on the admission `alias` of the month, nested as in the report
// windows (a municipality only under a chosen manager, a hospital only under a chosen
// municipality); the codes are parameters.
std::string condicoes(const reports::Selection& sel, const std::string& alias, db::Params& params) {
    // Each level is added only while the one above is chosen: with a manager chosen but no
    // municipality, a chosen hospital is ignored. The codes are appended to the caller's params.
    std::string w;
    if (!sel.gestor.chosen) return w;
    w += " and " + alias + ".AH_OE_GESTOR = :pGestor";
    params.emplace_back("pGestor", sel.gestor.code);
    if (!sel.municipio.chosen) return w;
    w += " and " + alias + ".AH_MUN_HOSP = :pMun";
    params.emplace_back("pMun", sel.municipio.code);
    if (!sel.hospital.chosen) return w;
    w += " and " + alias + ".AH_CNES = :pCnes";
    params.emplace_back("pCnes", sel.hospital.code);
    return w;
}

// A code that identifies something only when it is not blank nor made of zeros (what the
// billing writes for "not informed").
std::string informado(const std::string& coluna) { return "trim(leading '0' from " + coluna + ") <> ''"; }
// coalesce makes a null column count as not informed. informado needs no coalesce, because a
// comparison with null is never true.
std::string naoInformado(const std::string& coluna) { return "coalesce(trim(leading '0' from " + coluna + "), '') = ''"; }

// The value of an admission: the sum of its procedure lines.
constexpr const char* kValorDaAih =
    "(select sum(PA_VALOR) from TB_HPA where PA_CMPT = A.AH_CMPT and PA_OE_GESTOR = A.AH_OE_GESTOR and "
    "PA_SEQ_PRINC = A.AH_SEQ)";

// The columns an admission is shown with, in this order.
std::string colunasDaInternacao() {
    // The tenth column is the summed value. Leitor::de reads it at index 9 and evidencias sorts on
    // it by position, so changing the order breaks both.
    return std::string("A.AH_CMPT, A.AH_OE_GESTOR, A.AH_SEQ, A.AH_CNES, A.AH_NUM_AIH, A.AH_PACIENTE_NOME, "
                       "A.AH_DT_INTERNACAO, A.AH_DT_SAIDA, A.AH_PROC_REALIZADO, ") +
           kValorDaAih;
}

// The trimmed text must parse as a whole int, else the answer is 0: " 12 " gives 12, while "12a"
// and "" give 0.
int inteiro(const std::string& t) {
    const std::string s = trim(t);
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : 0;
}

// Reads the admissions and the names of their hospitals in their months.
class Leitor {
public:
    // Both the lookups and the statement by key work on the session's current transaction.
    explicit Leitor(db::Session& s) : session_(s), lookups_(s.transaction()) {}

    // Reads the columns in colunasDaInternacao order. A null value gives an empty Money, and the
    // patient's name is kept only as initials.
    Internacao de(db::ResultSet& rs) {
        Internacao i;
        i.cmpt = rtrim(rs.text(0));
        i.gestor = rtrim(rs.text(1));
        i.seq = rs.integer(2);
        i.cnes = rtrim(rs.text(3));
        i.numeroAih = rtrim(rs.text(4));
        i.iniciais = iniciais(rs.text(5));
        i.internacao = rtrim(rs.text(6));
        i.saida = rtrim(rs.text(7));
        i.procedimento = rtrim(rs.text(8));
        i.valor = rs.isNull(9) ? shell::Money{} : shell::Money::fromDouble(rs.real(9));
        i.hospital = hospital(i.gestor, i.cnes, i.cmpt);
        return i;
    }

    // The statement is made on first use and reused for every later key; a key with no row raises
    // an error that names the key.
    Internacao le(const Chave& k) {
        if (!porChave_)
            porChave_ = std::make_unique<db::Statement>(
                session_.transaction(), "select " + colunasDaInternacao() +
                                            " from TB_HAIH A where A.AH_CMPT = :c and A.AH_OE_GESTOR = :g and A.AH_SEQ = :s");
        porChave_->set("c", k.cmpt).set("g", k.gestor).set("s", k.seq);
        auto rs = porChave_->open();
        if (!rs.next()) throw Error("Internação não encontrada: " + k.cmpt + " " + k.gestor + " " + std::to_string(k.seq));
        Internacao i = de(rs);
        // Closing the result lets the same statement be opened again for the next key.
        rs.close();
        return i;
    }

    // Names are cached per hospital key and month, because the lookup depends on the month; each
    // combination is looked up once per Leitor.
    std::string hospital(const std::string& gestor, const std::string& cnes, const std::string& cmpt) {
        const std::string chave = schema::chaveHospital(gestor, cnes) + "|" + cmpt;
        auto it = nomes_.find(chave);
        if (it == nomes_.end()) it = nomes_.emplace(chave, trim(lookups_.Pega_razao_ha(gestor, cnes, cmpt))).first;
        return it->second;
    }

    shell::Lookups& lookups() { return lookups_; }

private:
    db::Session& session_;
    shell::Lookups lookups_;
    std::unique_ptr<db::Statement> porChave_;
    std::map<std::string, std::string> nomes_;
};

std::string mesAno(const std::string& cmpt) { return painel::mesAno(cmpt); }

// Singular only for exactly one: dias(1) gives "1 dia", dias(3) gives "3 dias".
std::string dias(std::int64_t n) { return shell::fmt::integer(n) + (n == 1 ? " dia" : " dias"); }

// ---------------------------------------------------------------------------------------------
// Overlapping stays of one patient

// The month's admissions of the selection paired with the same patient's admissions of this and
// earlier months whose stays cross (compared as AAAAMMDD texts); the days they share are counted
// on calendar dates by the caller. Two keys of a patient: the CNS, and, where either side has
// none, the document (with its kind) and the birth date.
struct ChaveDoPaciente {
    const char* nome;
    std::string sql;
};
// Both queries share the select list and the conditions in comum. The second needs at least one
// side without a CNS, so a pair with CNS on both sides can only come from the first.
std::vector<ChaveDoPaciente> sqlSobreposicoes() {
    const std::string colunas =
        "select A.AH_CMPT, A.AH_OE_GESTOR, A.AH_SEQ, A.AH_DT_INTERNACAO, A.AH_DT_SAIDA, A.AH_CNES, B.AH_CMPT, "
        "B.AH_OE_GESTOR, B.AH_SEQ, B.AH_DT_INTERNACAO, B.AH_DT_SAIDA, B.AH_CNES from TB_HAIH A join TB_HAIH B on ";
    // Dates are compared as AAAAMMDD texts with strict inequalities, so stays that only touch do
    // not pair. Pairs with the same AIH number on both sides are left out.
    const std::string comum =
        " where A.AH_CMPT = :pCMPT and B.AH_CMPT <= :pCMPT and B.AH_NUM_AIH <> A.AH_NUM_AIH and "
        "B.AH_DT_INTERNACAO < A.AH_DT_SAIDA and A.AH_DT_INTERNACAO < B.AH_DT_SAIDA";
    return {
        {"CNS", colunas + "B.AH_PACIENTE_NUMERO_CNS = A.AH_PACIENTE_NUMERO_CNS" + comum + " and " +
                    informado("A.AH_PACIENTE_NUMERO_CNS")},
        {"documento e nascimento",
         colunas +
             "B.AH_PACIENTE_NUMERO_DOC = A.AH_PACIENTE_NUMERO_DOC and B.AH_PACIENTE_IDENT_DOC = A.AH_PACIENTE_IDENT_DOC "
             "and B.AH_PACIENTE_DT_NASCIMENTO = A.AH_PACIENTE_DT_NASCIMENTO" +
             comum + " and " + informado("A.AH_PACIENTE_NUMERO_DOC") + " and " +
             informado("A.AH_PACIENTE_DT_NASCIMENTO") + " and (" + naoInformado("A.AH_PACIENTE_NUMERO_CNS") + " or " +
             naoInformado("B.AH_PACIENTE_NUMERO_CNS") + ")"},
    };
}

// Collects each pair once, keeping the key kind it was first found by and its shared days, then
// reads both admissions in full to build one alert per pair.
void sobreposicoes(db::Session& s, const reports::Selection& sel, Leitor& leitor, std::vector<Alerta>& out) {
    struct Par {
        Chave a, b;  // a: the month's admission of the selection it was found on
        int dias;
        const char* chave;
    };
    std::vector<Par> pares;
    // Pairs are keyed in key order, so the same two admissions found from either side map to one
    // entry.
    std::map<std::pair<Chave, Chave>, std::size_t> vistos;  // -> position in pares
    for (const auto& c : sqlSobreposicoes()) {
        db::Params params{{"pCMPT", sel.cmpt}};
        const std::string w = condicoes(sel, "A", params);
        auto rs = s.query(c.sql + w, params);
        while (rs.next()) {
            const std::string ia = rtrim(rs.text(3)), sa = rtrim(rs.text(4)), ib = rtrim(rs.text(9)), sb = rtrim(rs.text(10));
            // Any invalid date drops the row without an alert.
            if (!shell::dataValida(ia) || !shell::dataValida(sa) || !shell::dataValida(ib) || !shell::dataValida(sb)) continue;
            const std::string& inicio = std::max(ia, ib);
            const std::string& fim = std::min(sa, sb);
            const int comuns = shell::DiasEntre(inicio, fim) - 1;  // a stay that ends as the other begins shares none
            // Only pairs sharing more than one day by this count become alerts.
            if (comuns <= 1) continue;
            Chave a{rtrim(rs.text(0)), rtrim(rs.text(1)), rs.integer(2)};
            Chave b{rtrim(rs.text(6)), rtrim(rs.text(7)), rs.integer(8)};
            auto par = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
            // A second finding comes from the other admission's side, which shows both belong to
            // the month and the selection. The first finding's day count and key kind are kept.
            if (const auto it = vistos.find(par); it != vistos.end()) {
                // Both of the month and of the selection, found from each side: in key order.
                pares[it->second].a = std::move(par.first);
                pares[it->second].b = std::move(par.second);
                continue;
            }
            vistos.emplace(std::move(par), pares.size());
            pares.push_back({std::move(a), std::move(b), comuns, c.nome});
        }
        rs.close();
    }
    // The first admission gives the alert's manager and hospital. The text says whether the stays
    // span two managers, two hospitals or one hospital.
    for (const auto& p : pares) {
        Alerta al;
        al.tipo = Tipo::Sobreposicao;
        al.internacoes.push_back(leitor.le(p.a));
        al.internacoes.push_back(leitor.le(p.b));
        const Internacao& x = al.internacoes[0];
        const Internacao& y = al.internacoes[1];
        al.gestor = x.gestor;
        al.cnes = x.cnes;
        al.hospital = x.hospital;
        const char* onde = x.gestor != y.gestor ? "em dois gestores"
                           : x.cnes != y.cnes   ? "em dois hospitais"
                                                : "no mesmo hospital";
        al.descricao = "Mesmo paciente (" + std::string(p.chave) + ") em duas internações " + onde + " que se sobrepõem em " +
                       dias(p.dias);
        out.push_back(std::move(al));
    }
}

// ---------------------------------------------------------------------------------------------
// One AIH number presented twice

// What an AIH holds for the comparison of one number presented twice; the names say what differs.
const struct {
    // Several columns share one name, so a description lists each kind of difference once, however
    // many of its columns differ.
    const char* coluna;
    const char* nome;
} kConteudo[] = {{"AH_CNES", "hospital"},
                 {"AH_PACIENTE_NUMERO_CNS", "paciente"},
                 {"AH_PACIENTE_NOME", "paciente"},
                 {"AH_PACIENTE_DT_NASCIMENTO", "paciente"},
                 {"AH_DT_INTERNACAO", "datas"},
                 {"AH_DT_SAIDA", "datas"},
                 {"AH_PROC_REALIZADO", "procedimento"}};

// The month's admissions of the selection paired with the admissions of the same number by another
// manager (this or an earlier month) or by the same manager in the month; the selection's
// conditions follow.
std::string sqlDuplicadas() {
    // Columns 0 to 6 are the number and both keys, followed by A's kConteudo columns and then B's.
    // duplicadas reads them at 7 + i and 7 + n + i, so with seven entries A's run from 7 to 13 and
    // B's from 14 to 20.
    std::string sql = "select A.AH_NUM_AIH, A.AH_CMPT, A.AH_OE_GESTOR, A.AH_SEQ, B.AH_CMPT, B.AH_OE_GESTOR, B.AH_SEQ";
    for (const auto& c : kConteudo) sql += std::string(", A.") + c.coluna;
    for (const auto& c : kConteudo) sql += std::string(", B.") + c.coluna;
    // An admission by another manager counts in this or any earlier month; one by the same manager
    // counts only within the month.
    return sql + " from TB_HAIH A join TB_HAIH B on B.AH_NUM_AIH = A.AH_NUM_AIH where A.AH_CMPT = :pCMPT and B.AH_CMPT <= "
                 ":pCMPT and (B.AH_OE_GESTOR <> A.AH_OE_GESTOR or (B.AH_CMPT = A.AH_CMPT and B.AH_SEQ <> A.AH_SEQ)) and " +
           informado("A.AH_NUM_AIH");
}

// Groups every pair by AIH number, recording the managers involved or the kinds of content that
// differ. It then gives one alert per number that has something to report.
void duplicadas(db::Session& s, const reports::Selection& sel, Leitor& leitor, std::vector<Alerta>& out) {
    constexpr std::size_t n = std::size(kConteudo);
    db::Params params{{"pCMPT", sel.cmpt}};
    const std::string sql = sqlDuplicadas() + condicoes(sel, "A", params);

    struct Grupo {
        std::set<Chave> internacoes;
        std::set<Chave> daSelecao;       // the month's admissions of the selection it was found on
        std::set<std::string> gestores;  // another manager presented it
        std::set<std::string> diferencas;  // twice by one manager in the month: what differs
        bool alerta = false;
    };
    std::map<std::string, Grupo> porNumero;
    auto rs = s.query(sql, params);
    while (rs.next()) {
        const std::string numero = rtrim(rs.text(0));
        Chave a{rtrim(rs.text(1)), rtrim(rs.text(2)), rs.integer(3)};
        Chave b{rtrim(rs.text(4)), rtrim(rs.text(5)), rs.integer(6)};
        // The group is made before the row may be skipped, so a group formed only of identical
        // resubmissions keeps alerta false and gives no alert.
        Grupo& g = porNumero[numero];
        if (a.gestor != b.gestor) {
            g.gestores.insert(a.gestor);
            g.gestores.insert(b.gestor);
        } else {
            std::set<std::string> difere;
            for (std::size_t i = 0; i < n; ++i) {
                const auto va = trim(rs.text(static_cast<int>(7 + i)));
                const auto vb = trim(rs.text(static_cast<int>(7 + n + i)));
                if (va != vb) difere.insert(kConteudo[i].nome);
            }
            if (difere.empty()) continue;  // the same admission sent twice: nothing differs to audit
            g.diferencas.insert(difere.begin(), difere.end());
        }
        g.alerta = true;
        // Only A is known to be the month's and the selection's, since the conditions apply to A
        // alone.
        g.daSelecao.insert(a);
        g.internacoes.insert(std::move(a));
        g.internacoes.insert(std::move(b));
    }
    rs.close();
    // Groups come out in AIH number order, because porNumero is a map.
    for (auto& [numero, g] : porNumero) {
        if (!g.alerta) continue;
        Alerta al;
        al.tipo = Tipo::AihDuplicada;
        // The selection's admissions first, then the month's others, then the earlier ones.
        std::vector<Chave> ordem(g.internacoes.begin(), g.internacoes.end());
        std::stable_partition(ordem.begin(), ordem.end(), [&](const Chave& k) { return k.cmpt == sel.cmpt; });
        // Both partitions are stable. The second puts the selection's admissions first and keeps
        // the month's ahead of earlier months in the rest, giving the order selection, then month,
        // then earlier.
        std::stable_partition(ordem.begin(), ordem.end(), [&](const Chave& k) { return g.daSelecao.count(k) > 0; });
        for (const auto& k : ordem) al.internacoes.push_back(leitor.le(k));
        // The alert takes its manager and hospital from the first admission, which is one of the
        // selection's.
        al.gestor = al.internacoes.front().gestor;
        al.cnes = al.internacoes.front().cnes;
        al.hospital = al.internacoes.front().hospital;
        std::string texto = "AIH " + numero;
        if (!g.gestores.empty()) {
            texto += " apresentada pelos gestores ";
            std::size_t i = 0;
            // Joins the names with commas and a final " e ": X, Y and Z give "X, Y e Z", and two
            // give "X e Y".
            for (const auto& ge : g.gestores) texto += (i++ == 0 ? "" : i == g.gestores.size() ? " e " : ", ") + ge;
        }
        if (!g.diferencas.empty()) {
            // The semicolon appears only when the managers part came before.
            texto += std::string(g.gestores.empty() ? "" : ";") + " apresentada mais de uma vez pelo mesmo gestor em " +
                     mesAno(sel.cmpt) + " com conteúdo diferente (";
            std::size_t i = 0;
            for (const auto& d : g.diferencas) texto += (i++ == 0 ? "" : ", ") + d;
            texto += ")";
        }
        al.descricao = texto;
        out.push_back(std::move(al));
    }
}

// ---------------------------------------------------------------------------------------------
// Stays far longer than their procedure's

// Every admission loaded, and whether it is one of the month's in the selection (its conditions `w`).
std::string sqlPermanencias(const std::string& w) {
    // There is no filter on the month: every admission of every month is read, so the medians use
    // the whole history. The selection's conditions only set the flag column.
    return "select A.AH_PROC_REALIZADO, A.AH_DT_INTERNACAO, A.AH_DT_SAIDA, A.AH_IDENT, A.AH_MOT_SAIDA, case when "
           "A.AH_CMPT = :pCMPT" + w + " then 1 else 0 end, A.AH_OE_GESTOR, A.AH_SEQ from TB_HAIH A";
}

// Builds a histogram of stays per procedure from all admissions, takes the median of each
// procedure with enough admissions, and flags the month's admissions above k times it.
void permanencias(db::Session& s, const reports::Selection& sel, const Opcoes& op, Leitor& leitor,
                  std::vector<Alerta>& out, Resultado& r) {
    // Every admission loaded, with its stay by the day-count rule of the incoming databases: the
    // distribution of stays per principal procedure, and the month's admissions of the selection.
    db::Params params{{"pCMPT", sel.cmpt}};
    const std::string w = condicoes(sel, "A", params);
    auto rs = s.query(sqlPermanencias(w), params);
    std::unordered_map<std::string, std::map<int, std::int64_t>> estadias;  // procedure -> stay -> admissions
    struct DoMes {
        std::string procedimento, gestor;
        std::int64_t seq;
        int dias;
    };
    std::vector<DoMes> doMes;
    while (rs.next()) {
        const bool noMes = rs.integer(5) == 1;
        if (noMes) ++r.internacoesDoMes;
        const std::string entrada = rtrim(rs.text(1)), saida = rtrim(rs.text(2));
        // Admissions with invalid or reversed dates stay out of the medians; those of the month
        // are counted in semDatas.
        if (!shell::dataValida(entrada) || !shell::dataValida(saida) || saida < entrada) {
            if (noMes) ++r.semDatas;
            continue;
        }
        std::string procedimento = rtrim(rs.text(0));
        // The stay comes from schema::stayDays, given the exit date, the entry date and two
        // integer codes; a code that does not parse goes in as 0.
        const int d = schema::stayDays(saida, entrada, inteiro(rs.text(3)), inteiro(rs.text(4)));
        // estadias maps each procedure to stay in days and then to admission count, ordered by
        // stay, which the median walk relies on.
        ++estadias[procedimento][d];
        if (noMes) doMes.push_back({std::move(procedimento), rtrim(rs.text(6)), rs.integer(7), d});
    }
    rs.close();

    struct Mediana {
        double valor = 0;
        std::int64_t internacoes = 0;
    };
    std::unordered_map<std::string, Mediana> medianas;
    for (const auto& [procedimento, h] : estadias) {
        std::int64_t total = 0;
        for (const auto& [d, q] : h) total += q;
        // A procedure with fewer than op.minimoMediana admissions gets no median, and its
        // admissions get no alert.
        if (total < op.minimoMediana) continue;
        // The middle stay (odd count) or the mean of the two middle ones, read off the counts.
        const std::int64_t baixo = (total + 1) / 2, alto = total / 2 + 1;
        std::int64_t visto = 0;
        double vb = 0, va = 0;
        bool achouBaixo = false;
        for (const auto& [d, q] : h) {
            visto += q;
            if (!achouBaixo && visto >= baixo) vb = d, achouBaixo = true;
            if (visto >= alto) {
                va = d;
                break;
            }
        }
        medianas[procedimento] = {total % 2 == 1 ? vb : (vb + va) / 2, total};
    }
    for (const auto& m : doMes) {
        const auto it = medianas.find(m.procedimento);
        // An alert needs a stay strictly greater than op.k times the median.
        if (it == medianas.end() || !(m.dias > op.k * it->second.valor)) continue;
        Alerta al;
        al.tipo = Tipo::PermanenciaLonga;
        // The admission is read back by the month with its manager and sequence.
        al.internacoes.push_back(leitor.le({sel.cmpt, m.gestor, m.seq}));
        const Internacao& i = al.internacoes.front();
        al.gestor = i.gestor;
        al.cnes = i.cnes;
        al.hospital = i.hospital;
        al.descricao = "Permanência de " + dias(m.dias) + ", mais de " + shell::fmt::number(op.k, 1) +
                       " vezes a mediana do procedimento " + m.procedimento + " (" +
                       shell::fmt::number(it->second.valor, 1) + " dias em " + shell::fmt::integer(it->second.internacoes) +
                       " internações)";
        out.push_back(std::move(al));
    }
}

// ---------------------------------------------------------------------------------------------
// A hospital above its own history

// Per hospital of the selection (its conditions `w`) and month up to the month: approved admissions
// and the value of their procedure lines.
std::string sqlValores(const std::string& w) {
    // Only approved admissions (AH_SITUACAO '0') count. The left join keeps admissions without
    // procedure lines, and count(distinct) stops an admission with several lines from counting
    // more than once. Every group holds at least one admission, so the count is never zero.
    return "select A.AH_OE_GESTOR, A.AH_CNES, A.AH_CMPT, count(distinct A.AH_SEQ), sum(P.PA_VALOR) from TB_HAIH A left "
           "join TB_HPA P on P.PA_CMPT = A.AH_CMPT and P.PA_OE_GESTOR = A.AH_OE_GESTOR and P.PA_SEQ_PRINC = A.AH_SEQ "
           "where A.AH_CMPT <= :pCMPT and A.AH_SITUACAO = '0'" + w + " group by A.AH_OE_GESTOR, A.AH_CNES, A.AH_CMPT";
}

// The same per principal procedure: approved admissions.
std::string sqlProcedimentos(const std::string& w) {
    // Counts approved admissions per hospital, principal procedure and month, up to the month.
    return "select A.AH_OE_GESTOR, A.AH_CNES, A.AH_PROC_REALIZADO, A.AH_CMPT, count(*) from TB_HAIH A where A.AH_CMPT <= "
           ":pCMPT and A.AH_SITUACAO = '0'" + w + " group by A.AH_OE_GESTOR, A.AH_CNES, A.AH_PROC_REALIZADO, A.AH_CMPT";
}

// For each hospital with approved admissions in the month, compares its value per admission, and
// then the count of each principal procedure, against the range of its own earlier months.
void saltos(db::Session& s, const reports::Selection& sel, const Opcoes& op, Leitor& leitor, std::vector<Alerta>& out) {
    std::vector<std::string> anteriores;  // months loaded before the month
    {
        // The months come from TB_PR in order, so every history below lists months oldest first.
        auto rs = s.query("select PR_CMPT from TB_PR where PR_CMPT < :pCMPT order by PR_CMPT", {{"pCMPT", sel.cmpt}});
        while (rs.next()) anteriores.push_back(rtrim(rs.text(0)));
        rs.close();
    }
    using Hosp = std::pair<std::string, std::string>;  // manager, CNES
    struct Figuras {
        std::int64_t aprovadas = 0;
        shell::Money valor;
    };
    std::map<Hosp, std::map<std::string, Figuras>> porHospital;  // -> month -> figures
    {
        db::Params params{{"pCMPT", sel.cmpt}};
        const std::string w = condicoes(sel, "A", params);
        auto rs = s.query(sqlValores(w), params);
        while (rs.next()) {
            Figuras& f = porHospital[{rtrim(rs.text(0)), rtrim(rs.text(1))}][rtrim(rs.text(2))];
            f.aprovadas = rs.integer(3);
            f.valor = rs.isNull(4) ? shell::Money{} : shell::Money::fromDouble(rs.real(4));
        }
        rs.close();
    }
    std::map<Hosp, std::map<std::string, std::map<std::string, std::int64_t>>> porProcedimento;  // -> proc -> month -> n
    {
        db::Params params{{"pCMPT", sel.cmpt}};
        const std::string w = condicoes(sel, "A", params);
        auto rs = s.query(sqlProcedimentos(w), params);
        while (rs.next())
            porProcedimento[{rtrim(rs.text(0)), rtrim(rs.text(1))}][rtrim(rs.text(2))][rtrim(rs.text(3))] = rs.integer(4);
        rs.close();
    }

    // Describes a range from indicadores with the given number format, using the singular "mês"
    // for one month.
    auto faixaTexto = [](const indicadores::Faixa& f, auto formato) {
        return "mediana " + formato(f.mediana) + ", até " + formato(f.maximo) + " (" + shell::fmt::integer(f.meses) +
               (f.meses == 1 ? " mês)" : " meses)");
    };
    // Reads the month's approved admissions of the hospital, optionally of one procedure, highest
    // value first with nulls last, at most op.evidenciasSalto of them. outras counts those of the
    // total not shown.
    auto evidencias = [&](Alerta& al, const Hosp& h, const std::string* procedimento, std::int64_t total) {
        db::Params params{{"c", sel.cmpt}, {"g", h.first}, {"h", h.second}};
        std::string sql = "select first " + std::to_string(op.evidenciasSalto) + " " + colunasDaInternacao() +
                          " from TB_HAIH A where A.AH_CMPT = :c and A.AH_OE_GESTOR = :g and A.AH_CNES = :h and "
                          "A.AH_SITUACAO = '0'";
        if (procedimento) {
            sql += " and A.AH_PROC_REALIZADO = :p";
            params.emplace_back("p", *procedimento);
        }
        sql += " order by 10 desc nulls last, A.AH_SEQ";
        auto rs = s.query(sql, params);
        while (rs.next()) al.internacoes.push_back(leitor.de(rs));
        rs.close();
        al.outras = total - static_cast<std::int64_t>(al.internacoes.size());
    };

    for (const auto& [h, meses] : porHospital) {
        const auto atual = meses.find(sel.cmpt);
        // A hospital with no approved admission in the month gives no alert.
        if (atual == meses.end()) continue;
        // The months before in which the hospital had approved admissions.
        std::vector<std::string> historia;
        for (const auto& m : anteriores)
            if (meses.count(m)) historia.push_back(m);
        const std::string nome = leitor.hospital(h.first, h.second, sel.cmpt);
        auto novo = [&](std::string descricao) {
            Alerta al;
            al.tipo = Tipo::Salto;
            al.gestor = h.first;
            al.cnes = h.second;
            al.hospital = nome;
            al.descricao = std::move(descricao);
            return al;
        };

        // Value per approved admission.
        {
            std::vector<double> valores;
            for (const auto& m : historia) {
                const Figuras& f = meses.at(m);
                // Each month of the history has at least one approved admission, so the division
                // is defined.
                valores.push_back(f.valor.toDouble() / static_cast<double>(f.aprovadas));
            }
            const Figuras& f = atual->second;
            const double valor = f.valor.toDouble() / static_cast<double>(f.aprovadas);
            const auto faixa = indicadores::faixaDaHistoria(valores, op.regra);
            // faixaDaHistoria and marca decide the range and the mark under op.regra; only Acima
            // gives an alert.
            if (indicadores::marca(valor, f.aprovadas, faixa, op.regra) == indicadores::Marca::Acima) {
                Alerta al = novo("Valor por internação de " + shell::fmt::money(valor) + " (" +
                                 shell::fmt::integer(f.aprovadas) + " internações aprovadas) acima do histórico do hospital: " +
                                 faixaTexto(faixa, [](double v) { return shell::fmt::money(v); }));
                evidencias(al, h, nullptr, f.aprovadas);
                out.push_back(std::move(al));
            }
        }
        // Count of each principal procedure.
        const auto pp = porProcedimento.find(h);
        if (pp == porProcedimento.end()) continue;
        for (const auto& [procedimento, porMes] : pp->second) {
            const auto noMes = porMes.find(sel.cmpt);
            if (noMes == porMes.end()) continue;
            std::vector<double> contagens;
            for (const auto& m : historia) {
                const auto it = porMes.find(m);
                // A procedure absent in a month of the hospital's history counts as zero there, so
                // a procedure new to the hospital is compared against zeros.
                contagens.push_back(it == porMes.end() ? 0.0 : static_cast<double>(it->second));
            }
            const auto faixa = indicadores::faixaDaHistoria(contagens, op.regra);
            const std::int64_t n = noMes->second;
            // The count serves both as the value and as the number of admissions behind it.
            if (indicadores::marca(static_cast<double>(n), n, faixa, op.regra) != indicadores::Marca::Acima) continue;
            Alerta al = novo("Procedimento " + procedimento + " em " + shell::fmt::integer(n) +
                             " internações aprovadas, acima do histórico do hospital: " +
                             faixaTexto(faixa, [](double v) { return shell::fmt::number(v, 1); }));
            evidencias(al, h, &procedimento, n);
            out.push_back(std::move(al));
        }
    }
}

} // namespace

// Gives the display text of each type; a value outside the enum gives the empty text.
const char* nomeDoTipo(Tipo t) {
    switch (t) {
    case Tipo::Sobreposicao: return "Sobreposição de internações";
    case Tipo::AihDuplicada: return "AIH duplicada";
    case Tipo::PermanenciaLonga: return "Permanência longa";
    case Tipo::Salto: return "Salto sobre o histórico";
    }
    return "";
}

// Words are split on spaces and dots and upper-cased, and particles are dropped. Each remaining
// word gives its first UTF-8 character and a dot: "Maria da Silva" gives "M.S.".
std::string iniciais(const std::string& nome) {
    static const std::set<std::string> kParticulas = {"DA", "DE", "DI", "DO", "DU", "DAS", "DOS", "E"};
    std::string out;
    std::size_t i = 0;
    const std::string maiusculo = util::upperCase(nome);
    while (i < maiusculo.size()) {
        while (i < maiusculo.size() && (maiusculo[i] == ' ' || maiusculo[i] == '.')) ++i;
        const std::size_t inicio = i;
        while (i < maiusculo.size() && maiusculo[i] != ' ' && maiusculo[i] != '.') ++i;
        // Reached only when separators ran to the end of the text.
        if (i == inicio) break;
        const std::string palavra = maiusculo.substr(inicio, i - inicio);
        if (kParticulas.count(palavra)) continue;
        const util::Utf8Char c = util::decodeUtf8(palavra, 0);
        out += palavra.substr(0, c.bytes) + ".";
    }
    return out;
}

// Builds each detector's query with the selection's conditions, in the same way and order as the
// detectors, with each parameter read as its text.
std::vector<Instrucao> instrucoes(const reports::Selection& sel) {
    std::vector<Instrucao> out;
    auto mais = [&](std::string nome, auto sql) {
        db::Params params{{"pCMPT", sel.cmpt}};
        const std::string w = condicoes(sel, "A", params);
        Instrucao i{std::move(nome), sql(w), {}};
        for (const auto& [k, v] : params) i.params.emplace_back(k, std::get<std::string>(v));
        out.push_back(std::move(i));
    };
    for (const auto& c : sqlSobreposicoes())
        mais(std::string("sobreposições por ") + c.nome, [&](const std::string& w) { return c.sql + w; });
    mais("AIHs duplicadas", [](const std::string& w) { return sqlDuplicadas() + w; });
    mais("permanências", sqlPermanencias);
    mais("valores por hospital", sqlValores);
    mais("procedimentos por hospital", sqlProcedimentos);
    return out;
}

Resultado leAlertas(db::Session& session, const reports::Selection& sel, const Opcoes& opcoes) {
    Resultado r;
    r.cmpt = sel.cmpt;
    r.opcoes = opcoes;
    {
        auto rs = session.query("select count(*) from TB_PR where PR_CMPT = :pCMPT", {{"pCMPT", sel.cmpt}});
        const bool carregado = rs.next() && rs.integer(0) > 0;
        rs.close();
        if (!carregado) {
            // The commit ends the transaction of the count before the refusal is raised.
            session.commit();
            throw Error("Competência não processada: " + mesAno(sel.cmpt) + ".");
        }
    }
    // One Leitor serves every detector, so hospital names and the statement by key are shared. The
    // detectors run in this fixed order and append to the same list.
    Leitor leitor(session);
    r.selecao = painel::textoDaSelecao(leitor.lookups(), sel, sel.cmpt);
    sobreposicoes(session, sel, leitor, r.alertas);
    duplicadas(session, sel, leitor, r.alertas);
    permanencias(session, sel, opcoes, leitor, r.alertas, r);
    saltos(session, sel, opcoes, leitor, r.alertas);
    // Everything is read before the commit, so the sort needs no database.
    session.commit();
    // The stable sort groups alerts by type, manager and hospital, and keeps each detector's own
    // order within a group.
    std::stable_sort(r.alertas.begin(), r.alertas.end(), [](const Alerta& a, const Alerta& b) {
        return std::tie(a.tipo, a.gestor, a.cnes) < std::tie(b.tipo, b.gestor, b.cnes);
    });
    return r;
}

} // namespace zav::alertas
