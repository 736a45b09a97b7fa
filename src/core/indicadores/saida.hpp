#pragma once
// The indicators as a spreadsheet's rows (one row per unit, month and indicator, with the
// references, the band and the mark) and as printed pages (one block per unit: each indicator's
// last month beside its references and mark, and a small line of its months).
#include "indicadores/indicadores.hpp"
#include "reports/framework/data_table.hpp"
#include "reports/framework/prepared_report.hpp"

#include <string>

namespace zav::indicadores {

inline constexpr const char* kTitulo = "Indicadores";

// "mediana dos meses anteriores ± 3 desvios robustos; marca a partir de 30 internações e 3 meses".
std::string textoDaRegra(const Regra& regra);

// The figure as shown: "1.234", "4,57".
std::string textoDoValor(const Indicador& ind, double valor);

void preencheTabela(const Indicadores& ind, reports::DataTable& tabela);

// Landscape pages with the rows behind them (PreparedReport::data) for spreadsheets.
reports::PreparedReport relatorio(const Indicadores& ind);

} // namespace zav::indicadores
