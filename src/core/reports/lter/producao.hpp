#pragma once
// Production by executor and credit receiver: the classification of a procedure line and the one
// definition-building function the ten production reports share. Each report is its statement,
// its groups, its lines and its captions (one folder per report code, lter14 ... lter23).
#include "reports/framework/report_definition.hpp"

#include <string>
#include <vector>

namespace zav::reports::lter {

// ---------------------------------------------------------------------------------------------
// Classification of a procedure line

// The columns of a procedure line that say who executed it and who receives its credit (texts as
// stored; null as empty), and whether its executing establishment is a cooperative of the
// manager's third parties in the month.
struct LinhaProducao {
    std::string pfIdent, pfDoc;             // professional: 0 none, 1 CPF, 2 CNS
    std::string pjIdent, pjDoc;             // legal person or establishment: 0 none, 3 CNPJ, 5 CNES
    std::string creditoIdent, creditoDoc;   // credit receiver
    std::string cnes;                       // the hospital of the line
    bool cooperativa = false;
};

enum class Executor {
    Profissional,       // a natural person alone (no legal person)
    PessoaJuridica,     // a company by its CNPJ
    CnesTerceiro,       // an outside establishment by its CNES
    Cooperativa,        // an outside establishment that is a cooperative
    Hospital,           // the hospital's own CNES, no professional named
    MedicoFuncionario,  // the hospital's own CNES with a professional named: its employed physician
    Nenhum,             // none of the above (no executor, or kinds that do not fit together)
};

enum class Credito {
    SemCessao,       // the hospital itself receives it
    PessoaFisica,    // assigned to a natural person (CPF or CNS)
    PessoaJuridica,  // assigned to a legal person
    Cnes,            // assigned to the executing outside establishment
    Outro,           // any other combination
};

struct Classe {
    Executor executor = Executor::Nenhum;
    Credito credito = Credito::Outro;
    bool operator==(const Classe&) const = default;
};

// A document naming nobody: empty or all zeros.
bool documentoVazio(const std::string& doc);
Classe classifica(const LinhaProducao& linha);

// The one report that accounts for a line of this class when the month's production is split
// among the reports (empty: no report lists such a line). Other reports may list it as well:
// the employed physicians are a part of the hospital's own production, the cooperatives a part
// of the outside establishments' and the values of third parties without credit assignment a
// summary of the lines of three others.
std::string relatorioDaClasse(const Classe& c);

// ---------------------------------------------------------------------------------------------
// The shared definition

// What a group's header shows.
enum class Cabecalho {
    Gestor,        // "Gestor: " code - name
    Profissional,  // "PROFISSIONAL", PF document, provider name
    Empresa,       // "EMPRESA", PJ document, outside provider's name
    Terceiro,      // "TERCEIRO", PJ document, provider name
    Cooperativa,   // "Cooperativa : ", PJ document, provider name
    Cnes,          // "CNES", CNES, corporate name
    Hospital,      // CNES, manager and municipality lines, column heads (values of third parties)
    Nada,          // no header
};

// The printed line and its totals.
enum class Linha {
    SpSh,      // AIH, SP, SH; a missing value prints "R$ 0,00"
    SpShVazio, // AIH, SP, SH; a missing value prints an empty cell
    Valor,     // AIH, value
    Terceiro,  // kind tag, document, name, complexity, financing, SP, SH
};

struct Grupo {
    Cabecalho cabecalho = Cabecalho::Nada;
    std::vector<std::string> chaves{};  // the group's own key columns
    bool novaPagina = false;
    bool comGestor = false;           // the header carries the manager's line (its band unprinted)
    bool colunas = false;             // the header carries the column heads
    std::string rodape{};             // the footer's caption; empty: no footer
    std::string rotulo{};             // the header's caption when not the kind's own
    bool tiposNoRodape = false;       // the footer adds the box of sums by executor kind
};

// The statement's columns, the same names in every report: GESTOR, MUN, CNES, AIH, PF_IDENT,
// PF_DOC, PJ_IDENT, PJ_DOC; the values VALOR_SP and VALOR_SH, or VALOR; the values of third
// parties add IDENT, DOC, COMPLEXIDADE, FINANCIAMENTO, TIPO_FAEC, V_PF, V_PJ, V_CNES.
struct Forma {
    std::string code;
    std::string sql;  // over the current tables
    Linha linha = Linha::SpSh;
    std::vector<Grupo> grupos;
    std::string notaDaPagina;
};

// The groups most production reports share: the manager's, on a page of its own under its
// header, with the footer "TOTAL GESTOR "; a hospital's by `chaves`, its header carrying the
// column heads, with the footer "TOTAL CNES".
Grupo grupoGestor();
Grupo grupoCnes(std::vector<std::string> chaves);

// The definition of a production report: statement and selection parameters, groups with their
// headers and footers, the totals the footers print, the line, the page note and the spreadsheet
// columns.
ReportDefinition definicao(const Forma& f);

// The row conditions every production report shares but the cooperative one, over the procedure
// lines and their approved AIHs ("tb_pa, tb_aih").
extern const char* const kCondicoesComuns;
// The credit goes to the hospital itself.
extern const char* const kSemCessao;

// The production of the lines an executing party picked by `executante` (a condition over
// "tb_pa, tb_aih"): one line per AIH with its value, by third party and CNES, when the credit
// stays with the hospital (a company's, an outside establishment's); one line per AIH with its SP
// and SH sums, by company and CNES, when `executante` also names where the credit goes.
ReportDefinition porAihSemCessao(const std::string& code, const std::string& executante);
ReportDefinition porAihComCessao(const std::string& code, const std::string& executante);

inline constexpr const char* kNotaTerceiro =
    "Valores zerados indicam que foram executados procedimentos sem valor de tabela pelo terceiro";
inline constexpr const char* kNotaSh =
    "Os valores de SH são apurados apenas para o estabelecimento. Não são computados para o Profissional.";

} // namespace zav::reports::lter

namespace zav::reports::lter14 { ReportDefinition definicao(); }
namespace zav::reports::lter15 { ReportDefinition definicao(); }
namespace zav::reports::lter16 { ReportDefinition definicao(); }
namespace zav::reports::lter17 { ReportDefinition definicao(); }
namespace zav::reports::lter18 { ReportDefinition definicao(); }
namespace zav::reports::lter19 { ReportDefinition definicao(); }
namespace zav::reports::lter20 { ReportDefinition definicao(); }
namespace zav::reports::lter21 { ReportDefinition definicao(); }
namespace zav::reports::lter22 { ReportDefinition definicao(); }
namespace zav::reports::lter23 { ReportDefinition definicao(); }
