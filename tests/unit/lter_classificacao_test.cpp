// Who executed a procedure line and who receives its credit, for every combination of kinds and
// documents the production reports tell apart, the documents that name nobody (zeros, blanks,
// null), the hospital's own CNES and the documents that only look like it.
#include "reports/lter/producao.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zav::reports::lter;

// kH is the hospital's own CNES. It is also the default cnes of every line built by l, so any
// document that ends in it is measured against the hospital.
const std::string kH = "2000001";
// Sample documents that name someone. kP has 15 characters and fills the professional and credit
// columns; kJ and kT have 14 and fill the company column, kJ with kind 3 and kT with kind 5.
const std::string kP = "700000000000001", kJ = "10000000000001", kT = "10000000000002";
// All-zero documents in those two widths; the cases treat them as naming nobody, the same as blank
// or null columns.
const std::string kZ15(15, '0'), kZ14(14, '0');
// The hospital's CNES padded with zeros: 7 + 7 = 14 characters for the company column and 8 + 7 =
// 15 for the credit column. "0" + kProprio7 gives the same 15 characters as kProprio8.
const std::string kProprio7 = "0000000" + kH, kProprio8 = "00000000" + kH;

// One row of the table: a line and the executor, credit and report that line must produce. An
// empty relatorio means the combination belongs to no report.
struct Caso {
    const char* nome;
    LinhaProducao linha;
    Executor executor;
    Credito credito;
    // Held as const char* so that empty and named reports compare the same way against the string
    // relatorioDaClasse returns.
    const char* relatorio;
};

// Takes a kind and a document for each of the professional, the company and the credit, in that
// order. cnes defaults to kH, so only the trailing-blank case overrides it.
LinhaProducao l(std::string pfI, std::string pfDoc, std::string pjI, std::string pjDoc, std::string crI,
                std::string crDoc, bool cooperativa = false, std::string cnes = kH) {
    // The brace order follows LinhaProducao, which puts cnes before cooperativa, the reverse of
    // this function's parameters.
    return {pfI, pfDoc, pjI, pjDoc, crI, crDoc, cnes, cooperativa};
}

