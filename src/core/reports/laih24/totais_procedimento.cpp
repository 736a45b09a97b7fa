/*
 * Builds the LAIH24A and LAIH26A reports from a stored list of procedure codes. consulta takes the
 * admission statement (LAIH24) or the procedure-line statement (LAIH26) and puts a list condition
 * in place of {LISTA}. definicao starts with an empty list; byRun then reads the stored definition
 * named by the "definicao" option and replaces the statement before rows are read. Rows are
 * grouped by manager, municipality, CNES and procedure, and each procedure prints as one footer
 * line. Four totals split each row into FAEC (financing "04") or MAC, as a quantity and a value.
 */
#include "reports/laih24/totais_procedimento.hpp"

#include "error.hpp"
#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"

#include <map>
#include <memory>

namespace zav::reports::laih24 {

namespace {

using definicoes::Familia;

// LAIH24: one row per approved admission whose principal procedure is listed, with the value of
// all its procedure lines (found by manager, month and sequence).
const char* const kAdmissoes =
    "select AH_OE_GESTOR as GESTOR, AH_MUN_HOSP as MUNICIPIO, AH_CNES as CNES, AH_PROC_REALIZADO as PROCEDIMENTO, "
    "AH_SEQ, AH_CMPT, AH_FINANCIAMENTO as FINANCIAMENTO, "
    "(select sum(PA_VALOR) from TB_PA where PA_OE_GESTOR = AH_OE_GESTOR and PA_SEQ_PRINC = AH_SEQ and "
    "PA_CMPT = AH_CMPT) as VALOR "
    "from TB_AIH where AH_SITUACAO = '0' and AH_CMPT = :pCMPT and AH_OE_GESTOR like :pGESTOR and "
    "AH_MUN_HOSP like :pMUN and AH_CNES like :pCNES and ({LISTA}) "
    "order by AH_OE_GESTOR, AH_MUN_HOSP, AH_CNES, AH_PROC_REALIZADO, AH_SEQ";

// LAIH26: one row per listed procedure line of an approved admission.
const char* const kLinhas =
    "select PA_OE_GESTOR as GESTOR, AH_MUN_HOSP as MUNICIPIO, PA_CNES as CNES, PA_PROCEDIMENTO as PROCEDIMENTO, "
    "PA_PROCEDIMENTO_QTD, PA_CMPT, PA_VALOR as VALOR, PA_SEQ_PRINC, PA_INDX, PA_FINANCIAMENTO as FINANCIAMENTO, "
    "PA_PF_EQUIPE, PA_IND_ORIGEM "
    "from TB_PA, TB_AIH where PA_SEQ_PRINC = AH_SEQ and PA_OE_GESTOR = AH_OE_GESTOR and PA_CMPT = AH_CMPT and "
    "AH_SITUACAO = '0' and AH_CMPT = :pCMPT and PA_CMPT = :pCMPT2 and {FILTRO} AH_OE_GESTOR like :pGESTOR and "
    "AH_MUN_HOSP like :pMUN and AH_CNES like :pCNES and ({LISTA}) "
    "order by PA_OE_GESTOR, AH_MUN_HOSP, PA_CNES, PA_PROCEDIMENTO, PA_SEQ_PRINC, PA_INDX";

// Columns (layout units), the four figures hanging from the right margin.
struct Colunas {
    // Widths of the quantity (46) and value (80) columns; the description starts at 80.
    static constexpr double proc = 0, desc = 80, qtd = 46, valor = 80;
    // The four figure columns fill the right margin: with w = 540, faecQtd = 540 - 252 = 288,
    // faecValor 334, macQtd 414, macValor 460, and 460 + 80 ends at 540.
    static double faecQtd(double w) { return w - 2 * (qtd + valor); }
    static double faecValor(double w) { return faecQtd(w) + qtd; }
    static double macQtd(double w) { return faecValor(w) + valor; }
    static double macValor(double w) { return macQtd(w) + qtd; }
    // The description stops 6 units before the FAEC quantity: with w = 540 it is 288 - 80 - 6 =
    // 202 wide.
    static double larguraDesc(double w) { return faecQtd(w) - desc - 6; }
};

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 8, true}, kLinha{"Arial", 8};

// Any financing other than "04", including a blank one, counts as MAC.
bool faec(const Row& r) {
    return r.trimmed("FINANCIAMENTO") == "04";
}

// LAIH26: a line's quantity counts only for the team's first professional or no team (0, 1) of
// lines that came in the admission itself (origin 1); its value always counts.
double quantidade(const Row& r) {
    const std::string equipe = r.trimmed("PA_PF_EQUIPE");
    return (equipe == "0" || equipe == "1") && r.trimmed("PA_IND_ORIGEM") == "1"
               ? static_cast<double>(r.integer("PA_PROCEDIMENTO_QTD"))
               : 0.0;
}

// The four figures of a footer, in their columns.
void figuras(Band& b, double y, const Print& pr, const Font& f) {
    const double w = pr.width;
    // The totals of the group being printed, formatted by the framework.
    const Totals& t = *pr.totals;
    b.text(Colunas::faecQtd(w), y, Colunas::qtd, 12, t.text("faecQtd"), f, Align::Right);
    b.text(Colunas::faecValor(w), y, Colunas::valor, 12, t.text("faecValor"), f, Align::Right);
    b.text(Colunas::macQtd(w), y, Colunas::qtd, 12, t.text("macQtd"), f, Align::Right);
    b.text(Colunas::macValor(w), y, Colunas::valor, 12, t.text("macValor"), f, Align::Right);
}

BandFill rodape(const char* titulo) {
    return [titulo](Band& b, const Row&, Print& pr) {
        // The rule spans only the four figure columns, from the FAEC quantity to the margin.
        b.line(Colunas::faecQtd(pr.width), 0, pr.width, 0, 0.5);
        b.text(Colunas::desc, 2, Colunas::larguraDesc(pr.width), 12, titulo, kTitulo);
        figuras(b, 2, pr, kTitulo);
    };
}

// The name the report and the CLI give a family's definitions in messages.
std::string familiaCli(Familia f) {
    return std::string(definicoes::codigo(f));
}

} // namespace

