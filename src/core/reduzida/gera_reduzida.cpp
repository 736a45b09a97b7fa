/*
 * Writes the REDUZIDA table, and the SP table when asked, for one manager and month from the
 * admissions and their lines. GeraReduzida::run creates the tables, counts the approved admissions
 * for the progress bar and hands the open tables to a Generation. Generation::run reads the
 * month's hospitals (and, for SP, the invoices and the state's letters) into maps. It then walks
 * the approved admissions in sequence order while one forward-only cursor over the lines, in the
 * same order, is merged with them. Per-admission fields are reset for each admission and filled
 * while its lines are consumed; only then is its REDUZIDA record built.
 */
#include "reduzida/gera_reduzida.hpp"

#include "db/statement.hpp"
#include "schema/idade_obito.hpp"
#include "shell/dates.hpp"
#include "shell/lookups.hpp"
#include "shell/money.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <utility>

namespace zav::reduzida {

namespace {

// The month is read in one pass: the approved admissions in the order of their sequence, the
// lines of all of the manager's admissions of the month in the same order (merged with them),
// the hospitals valid in the month and, for SP, the material invoices, each in one statement.
// The admissions' columns the files use, in the order of AhCols.
constexpr const char* kColunasAdmissao[] = {
    "AH_OE_GESTOR", "AH_CMPT", "AH_ESPECIALIDADE", "AH_NUM_AIH", "AH_IDENT", "AH_PACIENTE_LOGR_CEP",
    "AH_PACIENTE_LOGR_MUNICIPIO", "AH_PACIENTE_DT_NASCIMENTO", "AH_PACIENTE_SEXO", "AH_DIARIAS_UTI", "AH_DIARIAS_UI",
    "AH_DIARIAS", "AH_PROC_SOLICITADO", "AH_PROC_REALIZADO", "AH_DT_INTERNACAO", "AH_DT_SAIDA", "AH_DIAG_PRI",
    "AH_DIAG_SEC", "AH_MOT_SAIDA", "AH_MUN_HOSP", "AH_PACIENTE_NACIONALIDADE", "AH_CAR_INTERNACAO",
    "AH_ST_DUPLICIDADE", "AH_LAQVAS_QTD_FILHOS", "AH_LAQVAS_GRAU_INSTRUC", "AH_LAQVAS_CID_INDICACAO",
    "AH_LAQVAS_MET_CONTRACEP1", "AH_LAQVAS_MET_CONTRACEP2", "AH_LAQVAS_GESTACAO_RISCO", "AH_PARTO_NUM_PRENATAL",
    "AH_SEQ_AIH5", "AH_ACDTRAB_CBOR", "AH_ACDTRAB_CNAER", "AH_ACDTRAB_VINC_PREV", "AH_COD_SOL_LIB", "AH_GESTOR_DOC",
    "AH_CNES", "AH_DIAG_COMP", "AH_DIAG_OBITO", "AH_COMPLEXIDADE", "AH_FINANCIAMENTO", "AH_TIPO_FAEC", "AH_CONTRATO",
    "AH_PACIENTE_RACA_COR", "AH_SEQ"};

// The select list is kColunasAdmissao joined with ", ". The where clause matches
// kSqlContaAdmissoes, so the progress total equals the rows read. "order by ah_seq" is what the
// merge in Generation::run depends on.
std::string sqlAdmissoes() {
    std::string cols;
    for (const char* c : kColunasAdmissao) cols += (cols.empty() ? "" : ", ") + std::string(c);
    return "select " + cols +
           " from tb_haih where ah_situacao = '0' and ah_cmpt = :pCMPT and ah_oe_gestor = :pgestor order by ah_seq";
}
// Same filter as sqlAdmissoes; GeraReduzida::run uses this count only as the progress total.
constexpr const char* kSqlContaAdmissoes =
    "select count(*) from tb_haih where ah_situacao = '0'  and ah_cmpt = :pCMPT and ah_oe_gestor = :pgestor";
// A hospital counts when the month lies between its start and end months; readHospitals binds both
// :pcmpt and :pCMPT to the same month.
constexpr const char* kSqlHospitais =
    "select ha_cnes, ha_cnpj, ha_cnpj_mantenedora, ha_nat_org from tb_ha where ha_oe_gestor = :pgestor and "
    "ha_cmpt_ini <= :pcmpt and ha_cmpt_fim >= :pCMPT";
// Not restricted to approved admissions, so lines of other admissions come through and are skipped
// by the merge. The order by pa_seq_princ, then pa_indx, must stay in step with the admissions'
// ah_seq order.
constexpr const char* kSqlLinhas =
    "select pa_seq_princ, pa_num_aih, pa_procedimento, pa_valor, pa_procedimento_qtd, pa_oe_gestor, pa_cmpt, "
    "pa_cnes, pa_credito_doc, pa_ponto_qtd, pa_indx, pa_ind_tipo_valor from tb_hpa where pa_oe_gestor = :pgestor "
    "and pa_cmpt = :pCMPT order by pa_seq_princ, pa_indx";
// No order is needed: readInvoices keys every row and keeps the first one it meets per key.
constexpr const char* kSqlOpm =
    "select opm_seq_princ, opm_linha, opm_nota_fiscal from tb_hopm where opm_oe_gestor = :pgestor and "
    "opm_cmpt = :pcmpt";

// Fourteen zeros stand for a hospital's CGC and maintainer CNPJ when no valid hospital row
// matches.
const std::string kZeros14 = "00000000000000";

// Intensive-care procedure codes and their marks.
constexpr std::array<std::pair<const char*, const char*>, 11> kMarcasUti = {{
    {"0503040045", "99"}, {"0802010075", "79"}, {"0802010083", "75"}, {"0802010091", "76"},
    {"0802010105", "74"}, {"0802010113", "83"}, {"0802010121", "81"}, {"0802010130", "82"},
    {"0802010148", "77"}, {"0802010156", "78"}, {"0802010164", "80"},
}};
// Companion-day procedure codes.
constexpr std::array<const char*, 5> kDiariasAcompanhante = {"0802010016", "0802010024", "0802010032", "0802010040",
                                                             "0802010059"};

using util::rtrim;

// Characters pos..pos+len-1 (from 1) of s, as many as it has.
std::string sub(const std::string& s, std::size_t pos, std::size_t len) {
    // A pos of 0 or past the end gives the empty text; substr shortens len at the end. Example:
    // sub("202401", 5, 2) is "01", and sub("AB", 3, 1) is "" because 3 > 2.
    if (pos < 1 || pos > s.size()) return {};
    return s.substr(pos - 1, len);
}

// Money amount as the pattern 0.00 with "." before the decimals.
std::string dec2(shell::Money m) {
    // Formats from whole cents, with the sign written apart so amounts under one unit keep it:
    // -1234 cents gives "-12.34" and 5 cents gives "0.05".
    const std::int64_t c = m.cents();
    const std::int64_t a = c < 0 ? -c : c;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", c < 0 ? "-" : "", static_cast<long long>(a / 100),
                  static_cast<long long>(a % 100));
    return buf;
}

// The procedure code as a number; nullopt when it is not one.
std::optional<long long> asNumber(const std::string& s) {
    const std::string t = rtrim(s);
    // Only trailing blanks are trimmed, so a leading blank or sign gives nullopt. Eighteen digits
    // at most keeps v*10 inside long long. Example: "0202031110" gives 202031110, which is why the
    // VDRL test compares numbers.
    if (t.empty() || t.size() > 18) return std::nullopt;
    long long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Exact text match; returns nullptr when the code is not in kMarcasUti. Callers pass rtrimmed
// codes, so trailing blanks do not stop a match.
const char* marcaUti(const std::string& proc) {
    for (const auto& [code, mark] : kMarcasUti)
        if (proc == code) return mark;
    return nullptr;
}

// Exact text match against the five companion-day codes.
bool diariaAcompanhante(const std::string& proc) {
    return std::any_of(kDiariasAcompanhante.begin(), kDiariasAcompanhante.end(), [&](const char* c) { return proc == c; });
}

// Local time as "HH:MM"; the 8-byte buffer holds those five characters and the terminator.
std::string horaMinutoLocal() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
    return buf;
}

// Column positions of a result, looked up once.
class Columns {
public:
    // Keeps a reference, so a Columns must not outlive the result set it reads.
    explicit Columns(const db::ResultSet& rs) : rs_(rs) {}
    int operator()(const char* name) const {
        const int i = rs_.find(name);
        // A column the statement lacks stops the generation at its first admission, before any
        // record of it is written.
        if (i < 0) throw Error(std::string("Coluna ausente: ") + name);
        return i;
    }

private:
    const db::ResultSet& rs_;
};

// A column's value as text without trailing blanks; null gives the empty text.
std::string val(const db::ResultSet& rs, int i) { return rs.isNull(i) ? std::string() : rtrim(rs.text(i)); }

// Positions of the lines statement's columns (kSqlLinhas).
enum Pa { kSeqPrinc, kNumAih, kProc, kValor, kQtd, kGestor, kCmpt, kCnes, kCreditoDoc, kPontos, kIndx, kTipoValor };

// The defaults are the values written for an admission whose CNES has no valid hospital row.
struct Hospital {
    std::string cgc = kZeros14, cnpjMant = kZeros14, natureza = "00";
};

// One generation.
class Generation {
public:
    // Keeps references: the transaction and the request must outlive the Generation.
    Generation(db::Transaction& tr, const ReduzidaRequest& rq) : tr_(tr), rq_(rq) {}

