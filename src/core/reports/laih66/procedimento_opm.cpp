/*
 * Builds the LAIH66 report definition. One statement joins each paid material line to its approved
 * AIH, its invoice line and the month's hospital register, sorted so that the eight context
 * columns come first. A change in any of them opens a page whose header redraws that context from
 * the current row. Within the page, an AIH header prints the principal procedure, and the detail
 * band prints one material line per row. The detail also hides a row whose context and item key
 * equal the last line printed, remembered in a vector the detail lambda shares across calls. The
 * exported helpers format the CNES, AIH, CNPJ and value/invoice text those bands print.
 */
#include "reports/laih66/procedimento_opm.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"
#include "shell/lookups.hpp"
#include "shell/text_functions.hpp"

#include <memory>

namespace zav::reports::laih66 {

namespace {

// The paid materials with an invoice of the approved AIHs of the month. A material line finds
// its AIH, its invoice and its hospital through its own manager: two managers may share CNES
// numbers, AIH numbers and sequences, and without the manager each would take the other's
// invoices and hospital rows as well. A hospital missing from the month's register keeps its
// lines (nothing of TB_HA is printed from this join).
const char* const kSql =
    "select pa_oe_gestor, pa_cmpt, pa_complexidade, pa_financiamento, pa_tipo_faec, pa_cnes, pa_num_aih, "
    "ah_proc_realizado, pa_pj_ident, pa_pj_doc, ha_cnpj as aih_cnpj, pa_procedimento, pa_procedimento_qtd, pa_grupo, "
    "pa_subgrupo, pa_valor, pa_indx, substring(pa_oe_gestor from 2 for 2) as uf_cod, ah_mun_hosp as mun_cod, "
    "opm_nota_fiscal, opm_linha "
    "from tb_pa join tb_aih on (ah_oe_gestor = pa_oe_gestor and ah_cmpt = pa_cmpt and ah_seq = pa_seq_princ and "
    "ah_num_aih = pa_num_aih) "
    "join tb_opm on (opm_cmpt = pa_cmpt and opm_oe_gestor = pa_oe_gestor and opm_seq_princ = pa_seq_princ and "
    "opm_num_aih = ah_num_aih and opm_codigo = pa_procedimento and opm_linha = pa_indx) "
    "left join tb_ha on (ha_oe_gestor = pa_oe_gestor and ha_cnes = pa_cnes and ha_cmpt_ini <= :pcmpt3 and "
    "ha_cmpt_fim >= :pcmpt4) "
    "where ah_situacao = '0' and ah_cmpt = :pcmpt2 and pa_grupo = '07' and pa_subgrupo = '02' and pa_valor > 0 and "
    "pa_cmpt = :pcmpt1 and opm_cmpt = :pcmpt5 and pa_cnes like :pcnes and ah_mun_hosp like :pmun and pa_oe_gestor "
    "like :poe_gestor "
    "order by pa_oe_gestor, pa_cmpt, pa_complexidade, pa_financiamento, pa_tipo_faec, pa_cnes, pa_num_aih, "
    "pa_procedimento, opm_linha, pa_pj_ident, pa_pj_doc, ah_mun_hosp";

const Font kTitulo{"Arial", 9, true}, kCabeca{"Arial", 8, true}, kLinha{"Arial", 7};

// Columns of the page (landscape).
struct Colunas {
    // Horizontal starts of each column, in layout units. Each width is the gap to the next start
    // minus a margin. With a page width of 1000, the value column runs from 905 and is 95 wide.
    double cnpj = 0, aih = 128, proc = 228, qtd = 300, nome = 340, fornecedor = 672, valor = 905;
    double larguraNome() const { return fornecedor - nome - 8; }
    double larguraFornecedor() const { return valor - fornecedor - 6; }
    double larguraValor(double w) const { return w - valor; }
};

// Leading blanks, "-", "." and "0" removed.
std::string semZerosNaFrente(const std::string& s) {
    // Stops at the first character not in " -.0", so a separator left in front after the zeros are
    // gone is removed as well. A string made only of those characters gives an empty result.
    const auto b = s.find_first_not_of(" -.0");
    return b == std::string::npos ? std::string() : s.substr(b);
}

std::string descricao(Print& p, const char* tabela, const std::string& item) {
    // The lookup's empty answer is replaced by the shared "not found" text, so every heading built
    // from it still shows something.
    const std::string d = p.names.codigo(tabela, item);
    return d.empty() ? std::string(shell::kNaoEncontrado) : d;
}

// The page's context: manager, competência, complexity, financing, FAEC type, state,
// municipality and hospital.
const std::vector<std::string> kContexto = {"PA_OE_GESTOR", "PA_CMPT", "PA_COMPLEXIDADE", "PA_FINANCIAMENTO",
                                            "PA_TIPO_FAEC", "UF_COD",  "MUN_COD",         "PA_CNES"};

} // namespace

std::string cnesImpresso(const std::string& cnes) {
    // The code is padded to seven digits, and the marks are inserted from the right so the earlier
    // positions stay put. "0001234" becomes "000123-4", then "000.123-4", and the leading zeros
    // and point are then stripped to "123-4". An empty or all-zero code strips to nothing and
    // prints "* ERRO *".
    std::string s = shell::lpad(cnes, 7, '0');
    s.insert(6, "-");
    s.insert(3, ".");
    s = semZerosNaFrente(s);
    return s.empty() ? "* ERRO *" : s;
}

std::string aihImpressa(const std::string& aih) {
    // The number is padded with blanks to 13, and the dash goes before the 13th character.
    // "1234567890123" prints as "123456789012-3". For a short number such as "5", the dash lands
    // among the blanks and the stripping removes it too, leaving "5".
    std::string s = shell::lpad(aih, 13, ' ');
    s.insert(12, "-");
    return semZerosNaFrente(s);
}

std::string cnpjImpresso(const std::string& doc) {
    // Inserting from position 12 down to 2 keeps each earlier index valid. "12345678000195"
    // becomes "12.345.678/0001-95".
    std::string s = shell::lpad(doc, 14, '0');
    s.insert(12, "-");
    s.insert(8, "/");
    s.insert(5, ".");
    s.insert(2, ".");
    return s;
}

std::string valorENota(double valor, const std::string& nota) {
    std::string v;
    // Every '.' in the formatted number is dropped before the invoice is appended after " / ".
    for (char c : shell::fmt::number(valor, 2))
        if (c != '.') v += c;
    return v + " / " + shell::TiraZerosEsquerda(trim(nota));
}

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH66";
    d.query.sql = kSql;
    d.query.gestorParam = "poe_gestor";
    d.query.munParam = "pmun";
    d.query.cnesParam = "pcnes";
    d.printingText = "Impressão";

