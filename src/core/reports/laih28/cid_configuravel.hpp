#pragma once
// "CID (Configurável)" (LAIH28A): every admission of the month whose principal or secondary
// diagnosis is one of the chosen CID codes or a notifiable condition, as a block with its
// identification, dates, diagnoses, procedures, doctors, exit and blocking reasons and its prévia
// value. The chosen codes travel inside the run's own statement, validated and quoted, so runs
// at the same time on one database never see each other's codes.
#include "reports/framework/report_definition.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zav::db {
class Transaction;
}

namespace zav::reports::laih28 {

inline constexpr const char* kCodigo = "LAIH28A";
inline constexpr const char* kNota =
    "Observação: Este relatório lista, além dos CID's selecionados, todos os CID's de agravo.";
inline constexpr const char* kNenhumCid = "NÃO EXISTE CID SELECIONADO";

// The admission statement: the chosen codes (validated; repeated ones once) or a notifiable
// condition valid in the report's competência, in the principal or the secondary diagnosis; every
// situation but "9"; each admission's prévia value. Over the current tables. zav::Error
// "definição inválida: ..." for a code that is not a CID code or too many codes. The notifiable
// conditions are `agravos` when given (read by agravosDoMes), else a subquery on TU_CID.
std::string consulta(const std::vector<std::string>& cids, const std::string& cmpt,
                     const std::vector<std::string>* agravos = nullptr);

// The notifiable conditions valid in the competência, each a CID code.
std::vector<std::string> agravosDoMes(db::Transaction& tr, const std::string& cmpt);

// A doctor's document as printed: leading zeros dropped, then grouped "12.345.678.901-23".
std::string documentoMedico(std::string_view doc);

// The CID search of the design window: by the start of the code or by a part of the name, in
// capitals; each found code as "code name".
enum class ModoBusca { Codigo, Nome };
std::vector<std::string> buscaCids(db::Transaction& tr, ModoBusca modo, std::string_view texto);

// The report for a list of codes, the notifiable conditions those of the competência `cmpt`.
void monta(ReportDefinition& d, const std::vector<std::string>& cids, const std::string& cmpt,
           const std::vector<std::string>* agravos = nullptr);

// The registered report: the stored definition named by the option "definicao" (only the
// notifiable conditions when none is named; a stored definition that does not pass the checks,
// or a title not stored, stops the run with its message).
ReportDefinition definicao();

} // namespace zav::reports::laih28