    // Optional; called only when set, with the progress line every 1000 admissions read.
    std::function<void(const std::string&)> log;
    // Optional; when set it is checked for cancelling and advanced once per admission.
    Progress* progress = nullptr;
    // Must be set before run, since writeReduzida dereferences it; a null sp means no SP records
    // are written.
    DbfTable* reduzida = nullptr;
    DbfTable* sp = nullptr;
    // Counts of admissions read (lidos), REDUZIDA records written (gravados) and SP lines written
    // (linhasSP).
    ReduzidaResult result;

    void run();

private:
    void readHospitals();
    void readInvoices();
    void writeSp(const db::ResultSet& ah, const db::ResultSet& pa);
    void writeReduzida(const db::ResultSet& ah, const Hospital& h);

    db::Transaction& tr_;
    const ReduzidaRequest& rq_;

    // Column positions.
    struct AhCols {
        int gestor, cmpt, espec, numAih, ident, cep, munRes, nasc, sexo, diariasUti, diariasUi, diarias, procSol,
            procRea, dtInt, dtSai, diagPri, diagSec, motSaida, munHosp, nacional, carInt, duplic, filhos, instru,
            cidInd, contra1, contra2, gestRisco, preNatal, seqAih5, cbor, cnaer, vincPrev, codSolLib, gestorDoc, cnes,
            diagComp, diagObito, complex, financ, faec, contrato, racaCor, seq;
    };
    // Filled from the first admission row; writeSp and writeReduzida dereference it, so they may
    // only run after that.
    std::optional<AhCols> ah_;

