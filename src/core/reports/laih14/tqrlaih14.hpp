#pragma once
// Layout of the AIH mirror: one AIH per page, its blocks in order, the conditional sections and
// the situation text settled per AIH.
#include "db/value.hpp"
#include "reports/framework/band.hpp"
#include "reports/framework/report_run.hpp"
#include "reports/laih14/espelho_aih.hpp"
#include "shell/lookups.hpp"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav::db {
class ResultSet;
class Transaction;
} // namespace zav::db

namespace zav::reports::laih14 {

// One row of a statement, by column name (upper case): its text and its value.
struct Registro {
    using Nomes = std::shared_ptr<const std::vector<std::string>>;
    Nomes nomes; // shared by the rows of one statement
    std::vector<std::string> textos;
    std::vector<db::Value> valores;

    // The current row. `nomes` carries the column names from one row of a cursor to the next:
    // they are read once a cursor.
    static Registro de(const db::ResultSet& rs, Nomes& nomes);
    static Registro de(const db::ResultSet& rs) {
        Nomes nomes;
        return de(rs, nomes);
    }
    // Text of the column as the engine gives it; empty when the column is absent or NULL.
    std::string operator()(std::string_view nome) const;
    const db::Value* valor(std::string_view nome) const;
};

struct LinhaProcedimento {
    Registro linha;
    std::vector<Registro> opm;
};

struct GrupoValores {
    Registro grupo;
    std::array<std::optional<double>, 6> somas; // per value kind; empty when the kind has no row
};

// An AIH with its details.
struct DadosAih {
    Registro aih;
    std::vector<LinhaProcedimento> procedimentos;
    std::vector<Registro> previa, motivos, registroCivil, mensagens, advertencias;
    std::vector<GrupoValores> grupos;
};

// What the situation of an AIH depends on besides its own columns.
struct EstadoProcessamento {
    std::string cmptAberta;
    bool concluido = false;     // PR_CONCLUIDO of the chosen competência is 'S'
    bool criticaTabelas = false; // CTR_TS_CRIT_TAB is not empty
    bool valoracaoTabelas = false; // CTR_TS_VAL_TAB is not empty
};

struct Situacao {
    std::string texto;           // "OK", "REJEITADA" or "SEM CRITICA"
    bool valoresCalculados = true;
    bool criticaFeita = true;
};
Situacao situacaoDa(const Registro& aih, const EstadoProcessamento& estado);

class TQRLAIH14 {
  public:
    TQRLAIH14(const RunContext& cabecalho, db::Transaction& tr, Opcoes opcoes, EstadoProcessamento estado);

    // The competência the page header prints (the found AIH's for a look-up by number); set
    // before the AIH it belongs to is printed.
    void cmptCabecalho(const std::string& cmpt) { cabecalho_.selection.cmpt = cmpt; }
    void imprime(const DadosAih& d);
    PreparedReport termina();
    // Pages made so far.
    int paginas() const { return writer_.pageNumber(); }

  private:
    // Look-ups of names by code, each asked of the database once a run: the same codes come
    // back on page after page.
    template <class Busca>
    const std::string& lembrado(const std::string& chave, Busca&& busca);
    std::string desc(const std::string& tab, const std::string& item, const std::string& cmpt);
    std::string cid(const std::string& codigo, const std::string& cmpt);
    std::string municipio(const std::string& codigo);
    std::string hospital(const std::string& gestor, const std::string& cnes, const std::string& cmpt);
    std::string procedimentoNaLinha(const std::string& codigo, const std::string& cmpt);
    // A procedure's name in the competência of the page header, asked once per code.
    std::string nomeProcedimento(const std::string& codigo);
    void identificacao(const DadosAih& d, const Situacao& s);
    void laqueadura(const Registro& a);
    void parto(const Registro& a);
    void procedimentos(const DadosAih& d);
    void cabecalhoValores(Band& b, double y);
    void previa(const DadosAih& d, const Situacao& s);
    void motivos(const DadosAih& d, const Situacao& s);
    void aprovados(const DadosAih& d, const Situacao& s);
    void opm(const DadosAih& d);
    void registroCivil(const DadosAih& d);
    void mensagens(const DadosAih& d, const Situacao& s);
    void advertencias(const DadosAih& d);

    RunContext cabecalho_;
    std::string cmptEscolhida_;
    shell::Lookups lookups_;
    Opcoes opcoes_;
    EstadoProcessamento estado_;
    std::map<std::string, std::string> cache_;
    PreparedReport report_;
    BandWriter writer_;
    double largura_;
};

} // namespace zav::reports::laih14