    // Under the standard header, every page shows its context and the column heads.
    d.pageHeaderHeight = 104;
    // Drawn from the row that starts the page, so each value shown belongs to the context group
    // that began it.
    d.pageHeader = [](Band& b, const Row& r, Print& p) {
        const Colunas c;
        const double w = p.width;
        const std::string g = r.text("PA_OE_GESTOR"), cmpt = r.text("PA_CMPT");
        const std::string fin = r.trimmed("PA_FINANCIAMENTO"), cnes = r.trimmed("PA_CNES");
        b.text(0, 2, w, 15, cortaTexto("Gestor: " + trim(g) + " - " + p.names.gestor(g), w, kTitulo), kTitulo,
               Align::Center);
        b.text(0, 19, w / 2, 14, cortaTexto(p.names.municipio(r.trimmed("MUN_COD")), w / 2, kCabeca), kCabeca);
        b.text(w / 2, 19, w / 2, 14, cortaTexto(p.names.uf(r.trimmed("UF_COD")), w / 2, kCabeca), kCabeca,
               Align::Right);
        const double terco = w / 3;
        b.text(0, 35, terco, 14,
               cortaTexto("COMPLEXIDADE: " + descricao(p, "0025", r.trimmed("PA_COMPLEXIDADE")), terco - 6, kCabeca),
               kCabeca);
        b.text(terco, 35, terco, 14,
               cortaTexto("FINANCIAMENTO: " + descricao(p, "0004", fin), terco - 6, kCabeca), kCabeca);
        // The FAEC type is only looked up when the financing is "04"; for any other financing the
        // caption stays bare.
        const std::string faec = fin == "04" ? descricao(p, "0013", r.trimmed("PA_TIPO_FAEC")) : std::string();
        b.text(2 * terco, 35, terco, 14, cortaTexto("TIPO FINANC:" + faec, terco, kCabeca), kCabeca);
        // The CNES is shown formatted, but the hospital name is looked up with the trimmed raw
        // code under the row's manager.
        const std::string estab = "Estabelecimento:" + cnesImpresso(cnes) + " " + p.names.hospital(g, cnes);
        b.text(0, 51, w, 14, cortaTexto(estab, w, kCabeca), kCabeca);
        b.line(0, 69, w, 69, 1);
        b.text(c.cnpj, 72, c.aih - c.cnpj, 14, "CNPJ/CNES", kCabeca);
        b.text(c.aih, 72, c.proc - c.aih, 14, "Núm AIH", kCabeca);
        b.text(c.proc, 72, c.qtd - c.proc, 14, "Proc Princ /", kCabeca);
        b.text(c.proc, 86, c.qtd - c.proc, 14, "Produto  ", kCabeca);
        b.text(c.qtd, 86, c.nome - c.qtd - 6, 14, "Qtd", kCabeca, Align::Right);
        b.text(c.nome, 72, c.larguraNome(), 14, "Procedimento Principal /", kCabeca);
        b.text(c.nome, 86, c.larguraNome(), 14, "Produto", kCabeca);
        b.text(c.fornecedor, 86, c.larguraFornecedor(), 14, "Fornecedor", kCabeca);
        b.text(c.valor, 86, c.larguraValor(w), 14, "Valor / Nota Fiscal", kCabeca, Align::Right);
        b.line(0, 102, w, 102, 0.5);
    };