    // Hospitals valid in the month (the first row of a CNES counts) and material invoices by
    // admission and line (the first row counts).
    std::map<std::string, Hospital> hospitals_;
    // Key: the admission's sequence and the line number as trimmed text. Value: characters 13..20
    // of the invoice text.
    std::map<std::pair<std::int64_t, std::string>, std::string> invoices_;

    // Per admission.
    shell::Money total_, totalUti_;
    // Kept as doubles and turned into Money once in writeReduzida, so VAL_SH and VAL_SP round the
    // sum, while total_ adds each line already as Money.
    double somaSh_ = 0, somaSp_ = 0;  // the engine's sums of the value types, added as it adds them
    // Set when a line of that type had a value; without one the field gets 0.00 and
    // somaSh_/somaSp_ is not converted.
    bool temSh_ = false, temSp_ = false;
    std::int64_t acompanhante_ = 0;
    // "00" when no intensive-care line matched; when several match, the last line's mark is kept.
    const char* marcaUti_ = "00";
    bool vdrl_ = false;
    schema::Idade idade_;
    int permanencia_ = 0;

    // The state's letters for SP_UF, looked up once in run when SP is written.
    std::string spUf_;
    // One buffer reused for both tables; each writer reassigns it to its table's length before
    // filling it.
    std::string record_;
};

// The CNES key is the untrimmed text (null gives ""), the same form run uses for the lookup; only
// the first row for each CNES is kept.
void Generation::readHospitals() {
    db::Statement st(tr_, kSqlHospitais);
    st.set("pgestor", rq_.gestor).set("pcmpt", rq_.cmpt).set("pCMPT", rq_.cmpt);
    auto rs = st.open();
    while (rs.next()) {
        const std::string cnes = rs.isNull(0) ? std::string() : rs.text(0);
        if (hospitals_.count(cnes)) continue;
        hospitals_[cnes] = Hospital{val(rs, 1), val(rs, 2), val(rs, 3)};
    }
    rs.close();
}

// Rows without an admission sequence are skipped; a null line number becomes "". The first row for
// each key wins.
void Generation::readInvoices() {
    db::Statement st(tr_, kSqlOpm);
    st.set("pgestor", rq_.gestor).set("pcmpt", rq_.cmpt);
    auto rs = st.open();
    while (rs.next()) {
        if (rs.isNull(0)) continue;
        const auto key = std::make_pair(rs.integer(0), rs.isNull(1) ? std::string() : rtrim(rs.text(1)));
        if (invoices_.count(key)) continue;
        // Invoice texts shorter than 13 characters give the empty text; shorter than 20 give fewer
        // characters.
        invoices_[key] = sub(rs.isNull(2) ? std::string() : rs.text(2), 13, 8);
    }
    rs.close();
}

void Generation::run() {
    // The maps are complete before the admissions cursor is opened, since each admission looks its
    // hospital up at once.
    readHospitals();
    if (sp) {
        readInvoices();
        // Characters 2..3 of the manager code as a number; text that is not a number passes 0.
        spUf_ = shell::Lookups(tr_).Pega_sigla_uf(static_cast<int>(asNumber(sub(rq_.gestor, 2, 2)).value_or(0)));
    }
    db::Statement stAdm(tr_, sqlAdmissoes()), stPa(tr_, kSqlLinhas);
    stAdm.set("pCMPT", rq_.cmpt).set("pgestor", rq_.gestor);
    stPa.set("pgestor", rq_.gestor).set("pCMPT", rq_.cmpt);
    // Both cursors stay open together for the merge below; the lines cursor is never rewound.
    auto ah = stAdm.open();
    auto pa = stPa.open();
    // haveLine tells whether pa stands on a line not yet consumed; both loops below advance it.
    bool haveLine = pa.next();
    const Hospital semCadastro;
    while (ah.next()) {
        // Column positions are looked up by name once, on the first row, and reused for every
        // later admission.
        if (!ah_) {
            const Columns c(ah);
            ah_ = AhCols{c("AH_OE_GESTOR"), c("AH_CMPT"), c("AH_ESPECIALIDADE"), c("AH_NUM_AIH"), c("AH_IDENT"),
                         c("AH_PACIENTE_LOGR_CEP"), c("AH_PACIENTE_LOGR_MUNICIPIO"), c("AH_PACIENTE_DT_NASCIMENTO"),
                         c("AH_PACIENTE_SEXO"), c("AH_DIARIAS_UTI"), c("AH_DIARIAS_UI"), c("AH_DIARIAS"),
                         c("AH_PROC_SOLICITADO"), c("AH_PROC_REALIZADO"), c("AH_DT_INTERNACAO"), c("AH_DT_SAIDA"),
                         c("AH_DIAG_PRI"), c("AH_DIAG_SEC"), c("AH_MOT_SAIDA"), c("AH_MUN_HOSP"),
                         c("AH_PACIENTE_NACIONALIDADE"), c("AH_CAR_INTERNACAO"), c("AH_ST_DUPLICIDADE"),
                         c("AH_LAQVAS_QTD_FILHOS"), c("AH_LAQVAS_GRAU_INSTRUC"), c("AH_LAQVAS_CID_INDICACAO"),
                         c("AH_LAQVAS_MET_CONTRACEP1"), c("AH_LAQVAS_MET_CONTRACEP2"), c("AH_LAQVAS_GESTACAO_RISCO"),
                         c("AH_PARTO_NUM_PRENATAL"), c("AH_SEQ_AIH5"), c("AH_ACDTRAB_CBOR"), c("AH_ACDTRAB_CNAER"),
                         c("AH_ACDTRAB_VINC_PREV"), c("AH_COD_SOL_LIB"), c("AH_GESTOR_DOC"), c("AH_CNES"),
                         c("AH_DIAG_COMP"), c("AH_DIAG_OBITO"), c("AH_COMPLEXIDADE"), c("AH_FINANCIAMENTO"),
                         c("AH_TIPO_FAEC"), c("AH_CONTRATO"), c("AH_PACIENTE_RACA_COR"), c("AH_SEQ")};
        }
        const AhCols& a = *ah_;
        // Checked before each admission; the Error leaves run with the tables unclosed.
        if (progress && progress->cancelled()) throw Error("Geração cancelada.");
        ++result.lidos;

        // Per-admission state must be cleared here, or values from the previous admission would
        // leak into this one's records.
        total_ = totalUti_ = shell::Money();
        somaSh_ = somaSp_ = 0;
        temSh_ = temSp_ = false;
        acompanhante_ = 0;
        vdrl_ = false;
        marcaUti_ = "00";

        // Untrimmed AH_CNES text, to match the keys readHospitals stores.
        const auto h = hospitals_.find(ah.isNull(a.cnes) ? std::string() : ah.text(a.cnes));
        const Hospital& hospital = h == hospitals_.end() ? semCadastro : h->second;

        const std::int64_t seq = ah.integer(a.seq);
        // The first 13 characters, trimmed, to compare with the trimmed PA_NUM_AIH of each line.
        const std::string numAih = rtrim(sub(ah.isNull(a.numAih) ? std::string() : ah.text(a.numAih), 1, 13));
        // Lines of admissions that are not approved (or of none) come before or between.
        while (haveLine && (pa.isNull(kSeqPrinc) || pa.integer(kSeqPrinc) < seq)) haveLine = pa.next();
        while (haveLine && !pa.isNull(kSeqPrinc) && pa.integer(kSeqPrinc) == seq) {
            // Every line of the admission's sequence counts in the sums by value type; the rest
            // only for lines of the admission's own number.
            if (!pa.isNull(kValor)) {
                const std::string tipo = val(pa, kTipoValor);
                // Types other than "1" and "2" enter neither sum, but such lines still add to
                // total_ when their number matches.
                if (tipo == "1") somaSh_ += pa.real(kValor), temSh_ = true;
                else if (tipo == "2") somaSp_ += pa.real(kValor), temSp_ = true;
            }
            // Lines with the sequence but another AIH number feed only the SH/SP sums: no SP
            // record, total, UTI mark, VDRL flag or companion days.
            if (val(pa, kNumAih) == numAih) {
                const std::string proc = val(pa, kProc);
                const auto procNum = asNumber(proc);
                // Compared as numbers, so a leading zero in the stored code does not matter.
                if (procNum && (*procNum == 202031110 || *procNum == 202031179)) vdrl_ = true;
                // Written before the total is known, so SP lines are written even for an admission
                // whose total ends at zero and gets no REDUZIDA record.
                if (sp) writeSp(ah, pa);
                // A null value counts as zero in the totals.
                const shell::Money valor = pa.isNull(kValor) ? shell::Money() : shell::Money::fromDouble(pa.real(kValor));
                total_ += valor;
                if (const char* mark = marcaUti(proc)) {
                    totalUti_ += valor;
                    marcaUti_ = mark;
                }
                if (diariaAcompanhante(proc)) acompanhante_ += pa.integer(kQtd);
            }
            haveLine = pa.next();
        }

        const std::string dtInt = val(ah, a.dtInt);
        // Age at admission, from the admission and birth dates; its unit and number fill COD_IDADE
        // and IDADE.
        idade_ = schema::idadeNaInternacao(dtInt, val(ah, a.nasc));
        // The identifier is passed untrimmed; calculaPermanencia reads only its second character.
        permanencia_ = calculaPermanencia(ah.isNull(a.ident) ? std::string() : ah.text(a.ident), dtInt, val(ah, a.dtSai));

        // Only a positive total writes a record; lidos counts every admission. The progress line
        // is logged only here, so reaching a multiple of 1000 on an admission that is not written
        // logs nothing.
        if (total_ > shell::Money()) {
            writeReduzida(ah, hospital);
            ++result.gravados;
            if (result.lidos % 1000 == 0 && log) log(kLogLidas + std::to_string(result.lidos));
        }
        // Advances for every admission read, written or not, in line with the count that started
        // the progress.
        if (progress) progress->advance(1);
    }
    // Reached only when the loop ends normally; an exception leaves the cursors to whatever their
    // destructors do.
    pa.close();
    ah.close();
}

void Generation::writeSp(const db::ResultSet& ah, const db::ResultSet& pa) {
    const AhCols& a = *ah_;
    const std::string proc = val(pa, kProc);
    std::string nf;
    // Only procedures beginning "0702" look for a material invoice.
    if (proc.rfind("0702", 0) == 0) {
        // The line index is padded to three digits: 7 becomes "007"; 1234 stays four long and the
        // next test skips it.
        std::string linha = std::to_string(pa.integer(kIndx));
        if (linha.size() < 3) linha.insert(0, 3 - linha.size(), '0');
        // OPM_LINHA holds three characters: a longer line number cannot have material.
        if (linha.size() <= 3)
            if (const auto it = invoices_.find({pa.integer(kSeqPrinc), linha}); it != invoices_.end()) nf = it->second;
    }

    const std::string munHosp = val(ah, a.munHosp);
    const std::string munPac = val(ah, a.munRes);
    // Municipalities are compared as whole texts; the state test compares their first two
    // characters and only runs when they differ.
    const bool difMun = munHosp != munPac;
    const bool difUf = difMun && sub(munHosp, 1, 2) != sub(munPac, 1, 2);
    // Twenty-five values in spFields order; an empty text leaves the field blank.
    const std::string values[25] = {
        sub(val(pa, kGestor), 1, 6),
        spUf_,
        sub(val(pa, kCmpt), 1, 4),
        sub(val(pa, kCmpt), 5, 2),
        val(pa, kCnes),
        val(pa, kNumAih),
        val(ah, a.procRea),
        val(ah, a.dtInt),
        val(ah, a.dtSai),
        "",
        "",
        sub(pa.isNull(kCreditoDoc) ? std::string() : pa.text(kCreditoDoc), 2, 14),
        proc,
        "",
        val(pa, kQtd),
        val(pa, kPontos),
        rtrim(nf),
        dec2(pa.isNull(kValor) ? shell::Money() : shell::Money::fromDouble(pa.real(kValor))),
        munHosp,
        munPac,
        difUf ? "1" : "0",
        difMun ? "1" : "0",
        val(ah, a.complex),
        val(ah, a.financ),
        val(ah, a.faec),
    };
    // The whole record is blanked, then fields 1..25 are set by position, so values and spFields
    // must keep the same order.
    record_.assign(sp->recordLength, ' ');
    for (std::size_t k = 0; k < 25; ++k) SetFieldDBF(*sp, k + 1, values[k], record_);
    // AppendDBF failures are not wrapped here and leave as DbfError.
    AppendDBF(*sp, record_);
    ++result.linhasSP;
}

void Generation::writeReduzida(const db::ResultSet& ah, const Hospital& hospital) {
    // The doubles are turned into Money once, on the whole sum.
    const shell::Money sh = temSh_ ? shell::Money::fromDouble(somaSh_) : shell::Money();
    const shell::Money spv = temSp_ ? shell::Money::fromDouble(somaSp_) : shell::Money();
    // Only building and filling the record is wrapped into GenerationError; AppendDBF below sits
    // outside the try, so its DbfError leaves unchanged.
    try {
        const AhCols& a = *ah_;
        auto v = [&](int i) { return val(ah, i); };
        // Kept untrimmed: UF_ZI takes its characters 2..7, and GESTAO is "2" only when it starts
        // with "E".
        const std::string gestor = ah.isNull(a.gestor) ? std::string() : ah.text(a.gestor);
        const std::string cmpt = v(a.cmpt);
        const std::string ident = ah.isNull(a.ident) ? std::string() : ah.text(a.ident);
        const std::string motSaida = v(a.motSaida);
        const std::string zero = "0.00";
        // Eighty-three values in reduzidaFields order, each named by its comment. SEXO is "1" only
        // for "M", and "3" for anything else, empty included.
        const std::string values[83] = {
            sub(gestor, 2, 6),                                  // UF_ZI
            sub(cmpt, 1, 4),                                    // ANO_CMPT
            sub(cmpt, 5, 2),                                    // MES_CMPT
            v(a.espec),                                         // ESPEC
            hospital.cgc,                                       // CGC_HOSP
            v(a.numAih),                                        // N_AIH
            sub(ident, 2, 1),                                   // IDENT
            v(a.cep),                                           // CEP
            v(a.munRes),                                        // MUNIC_RES
            v(a.nasc),                                          // NASC
            v(a.sexo) == "M" ? "1" : "3",                       // SEXO
            "", "", "",                                         // UTI_MES_IN, _AN, _AL
            v(a.diariasUti),                                    // UTI_MES_TO
            marcaUti_,                                          // MARCA_UTI
            "", "", "",                                         // UTI_INT_IN, _AN, _AL
            v(a.diariasUi),                                     // UTI_INT_TO
            std::to_string(acompanhante_),                      // DIAR_ACOM
            v(a.diarias),                                       // QT_RIARIAS
            v(a.procSol),                                       // PROC_SOLIC
            v(a.procRea),                                       // PROC_REA
            dec2(sh),                                           // VAL_SH
            dec2(spv),                                          // VAL_SP
            zero, zero, zero, zero, zero, zero, zero, zero, zero,  // VAL_SADT .. VAL_PED1AC
            dec2(total_),                                       // VAL_TOT
            dec2(totalUti_),                                    // VAL_UTI
            zero,                                               // US_TOT
            v(a.dtInt),                                         // DT_INTER
            v(a.dtSai),                                         // DT_SAIDA
            v(a.diagPri),                                       // DIAG_PRINC
            v(a.diagSec),                                       // DIAG_SECUN
            motSaida,                                           // COBRANCA
            hospital.natureza,                                  // NATUREZA
            gestor.rfind("E", 0) == 0 ? "2" : "1",              // GESTAO
            "",                                                 // RUBRICA
            vdrl_ ? "1" : "0",                                  // IND_VDRL
            v(a.munHosp),                                       // MUNIC_MOV
            std::string(1, idade_.unidade),                     // COD_IDADE
            std::to_string(idade_.idade),                       // IDADE
            std::to_string(permanencia_),                       // DIAS_PERM
            schema::saidaPorObito(motSaida) ? "1" : "0",         // MORTE
            sub(v(a.nacional), 1, 2),                           // NACIONAL
            "",                                                 // NUM_PROC
            v(a.carInt),                                        // CAR_INT
            "",                                                 // TOT_PT_SP
            "",                                                 // CPF_AUT
            v(a.duplic),                                        // HOMONIMO
            v(a.filhos),                                        // NUM_FILHOS
            v(a.instru),                                        // INSTRU
            v(a.cidInd),                                        // CID_NOTIF
            v(a.contra1),                                       // CONTRACEP1
            v(a.contra2),                                       // CONTRACEP2
            v(a.gestRisco),                                     // GESTRISCO
            sub(v(a.preNatal), 1, 10),                          // INSC_PN
            v(a.seqAih5),                                       // SEQ_AIH5
            v(a.cbor),                                          // CBOR
            v(a.cnaer),                                         // CNAER
            v(a.vincPrev),                                      // VINCPREV
            v(a.codSolLib),                                     // GESTOR_COD
            "0",                                                // GESTOR_TP
            sub(ah.isNull(a.gestorDoc) ? std::string() : ah.text(a.gestorDoc), 4, 11),  // GESTOR_CPF
            "",                                                 // GESTOR_DT
            v(a.cnes),                                          // CNES
            hospital.cnpjMant,                                  // CNPJ_MANT
            "",                                                 // INFEHOSP
            v(a.diagComp),                                      // CID_ASSO
            v(a.diagObito),                                     // CID_MORTE
            v(a.complex),                                       // COMPLEX
            v(a.financ),                                        // FINANC
            v(a.faec),                                          // FAEC_TP
            v(a.contrato),                                      // REGCT
            v(a.racaCor),                                       // RACA_COR
        };
        // Blanked to the table's length, then fields 1..83 are set by position.
        record_.assign(reduzida->recordLength, ' ');
        for (std::size_t k = 0; k < 83; ++k) SetFieldDBF(*reduzida, k + 1, values[k], record_);
    } catch (const std::exception& e) {
        throw GenerationError(kProblemasGravacao, e.what());
    }
    AppendDBF(*reduzida, record_);
}

} // namespace

