#pragma once
// The prévia values of a month by value class: "Valor da Prévia do MERAXI01 por Grupo, Subgrupo e
// Forma de Organização" (LAIH15) and "Valor de Prévia do MERAXI01 por Complexidade e
// Financiamento" (LAIH17). Both print the layouts of the approved values by class on the prévia
// rows (TB_VPRV); the one by group has no "Total" column.
#include "reports/laih30/valores_por_classe.hpp"

namespace zav::reports::laih15 {

ReportDefinition definicao(laih30::Classificacao c);

} // namespace zav::reports::laih15