TEST(ClassificacaoDaProducao, TabelaDeCasos) {
    // The cases are grouped by executor. In each group, a nonempty report appears only when the
    // credit goes back to the executor itself or stays with the hospital.
    const std::vector<Caso> casos = {
        // Professionals alone: CPF or CNS, credit to a natural person or to the hospital.
        {"CPF com cessao a CPF", l("1", kP, "0", kZ14, "1", kP), Executor::Profissional, Credito::PessoaFisica, "LTER14"},
        {"CNS com cessao a CNS", l("2", kP, "0", kZ14, "2", kP), Executor::Profissional, Credito::PessoaFisica, "LTER14"},
        {"CPF sem cessao", l("1", kP, "0", kZ14, "5", kProprio8), Executor::Profissional, Credito::SemCessao, "LTER19"},
        {"CNS sem cessao, PJ nulo", l("2", kP, "", "", "5", kProprio8), Executor::Profissional, Credito::SemCessao, "LTER19"},
        {"CPF com cessao a CNPJ", l("1", kP, "0", kZ14, "3", "0" + kJ), Executor::Profissional, Credito::PessoaJuridica, ""},
        {"CPF de zeros", l("1", kZ15, "0", kZ14, "1", kP), Executor::Nenhum, Credito::PessoaFisica, ""},
        {"documento sem tipo", l("0", kP, "0", kZ14, "5", kProprio8), Executor::Nenhum, Credito::SemCessao, ""},
        // Companies.
        {"CNPJ com cessao", l("0", kZ15, "3", kJ, "3", "0" + kJ), Executor::PessoaJuridica, Credito::PessoaJuridica, "LTER16"},
        {"CNPJ sem cessao", l("0", kZ15, "3", kJ, "5", kProprio8), Executor::PessoaJuridica, Credito::SemCessao, "LTER15"},
        {"CNPJ com profissional", l("1", kP, "3", kJ, "5", kProprio8), Executor::Nenhum, Credito::SemCessao, ""},
        {"CNPJ, credito 3 com documento do hospital", l("0", kZ15, "3", kJ, "3", kProprio8), Executor::PessoaJuridica,
         Credito::PessoaJuridica, "LTER16"},
        // Outside establishments and cooperatives.
        {"CNES terceiro com cessao", l("0", kZ15, "5", kT, "5", "0" + kT), Executor::CnesTerceiro, Credito::Cnes, "LTER22"},
        {"CNES terceiro sem cessao", l("0", kZ15, "5", kT, "5", kProprio8), Executor::CnesTerceiro, Credito::SemCessao, "LTER21"},
        {"CNES terceiro, credito a outro CNES", l("0", kZ15, "5", kT, "5", "0" + kJ), Executor::CnesTerceiro, Credito::Outro, ""},
        {"cooperativa com cessao", l("2", kP, "5", kT, "5", "0" + kT, true), Executor::Cooperativa, Credito::Cnes, "LTER22"},
        {"cooperativa sem cessao", l("2", kP, "5", kT, "5", kProprio8, true), Executor::Cooperativa, Credito::SemCessao, "LTER21"},
        {"CNES de outro hospital", l("0", kZ15, "5", "00000002000002", "5", kProprio8), Executor::CnesTerceiro,
         Credito::SemCessao, "LTER21"},
        // The hospital's own CNES, with and without its employed physician.
        {"CNES do hospital", l("0", kZ15, "5", kProprio7, "5", kProprio8), Executor::Hospital, Credito::SemCessao, "LTER18"},
        {"CNES do hospital, PF nulo", l("", "", "5", kProprio7, "5", kProprio8), Executor::Hospital, Credito::SemCessao, "LTER18"},
        {"CNES do hospital, PF em branco", l("0", "               ", "5", kProprio7, "5", kProprio8), Executor::Hospital,
         Credito::SemCessao, "LTER18"},
        {"medico funcionario", l("1", kP, "5", kProprio7, "5", kProprio8), Executor::MedicoFuncionario, Credito::SemCessao,
         "LTER18"},
        // "0" + the hospital's own PJ document is the hospital's credit document: no assignment.
        {"credito ao proprio CNES escrito como terceiro", l("0", kZ15, "5", kProprio7, "5", "0" + kProprio7),
         Executor::Hospital, Credito::SemCessao, "LTER18"},
        {"CNES do hospital, credito de outro hospital", l("0", kZ15, "5", kProprio7, "5", "000000002000002"),
         Executor::Hospital, Credito::Outro, ""},
        {"documento do hospital com tipo 3", l("0", kZ15, "5", kProprio7, "3", kProprio8), Executor::Hospital,
         Credito::PessoaJuridica, ""},
        // Documents that name nobody.
        {"tudo zero", l("0", kZ15, "0", kZ14, "0", kZ15), Executor::Nenhum, Credito::Outro, ""},
        {"ninguem, credito do hospital", l("0", kZ15, "0", kZ14, "5", kProprio8), Executor::Nenhum, Credito::SemCessao, ""},
        {"tudo nulo", l("", "", "", "", "", ""), Executor::Nenhum, Credito::Outro, ""},
        {"CNES com espacos a direita", l("0", kZ15, "5", kProprio7, "5", kProprio8, false, kH + " "), Executor::Hospital,
         Credito::SemCessao, "LTER18"},
    };
    // Each line is classified once. The executor, the credit and the report are checked against
    // that one result.
    for (const auto& c : casos) {
        const Classe k = classifica(c.linha);
        // The enumerators are compared as ints, so a failure prints their numbers instead of raw
        // bytes.
        EXPECT_EQ(static_cast<int>(k.executor), static_cast<int>(c.executor)) << c.nome;
        EXPECT_EQ(static_cast<int>(k.credito), static_cast<int>(c.credito)) << c.nome;
        // The report is derived from the Classe alone, not from the line, so two lines with the
        // same executor and credit always share a report.
        EXPECT_EQ(relatorioDaClasse(k), c.relatorio) << c.nome;
    }
}

TEST(ClassificacaoDaProducao, DocumentoVazio) {
    // Empty text, zeros of any length, blanks, and zeros followed by blanks all count as naming
    // nobody.
    for (const char* d : {"", "0", "000000000000000", "   ", "0000000        "}) EXPECT_TRUE(documentoVazio(d)) << d;
    // Any nonzero digit, whether first, last or after a leading blank, makes the document name
    // someone.
    for (const char* d : {"1", "000000000000001", "100000000000000", " 1"}) EXPECT_FALSE(documentoVazio(d)) << d;
}

} // namespace