// Question shown before existing export files are replaced.
std::string perguntaSubstituir(const std::string& path) {
    return "O arquivo \"" + path + "\" já existe. Deseja substituí-lo?";
}

// Log lines begin with "HH:MM" and two blanks, seven characters; the rest must equal one of the
// three marker texts exactly.
bool isBoldLogLine(const std::string& line) {
    if (line.size() < 7) return false;
    const std::string text = line.substr(7);
    return text == kLogIniciando || text == kLogFinalizando || text == kLogFinalizado;
}

// A prefix test after the seven-character time, because the count follows kLogLidas.
bool isProgressLogLine(const std::string& line) {
    const std::size_t n = std::strlen(kLogLidas);
    return line.size() >= 7 + n && line.compare(7, n, kLogLidas) == 0;
}

// Name pattern: gestor "X" and cmpt "202401" give "REDUZIDA_X_202401.DBF".
std::string reduzidaFileName(const std::string& gestor, const std::string& cmpt) {
    return "REDUZIDA_" + gestor + "_" + cmpt + ".DBF";
}

std::string spFileName(const std::string& gestor, const std::string& cmpt) { return "SP_" + gestor + "_" + cmpt + ".DBF"; }

// The SP file is listed only when SP is requested; an error while checking counts as not existing.
std::vector<std::filesystem::path> arquivosExistentes(const ReduzidaRequest& rq) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    const auto reduzida = rq.folder / reduzidaFileName(rq.gestor, rq.cmpt);
    if (std::filesystem::exists(reduzida, ec)) out.push_back(reduzida);
    const auto sp = rq.folder / spFileName(rq.gestor, rq.cmpt);
    if (rq.gerarSP && std::filesystem::exists(sp, ec)) out.push_back(sp);
    return out;
}

