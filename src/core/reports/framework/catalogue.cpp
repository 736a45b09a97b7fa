/*
 * Builds, once, the fixed list of reports the program offers, and finds an entry by its code. The
 * helper e() fills one CatalogueEntry from a window class and its texts, deriving the code from
 * the class name and the hint from the caption. build() lists the entries in the order catalogue()
 * returns them, then marks the menu separators by code. catalogue() keeps the result in a
 * function-local static, so the pointers findReport returns all point into that one vector.
 */
#include "reports/framework/catalogue.hpp"

#include <cctype>

namespace zav::reports {

namespace {

// The arguments follow the order of each entry line below. Orientation defaults to portrait, so
// only landscape reports pass a tenth argument (L).
CatalogueEntry e(std::string windowClass, std::string submenu, std::string caption, std::string hint,
                 std::string selection, std::string tables, Variant variant, std::string content,
                 std::string empty, Orientation o = Orientation::Portrait) {
    CatalogueEntry c;
    // The code is the class name without its first three characters, upper-cased by the next line:
    // "TFoLAIH14" gives "LAIH14", "TFoLaih23" gives "LAIH23" and "TQRArquivo" gives "ARQUIVO".
    std::string code = windowClass.rfind("TFo", 0) == 0 ? windowClass.substr(3) : windowClass.substr(3);
    for (auto& ch : code) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    c.code = code;
    c.submenu = std::move(submenu);
    c.caption = std::move(caption);
    // A hint of "=" means the caption itself, so most entries repeat it. Any other text, the empty
    // one of LAIH26A included, is kept as given.
    c.hint = hint == "=" ? c.caption : std::move(hint);
    c.windowClass = std::move(windowClass);
    c.selection = std::move(selection);
    c.tables = std::move(tables);
    c.variant = variant;
    c.content = std::move(content);
    c.emptyMessage = std::move(empty);
    c.orientation = o;
    return c;
}

// Empty-result messages shared by several entries; a message that only one entry uses is written
// in its line.
const char* const kSem = "SEM Registros";
const char* const kSelecao = "SELEÇÃO EFETUADA NÃO ENCONTROU REGISTRO";
const char* const kNaoHaRegistro = "Não há Registro.";
const char* const kNaoHaValores = "Não há valores.";

// The submenu argument names the group an entry goes under; it is the empty string for entries
// outside any group.
std::vector<CatalogueEntry> build() {
    using V = Variant;
    const auto L = Orientation::Landscape;
    // Each group title is held once, so every entry of the group carries identical text.
    const std::string previa = "Valores da Prévia do MERAXI01";
    const std::string erros = "Crítica - ERROS";
    const std::string adv = "Crítica - ADVERTENCIA";
    const std::string aprov = "Valores Aprovados";
    const std::string opm = "Orteses / Proteses / Materiais";
    // This order is the order catalogue() returns and findReport searches. Codes must stay
    // distinct after upper-casing, because findReport stops at the first match.
    std::vector<CatalogueEntry> c = {
        e("TFoLAIH14", "", "Espelho de AIH", "=", "CGMHAF", "TB_AIH, TB_PA, TB_ERR, TB_ADV, TB_AIH_MSG, TB_VPRV, TB_RC, TB_OPM", V::Two,
          "the full printout of each chosen AIH, one AIH per page", "own messages"),
        e("TFoLAIH25A", "", "Dados da AIH (Configurável)", "=", "CGMHF", "TB_AIH, TB_PA", V::Subst,
          "user-chosen AIH columns, stored queries", kSelecao, L),
        e("TFoLAIH15", previa, "Valor da Prévia do MERAXI01 por Grupo, Subgrupo e Forma de Organização", "=", "CGMH", "TB_VPRV",
          V::Subst, "prévia values by group, subgroup and form of organisation under CNES", kSem, L),
        e("TFoLAIH17", previa, "Valor de Prévia do MERAXI01 por Complexidade e Financiamento", "=", "CGMH", "TB_VPRV", V::Two,
          "prévia values by complexity, financing and FAEC type under CNES", kSem, L),
        e("TFoLAIH03R", erros, "Totais de Erros", "=", "CGMHR", "TB_ERR", V::Subst,
          "count of errors per error code, by manager, municipality or establishment", "Não há AIH rejeitada."),
        e("TFoLAIH02R", erros, "AIHs Rejeitadas", "=", "CGMH", "TB_ERR, TB_AIH, TB_VPRV", V::Two,
          "rejected AIHs with their error messages, grouped down to lot", kSem),
        e("TFoLAIH02E", erros, "AIHs Rejeitadas por Motivo", "=", "CGMH", "TB_ERR", V::Two,
          "rejected AIHs per error code, then CNES", kSem),
        e("TFoLAIH05R", adv, "Totais de Advertencias", "=", "CGMHR", "TB_ADV", V::Subst,
          "count of warnings per code, by manager, municipality or establishment", "Não há AIH com advertencia."),
        e("TFoLAIH04R", adv, "AIHs com Advertencia", "=", "CGMH", "TB_ADV, TB_AIH", V::Two,
          "AIHs with their warnings, grouped down to lot", kSem),
        e("TFoLAIH04E", adv, "AIHs com Advertencia por Motivo", "=", "CGMH", "TB_ADV", V::Two,
          "AIHs per warning code, then CNES", kSem),
        e("TFoLAIH30", aprov, "Valores Aprovados por Grupo, Subgrupo e Forma de Organização", "=", "CGMH", "TB_LA", V::Two,
          "approved values by group, subgroup and form of organisation under CNES", kSem, L),
        e("TFoLAIH31", aprov, "Valores Aprovados por Complexidade e Financiamento", "=", "CGMH", "TB_LA", V::Two,
          "approved values by complexity, financing and FAEC type under CNES", kSem, L),
        e("TFoLAIH13", aprov, "Valor Apresentado x Programado x Aprovado", "=", "CGMH", "TB_AIH, TB_PA, TB_VPRV, TB_TETO",
          V::Subst, "presented, programmed and approved values", "Não há registros de valores.", L),
        e("TFoLAIH33", aprov, "Resumo dos Valores Aprovados por CNES", "=", "CGMH", "TB_LA, TB_AIH", V::Two,
          "summary of approved values per CNES", kSem, L),
        e("TFoLAIH35", aprov, "Resumo dos Valores Aprovados por Complex. e Financ.", "=", "CG", "TB_LA", V::Two,
          "summary per manager by complexity, financing and FAEC type", kSem),
        e("TFoLAIH24A", aprov, "Totais por Procedimento Principal (Configuravel)", "=", "CGMH", "TB_AIH, TB_PA", V::Subst,
          "totals per main procedure for a stored procedure selection", kSelecao),
        e("TFoLAIH66", opm, "Procedimento x Órtese e Prótese", "=", "CGMH", "TB_PA, TB_AIH, TB_OPM", V::Subst,
          "procedures with their OPM", "Não há registros de Órteses e Próteses pagas.", L),
        e("TFoLAIH67", opm, "OPM por Fornecedor", "=", "CGMH", "TB_PA, TB_AIH", V::Subst, "OPM per supplier", kNaoHaValores,
          L),
        e("TFoLAIH68", opm, "Valores de Fornecedor de OPM por CNES", "=", "CGMH", "TB_PA, TB_AIH", V::Subst,
          "supplier values per CNES", kNaoHaValores, L),
        e("TFoLAIH32", "", "Demonstrativo de AIHs Aprovadas", "=", "CGMH", "TB_AIH, TB_PA", V::Two,
          "approved AIHs with their procedures, totals per AIH", kSem),
        e("TFoLAIH16", "", "Valores Brutos de Produção", "=", "CGMH", "TB_LA", V::Two,
          "gross production by executor and establishment", kSem),
        e("TFoLTER17", "", "Valores de Terceiros do Hospital sem Cessão de Crédito", "=", "CGMH", "TB_PA, TB_AIH", V::Subst,
          "values of outside providers without credit assignment", kNaoHaRegistro, L),
        e("TFoLTER14", "", "Produção de Pessoa Física Com Cessão de Crédito", "=", "CGMH", "TB_PA, TB_AIH", V::Subst,
          "natural persons' production with credit assignment", kNaoHaRegistro),
        e("TFoLTER16", "", "Produção de Pessoa Jurídica Com Cessão de Crédito", "=", "CGMH", "TB_PA, TB_AIH", V::Subst,
          "legal persons' production with credit assignment", kNaoHaRegistro),
        e("TFoLTER22", "", "Produção de CNES (Terceiros) Com Cessão de Crédito", "=", "CGMH", "TB_PA, TB_AIH", V::Subst,
          "production of outside CNES with credit assignment", kNaoHaRegistro),
        e("TFoLTER18", "", "Produção de CNES (Hospital)", "=", "CGMH", "TB_PA, TB_AIH", V::Subst,
          "the hospital's own CNES production", kNaoHaRegistro),
        e("TFoLTER19", "", "Produção de Pessoa Física Sem Cessão de Crédito", "=", "CGMH", "TB_PA, TB_AIH", V::Subst,
          "natural persons' production without credit assignment", kNaoHaRegistro),
        e("TFoLTER15", "", "Produção de Pessoa Jurídica Sem Cessão de Crédito", "=", "CGMH", "TB_PA, TB_AIH", V::Subst,
          "legal persons' production without credit assignment", kNaoHaRegistro),
        e("TFoLTER21", "", "Produção de CNES (Terceiros) Sem Cessão de Crédito", "=", "CGMH", "TB_PA, TB_AIH", V::Subst,
          "production of outside CNES without credit assignment", kNaoHaRegistro),
        e("TFoLTER20", "", "Produção de Profissionais de Cooperativa", "=", "CGMH", "TB_PA, TB_AIH, TB_TC", V::Two,
          "cooperative professionals' production", kNaoHaRegistro),
        e("TFoLTER23", "", "Produção de Médicos FUNCIONÁRIOS do Hospital", "=", "CGMH", "TB_PA, TB_AIH", V::Subst,
          "the hospital's employed physicians' production", kNaoHaRegistro),
        e("TFoLAIH22", "", "Distribuição por Procedimento Realizado", "=", "CGMHRF", "TB_AIH", V::Subst,
          "frequency of each performed procedure and speciality", kSem, L),
        e("TFoLAIH11", "", "Percentuais de Cesarianas", "=", "CGMH", "TB_AIH, TB_CESAREA", V::Two,
          "births, normal births and caesareans per hospital", "Não há AIH de Parto."),
        e("TFoLAIH21", "", "Demonstrativo de Procedência", "=", "CGMHF", "TB_AIH, TB_PA", V::Subst,
          "AIH counts, values and average cost by municipality of origin and speciality", kNaoHaValores, L),
        e("TFoLAIH29", "", "Demonstrativo de Procedência Analítico", "=", "CGMHF", "TB_AIH, TB_PA", V::Subst,
          "every AIH by municipality of origin", kNaoHaValores, L),
        e("TFoLaih23", "", "AIHs de Cirurgia Eletiva", "=", "CGMH", "TB_AIH, TB_PA", V::Subst,
          "elective-surgery AIHs with their values", kNaoHaValores),
        e("TFoLAIH26A", "", "Procedimentos Realizados (Configurável)", "", "CGMHF", "TB_AIH, TB_PA", V::Subst,
          "performed procedures for a stored procedure selection", kSelecao),
        e("TFoLAIH28A", "", "CID (Configurável)", "=", "CGMH", "TB_AIH, TB_VPRV", V::Subst,
          "AIHs for a stored CID selection", kSelecao),
        e("TFoLAIH36", "", "Acompanhamento de Cirurgias Cardiacas Pediatricas", "=", "GMH",
          "TB_AIH_MSG, TB_AIH, TB_HAIH_MSG, TB_HAIH", V::None, "paediatric cardiac surgery follow-up",
          "Não há Registros para o relatorio.", L),
        e("TQRArquivo", "", "Salvo em Arquivo", "Impressão de Relatório Salvo em Arquivo", "", "", V::None,
          "preview for loading and printing a saved report", ""),
    };
    // Separators of the menu.
    for (auto& x : c) {
        // Separators are keyed by the derived upper-case code, so a renamed window class would
        // lose its separator. Each listed code is the last of a run in the list above: LAIH25A
        // follows the first two entries, LAIH17 ends the prévia group, LAIH02E the error group,
        // LAIH04E the warning group, LAIH24A the approved-values group, and LAIH68 the OPM group.
        if (x.code == "LAIH25A" || x.code == "LAIH17" || x.code == "LAIH02E" || x.code == "LAIH04E" ||
            x.code == "LAIH24A" || x.code == "LAIH68" || x.code == "LTER17" || x.code == "LTER18" ||
            x.code == "LTER21" || x.code == "LTER23")
            x.separatorAfter = true;
        // The saved-report entry, last in the list, gets its separator ahead of it instead.
        if (x.code == "ARQUIVO") x.separatorBefore = true;
    }
    return c;
}

} // namespace

const std::vector<CatalogueEntry>& catalogue() {
    // Built on the first call only (a static local, initialised once even under concurrent first
    // calls) and never changed, so references and pointers into it stay valid until the program
    // exits.
    static const std::vector<CatalogueEntry> c = build();
    return c;
}

const CatalogueEntry* findReport(const std::string& code) {
    std::string key = code;
    // The key is upper-cased like the codes in e(), so "laih14" and "LAIH14" find the same entry.
    for (auto& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A plain scan of the whole catalogue; the first entry with the key is returned.
    for (const auto& e : catalogue())
        if (e.code == key) return &e;
    // No entry has that code, so the caller must handle a null pointer.
    return nullptr;
}

} // namespace zav::reports
