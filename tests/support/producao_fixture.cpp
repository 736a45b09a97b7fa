#include "support/producao_fixture.hpp"

#include "support/approved_fixture.hpp"

namespace zav::test::producao {

namespace {

// A value line: manager, CNES, executor kind and document, class, complexity, financing, FAEC
// type, contract, amount.
struct La {
    std::string gestor, cnes, ident, doc, classe, complexidade, financiamento, faec, contrato;
    double valor;
};

} // namespace

void fill(db::Session& s) {
    namespace a = approved;
    a::fill(s);
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values (:c, 'S', '1')", {{"c", kCmpt}});
    const std::string M = a::kMunicipal, E = a::kEstadual, C = a::kCnesComum, b = "      ";
    const La linhas[] = {
        // A person by CPF in the shared CNES: two classes of one line without contract, a line
        // under contract 0003, a FAEC line under contract 0001; and in the other hospital.
        {M, C, "1", kCpf, "111", "02", "06", b, "0000", 100.00},
        {M, C, "1", kCpf, "212", "02", "06", b, "0000", 1.50},
        {M, C, "1", kCpf, "212", "02", "06", b, "0003", 25.00},
        {M, C, "1", kCpf, "111", "03", "04", "040001", "0001", 50.00},
        {M, a::kCnesDois, "1", kCpf, "111", "02", "06", b, "0000", 10.00},
        // A person by CNS, under contract.
        {M, C, "2", kCns, "212", "02", "06", b, "0002", 20.00},
        // The hospital paid under its own CNES, and under another hospital's.
        {M, C, "5", kCnesProprio, "111", "02", "06", b, "0000", 300.00},
        {M, C, "5", kCnesTerceiro, "111", "02", "06", b, "0001", 40.00},
        // An unlisted kind.
        {M, C, "4", kOutroTipo, "212", "02", "06", b, "0000", 7.00},
        // A company in a hospital not registered for the manager.
        {M, a::kCnesSemCadastro, "3", "60000000000099", "211", "02", "01", b, "0000", 5.00},
        // The state manager's hospital of the same CNES.
        {E, C, "3", "60000000000001", "221", "02", "06", b, "0000", 60.00},
    };
    for (const La& l : linhas)
        s.exec("insert into TB_HLA (LA_CMPT, LA_OE_GESTOR, LA_CNES, LA_IDENT, LA_DOC, LA_IND_TIPO_VALOR, "
               "LA_IND_RATEIO, LA_IND_PRESTADOR, LA_GRUPO, LA_SUBGRUPO, LA_FO, LA_COMPLEXIDADE, LA_FINANCIAMENTO, "
               "LA_TIPO_FAEC, LA_CONTRATO, LA_VALOR, LA_NO_ARQ_REMESSA) values (:c, :g, :h, :i, :d, :t, :r, :p, "
               "'03', '01', '01', :cx, :fi, :fa, :ct, :v, 'R')",
               {{"c", kCmpt},
                {"g", l.gestor},
                {"h", l.cnes},
                {"i", l.ident},
                {"d", l.doc},
                {"t", l.classe.substr(0, 1)},
                {"r", l.classe.substr(1, 1)},
                {"p", l.classe.substr(2, 1)},
                {"cx", l.complexidade},
                {"fi", l.financiamento},
                {"fa", l.faec},
                {"ct", l.contrato},
                {"v", l.valor}});
    // The executors' names: the person by CPF is registered, the others are named by their
    // hospital or not found.
    s.exec("insert into TB_PRESTADOR (PREST_OE_GESTOR, PREST_IDENT, PREST_DOC, PREST_CMPT_INI, PREST_CMPT_FIM, "
           "PREST_DESCRICAO, PREST_TIPO, PREST_NO_ARQ_REMESSA) values (:g, '1', :d, '200801', '999999', "
           "'MARIA DA SILVA', '1', 'R')",
           {{"g", M}, {"d", kCpf}});
    s.commit();
}

} // namespace zav::test::producao