// Built once. Position k here is field k for SetFieldDBF, so it must stay in step with the 83
// values in writeReduzida.
const std::vector<DbfField>& reduzidaFields() {
    static const std::vector<DbfField> f = {
        {"UF_ZI", 'C', 6, 0},      {"ANO_CMPT", 'C', 4, 0},   {"MES_CMPT", 'C', 2, 0},   {"ESPEC", 'C', 2, 0},
        {"CGC_HOSP", 'C', 14, 0},  {"N_AIH", 'C', 13, 0},     {"IDENT", 'C', 1, 0},      {"CEP", 'C', 8, 0},
        {"MUNIC_RES", 'C', 6, 0},  {"NASC", 'C', 8, 0},       {"SEXO", 'C', 1, 0},       {"UTI_MES_IN", 'N', 2, 0},
        {"UTI_MES_AN", 'N', 2, 0}, {"UTI_MES_AL", 'N', 2, 0}, {"UTI_MES_TO", 'N', 3, 0}, {"MARCA_UTI", 'C', 2, 0},
        {"UTI_INT_IN", 'N', 2, 0}, {"UTI_INT_AN", 'N', 2, 0}, {"UTI_INT_AL", 'N', 2, 0}, {"UTI_INT_TO", 'N', 2, 0},
        {"DIAR_ACOM", 'N', 3, 0},  {"QT_RIARIAS", 'N', 3, 0}, {"PROC_SOLIC", 'C', 10, 0}, {"PROC_REA", 'C', 10, 0},
        {"VAL_SH", 'N', 13, 2},    {"VAL_SP", 'N', 13, 2},    {"VAL_SADT", 'N', 13, 2},  {"VAL_RN", 'N', 13, 2},
        {"VAL_ACOMP", 'N', 13, 2}, {"VAL_ORTP", 'N', 13, 2},  {"VAL_SANGUE", 'N', 13, 2}, {"VAL_SADTSR", 'N', 11, 2},
        {"VAL_TRANSP", 'N', 13, 2}, {"VAL_OBSANG", 'N', 11, 2}, {"VAL_PED1AC", 'N', 11, 2}, {"VAL_TOT", 'N', 14, 2},
        {"VAL_UTI", 'N', 8, 2},    {"US_TOT", 'N', 10, 2},    {"DT_INTER", 'C', 8, 0},   {"DT_SAIDA", 'C', 8, 0},
        {"DIAG_PRINC", 'C', 4, 0}, {"DIAG_SECUN", 'C', 4, 0}, {"COBRANCA", 'C', 2, 0},   {"NATUREZA", 'C', 2, 0},
        {"GESTAO", 'C', 1, 0},     {"RUBRICA", 'N', 5, 0},    {"IND_VDRL", 'C', 1, 0},   {"MUNIC_MOV", 'C', 6, 0},
        {"COD_IDADE", 'C', 1, 0},  {"IDADE", 'N', 2, 0},      {"DIAS_PERM", 'N', 5, 0},  {"MORTE", 'N', 1, 0},
        {"NACIONAL", 'C', 2, 0},   {"NUM_PROC", 'C', 4, 0},   {"CAR_INT", 'C', 2, 0},    {"TOT_PT_SP", 'N', 6, 0},
        {"CPF_AUT", 'C', 11, 0},   {"HOMONIMO", 'C', 1, 0},   {"NUM_FILHOS", 'N', 2, 0}, {"INSTRU", 'C', 1, 0},
        {"CID_NOTIF", 'C', 4, 0},  {"CONTRACEP1", 'C', 2, 0}, {"CONTRACEP2", 'C', 2, 0}, {"GESTRISCO", 'C', 1, 0},
        {"INSC_PN", 'C', 10, 0},   {"SEQ_AIH5", 'C', 3, 0},   {"CBOR", 'C', 6, 0},       {"CNAER", 'C', 3, 0},
        {"VINCPREV", 'C', 1, 0},   {"GESTOR_COD", 'C', 3, 0}, {"GESTOR_TP", 'C', 1, 0},  {"GESTOR_CPF", 'C', 11, 0},
        {"GESTOR_DT", 'C', 8, 0},  {"CNES", 'C', 7, 0},       {"CNPJ_MANT", 'C', 14, 0}, {"INFEHOSP", 'C', 1, 0},
        {"CID_ASSO", 'C', 4, 0},   {"CID_MORTE", 'C', 4, 0},  {"COMPLEX", 'C', 2, 0},    {"FINANC", 'C', 2, 0},
        {"FAEC_TP", 'C', 6, 0},    {"REGCT", 'C', 4, 0},      {"RACA_COR", 'C', 2, 0},
    };
    return f;
}

