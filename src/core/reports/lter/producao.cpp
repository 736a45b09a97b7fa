/*
 * Sorts a procedure line into an executor kind and a credit kind and maps that pair to the one
 * report code that accounts for it. It also turns a Forma into a ReportDefinition. Each Grupo
 * becomes a GroupDef whose header and footer closures pick their layout from Cabecalho and Linha,
 * and Linha also chooses the totals, the detail line and the spreadsheet columns. porAihSemCessao
 * and porAihComCessao build a statement from the shared conditions plus the caller's executor
 * condition and hand it, with three groups, to definicao. The height chosen for each header and
 * footer has to match what its closure draws.
 */
#include "reports/lter/producao.hpp"

#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"

#include <algorithm>

namespace zav::reports::lter {

// Joins each procedure line to its main AIH by manager, month and sequence. The like comparisons
// take the selection parameters that definicao registers under these names.
const char* const kCondicoesComuns =
    "ah_situacao = '0' and pa_cmpt = :pCMPT and pa_cnes like :pCNES and ah_mun_hosp like :pMUN and pa_oe_gestor like "
    ":pOE_GESTOR and ah_oe_gestor = pa_oe_gestor and ah_cmpt = pa_cmpt and ah_seq = pa_seq_princ";
// In SQL, || concatenates, so the credit document must be eight zeros followed by the line's CNES.
// This is the same test classifica applies for Credito::SemCessao.
const char* const kSemCessao = "pa_credito_doc = '00000000' || pa_cnes";

// ---------------------------------------------------------------------------------------------
// Classification

bool documentoVazio(const std::string& doc) {
    // all_of is true on an empty range, so "", "   " and "0000" all count as empty, while "0001"
    // does not.
    const std::string d = trim(doc);
    return std::all_of(d.begin(), d.end(), [](char c) { return c == '0'; });
}

Classe classifica(const LinhaProducao& l) {
    // Kind codes are fully trimmed, but documents are only right-trimmed, so any leading
    // characters take part in the comparisons below.
    const std::string cnes = trim(l.cnes), pf = trim(l.pfIdent), pj = trim(l.pjIdent), cr = trim(l.creditoIdent);
    const std::string pjDoc = rtrim(l.pjDoc), crDoc = rtrim(l.creditoDoc);
    // The executor is the hospital itself when its PJ document is seven zeros plus the CNES. CNES
    // "1234567" gives "00000001234567".
    const bool pjProprio = pjDoc == "0000000" + cnes;
    // A professional needs kind 1 or 2 and a document that is not empty. A kind-1 line with
    // document "000" does not count.
    const bool profissional = (pf == "1" || pf == "2") && !documentoVazio(l.pfDoc);

    Classe c;
    // With CNES kind 5, the own-or-outside test comes first. Only then does a named PF document
    // (of any PF kind) tell the employed physician apart from the hospital.
    if (pj == "5") {
        if (pjProprio) c.executor = documentoVazio(l.pfDoc) ? Executor::Hospital : Executor::MedicoFuncionario;
        else c.executor = l.cooperativa ? Executor::Cooperativa : Executor::CnesTerceiro;
    } else if (pj == "3") {
        // A company's line names no professional; one that does fits neither kind.
        if (pf == "0" || pf.empty()) c.executor = Executor::PessoaJuridica;
    } else if ((pj == "0" || pj.empty()) && profissional) {
        c.executor = Executor::Profissional;
    }

    // The tests run in order, so a kind-5 credit to the hospital's own document is SemCessao
    // before the Cnes test is tried. Cnes needs the credit document to be "0" plus the outside PJ
    // document, so "00000007654321" matches "000000007654321". Anything unmatched stays Outro.
    if (cr == "5" && crDoc == "00000000" + cnes) c.credito = Credito::SemCessao;
    else if (cr == "1" || cr == "2") c.credito = Credito::PessoaFisica;
    else if (cr == "3") c.credito = Credito::PessoaJuridica;
    else if (cr == "5" && !pjProprio && !pjDoc.empty() && crDoc == "0" + pjDoc) c.credito = Credito::Cnes;
    return c;
}

// Only the listed executor and credit pairs yield a code. Hospital and MedicoFuncionario share
// LTER18, and a pair such as Profissional with PessoaJuridica returns empty.
std::string relatorioDaClasse(const Classe& c) {
    switch (c.executor) {
    case Executor::Profissional:
        if (c.credito == Credito::PessoaFisica) return "LTER14";
        if (c.credito == Credito::SemCessao) return "LTER19";
        break;
    case Executor::PessoaJuridica:
        if (c.credito == Credito::PessoaJuridica) return "LTER16";
        if (c.credito == Credito::SemCessao) return "LTER15";
        break;
    case Executor::CnesTerceiro:
    case Executor::Cooperativa:
        if (c.credito == Credito::Cnes) return "LTER22";
        if (c.credito == Credito::SemCessao) return "LTER21";
        break;
    case Executor::Hospital:
    case Executor::MedicoFuncionario:
        if (c.credito == Credito::SemCessao) return "LTER18";
        break;
    case Executor::Nenhum: break;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Bands

namespace {

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 8, true}, kNormal{"Arial", 8};

// Columns of the AIH lines (portrait) and of the lines of third parties (landscape).
struct Colunas {
    // These are portrait x positions. The first value spans 330 to 440 and the second 470 to 580.
    double aih = 40, valor1 = 330, valor2 = 470, larguraValor = 110;
};
struct ColunasTerceiro {
    // These are landscape x positions, except valor, which is the width of the SP and SH cells. SH
    // ends at 940 + 100 = 1040. The other cells take the gap up to the next column.
    double tag = 0, doc = 44, nome = 150, complexidade = 450, financiamento = 620, sp = 830, sh = 940, valor = 100;
};

// Prefixes the currency symbol to two decimals. The executor-kind box in rodape prints bare
// numbers instead.
std::string reais(double v) { return shell::fmt::kCurrencySymbol + shell::fmt::number(v, 2); }

// Every layout except Valor prints SP and SH, Terceiro included.
bool doisValores(Linha l) { return l != Linha::Valor; }

std::string textoGestor(const Row& r, Print& p) {
    const std::string g = r.text("GESTOR");
    return "Gestor: " + trim(g) + " - " + p.names.gestor(g);
}

// Draws the AIH head and one or two value heads, then a rule 15 below them.
void cabecalhoColunas(Band& b, double y, Linha linha, double width) {
    const Colunas c;
    b.text(c.aih, y, 110, 14, "AIH", kTitulo);
    if (doisValores(linha)) {
        b.text(c.valor1, y, c.larguraValor, 14, "VALOR SP", kTitulo, Align::Right);
        b.text(c.valor2, y, c.larguraValor, 14, "VALOR SH", kTitulo, Align::Right);
    } else {
        b.text(c.valor1, y, c.larguraValor, 14, "VALOR", kTitulo, Align::Right);
    }
    b.line(0, y + 15, width, y + 15, 0.5);
}

// "CAPTION  document  name" on one line: caption, document and the name cut inside the page.
void linhaDeExecutor(Band& b, double y, const std::string& caption, const std::string& doc, const std::string& nome,
                     double width) {
    b.text(0, y, 100, 16, caption, kGrupo);
    b.text(104, y, 126, 16, doc, kGrupo);
    const double w = width - 234;
    b.text(234, y, w, 16, cortaTexto(nome, w, kGrupo), kGrupo);
}

// Must match what cabecalho draws. Hospital's rule sits at 68, so 72. Gestor is one line, so 22.
// Other kinds start at 20 and add 18 each for the manager line and the column heads, so both give
// 56, whose rule falls at 2 + 18 + 18 + 15 = 53.
double alturaDoCabecalho(const Grupo& g) {
    if (g.cabecalho == Cabecalho::Nada) return 0;
    if (g.cabecalho == Cabecalho::Hospital) return 72;
    if (g.cabecalho == Cabecalho::Gestor) return 22;
    return 20 + (g.comGestor ? 18 : 0) + (g.colunas ? 18 : 0);
}

// Copies the group's settings into the closure, since definicao builds it from a loop variable
// that does not outlive the call.
BandFill cabecalho(const Grupo& g, Linha linha) {
    const Cabecalho k = g.cabecalho;
    const bool comGestor = g.comGestor, colunas = g.colunas;
    const std::string rotulo = g.rotulo;
    return [k, comGestor, colunas, linha, rotulo](Band& b, const Row& r, Print& p) {
        // A non-empty rotulo replaces the kind's own caption.
        auto caption = [&rotulo](const char* own) { return rotulo.empty() ? std::string(own) : rotulo; };
        const double w = p.width;
        double y = 2;
        // Gestor and Hospital headers return early and ignore comGestor and colunas.
        if (k == Cabecalho::Gestor) {
            b.text(0, 4, w, 16, cortaTexto(textoGestor(r, p), w, kGrupo), kGrupo);
            return;
        }
        if (k == Cabecalho::Hospital) {
            const ColunasTerceiro c;
            const std::string g = r.text("GESTOR"), cnes = r.text("CNES");
            b.text(0, 2, w, 16, cortaTexto("CNES: " + cnes + " - " + p.names.hospital(g, cnes), w, kGrupo), kGrupo);
            b.text(0, 18, w, 14, cortaTexto("GESTOR : " + trim(g) + " - " + p.names.gestor(g), w, kTitulo), kTitulo);
            b.text(0, 32, w, 14, cortaTexto("MUNICIPIO : " + p.names.municipio(r.text("MUN")), w, kTitulo), kTitulo);
            b.text(c.tag, 52, c.nome - c.tag, 14, "Documento", kTitulo);
            b.text(c.nome, 52, c.complexidade - c.nome, 14, "Nome ", kTitulo);
            b.text(c.complexidade, 52, c.financiamento - c.complexidade, 14, "Complexidade", kTitulo);
            b.text(c.financiamento, 52, c.sp - c.financiamento, 14, "Financiamento", kTitulo);
            b.text(c.sp, 52, c.valor, 14, "Valor SP", kTitulo, Align::Right);
            b.text(c.sh, 52, c.valor, 14, "Valor SH", kTitulo, Align::Right);
            b.line(0, 68, w, 68, 0.5);
            return;
        }
        // The manager line pushes the executor line and the column heads down by 18.
        if (comGestor) {
            b.text(0, y, w, 16, cortaTexto(textoGestor(r, p), w, kGrupo), kGrupo);
            y += 18;
        }
        const std::string g = r.text("GESTOR");
        switch (k) {
        case Cabecalho::Profissional:
            linhaDeExecutor(b, y, caption("PROFISSIONAL"), r.text("PF_DOC"),
                            p.names.prestador(g, r.trimmed("PF_IDENT"), r.text("PF_DOC")), w);
            break;
        case Cabecalho::Empresa: {
            std::string doc = r.text("PJ_DOC");
            // Pads the PJ document to 15 characters with leading zeros and leaves longer ones
            // unchanged. The Terceiro and Cooperativa lookups prepend a single "0" instead.
            const std::string doc15 = std::string(doc.size() < 15 ? 15 - doc.size() : 0, '0') + doc;
            linhaDeExecutor(b, y, caption("EMPRESA"), doc, p.names.terceiro(r.trimmed("PJ_IDENT"), doc15, g, r.text("CNES")), w);
            break;
        }
        case Cabecalho::Terceiro:
            linhaDeExecutor(b, y, caption("TERCEIRO"), r.text("PJ_DOC"),
                            p.names.prestador(g, r.trimmed("PJ_IDENT"), "0" + r.text("PJ_DOC")), w);
            break;
        case Cabecalho::Cooperativa:
            linhaDeExecutor(b, y, caption("Cooperativa : "), r.text("PJ_DOC"),
                            p.names.prestador(g, r.trimmed("PJ_IDENT"), "0" + r.text("PJ_DOC")), w);
            break;
        case Cabecalho::Cnes: {
            const std::string cnes = r.text("CNES");
            linhaDeExecutor(b, y, caption("CNES"), cnes, p.names.hospital(g, cnes), w);
            break;
        }
        // Gestor and Hospital returned above, and Nada never gets a header because its height is
        // 0.
        default: break;
        }
        // The column heads go one line below the executor line.
        if (colunas) cabecalhoColunas(b, y + 18, linha, w);
    };
}

// The amount of a total, or of a line's value column, as the line prints it.
std::string valorDaLinha(const Row& r, const std::string& column, bool vazioSemValor) {
    // A null value prints as an empty cell when asked, and otherwise as a currency zero.
    if (r.isNull(column)) return vazioSemValor ? std::string() : reais(0);
    return reais(r.real(column));
}

BandFill rodape(const std::string& caption, Linha linha, bool caixaDeTipos) {
    return [caption, linha, caixaDeTipos](Band& b, const Row&, Print& p) {
        const Totals& t = *p.totals;
        // The landscape footer puts its caption in the complexity column and the sums under SP and
        // SH.
        if (linha == Linha::Terceiro) {
            const ColunasTerceiro c;
            b.text(c.complexidade, 2, c.sp - c.complexidade, 14, caption, kTitulo);
            b.text(c.sp, 2, c.valor, 14, reais(t.sum("SP")), kTitulo, Align::Right);
            b.text(c.sh, 2, c.valor, 14, reais(t.sum("SH")), kTitulo, Align::Right);
            if (caixaDeTipos) {
                // The manager's production by executor kind, in a framed box.
                const double x = c.complexidade, w = c.sh + c.valor - x;
                // The box spans from complexity to the end of SH: 450 to 1040, from y 22 to 72.
                // Its three lines at 25, 40 and 55 fit inside, and the 78-high footer set in
                // definicao holds it.
                b.rect(x, 22, w, 50, 0xffffff, true);
                const std::pair<const char*, const char*> tipos[] = {
                    {"CPF / CNS", "PF"}, {"CNPJ", "PJ"}, {"CNES - Terceiros", "CN"}};
                double y = 25;
                for (const auto& [nome, total] : tipos) {
                    // The PF, PJ and CN sums exist only for the Terceiro layout, where definicao
                    // adds them.
                    const double v = t.sum(total);
                    b.text(x + 6, y, 200, 14, nome, kNormal);
                    b.text(c.sh, y, c.valor - 4, 14, v == 0 ? "0,00" : shell::fmt::number(v, 2), kNormal,
                           Align::Right);
                    y += 15;
                }
            }
            return;
        }
        // The portrait caption ends 4 points before the first value column.
        const Colunas c;
        b.text(0, 2, c.valor1 - 4, 14, caption, kTitulo);
        if (doisValores(linha)) {
            b.text(c.valor1, 2, c.larguraValor, 14, reais(t.sum("SP")), kTitulo, Align::Right);
            b.text(c.valor2, 2, c.larguraValor, 14, reais(t.sum("SH")), kTitulo, Align::Right);
        } else {
            b.text(c.valor1, 2, c.larguraValor, 14, reais(t.sum("VALOR")), kTitulo, Align::Right);
        }
    };
}

BandFill detalhe(Linha linha) {
    return [linha](Band& b, const Row& r, Print& p) {
        if (linha == Linha::Terceiro) {
            // An identifier outside these four leaves the tag empty.
            static const std::pair<const char*, const char*> kTags[] = {
                {"1", "(CPF)"}, {"2", "(CNS)"}, {"3", "(CNPJ)"}, {"5", "(CNES)"}};
            const ColunasTerceiro c;
            const std::string ident = r.trimmed("IDENT");
            std::string tag;
            for (const auto& [k, t] : kTags)
                if (ident == k) tag = t;
            const std::string nome = p.names.terceiro(ident, r.text("DOC"), r.text("GESTOR"), r.text("CNES"));
            const std::string compl_ = p.names.codigo("0025", r.trimmed("COMPLEXIDADE"));
            const std::string fin = p.names.codigo("0004", r.trimmed("FINANCIAMENTO"));
            b.text(c.tag, 0, c.doc - c.tag, 12, tag, kNormal);
            b.text(c.doc, 0, c.nome - c.doc - 4, 12, r.text("DOC"), kNormal);
            b.text(c.nome, 0, c.complexidade - c.nome - 4, 12, cortaTexto(nome, c.complexidade - c.nome - 4, kNormal), kNormal);
            b.text(c.complexidade, 0, c.financiamento - c.complexidade - 4, 12,
                   cortaTexto(compl_, c.financiamento - c.complexidade - 4, kNormal), kNormal);
            b.text(c.financiamento, 0, c.sp - c.financiamento - 4, 12,
                   cortaTexto(fin, c.sp - c.financiamento - 4, kNormal), kNormal);
            // Null third-party values always print as a currency zero.
            b.text(c.sp, 0, c.valor, 12, valorDaLinha(r, "VALOR_SP", false), kNormal, Align::Right);
            b.text(c.sh, 0, c.valor, 12, valorDaLinha(r, "VALOR_SH", false), kNormal, Align::Right);
            return;
        }
        const Colunas c;
        b.text(c.aih, 0, 110, 12, r.text("AIH"), kNormal);
        if (doisValores(linha)) {
            // Only SpShVazio leaves null values blank.
            const bool vazio = linha == Linha::SpShVazio;
            b.text(c.valor1, 0, c.larguraValor, 12, valorDaLinha(r, "VALOR_SP", vazio), kNormal, Align::Right);
            b.text(c.valor2, 0, c.larguraValor, 12, valorDaLinha(r, "VALOR_SH", vazio), kNormal, Align::Right);
        } else {
            b.text(c.valor1, 0, c.larguraValor, 12, valorDaLinha(r, "VALOR", false), kNormal, Align::Right);
        }
    };
}

// Checks the keys of every group, used to decide which document columns the spreadsheet gets.
bool temColuna(const Forma& f, const std::string& column) {
    for (const auto& g : f.grupos)
        for (const auto& k : g.chaves)
            if (k == column) return true;
    return false;
}

} // namespace

ReportDefinition definicao(const Forma& f) {
    ReportDefinition d;
    d.code = f.code;
    d.query.sql = f.sql;
    d.query.gestorParam = "pOE_GESTOR";
    d.query.munParam = "pMUN";
    d.query.cnesParam = "pCNES";
    d.pageNote = f.notaDaPagina;

    for (const auto& g : f.grupos) {
        // The group is named after its last key, so {"PJ_IDENT", "PJ_DOC"} is named "PJ_DOC". A
        // group without keys gets an empty name.
        GroupDef gd{g.chaves.empty() ? std::string() : g.chaves.back(), g.chaves};
        gd.newPage = g.novaPagina;
        gd.headerHeight = alturaDoCabecalho(g);
        // A zero height (Cabecalho::Nada) leaves the group without a header.
        if (gd.headerHeight > 0) {
            gd.header = cabecalho(g, f.linha);
            gd.keepWithNext = 14;
        }
        if (!g.rodape.empty()) {
            const bool caixa = g.tiposNoRodape;
            // The box footer needs 78 to hold the box down to 72, and a plain caption line needs
            // 18.
            gd.footerHeight = caixa ? 78 : 18;
            gd.footer = rodape(g.rodape, f.linha, caixa);
        }
        d.groups.push_back(std::move(gd));
    }

    // These keys are the ones rodape reads: VALOR for the one-value line, SP and SH otherwise,
    // plus PF, PJ and CN for the box.
    if (f.linha == Linha::Valor) {
        d.totals = {{"VALOR", "VALOR"}};
    } else {
        d.totals = {{"SP", "VALOR_SP"}, {"SH", "VALOR_SH"}};
        if (f.linha == Linha::Terceiro) {
            d.totals.push_back({"PF", "V_PF"});
            d.totals.push_back({"PJ", "V_PJ"});
            d.totals.push_back({"CN", "V_CNES"});
        }
    }
    // The detail cells are 12 high inside a 13-high band.
    d.detailHeight = 13;
    d.detail = detalhe(f.linha);

    // Spreadsheet rows: one per printed line.
    d.data = {{"Gestor", ColumnType::Text, "GESTOR"}};
    if (f.linha == Linha::Terceiro) {
        d.data.push_back({"Município", ColumnType::Text, "MUN"});
        d.data.push_back({"CNES", ColumnType::Text, "CNES"});
        d.data.push_back({"Tipo", ColumnType::Text, "IDENT"});
        d.data.push_back({"Documento", ColumnType::Text, "DOC"});
        d.data.push_back({"Complexidade", ColumnType::Text, "COMPLEXIDADE"});
        d.data.push_back({"Financiamento", ColumnType::Text, "FINANCIAMENTO"});
        d.data.push_back({"Tipo FAEC", ColumnType::Text, "TIPO_FAEC"});
    } else {
        // Document columns appear only when some group keys on them, so the Terceiro branch and
        // this one never both apply.
        if (temColuna(f, "PJ_DOC")) d.data.push_back({"Documento PJ", ColumnType::Text, "PJ_DOC"});
        if (temColuna(f, "PF_DOC")) d.data.push_back({"Documento PF", ColumnType::Text, "PF_DOC"});
        d.data.push_back({"CNES", ColumnType::Text, "CNES"});
        d.data.push_back({"AIH", ColumnType::Text, "AIH"});
    }
    if (f.linha == Linha::Valor) {
        d.data.push_back({"Valor", ColumnType::Money, "VALOR"});
    } else {
        d.data.push_back({"Valor SP", ColumnType::Money, "VALOR_SP"});
        d.data.push_back({"Valor SH", ColumnType::Money, "VALOR_SH"});
    }
    return d;
}

Grupo grupoGestor() {
    Grupo g{Cabecalho::Gestor, {"GESTOR"}};
    g.novaPagina = true;
    g.rodape = "TOTAL GESTOR ";
    return g;
}

Grupo grupoCnes(std::vector<std::string> chaves) {
    Grupo g{Cabecalho::Cnes, std::move(chaves)};
    g.colunas = true;
    g.rodape = "TOTAL CNES";
    return g;
}

// Sums pa_valor per AIH, only for credit kept by the hospital (kSemCessao). executante is spliced
// in as SQL text. Sort positions 1 to 4 follow the nesting manager, third party (PJ_IDENT,
// PJ_DOC), CNES.
ReportDefinition porAihSemCessao(const std::string& code, const std::string& executante) {
    Forma f;
    f.code = code;
    f.sql = std::string("select pa_oe_gestor as gestor, pa_pj_ident as pj_ident, pa_pj_doc as pj_doc, pa_cnes as cnes, "
                        "pa_num_aih as aih, sum(pa_valor) as valor from tb_pa, tb_aih where ") +
            kCondicoesComuns + " and " + executante + " and " + kSemCessao + " " +
            "group by pa_oe_gestor, pa_pj_ident, pa_pj_doc, pa_cnes, pa_num_aih order by 1, 2, 3, 4, 5";
    f.linha = Linha::Valor;
    f.notaDaPagina = kNotaTerceiro;
    const Grupo gestor = grupoGestor();
    Grupo terceiro{Cabecalho::Terceiro, {"PJ_IDENT", "PJ_DOC"}};
    terceiro.rodape = "TOTAL TERCEIRO";
    const Grupo cnes = grupoCnes({"CNES"});
    f.grupos = {gestor, terceiro, cnes};
    return definicao(f);
}

// Adds no credit condition, so executante must say where the credit goes. Type '2' sums as SP and
// '1' as SH, and any other type counts in neither. The CNES group keys on MUN and CNES to follow
// sort positions 4 and 5.
ReportDefinition porAihComCessao(const std::string& code, const std::string& executante) {
    Forma f;
    f.code = code;
    f.sql = std::string("select pa_oe_gestor as gestor, pa_pj_ident as pj_ident, pa_pj_doc as pj_doc, ah_mun_hosp as mun, "
                        "pa_cnes as cnes, pa_num_aih as aih, "
                        "sum(case when pa_ind_tipo_valor = '2' then pa_valor else 0 end) as valor_sp, "
                        "sum(case when pa_ind_tipo_valor = '1' then pa_valor else 0 end) as valor_sh "
                        "from tb_pa, tb_aih where ") +
            kCondicoesComuns + " and " + executante + " " +
            "group by pa_oe_gestor, pa_pj_ident, pa_pj_doc, ah_mun_hosp, pa_cnes, pa_num_aih order by 1, 2, 3, 4, 5, 6";
    f.linha = Linha::SpSh;
    const Grupo gestor = grupoGestor();
    Grupo empresa{Cabecalho::Empresa, {"PJ_IDENT", "PJ_DOC"}};
    empresa.rodape = "TOTAL EMPRESA";
    const Grupo cnes = grupoCnes({"MUN", "CNES"});
    f.grupos = {gestor, empresa, cnes};
    return definicao(f);
}

} // namespace zav::reports::lter
