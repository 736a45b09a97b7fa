/*
 * Fills the approved-values month first, then writes nine prévia value lines. Eight go in the
 * history table TB_HVPRV for the approved month, and one goes in the current TB_VPRV for the open
 * month. It also registers that open month as not concluded. Every line shares one AIH number but
 * gets its own sequence number, and everything is committed once at the end.
 */
#include "support/previa_fixture.hpp"

#include "support/approved_fixture.hpp"

#include <cstdint>

namespace zav::test::previa {

namespace {

// A prévia line: table, month, manager, CNES, class, group/subgroup/form, complexity, financing,
// FAEC type, amount.
struct Vprv {
    const char* tabela;
    // classe holds three one-character indicators, split over VPRV_IND_TIPO_VALOR, VPRV_IND_RATEIO
    // and VPRV_IND_PRESTADOR in that order; 121 gives 1, 2 and 1.
    std::string cmpt, gestor, cnes, classe, grupo, subgrupo, fo, complexidade, financiamento, faec;
    double valor;
};

} // namespace

void fill(db::Session& s) {
    namespace a = approved;
    a::fill(s);
    // b, six spaces, is the FAEC type of every line that is not FAEC.
    const std::string M = a::kMunicipal, E = a::kEstadual, C = a::kCnesComum, b = "      ";
    const Vprv linhas[] = {
        {"TB_HVPRV", a::kCmpt, M, C, "111", "03", "01", "01", "02", "06", b, 101.10},
        {"TB_HVPRV", a::kCmpt, M, C, "111", "03", "01", "01", "02", "06", b, 50.05},
        {"TB_HVPRV", a::kCmpt, M, C, "212", "03", "01", "01", "02", "06", b, 21.00},
        {"TB_HVPRV", a::kCmpt, M, C, "121", "03", "01", "01", "02", "06", b, 7.00},
        // A form whose only class has no column.
        {"TB_HVPRV", a::kCmpt, M, C, "121", "04", "01", "02", "03", "04", "040001", 9.00},
        {"TB_HVPRV", a::kCmpt, M, a::kCnesDois, "112", "03", "01", "01", "02", "06", b, 41.00},
        {"TB_HVPRV", a::kCmpt, M, a::kCnesSemCadastro, "211", "03", "01", "01", "02", "01", b, 6.00},
        {"TB_HVPRV", a::kCmpt, E, C, "221", "03", "01", "01", "02", "06", b, 61.00},
        // The open month, in the current table.
        {"TB_VPRV", kAberta, M, C, "111", "03", "01", "01", "02", "06", b, 77.00},
    };
    // seq runs from 1 to 9 across both tables, so VPRV_SEQ_PRINC is distinct for all nine lines.
    int seq = 1;
    for (const Vprv& v : linhas)
        s.exec(std::string("insert into ") + v.tabela +
                   " (VPRV_OE_GESTOR, VPRV_SEQ_PRINC, VPRV_CMPT, VPRV_NUM_AIH, VPRV_CNES, VPRV_GRUPO, VPRV_SUBGRUPO, "
                   "VPRV_FO, VPRV_IND_TIPO_VALOR, VPRV_IND_RATEIO, VPRV_IND_PRESTADOR, VPRV_VALOR, "
                   "VPRV_COMPLEXIDADE, VPRV_FINANCIAMENTO, VPRV_TIPO_FAEC, VPRV_NO_ARQ_REMESSA) values (:g, :s, :c, "
                   "'3512000000001', :h, :gr, :sg, :fo, :t, :r, :p, :v, :cx, :fi, :fa, 'R')",
               {{"g", v.gestor},
                {"s", std::int64_t{seq++}},
                {"c", v.cmpt},
                {"h", v.cnes},
                {"gr", v.grupo},
                {"sg", v.subgrupo},
                {"fo", v.fo},
                {"t", v.classe.substr(0, 1)},
                {"r", v.classe.substr(1, 1)},
                {"p", v.classe.substr(2, 1)},
                {"v", v.valor},
                {"cx", v.complexidade},
                {"fi", v.financiamento},
                {"fa", v.faec}});
    // The open month's row, with PR_CONCLUIDO set to N, so it is not a concluded month.
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values (:c, 'N', '1')", {{"c", kAberta}});
    s.commit();
}

} // namespace zav::test::previa