std::string consulta(Familia familia, const std::vector<std::string>& codigos) {
    // Both templates contain "{LISTA}" once, inside parentheses; 7 is its length.
    std::string sql = familia == Familia::Laih24 ? kAdmissoes : kLinhas;
    const std::string lista = definicoes::condicaoEmLista(
        familia == Familia::Laih24 ? "AH_PROC_REALIZADO" : "PA_PROCEDIMENTO", codigos);
    sql.replace(sql.find("{LISTA}"), 7, lista);
    return sql;
}

ReportDefinition definicao(Familia familia) {
    ReportDefinition d;
    const bool porAdmissao = familia == Familia::Laih24;
    d.code = porAdmissao ? "LAIH24A" : "LAIH26A";
    // An empty list, so the definition has a statement before byRun replaces it with the stored
    // codes.
    d.query.sql = consulta(familia, {});
    d.query.gestorParam = "pGESTOR";
    d.query.munParam = "pMUN";
    d.query.cnesParam = "pCNES";
    // Set only for the line report.
    d.filterFooter = !porAdmissao;

    ReportOption opcao;
    opcao.key = "definicao";
    opcao.kind = OptionKind::Text;
    opcao.label = "Relatório Existente (Título)";
    opcao.objectName = "edDefinicao";
    opcao.help = "título da definição gravada (zavdts-cli definitions list " + familiaCli(familia) + ")";
    opcao.maxLength = 80;
    d.options = {opcao};
    // The statement of each run is made from the stored definition the option names, read at the
    // start of the run: the codes in it are checked before they reach the statement.
    d.byRun = [familia](ReportDefinition& def, RunContext& ctx) {
        // An empty title stops the run with a message that names the option and the command
        // listing the stored definitions.
        const std::string titulo = ctx.options.text("definicao");
        if (titulo.empty())
            throw zav::Error("Informe a definição do relatório com --definicao \"TÍTULO\" (zavdts-cli definitions list " +
                             familiaCli(familia) + ").");
        // When no definition has this title, the run stops and the message shows the title as
        // normalizarTitulo gives it.
        const auto d = definicoes::buscar(ctx.session, familia, titulo);
        if (!d)
            throw zav::Error("Não existe definição " + familiaCli(familia) + " com o título \"" +
                             definicoes::normalizarTitulo(titulo) + "\".");
        // The run's statement and caption come from the stored definition.
        def.query.sql = consulta(familia, d->itens);
        ctx.caption = d->titulo;
    };

    GroupDef gestor{"gestor", {"GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 20;
    gestor.keepWithNext = 16 + 34 + 13;
    gestor.header = [](Band& b, const Row& r, Print& pr) {
        const std::string g = r.text("GESTOR");
        // The whole text is trimmed and then cut to the page width, so a blank name leaves no
        // trailing " - " blanks in the centered header.
        b.text(0, 3, pr.width, 14, cortaTexto(trim("Gestor: " + trim(g) + " - " + pr.names.gestor(g)), pr.width, kGrupo),
               kGrupo, Align::Center);
    };
    gestor.footerHeight = 18;
    gestor.footer = rodape("Total Gestor");

    GroupDef municipio{"municipio", {"MUNICIPIO"}};
    municipio.headerHeight = 16;
    municipio.keepWithNext = 34 + 13;
    municipio.header = [](Band& b, const Row& r, Print& pr) {
        const std::string m = r.trimmed("MUNICIPIO");
        b.text(0, 1, pr.width, 14, cortaTexto(trim("Municipio : " + m + " - " + pr.names.municipio(m)), pr.width, kGrupo),
               kGrupo, Align::Center);
    };
    municipio.footerHeight = 18;
    municipio.footer = rodape("Total Municipio ");

    GroupDef cnes{"cnes", {"CNES"}};
    cnes.headerHeight = 44;
    // One procedure line (13).
    cnes.keepWithNext = 13;
    cnes.header = [](Band& b, const Row& r, Print& pr) {
        const double w = pr.width;
        const std::string h = r.trimmed("CNES");
        b.text(0, 2, 40, 12, "CNES : ", kTitulo);
        b.text(40, 2, 50, 12, h, kTitulo);
        b.text(Colunas::desc + 30, 2, w - Colunas::desc - 30, 12,
               cortaTexto(pr.names.hospital(r.text("GESTOR"), h), w - Colunas::desc - 30, kTitulo), kTitulo);
        // "FAEC" and "MAC" are each centered over their quantity and value pair; the column
        // headings follow at y 29.
        b.text(Colunas::faecQtd(w), 16, Colunas::qtd + Colunas::valor, 12, "FAEC", kTitulo, Align::Center);
        b.text(Colunas::macQtd(w), 16, Colunas::qtd + Colunas::valor, 12, "MAC", kTitulo, Align::Center);
        b.text(Colunas::proc, 29, Colunas::desc - 2, 12, "Procedimento ", kTitulo);
        b.text(Colunas::desc, 29, Colunas::larguraDesc(w), 12, "Descrição ", kTitulo);
        // Once for each pair: FAEC, then MAC.
        for (double x : {Colunas::faecQtd(w), Colunas::macQtd(w)}) {
            b.text(x, 29, Colunas::qtd, 12, "Qtde", kTitulo, Align::Right);
            b.text(x + Colunas::qtd, 29, Colunas::valor, 12, "Valor", kTitulo, Align::Right);
        }
        b.line(0, 43, w, 43, 0.5);
    };
    cnes.footerHeight = 18;
    cnes.footer = rodape("Total CNES");

    // The procedure's line is its group's footer: code, name and the four figures.
    GroupDef procedimento{"procedimento", {"PROCEDIMENTO"}};
    // The procedure group has no header; its 13-unit footer is the printed line, one per procedure
    // within each CNES.
    procedimento.footerHeight = 13;
    auto descricoes = std::make_shared<std::map<std::string, std::string>>();
    d.beforeRun = [descricoes](RunContext&) { descricoes->clear(); };
    // The same once-per-run description cache as the other report, cut to larguraDesc.
    procedimento.footer = [descricoes](Band& b, const Row& r, Print& pr) {
        const std::string proc = r.trimmed("PROCEDIMENTO");
        auto [desc, nova] = descricoes->try_emplace(proc);
        if (nova) desc->second = cortaTexto(pr.names.procedimento(proc), Colunas::larguraDesc(pr.width), kLinha);
        b.text(Colunas::proc, 0, Colunas::desc - 2, 12, proc, kLinha);
        b.text(Colunas::desc, 0, Colunas::larguraDesc(pr.width), 12, desc->second, kLinha);
        figuras(b, 0, pr, kLinha);
    };
    // Group order matches the ORDER BY of both statements: manager, municipality, CNES, procedure.
    d.groups = {gestor, municipio, cnes, procedimento};

    // For LAIH24 the quantities count rows, one row per admission. The value is the subquery sum
    // of all the admission's procedure lines, taken under the class of the admission's own
    // financing.
    if (porAdmissao) {
        // An admission counts once in its class; its value is that of all its procedure lines.
        d.totals = {
            {"faecQtd", "", Aggregate::Count, ValueFormat::Integer, faec},
            {"faecValor", "VALOR", Aggregate::Sum, ValueFormat::Money, faec},
            {"macQtd", "", Aggregate::Count, ValueFormat::Integer, [](const Row& r) { return !faec(r); }},
            {"macValor", "VALOR", Aggregate::Sum, ValueFormat::Money, [](const Row& r) { return !faec(r); }},
        };
    } else {
        // For LAIH26 the quantities add up quantidade per line, so lines that the team and origin
        // rule leaves out add 0. The values add up every line.
        d.totals = {
            {"faecQtd", "", Aggregate::Sum, ValueFormat::Integer, faec, quantidade},
            {"faecValor", "VALOR", Aggregate::Sum, ValueFormat::Money, faec},
            {"macQtd", "", Aggregate::Sum, ValueFormat::Integer, [](const Row& r) { return !faec(r); }, quantidade},
            {"macValor", "VALOR", Aggregate::Sum, ValueFormat::Money, [](const Row& r) { return !faec(r); }},
        };
    }

    // Financiamento is derived with the same "04" rule as the totals.
    d.data = {
        {"Gestor", ColumnType::Text, "GESTOR"},
        {"Município", ColumnType::Text, "MUNICIPIO"},
        {"CNES", ColumnType::Text, "CNES"},
        {"Procedimento", ColumnType::Text, "PROCEDIMENTO"},
        {"Financiamento", ColumnType::Text, {},
         [](const Row& r, Print&) { return db::Value(std::string(faec(r) ? "FAEC" : "MAC")); }},
        {"Valor", ColumnType::Money, "VALOR"},
    };
    // The quantity the report counts for the line (zero where its rule leaves it out).
    if (!porAdmissao)
        d.data.insert(d.data.end() - 1, {"Quantidade", ColumnType::Integer, {}, [](const Row& r, Print&) {
                                             // Inserted before the last column, so Quantidade sits
                                             // just before Valor.
                                             return db::Value(static_cast<std::int64_t>(quantidade(r)));
                                         }});
    return d;
}

} // namespace zav::reports::laih24