    // A change of context starts a page; the group prints nothing of its own.
    GroupDef contexto{"contexto", kContexto};
    contexto.newPage = true;
    // The header draws nothing, so the group exists only to force the new page. Its band takes a
    // single unit of height.
    contexto.headerHeight = 1;
    contexto.header = [](Band&, const Row&, Print&) {};
    GroupDef aih{"aih", {"PA_NUM_AIH"}};
    aih.headerHeight = 15;
    // 12 equals the detail height, so an AIH header is not left at a page foot without room for at
    // least one of its lines.
    aih.keepWithNext = 12;
    aih.header = [](Band& b, const Row& r, Print& p) {
        const Colunas c;
        const std::string proc = r.trimmed("AH_PROC_REALIZADO");
        b.line(0, 1, p.width, 1, 0.25);
        b.text(c.aih, 2, c.proc - c.aih, 12, aihImpressa(r.text("PA_NUM_AIH")), kCabeca);
        b.text(c.proc, 2, c.nome - c.proc, 12, proc, kCabeca);
        b.text(c.nome, 2, p.width - c.nome, 12, cortaTexto(p.names.procedimento(proc), p.width - c.nome, kCabeca),
               kCabeca);
    };
    d.groups = {contexto, aih};

    // A line equal to the one printed last in everything the page shows is not printed again
    // (an item billed twice under one hospital read twice). The last line belongs to the run.
    auto ultima = std::make_shared<std::vector<db::Value>>();
    d.detailHeight = 12;
    d.detail = [ultima](Band& b, const Row& r, Print& p) {
        // The repeat key is the page context plus AIH, supplier document, line index and product.
        // Being static, it is built once for every run.
        static const std::vector<std::string> chave = [] {
            auto c = kContexto;
            c.insert(c.end(), {"PA_NUM_AIH", "PA_PJ_DOC", "PA_INDX", "PA_PROCEDIMENTO"});
            return c;
        }();
        // On the first row the vector is empty and the sizes differ, so that row always prints.
        // The comparison is only against the line printed just before, so a repeat is caught only
        // when the sort places it right after its twin.
        bool igual = ultima->size() == chave.size();
        for (std::size_t i = 0; igual && i < chave.size(); ++i) igual = r.value(chave[i]) == (*ultima)[i];
        if (igual) {
            // A hidden band prints nothing and does not replace the remembered line.
            b.setVisible(false);
            return;
        }
        // The key is stored before drawing, so the next row is compared against this one.
        ultima->clear();
        for (const auto& col : chave) ultima->push_back(r.value(col));
        const Colunas c;
        const std::string g = r.text("PA_OE_GESTOR"), doc = r.trimmed("PA_PJ_DOC"), item = r.trimmed("PA_PROCEDIMENTO");
        b.text(c.cnpj, 0, c.aih - c.cnpj - 4, 11, cnpjImpresso(doc), kLinha);
        b.text(c.proc, 0, c.qtd - c.proc, 11, item, kLinha);
        b.text(c.qtd, 0, c.nome - c.qtd - 6, 11, std::to_string(r.integer("PA_PROCEDIMENTO_QTD")), kLinha, Align::Right);
        b.text(c.nome, 0, c.larguraNome(), 11, cortaTexto(p.names.procedimento(item), c.larguraNome(), kLinha), kLinha);
        const std::string fornecedor =
            p.names.terceiro(r.trimmed("PA_PJ_IDENT"), "0" + doc, g, r.text("PA_CNES"));
        b.text(c.fornecedor, 0, c.larguraFornecedor(), 11, cortaTexto(fornecedor, c.larguraFornecedor(), kLinha), kLinha);
        b.text(c.valor, 0, c.larguraValor(p.width), 11, valorENota(r.real("PA_VALOR"), r.text("OPM_NOTA_FISCAL")), kLinha,
               Align::Right);
    };

    // These columns are read straight from the query. They carry no filtering of repeated lines,
    // unlike the detail band.
    d.data = {
        {"Gestor", ColumnType::Text, "PA_OE_GESTOR"},
        {"Complexidade", ColumnType::Text, "PA_COMPLEXIDADE"},
        {"Financiamento", ColumnType::Text, "PA_FINANCIAMENTO"},
        {"Tipo FAEC", ColumnType::Text, "PA_TIPO_FAEC"},
        {"UF", ColumnType::Text, "UF_COD"},
        {"Município", ColumnType::Text, "MUN_COD"},
        {"CNES", ColumnType::Text, "PA_CNES"},
        {"AIH", ColumnType::Text, "PA_NUM_AIH"},
        {"Procedimento Principal", ColumnType::Text, "AH_PROC_REALIZADO"},
        {"Fornecedor", ColumnType::Text, "PA_PJ_DOC"},
        {"Produto", ColumnType::Text, "PA_PROCEDIMENTO"},
        {"Qtd", ColumnType::Integer, "PA_PROCEDIMENTO_QTD"},
        {"Valor", ColumnType::Money, "PA_VALOR"},
        {"Nota Fiscal", ColumnType::Text, "OPM_NOTA_FISCAL"},
    };
    return d;
}

} // namespace zav::reports::laih66