// The 25 fields matching the order of the values in writeSp.
const std::vector<DbfField>& spFields() {
    static const std::vector<DbfField> f = {
        {"SP_GESTOR", 'C', 6, 0},  {"SP_UF", 'C', 2, 0},      {"SP_AA", 'C', 4, 0},      {"SP_MM", 'C', 2, 0},
        {"SP_CNES", 'C', 7, 0},    {"SP_NAIH", 'C', 13, 0},   {"SP_PROCREA", 'C', 10, 0}, {"SP_DTINTER", 'C', 8, 0},
        {"SP_DTSAIDA", 'C', 8, 0}, {"SP_NUM_PR", 'C', 8, 0},  {"SP_TIPO", 'C', 2, 0},    {"SP_CPFCGC", 'C', 14, 0},
        {"SP_ATOPROF", 'C', 10, 0}, {"SP_TP_ATO", 'C', 2, 0}, {"SP_QTD_ATO", 'N', 4, 0}, {"SP_PTSP", 'C', 6, 0},
        {"SP_NF", 'C', 8, 0},      {"SP_VALATO", 'N', 14, 2}, {"SP_M_HOSP", 'C', 6, 0},  {"SP_M_PAC", 'C', 6, 0},
        {"SP_DES_HOS", 'C', 1, 0}, {"SP_DES_PAC", 'C', 1, 0}, {"SP_COMPLEX", 'C', 2, 0}, {"SP_FINANC", 'C', 2, 0},
        {"SP_CO_FAEC", 'C', 6, 0},
    };
    return f;
}

