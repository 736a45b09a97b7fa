/*
 * Fills a session with the ceiling fixture on top of the approved-values month: approved::fill
 * runs first, then month records, a third manager with two hospitals, specialty descriptions,
 * ceilings of the municipal and state managers, and the AIH list, all committed once at the end.
 * Each AIH is written by aih together with its procedure rows and prévia rows, and each ceiling
 * row by teto. The month of an AIH picks its tables: the open month kAberta writes to the current
 * tables, any other month to the history ones. Child rows carry the AIH's manager, sequence,
 * month, number and hospital, so they can be joined back to it.
 */
#include "support/teto_fixture.hpp"

#include "support/approved_fixture.hpp"

#include <cstdint>
#include <vector>

namespace zav::test::teto {

namespace {

// An AIH with its procedure values and prévia values.
struct Aih {
    // Manager code; the same sequence may appear under another manager or month, as the municipal
    // AIH 1 does in both months below.
    std::string gestor;
    int seq;
    std::string cnes, especialidade, complexidade, situacao;
    // One procedure row per value, indexed from 1 in list order, and one prévia row per value; an
    // empty list writes no rows of that kind.
    std::vector<double> procedimentos, previa;
    // Defaults to the history month; only an AIH given kAberta lands in the current tables.
    std::string cmpt = kCmpt;
};

void aih(db::Session& s, const Aih& a) {
    // Only the open month uses TB_AIH, TB_PA and TB_VPRV; kCmpt and any other month use TB_HAIH,
    // TB_HPA and TB_HVPRV.
    const bool atual = a.cmpt == kAberta;
    // The number is built from the sequence: seq 3 gives "35110000000" + "13" = "3511000000013".
    // AIHs of different managers with equal sequences therefore share a number.
    const std::string num = "35110000000" + std::to_string(10 + a.seq);
    // Municipality, lot, procedure and exit date are the same fixed values for every AIH; only the
    // bound fields vary.
    s.exec(std::string("insert into ") + (atual ? "TB_AIH" : "TB_HAIH") +
               " (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_LOTE, AH_IDENT, "
               "AH_PROC_REALIZADO, AH_DT_SAIDA, AH_SITUACAO, AH_ESPECIALIDADE, AH_COMPLEXIDADE, AH_NO_ARQ_REMESSA) "
               "values (:g, :s, :c, :n, :h, '355030', '0001', '1', '0303140151', '20111115', :st, :e, :cx, 'R')",
           {{"g", a.gestor},
            {"s", std::int64_t{a.seq}},
            {"c", a.cmpt},
            {"n", num},
            {"h", a.cnes},
            {"st", a.situacao},
            {"e", a.especialidade},
            {"cx", a.complexidade}});
    // PA_INDX restarts at 1 for each AIH and follows the order of the procedures list.
    int indx = 1;
    for (double v : a.procedimentos)
        s.exec(std::string("insert into ") + (atual ? "TB_PA" : "TB_HPA") +
                   " (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, PA_PROCEDIMENTO, PA_VALOR, "
                   "PA_COMPLEXIDADE, PA_FINANCIAMENTO, PA_NO_ARQ_REMESSA) values (:g, :s, :i, :c, :n, :h, "
                   "'0303140151', :v, '02', '06', 'R')",
               {{"g", a.gestor},
                {"s", std::int64_t{a.seq}},
                {"i", std::int64_t{indx++}},
                {"c", a.cmpt},
                {"n", num},
                {"h", a.cnes},
                {"v", v}});
    // Prévia rows carry no index, and every one uses group 03, subgroup 01, complexity 02 and
    // financing 06, whatever the AIH's own complexity.
    for (double v : a.previa)
        s.exec(std::string("insert into ") + (atual ? "TB_VPRV" : "TB_HVPRV") +
                   " (VPRV_OE_GESTOR, VPRV_SEQ_PRINC, VPRV_CMPT, VPRV_NUM_AIH, VPRV_CNES, VPRV_GRUPO, VPRV_SUBGRUPO, "
                   "VPRV_FO, VPRV_IND_TIPO_VALOR, VPRV_IND_RATEIO, VPRV_IND_PRESTADOR, VPRV_VALOR, VPRV_COMPLEXIDADE, "
                   "VPRV_FINANCIAMENTO, VPRV_TIPO_FAEC, VPRV_NO_ARQ_REMESSA) values (:g, :s, :c, :n, :h, '03', '01', "
                   "'01', '1', '1', '1', :v, '02', '06', '      ', 'R')",
               {{"g", a.gestor}, {"s", std::int64_t{a.seq}}, {"c", a.cmpt}, {"n", num}, {"h", a.cnes}, {"v", v}});
}

// Writes one ceiling for a manager, hospital, specialty and complexity over the months ini to fim;
// the state ceilings below use specialty 0.
void teto(db::Session& s, const std::string& g, const std::string& cnes, int especialidade, const std::string& cx,
          const std::string& ini, const std::string& fim, double valor) {
    s.exec("insert into TB_TETO (TE_OE_GESTOR, TE_CNES, TE_EL_COD, TE_COMPLEXIDADE, TE_CMPT_INI, TE_CMPT_FIM, "
           "TE_VALOR, TE_NO_ARQ_REMESSA) values (:g, :c, :e, :cx, :i, :f, :v, 'R')",
           {{"g", g},
            {"c", cnes},
            {"e", std::int64_t{especialidade}},
            {"cx", cx},
            {"i", ini},
            {"f", fim},
            {"v", valor}});
}

} // namespace

// approved::fill goes first, so the managers and hospitals it provides (kMunicipal, kEstadual,
// kCnesComum, kCnesDois) exist before the ceilings and AIHs below use them.
void fill(db::Session& s) {
    namespace a = approved;
    a::fill(s);
    // The fixture month is recorded as concluded ('S') and the open month as not concluded ('N').
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values (:c, 'S', '1')", {{"c", kCmpt}});
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values (:c, 'N', '1')", {{"c", kAberta}});
    // The third manager gets hospitals and AIHs but no TB_TETO row anywhere in this function.
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS CAMPINAS')", {{"c", kSemTeto}});
    for (const auto& [cnes, nome] : {std::pair{kCnesTres, "HOSPITAL CAMPINAS TRES"},
                                     std::pair{kCnesQuatro, "HOSPITAL CAMPINAS QUATRO"}})
        s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD, "
               "HA_NO_ARQ_REMESSA) values (:g, :c, '200801', '999999', :n, '350950', '35', 'R')",
               {{"g", kSemTeto}, {"c", cnes}, {"n", std::string(nome)}});
    // Descriptions under table 0007 for the three specialty codes the AIHs use.
    for (const auto& [cod, desc] : {std::pair{"01", "CIRURGICOS"}, std::pair{"03", "CLINICOS"},
                                    std::pair{"07", "PEDIATRICOS"}})
        s.exec("insert into TB_C_D (C_D_COD_TAB, C_D_COD_ITEM, C_D_CMPT_INI, C_D_CMPT_FIM, C_D_DESCRICAO) "
               "values ('0007', :c, '200801', '999999', :d)",
               {{"c", std::string(cod)}, {"d", std::string(desc)}});

