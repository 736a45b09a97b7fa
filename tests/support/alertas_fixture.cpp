/*
 * Plants six concluded months of admissions for a state and a municipal manager, so that the alert
 * reports have a known answer for 201206. planta registers the months, managers and hospitals,
 * then drives a single Plantio through a steady background of admissions without document, then
 * through the planted cases and their near misses, and commits once at the end. Plantio keeps two
 * prepared inserts and one running sequence, so each admission becomes one TB_HAIH row plus one
 * TB_HPA line under the same sequence. esperados lists the alerts these cases must raise, keyed by
 * kind, manager and CNES.
 */
#include "support/alertas_fixture.hpp"

#include "db/statement.hpp"
#include "support/report_lines.hpp"

#include <cstdint>

namespace zav::test::alertas {

namespace {

constexpr const char* kP1 = "0301010010";  // the common one: stays of 4 days
constexpr const char* kP2 = "0302020020";  // hospital E/2000004
constexpr const char* kP3 = "0303030030";  // hospital M/2000005
constexpr const char* kP4 = "0304040040";  // new at M/2000005 in 201206
constexpr const char* kP5 = "0305050050";  // hospital E/2000002's own
// The 29 come from raros: 5+6+6+6+5+0 = 28 background admissions in 201201 to 201205, plus the
// planted 01003 of 201206.
constexpr const char* kP9 = "0309090090";  // a rare one: 29 admissions in all

// Index k runs in step with the alfa and raros tables in planta, and index 5 is kMes, the month
// the cases are planted in.
const char* const kMeses[] = {"201201", "201202", "201203", "201204", "201205", "201206"};

// Built by brace initialisation in field order, so callers must keep this order. nome, cns, doc
// and nascimento are stored as null when empty; the other fields are bound as given, and ident
// stays "1" unless a case sets it.
struct Adm {
    std::string gestor, cnes, cmpt, numero, entrada, saida, procedimento;
    double valor = 0;
    std::string nome, cns, doc, nascimento;
    std::string ident = "1";
};

// Prepares both inserts once and reuses them for every admission, rebinding all parameters each
// time. The session must outlive the object, because the object keeps a reference to it.
class Plantio {
public:
    explicit Plantio(db::Session& s)
        : s_(s),
          aih_(s.prepare("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_IDENT, "
                         "AH_PROC_REALIZADO, AH_SITUACAO, AH_DT_INTERNACAO, AH_DT_SAIDA, AH_MOT_SAIDA, AH_PACIENTE_NOME, "
                         "AH_PACIENTE_NUMERO_CNS, AH_PACIENTE_IDENT_DOC, AH_PACIENTE_NUMERO_DOC, "
                         "AH_PACIENTE_DT_NASCIMENTO, AH_NO_ARQ_REMESSA) values (:g, :s, :c, :n, :h, :m, :i, :p, '0', :e, "
                         ":sa, '12', :nome, :cns, :td, :doc, :nasc, 'R')")),
          linha_(s.prepare("insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, "
                           "PA_PROCEDIMENTO, PA_VALOR, PA_NO_ARQ_REMESSA) values (:g, :s, 1, :c, :n, :h, :p, :v, 'R')")) {}

    // seq_ is advanced before binding, so the first admission gets sequence 1, and the AIH and its
    // single procedure line (index 1) share that number. Every AIH is written with situation '0'
    // and exit reason '12'.
    void operator()(const Adm& a) {
        ++seq_;
        // Empty text is bound as SQL null, not as an empty string, so patients without CNS,
        // document or birth date hold nulls in those columns.
        auto texto = [](const std::string& t) -> db::Value {
            if (t.empty()) return db::Null{};
            return t;
        };
        aih_.set("g", a.gestor).set("s", seq_).set("c", a.cmpt).set("n", a.numero).set("h", a.cnes).set("m", kMun);
        aih_.set("i", a.ident).set("p", a.procedimento).set("e", a.entrada).set("sa", a.saida);
        // The document type is "1" only when a document number is present, and null otherwise.
        aih_.set("nome", texto(a.nome)).set("cns", texto(a.cns)).set("td", texto(a.doc.empty() ? "" : "1"));
        aih_.set("doc", texto(a.doc)).set("nasc", texto(a.nascimento));
        aih_.execute();
        linha_.set("g", a.gestor).set("s", seq_).set("c", a.cmpt).set("n", a.numero).set("h", a.cnes);
        linha_.set("p", a.procedimento).set("v", a.valor);
        linha_.execute();
    }