int calculaPermanencia(const std::string& ident, const std::string& dtInternacao, const std::string& dtSaida) {
    // When the second character of the identifier is "5", the stay is the day of the exit date,
    // characters 7..8: "20240115" gives 15.
    if (sub(ident, 2, 1) == "5") {
        // Called only so an invalid exit date fails here; its result is unused.
        shell::DiasEntre(dtSaida, dtSaida);  // validates the date
        return std::stoi(dtSaida.substr(6, 2));
    }
    // One less than what DiasEntre returns for the two dates: a result of 3 gives 2.
    return shell::DiasEntre(dtInternacao, dtSaida) - 1;
}

// horaMinuto defaults to the local clock and supplies the time prefix of every log line.
GeraReduzida::GeraReduzida(db::Transaction& transaction, LineSink& log, Progress& progress)
    : horaMinuto(horaMinutoLocal), tr_(transaction), log_(log), progress_(progress) {}

// Time, then two blanks: the seven-character prefix isBoldLogLine and isProgressLogLine skip.
void GeraReduzida::log(const std::string& text) { log_.line(horaMinuto() + "  " + text); }

// The tables are created before any query, so an unwritable file fails first. If anything throws
// later, both handles are destroyed unclosed and progress_ is not finished.
ReduzidaResult GeraReduzida::run(const ReduzidaRequest& rq) {
    log(kLogIniciando);
    DbfTable reduzida, sp;
    // Both headers take their date from hoje rather than the handle's default clock.
    reduzida.today = hoje;
    sp.today = hoje;
    const auto reduzidaPath = rq.folder / reduzidaFileName(rq.gestor, rq.cmpt);
    const auto spPath = rq.folder / spFileName(rq.gestor, rq.cmpt);
    CreateDBF(reduzida, reduzidaPath.string(), reduzidaFields());
    if (rq.gerarSP) CreateDBF(sp, spPath.string(), spFields());

    std::int64_t total = 0;
    {
        db::Statement count(tr_, kSqlContaAdmissoes);
        count.set("pCMPT", rq.cmpt).set("pgestor", rq.gestor);
        auto rs = count.open();
        // With no row, total stays 0.
        if (rs.next()) total = rs.integer(0);
        rs.close();
    }
    progress_.start(kModuloGerandoReduzida, total);
    Generation g(tr_, rq);
    g.log = [this](const std::string& t) { log(t); };
    g.progress = &progress_;
    g.reduzida = &reduzida;
    // A null sp tells Generation to write no SP lines and read no invoices.
    g.sp = rq.gerarSP ? &sp : nullptr;
    g.run();

    // Closing writes the count and date and renames each temporary file to its real name.
    CloseDBF(reduzida);
    if (rq.gerarSP) CloseDBF(sp);
    progress_.finish();

    // The counters come from the Generation; the paths are added here, the SP path only when
    // requested.
    ReduzidaResult r = g.result;
    r.reduzida = reduzidaPath;
    if (rq.gerarSP) r.sp = spPath;
    log_.line("");
    log(kLogFinalizando);
    log(kLogTotalLidos + std::to_string(r.lidos));
    log(kLogTotalGravados + std::to_string(r.gravados));
    // A time-stamped line carrying 13 blanks, between the totals and the closing marker.
    log(std::string(13, ' '));
    log_.line("");
    log(kLogFinalizado);
    return r;
}

} // namespace zav::reduzida
