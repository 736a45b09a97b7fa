/*
 * Builds the LAIH28A report, which prints one block per admission whose principal or secondary
 * diagnosis is a chosen CID code or a notifiable condition. definicao lays out the manager group,
 * the detail block and the spreadsheet columns once. Its byRun hook runs for each execution: it
 * reads that month's notifiable codes with agravosDoMes, then monta has consulta build the
 * statement. consulta validates the codes and throws before any statement is set. buscaCids and
 * documentoMedico serve the design window and the doctor lines on their own.
 */
#include "reports/laih28/cid_configuravel.hpp"

#include "db/sql_literal.hpp"
#include "db/statement.hpp"
#include "db/transaction.hpp"
#include "error.hpp"
#include "reports/framework/name_cache.hpp"
#include "reports/definicoes/opcao_definicao.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"
#include "shell/text_functions.hpp"
#include "util/utf8.hpp"

#include <algorithm>
#include <cctype>
#include <set>

namespace zav::reports::laih28 {

namespace {

const Font kGrupo{"Arial", 9, true}, kNome{"Arial", 9, true}, kRotulo{"Arial", 8, true}, kValor{"Arial", 8};
constexpr double kLinha = 12;
// The labels are drawn in the first kX points and codes start at kX; the names of the diagnoses,
// procedures and CNES start 84 points further right.
constexpr double kX = 102;  // values start right of the labels

// The columns of an admission's block; AH_MUN_HOSP orders the admissions of a manager.
const char* const kColunas =
    "AH_OE_GESTOR, AH_SEQ, AH_SITUACAO, AH_OE_REGIONAL, AH_LOTE_APRES, AH_ESPECIALIDADE, AH_NUM_AIH, AH_IDENT, "
    "AH_PRONTUARIO, AH_PACIENTE_NOME, AH_PACIENTE_DT_NASCIMENTO, AH_ENFERMARIA, AH_LEITO, AH_MED_SOL_DOC, "
    "AH_PROC_SOLICITADO, AH_MED_RESP_DOC, AH_PROC_REALIZADO, AH_DT_INTERNACAO, AH_DT_SAIDA, AH_DIAG_PRI, "
    "AH_MOT_SAIDA, AH_MOT_BLOQ, AH_CNES, AH_COMPLEXIDADE, AH_CMPT, AH_DIAG_SEC, AH_ST_DUPLICIDADE, AH_ST_AGRAVO, "
    "AH_ST_BLOQUEIO, AH_MUN_HOSP";

// A date as the block prints it: blank unless the stored text is AAAAMMDD.
std::string data(const std::string& t) {
    // Any other length prints blank, including an empty column or a partly filled one.
    return t.size() == 8 ? dataDMA(t) : std::string();
}

// Rows with no text for the item print the shell's not-found text in its place.
std::string descricaoCodigo(NameCache& names, const std::string& tabela, const std::string& item) {
    const std::string d = names.codigo(tabela, item);
    return d.empty() ? std::string(shell::kNaoEncontrado) : d;
}

// Zero or a negative sum prints "****"; for example 1234.5 prints as shell::fmt::number gives it
// with two decimals.
std::string previa(double v) {
    return v > 0 ? shell::fmt::number(v, 2) : std::string("****");
}

} // namespace

// The result depends on argument order only through the first occurrence of each code; later
// repeats are dropped.
std::string consulta(const std::vector<std::string>& cids, const std::string& cmpt,
                     const std::vector<std::string>* agravos) {
    std::set<std::string> vistos;
    std::vector<std::string> unicos;
    for (const auto& c : cids) {
        // Each code is checked before any is counted, so an invalid code is reported even when the
        // list is also too long.
        if (!definicoes::itemValido(definicoes::Familia::Laih28, c)) throw zav::Error("definição inválida: \"" + c + "\" não é um código CID");
        if (vistos.insert(c).second) unicos.push_back(c);
    }
    // The limit applies to distinct codes, so a list naming one code twice counts it once.
    if (unicos.size() > definicoes::kMaximoCids)
        throw zav::Error("definição inválida: mais de " + std::to_string(definicoes::kMaximoCids) +
                         " códigos CID");
    // The competência must be exactly six digits, because it is spliced into the subquery as a
    // quoted literal rather than bound.
    if (cmpt.size() != 6 || !std::all_of(cmpt.begin(), cmpt.end(), ::isdigit))
        throw zav::Error("competência inválida: " + cmpt);
    // The notifiable conditions are those valid in the month printed.
    const std::string mes = db::sqlLiteral(cmpt);
    // A code counts as notifiable when its tp_agravo is not '0' and the month lies in its validity
    // range, both ends inclusive.
    const std::string agravo = "(select co_cid from tu_cid where tp_agravo <> '0' and tu_cid_cmpt_ini <= " + mes +
                               " and tu_cid_cmpt_fim >= " + mes + ")";
    auto condicao = [&](const std::string& coluna) {
        // With no chosen codes the list part is empty, so the condition reduces to the notifiable
        // conditions alone.
        const std::string lista = unicos.empty() ? std::string() : definicoes::condicaoEmLista(coluna, unicos) + " or ";
        // When the caller supplies the month's codes they are inlined as a list, replacing the
        // TU_CID subquery.
        if (agravos) return "(" + lista + definicoes::condicaoEmLista(coluna, *agravos) + ")";
        return "(" + lista + coluna + " in " + agravo + ")";
    };
    // An admission is its manager, competência and sequence: its prévia lines are those of that
    // key (and of its number and CNES, as they are written).
    return std::string("select ") + kColunas +
           ", (select sum(vprv_valor) from tb_vprv where vprv_oe_gestor = tb_aih.ah_oe_gestor and vprv_seq_princ = "
           "tb_aih.ah_seq and vprv_cnes = tb_aih.ah_cnes and vprv_cmpt = tb_aih.ah_cmpt and vprv_num_aih = "
           "tb_aih.ah_num_aih) as VPRV_TOTAL"
           " from tb_aih where AH_CMPT = :pCMPT and AH_OE_GESTOR like :pGestor and AH_MUN_HOSP like :pMun and "
           "AH_CNES like :pCnes and ah_situacao <> '9' and (" +
           condicao("AH_DIAG_PRI") + " or " + condicao("AH_DIAG_SEC") +
           ") order by AH_OE_GESTOR, AH_MUN_HOSP, AH_CNES, AH_NUM_AIH";
}

// Worked example: "12345678901" is padded to "0000012345678901", cut into 8, 3, 3 and 2 digits as
// "00000123.456.789-01", and then loses its leading zeros and dots to give "123.456.789-01".
std::string documentoMedico(std::string_view doc) {
    const std::string t = shell::TiraZerosEsquerda(util::trim(doc));
    if (t.empty()) return {};
    // Padding to 16 digits is what keeps the fixed substr positions below within range for shorter
    // documents.
    const std::string d = shell::lpad(t, 16, '0');
    std::string f = d.substr(0, 8) + "." + d.substr(8, 3) + "." + d.substr(11, 3) + "-" + d.substr(14);
    // A document made only of zeros and dots has no starting point, so it prints blank.
    const std::size_t inicio = f.find_first_not_of("0.");
    return inicio == std::string::npos ? std::string() : f.substr(inicio);
}

std::vector<std::string> buscaCids(db::Transaction& tr, ModoBusca modo, std::string_view texto) {
    const std::string t = util::trim(texto);
    std::vector<std::string> out;
    // Blank input returns an empty list without opening a statement.
    if (t.empty()) return out;
    const std::string maiusculo = util::upperCase(t);
    const bool codigo = modo == ModoBusca::Codigo;
    db::Statement st(tr, std::string("select distinct upper(CO_CID) CO_CID, upper(NO_CID) NO_CID, TP_AGRAVO from TU_CID "
                                     "where ") +
                             // The typed text with its wildcards is longer than the column.
                             (codigo ? "upper(CO_CID) like cast(:pTexto as varchar(220))"
                                     : "upper(NO_CID) like cast(:pTexto as varchar(220)) or upper(NO_CID) like "
                                       "cast(:pMaiusculo as varchar(220))") +
                             " order by 1");
    // Code mode matches from the start of the code, so "A9" finds A90 and A91 but not B9A.
    if (codigo) {
        st.set("pTexto", t + "%");
    } else {
        // Name mode matches the text anywhere in the name, both as typed and in capitals; the
        // second form is what finds a lowercase entry against the upper-cased column.
        st.set("pTexto", "%" + t + "%").set("pMaiusculo", "%" + maiusculo + "%");
    }
    auto rs = st.open();
    while (rs.next()) out.push_back(rs.text(0) + " " + util::trim(rs.text(1)));
    rs.close();
    return out;
}

// This runs once per run, so the list reflects TU_CID at the moment the run begins.
std::vector<std::string> agravosDoMes(db::Transaction& tr, const std::string& cmpt) {
    db::Statement st(tr, "select distinct co_cid from tu_cid where tp_agravo <> '0' and tu_cid_cmpt_ini <= :pcmpt and "
                         "tu_cid_cmpt_fim >= :pcmpt");
    st.set("pcmpt", cmpt);
    auto rs = st.open();
    std::vector<std::string> out;
    while (rs.next()) {
        std::string c = util::trim(rs.text(0));
        // Only codes of the CID alphabet (a category of three characters or a code of four)
        // reach the statement, quoted by the one quoting function.
        const bool cid = (c.size() == 3 || c.size() == 4) && c[0] >= 'A' && c[0] <= 'Z' &&
                         std::all_of(c.begin() + 1, c.end(), [](char x) {
                             return (x >= 'A' && x <= 'Z') || (x >= '0' && x <= '9');
                         });
        // Codes outside the pattern are silently skipped, for example "a90", "A9" or "A90.1"; the
        // report then simply does not list their admissions.
        if (cid) out.push_back(std::move(c));
    }
    return out;
}

// Only the statement and its three filter parameters are set here; the layout comes from
// definicao, so monta must run on a definition that definicao built.
void monta(ReportDefinition& d, const std::vector<std::string>& cids, const std::string& cmpt,
           const std::vector<std::string>* agravos) {
    d.query.sql = consulta(cids, cmpt, agravos);
    d.query.gestorParam = "pGestor";
    d.query.munParam = "pMun";
    d.query.cnesParam = "pCnes";
}

// Only the layout is built here; the statement is set later by byRun, once the run's codes and
// month are known.
ReportDefinition definicao() {
    ReportDefinition d;
    d.code = kCodigo;
    d.pageNote = kNota;

    GroupDef gestor{"gestor", {"AH_OE_GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 22;
    // 13 lines is room for the header's next block, so a manager's header never stays alone at the
    // foot of a page.
    gestor.keepWithNext = 13 * kLinha;
    gestor.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 4, pr.width, 14, cortaTexto(tituloGestor(r.text("AH_OE_GESTOR"), pr.names), pr.width, kGrupo), kGrupo);
    };
    d.groups = {gestor};

    // The block actually ends at 144 points: text rows from 18 down to 126, then 15 to the rule,
    // then 3; setHeight below applies that height.
    d.detailHeight = 12 * kLinha + 6;
    d.detail = [](Band& b, const Row& r, Print& pr) {
        const double w = pr.width;
        auto rotulo = [&b](double x, double y, double largura, const char* t) {
            b.text(x, y, largura, kLinha, t, kRotulo);
        };
        auto valor = [&b](double x, double y, double largura, const std::string& t, Align a = Align::Left) {
            if (!t.empty()) b.text(x, y, largura, kLinha, cortaTexto(t, largura, kValor), kValor, a);
        };
        // A label inside a line and its value just after it.
        auto par = [&](double x, double y, const char* t, const std::string& v, double largura, Align a = Align::Left) {
            const double l = larguraTexto(t, kRotulo);
            rotulo(x, y, l, t);
            valor(x + l + 2, y, largura, v, a);
        };
        // Identification.
        // The name up to the birth date's caption.
        b.text(0, 2, 336, 14, cortaTexto(r.trimmed("AH_PACIENTE_NOME"), 336, kNome), kNome);
        // The name is cut to 336 points so that it stops before this caption at x 340.
        par(340, 2, "Nascimento:", data(r.trimmed("AH_PACIENTE_DT_NASCIMENTO")), 80);
        par(540, 2, "Especialidade:", r.trimmed("AH_ESPECIALIDADE"), 40);
        double y = 18;
        rotulo(0, y, kX, "AIH:");
        valor(kX, y, 110, r.trimmed("AH_NUM_AIH"));
        par(216, y, "Prontuário:", r.trimmed("AH_PRONTUARIO"), 118);
        par(430, y, "Enfermaria:", r.trimmed("AH_ENFERMARIA"), 40);
        par(600, y, "Leito:", r.trimmed("AH_LEITO"), 40);
        y += kLinha;
        rotulo(0, y, kX, "Internação:");
        valor(kX, y, 110, data(r.trimmed("AH_DT_INTERNACAO")));
        par(216, y, "Saída:", data(r.trimmed("AH_DT_SAIDA")), 80);
        // Diagnoses and procedures with the first characters of their names.
        const double xNome = kX + 84, wNome = w - xNome;
        // Each call moves y down one line first, so the four calls below fill the rows between
        // Internação and Médico Sol.
        auto comNome = [&](const char* t, const std::string& codigo, const std::string& nome, std::size_t n) {
            y += kLinha;
            rotulo(0, y, kX, t);
            valor(kX, y, 82, codigo);
            valor(xNome, y, wNome, primeirosComMarca(nome, n));
        };
        const std::string pri = r.trimmed("AH_DIAG_PRI"), sec = r.trimmed("AH_DIAG_SEC");
        comNome("Diag. Principal:", pri, pri.empty() ? std::string() : pr.names.cid(pri), 45);
        const std::string descSec = sec.empty() ? std::string() : pr.names.cid(sec);
        // A secondary name that starts with "**" prints blank, while the principal's name prints
        // as looked up.
        comNome("Diag. Secundário:", sec, descSec.rfind("**", 0) == 0 ? std::string() : descSec, 45);
        const std::string sol = r.trimmed("AH_PROC_SOLICITADO"), rea = r.trimmed("AH_PROC_REALIZADO");
        comNome("Proc. Solicitado:", sol, pr.names.procedimento(sol), 45);
        comNome("Proc. Realizado:", rea, pr.names.procedimento(rea), 45);
        y += kLinha;
        rotulo(0, y, kX, "Médico Sol.:");
        valor(kX, y, 150, documentoMedico(r.text("AH_MED_SOL_DOC")));
        par(430, y, "Méd. Resp.:", documentoMedico(r.text("AH_MED_RESP_DOC")), 150);
        y += kLinha;
        const std::string mot = r.trimmed("AH_MOT_SAIDA");
        rotulo(0, y, kX, "Motivo de Saída:");
        if (!mot.empty()) {
            valor(kX, y, 30, mot);
            valor(kX + 32, y, 250, primeirosComMarca(descricaoCodigo(pr.names, "0023", "000000" + mot), 30));
        }
        par(430, y, "Prévia:", previa(r.real("VPRV_TOTAL")), 140, Align::Right);
        y += kLinha;
        const std::string bloq = r.trimmed("AH_MOT_BLOQ");
        rotulo(0, y, kX, "Motivo Bloq./Canc.:");
        // The blocking reason "00" is treated like an empty one, so neither the code nor its text
        // prints.
        if (!bloq.empty() && bloq != "00") {
            valor(kX, y, 30, bloq);
            valor(kX + 32, y, 250, primeirosComMarca(descricaoCodigo(pr.names, "0024", "00" + bloq), 30));
        }
        const std::string status = util::upperCase(r.trimmed("AH_ST_BLOQUEIO"));
        // The status prints upper-cased and right-aligned; "0" prints nothing, and valor already
        // skips an empty status.
        if (status != "0") valor(w - 150, y, 150, status, Align::Right);
        y += kLinha;
        const std::string cnes = r.trimmed("AH_CNES");
        rotulo(0, y, kX, "Estabelecimento:");
        valor(kX, y, 82, cnes);
        valor(xNome, y, wNome, pr.names.hospital(r.text("AH_OE_GESTOR"), r.text("AH_CNES")));
        // The separating rule sits 3 points below the last row, and the band ends 3 points under
        // it.
        y += kLinha + 3;
        b.line(0, y, w, y, 0.5);
        b.setHeight(y + 3);
    };

    d.data = {{"Gestor", ColumnType::Text, "AH_OE_GESTOR"},
              {"CNES", ColumnType::Text, "AH_CNES"},
              {"AIH", ColumnType::Text, "AH_NUM_AIH"},
              {"Paciente", ColumnType::Text, "AH_PACIENTE_NOME"},
              {"Diag. Principal", ColumnType::Text, "AH_DIAG_PRI"},
              {"Diag. Secundário", ColumnType::Text, "AH_DIAG_SEC"},
              {"Proc. Realizado", ColumnType::Text, "AH_PROC_REALIZADO"},
              {"Prévia", ColumnType::Money, {}, [](const Row& r, Print&) { return db::Value(r.real("VPRV_TOTAL")); }}};

    d.options = {definicoes::opcaoDefinicao()};
    d.byRun = [](ReportDefinition& def, RunContext& ctx) {
        // A run that names no definition gets a null list here and is passed an empty code list,
        // which prints only notifiable conditions.
        const auto itens = definicoes::itensDaExecucao(definicoes::Familia::Laih28, ctx);
        // The notifiable codes of the month printed, read once for the run: as a subquery they
        // were probed twice for every admission, through every competência's row of the code.
        const auto agravos = agravosDoMes(ctx.session.transaction(), ctx.selection.cmpt);
        // The pointer to agravos only needs to outlive this call, because consulta copies the
        // codes into the statement text.
        monta(def, itens ? *itens : std::vector<std::string>{}, ctx.selection.cmpt, &agravos);
    };
    return d;
}

} // namespace zav::reports::laih28