    // A background admission: no CNS, no document, a number of its own.
    void fundo(const std::string& gestor, const std::string& cnes, const std::string& cmpt, const char* dia,
               const char* saida, const char* procedimento, double valor) {
        // This counter is kept apart from seq_, so background numbers run 3599100000001,
        // 3599100000002 and so on, and never meet the planted "35120000" numbers. Dates are built
        // as month plus day, so "201201" with "01" gives "20120101".
        ++fundo_;
        (*this)({gestor, cnes, cmpt, "3599" + std::to_string(100000000 + fundo_), cmpt + dia, cmpt + saida, procedimento,
                 valor, "PACIENTE SEM DOCUMENTO", "", "", ""});
    }

private:
    db::Session& s_;
    db::Statement aih_, linha_;
    std::int64_t seq_ = 0;
    std::int64_t fundo_ = 0;
};

// Builds a 15-character CNS: cns("00101") gives "700000000000101". Admissions that share a CNS
// count as one patient.
std::string cns(const char* caso) { return std::string("7000000000") + caso; }

} // namespace

// Built once on first call. A duplicated AIH lists its number twice, and a jump alert names no
// AIH.
const std::vector<Esperado>& esperados() {
    static const std::vector<Esperado> e = {
        {"Sobreposição de internações", kEstadual, "2000002", {aih("00101"), aih("00102")}},
        {"Sobreposição de internações", kEstadual, "2000002", {aih("00201"), aih("00202")}},
        {"Sobreposição de internações", kEstadual, "2000002", {aih("00301"), aih("00302")}},
        {"Sobreposição de internações", kEstadual, "2000003", {aih("00402"), aih("00401")}},
        {"Sobreposição de internações", kEstadual, "2000003", {aih("00501"), aih("00502")}},
        {"AIH duplicada", kEstadual, "2000002", {aih("00901"), aih("00901")}},
        {"AIH duplicada", kEstadual, "2000003", {aih("00902"), aih("00902")}},
        {"AIH duplicada", kEstadual, "2000003", {aih("00903"), aih("00903")}},
        {"Permanência longa", kMunicipal, "2000003", {aih("01001")}},
        {"Salto sobre o histórico", kEstadual, "2000004", {}},
        {"Salto sobre o histórico", kMunicipal, "2000005", {}},
    };
    return e;
}

// Expects the schema in place with no months, and commits only at the end, so a failure part way
// through leaves nothing committed.
void planta(db::Session& s) {
    for (const char* m : kMeses)
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values (:c, 'S', '1')", {{"c", std::string(m)}});
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:g, 'SES SÃO PAULO')", {{"g", kEstadual}});
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:g, 'SMS SÃO PAULO')", {{"g", kMunicipal}});
    // CNES 2000001 and 2000003 are registered under both managers, so one CNES can hold admissions
    // of either manager.
    lines::hospital(s, kEstadual, "2000001", "HOSPITAL ALFA", kMun);
    lines::hospital(s, kEstadual, "2000002", "HOSPITAL BETA", kMun);
    lines::hospital(s, kEstadual, "2000003", "HOSPITAL GAMA", kMun);
    lines::hospital(s, kEstadual, "2000004", "HOSPITAL DELTA", kMun);
    lines::hospital(s, kMunicipal, "2000001", "HOSPITAL MUNICIPAL ALFA", kMun);
    lines::hospital(s, kMunicipal, "2000003", "HOSPITAL MUNICIPAL TRÊS", kMun);
    lines::hospital(s, kMunicipal, "2000005", "HOSPITAL MUNICIPAL CINCO", kMun);

    Plantio p(s);
    // Steady hospitals, every month.
    const int alfa[] = {38, 40, 42, 40, 41, 40};
    // The 0 for 201206 leaves 01003 as the only kP9 admission of the audited month.
    const int raros[] = {5, 6, 6, 6, 5, 0};
    for (int k = 0; k < 6; ++k) {
        const std::string m = kMeses[k];
        const bool ultimo = k == 5;
        for (int i = 0; i < alfa[k]; ++i) p.fundo(kEstadual, "2000001", m, "01", "05", kP1, 100);
        // The value per admission is 200 for five months and 600 in 201206 over the same 35
        // admissions, which is the planted jump.
        for (int i = 0; i < 35; ++i) p.fundo(kEstadual, "2000004", m, "02", "05", kP2, ultimo ? 600 : 200);
        for (int i = 0; i < 31; ++i) p.fundo(kMunicipal, "2000005", m, "03", "05", kP3, 150);
        // kP4 appears at M/2000005 only in 201206, 40 times, which makes the new-procedure jump.
        if (ultimo)
            for (int i = 0; i < 40; ++i) p.fundo(kMunicipal, "2000005", m, "03", "05", kP4, 150);
        // In 201206 E/2000002 gets no background admissions, so its month holds only planted ones,
        // all at 900, and they are too few to be judged.
        if (!ultimo)
            for (int i = 0; i < 5; ++i) p.fundo(kEstadual, "2000002", m, "01", "02", kP5, 100);
        for (int i = 0; i < raros[k]; ++i) p.fundo(kMunicipal, "2000003", m, "10", "12", kP9, 80);
    }

    const std::string M = kMes;
    // Every planted admission uses kP1, one patient name and no document, so it pairs with others
    // by CNS alone. cmpt defaults to 201206.
    auto plantada = [&](const std::string& gestor, const std::string& cnes, const char* caso, const std::string& entrada,
                        const std::string& saida, const std::string& cnsPaciente, const std::string& cmpt = kMes) {
        // Hospital E/2000002's admissions of the month are worth far more than its history, with
        // too few admissions to be judged.
        const double valor = gestor == kEstadual && cnes == "2000002" ? 900 : 300;
        p({gestor, cnes, cmpt, aih(caso), entrada, saida, kP1, valor, "MARIA DA SILVA SANTOS", cnsPaciente, "", ""});
    };

    // Overlaps of more than one day.
    plantada(kEstadual, "2000002", "00101", "20120601", "20120610", cns("00101"));
    // 00101 runs June 1 to 10 and 00102 June 5 to 12: an overlap from the 5th to the 10th inside
    // one hospital.
    plantada(kEstadual, "2000002", "00102", "20120605", "20120612", cns("00101"));
    plantada(kEstadual, "2000002", "00201", "20120601", "20120610", cns("00201"));
    plantada(kEstadual, "2000003", "00202", "20120603", "20120609", cns("00201"));
    plantada(kEstadual, "2000002", "00301", "20120610", "20120620", cns("00301"));
    plantada(kMunicipal, "2000001", "00302", "20120615", "20120625", cns("00301"));
    // This admission has no CNS and belongs to 201205. It pairs with 00402 (May 28 to June 4) by
    // document and birth date, overlapping May 28 to 31.
    p({kMunicipal, "2000001", "201205", aih("00401"), "20120525", "20120531", kP1, 300, "JOSÉ DE ÉVORA", "", "12345678901",
       "19800115"});
    p({kEstadual, "2000003", M, aih("00402"), "20120528", "20120604", kP1, 300, "JOSÉ DE ÉVORA", "", "12345678901",
       "19800115"});
    // June 1 to 7 against June 5 to 10 overlaps for exactly two days, the smallest overlap that
    // alerts.
    plantada(kEstadual, "2000003", "00501", "20120601", "20120607", cns("00501"));
    plantada(kMunicipal, "2000001", "00502", "20120605", "20120610", cns("00501"));

    // Near misses of overlaps.
    plantada(kEstadual, "2000002", "00601", "20120601", "20120605", cns("00601"));  // touching
    // Starts on the day 00601 ends, so the stays only touch.
    plantada(kEstadual, "2000003", "00602", "20120605", "20120609", cns("00601"));
    plantada(kEstadual, "2000002", "00701", "20120601", "20120606", cns("00701"));  // one day
    plantada(kMunicipal, "2000001", "00702", "20120605", "20120610", cns("00701"));
    // One document with birth dates a day apart must not pair.
    p({kEstadual, "2000003", M, aih("00801"), "20120601", "20120610", kP1, 300, "ANA LIMA", "", "22222222222", "19700101"});
    p({kMunicipal, "2000001", M, aih("00802"), "20120602", "20120609", kP1, 300, "ANA LIMA", "", "22222222222", "19700102"});
    // Two different CNS with one document must not pair.
    p({kEstadual, "2000003", M, aih("00811"), "20120601", "20120610", kP1, 300, "RUI REIS", cns("00811"), "33333333333",
       "19600101"});
    p({kMunicipal, "2000001", M, aih("00812"), "20120602", "20120609", kP1, 300, "RUI REIS", cns("00812"), "33333333333",
       "19600101"});
    // CNS made only of zeros must never pair.
    plantada(kEstadual, "2000003", "00821", "20120601", "20120610", "000000000000000");
    plantada(kMunicipal, "2000001", "00822", "20120602", "20120609", "000000000000000");
    // A long stay presented in two months under one number (the second part of identity 5).
    plantada(kMunicipal, "2000003", "00831", "20120520", "20120531", cns("00831"), "201205");
    // Same number and CNS as the 201205 part, with identity "5", so it counts neither as an
    // overlap with that part nor as a duplicate.
    p({kMunicipal, "2000003", M, aih("00831"), "20120520", "20120608", kP1, 300, "MARIA DA SILVA SANTOS", cns("00831"), "",
       "", "5"});

    // One AIH number presented twice.
    plantada(kEstadual, "2000002", "00901", "20120601", "20120603", cns("00901"));
    // 00901 is presented by the state manager at 2000002 and the municipal manager at 2000001,
    // each with a different CNS.
    plantada(kMunicipal, "2000001", "00901", "20120601", "20120603", cns("00902"));
    // 00902 is presented by the municipal manager in 201204 and the state manager in 201206.
    plantada(kMunicipal, "2000001", "00902", "20120401", "20120403", cns("00911"), "201204");
    plantada(kEstadual, "2000003", "00902", "20120601", "20120603", cns("00912"));
    plantada(kEstadual, "2000003", "00903", "20120601", "20120603", cns("00921"));
    // Same manager and number, but the exit date differs by a day from the row above.
    plantada(kEstadual, "2000003", "00903", "20120601", "20120604", cns("00921"));
    plantada(kEstadual, "2000003", "00904", "20120601", "20120603", cns("00931"));  // the same twice
    plantada(kEstadual, "2000003", "00904", "20120601", "20120603", cns("00931"));

    // Long stays: 13 days (more than 3 x 4), 12 days (exactly), 60 days of the rare procedure.
    plantada(kMunicipal, "2000003", "01001", "20120601", "20120614", cns("01001"));
    plantada(kMunicipal, "2000003", "01002", "20120601", "20120613", cns("01002"));
    // April 5 to June 4 is 60 days (25 + 31 + 4), but kP9 has only 29 admissions, so no alert.
    p({kMunicipal, "2000003", M, aih("01003"), "20120405", "20120604", kP9, 80, "MARIA DA SILVA SANTOS", cns("01003"), "",
       ""});
    s.commit();
}

} // namespace zav::test::alertas
