#pragma once
// Values by value class: "Valores Aprovados por Grupo, Subgrupo e Forma de Organização" (LAIH30)
// and "Valores Aprovados por Complexidade e Financiamento" (LAIH31). Under manager, municipality
// and CNES, each line of a classification (an organisation form under its group and subgroup, or
// a FAEC type under its complexity and financing) shows its amount in six columns, one per value
// class (hospital or professional service, direct or apportioned, own or third party), and its
// total; every level closes with its block of the six classes and their sum.
//
// The layouts take what differs between sources of classed values as parameters: the report, its
// statement, the prefix of its columns and whether the "Total" column prints.
#include "reports/framework/report_definition.hpp"

#include <memory>

#include <array>
#include <string>

namespace zav::reports::laih30 {

enum class Classificacao {
    GrupoSubgrupoForma,         // group, subgroup, organisation form (tables 0001, 0002, 0003)
    ComplexidadeFinanciamento,  // complexity, financing, FAEC type (tables 0025, 0004, 0013)
};

// The six classes with a column, in column order: tipo de valor + rateio + prestador.
inline constexpr std::array<const char*, 6> kClasses = {"111", "112", "211", "212", "221", "222"};

struct Fonte {
    std::string code;  // the catalogue's code
    // Selects the manager (<prefix>OE_GESTOR), HA_MN_COD, <prefix>CNES, the classification
    // columns, the three indicators (<prefix>IND_TIPO_VALOR, _IND_RATEIO, _IND_PRESTADOR) and the
    // amount as TOTAL, one row per class of a line, in the order of the groups.
    QueryDef query;
    std::string prefixo;  // "LA_"
    // With the "Total" column a line prints whatever classes it has and its total; without it a
    // line of no printed class does not print.
    bool colunaTotal = true;
};

// A row's value class ("111"): the first character of its three indicators, <prefix>IND_TIPO_VALOR,
// <prefix>IND_RATEIO and <prefix>IND_PRESTADOR.
class Classe {
public:
    explicit Classe(const std::string& prefixo);
    std::string operator()(const Row& r) const;
    // One of the six classes with a column.
    bool impressa(const Row& r) const;

private:
    // The three columns' places in the run's rows, found at the first row: the class is asked
    // for every declared total of every row.
    struct Colunas {
        const RowColumns* de = nullptr;
        int tipo = -1, rateio = -1, prestador = -1;
    };
    const Colunas& colunas(const Row& r) const;

    std::string tipo_, rateio_, prestador_;
    std::shared_ptr<Colunas> colunas_ = std::make_shared<Colunas>();  // shared by the copies
};

ReportDefinition valoresPorClasse(Classificacao c, const Fonte& fonte);

// The approved values of TB_LA: LAIH30 and LAIH31.
ReportDefinition definicao(Classificacao c);

} // namespace zav::reports::laih30