    // Short names for the ceiling and AIH lists; C holds every ceiling, D holds none.
    const std::string M = a::kMunicipal, E = a::kEstadual, X = kSemTeto, C = a::kCnesComum, D = a::kCnesDois;
    // The municipal manager by specialty; the first ceiling of specialty 01 medium ends before
    // the open month, where another one starts.
    teto(s, M, C, 1, "02", "201101", "201112", 1000.00);
    // Starts in 201201, after the fixture month, so in 201111 only the 1000.00 ceiling spans
    // specialty 01 medium; this one's range covers the open month 201202.
    teto(s, M, C, 1, "02", "201201", "999999", 9999.00);
    teto(s, M, C, 1, "03", "201101", "999999", 500.00);
    // Specialty 03 has a medium ceiling only; specialty 07 has none.
    teto(s, M, C, 3, "02", "201101", "999999", 200.00);
    // The state manager by whole hospital; an expired ceiling.
    teto(s, E, C, 0, "02", "200801", "201010", 7777.00);
    // Hospital-wide ceilings; the 7777.00 one above ended in 201010, before the fixture month.
    teto(s, E, C, 0, "02", "201101", "999999", 800.00);
    teto(s, E, C, 0, "03", "201101", "999999", 300.00);

    // Fields in order: manager, sequence, hospital, specialty, complexity, situation, procedure
    // values, prévia values, then the month when it is not kCmpt.
    const Aih aihs[] = {
        {M, 1, C, "01", "02", "0", {100.00, 20.00}, {130.00}},
        {M, 2, C, "01", "03", "0", {250.00}, {260.00}},
        {M, 3, C, "01", "01", "1", {999.00}, {40.00}},  // rejected: presented only
        {M, 4, C, "03", "02", "0", {50.00}, {55.00}},
        {M, 5, C, "03", "00", "0", {10.00}, {12.00}},
        {M, 6, D, "03", "02", "0", {70.00}, {75.00}},  // no ceiling for this hospital
        {M, 7, C, "07", "02", "1", {}, {33.00}},       // a specialty without ceiling nor approval
        {E, 1, C, "03", "02", "0", {60.00}, {65.00}},
        {E, 2, C, "01", "03", "0", {400.00}, {410.00}},
        {E, 3, C, "01", "02", "1", {}, {20.00}},
        {X, 1, kCnesTres, "03", "02", "0", {30.00}, {35.00}},
        {X, 2, kCnesTres, "01", "03", "1", {}, {15.00}},
        {X, 3, kCnesQuatro, "03", "02", "1", {}, {44.00}},
        // The open month, in the current tables.
        {M, 1, C, "01", "02", "0", {11.00}, {12.00}, kAberta},
    };
    // Written in list order; the first and last entries share manager and sequence but differ in
    // month, so they go to different tables.
    for (const Aih& x : aihs) aih(s, x);
    // Commits the rows written above, so sessions opened afterwards can read them.
    s.commit();
}

} // namespace zav::test::teto
