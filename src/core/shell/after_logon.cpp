/*
 * Builds what the main window needs after log-on. afterLogon reads the manager code and builds a
 * TControle, which checks the versions recorded in the database. With compatible versions it
 * checks the server's version family; otherwise it prepares the incompatibility message and asks
 * for restricted menus. The other functions format the status bar and message texts it uses.
 */
#include "shell/after_logon.hpp"

#include "db/connection.hpp"
#include "db/statement.hpp"
#include "db/transaction.hpp"
#include "release/ladder.hpp"
#include "shell/config_module.hpp"
#include "util/text.hpp"

#include <algorithm>

namespace zav::shell {

std::string textoSemConexao(const std::string& motivo) {
    std::string t = "Sem conexão com o Banco de Dados";
    t += motivo.empty() ? std::string(".") : ": " + motivo + ".";
    // The date advice is given only when the reason is exactly kMsgDataComputador; any other
    // reason points to the database configuration.
    if (motivo == kMsgDataComputador) t += "\r\nCorrija a data e abra o programa de novo.";
    else t += "\r\nIndique o banco de dados em Configuração > Configurar Banco de Dados.";
    return t;
}

std::string mensagemVersaoIncompativel(const TControle& c) {
    if (!c.PermiteRelease) return kMsgNaoProducao;
    std::string m = "Versão incompatível com o Banco de Dados.";
    // The database records a newer program than this one, so the program is the one to update.
    if (c.VersaoProgramaBD != c.VersaoPrograma && c.VersaoProgramaBD > c.VersaoPrograma)
        m += "\r\nAtualize o Programa ZAVDTS.exe (Versão: " + TextoVersao(c.VersaoProgramaBD, 0) + ")";
    // Both lines can appear when the program is older than the database expects and the layout is
    // also older than this program needs.
    if ((c.VersaoProgramaBD != c.VersaoPrograma && c.VersaoProgramaBD < c.VersaoPrograma) ||
        (c.VersaoBDBD != c.VersaoBD && c.VersaoBDBD < c.VersaoBD))
        m += "\r\nAtualize o Banco de Dados BDDTS.FDB";
    return m;
}

bool servidorSuportado(const std::string& versao, const DeploymentSettings& d) {
    // A version text shorter than the prefix compares unequal, and an empty prefix accepts any
    // version.
    return versao.compare(0, d.serverFamilyPrefix.size(), d.serverFamilyPrefix) == 0;
}

std::string mensagemServidorNaoSuportado(const std::string& versao, const DeploymentSettings& d) {
    return "A versão do FIREBIRD " + versao + " não é suportada pelo ZAVDTS.\nUtilize a " + d.serverFamilyName +
           " disponivel no site do zavd";
}

std::string versaoServidor(const db::ConnectParams& conexao) {
    const std::string v = util::trim(db::serverVersion(conexao.database, conexao.user, conexao.password));
    // An empty answer becomes "DESCONHECIDO", which is then checked against the family prefix like
    // any other text.
    return v.empty() ? std::string(kServidorDesconhecido) : v;
}

std::string codGestorAposLogon(db::Transaction& tr) {
    TDMConfig config(tr);
    auto rs = config.qryGeral(kSqlGestores);
    // Only the first row is read; with no row the code is empty.
    return rs.next() && util::rtrim(rs.text("GE_COD_OE")).size() >= 2 ? " " : "";
}

AfterLogonResult afterLogon(db::Transaction& tr, const DeploymentSettings& deployment,
                            const std::function<std::string()>& serverVersion) {
    AfterLogonResult r;
    r.codGestor = codGestorAposLogon(tr);
    r.codUF = 0;
    r.codMun = "000000";
    // The constructor reads TB_CONTROLE at once; VersoesOk and PermiteRelease below come from that
    // reading.
    r.controle = std::make_unique<TControle>(tr, release::kVersaoBanco, release::kVersaoBeta, release::kVersaoPrograma);
    r.statusVersao = " Versão " + TextoVersao(release::kVersaoPrograma, release::kVersaoBeta);
    r.caption = std::string(kCaptionPrincipal) + " - " + r.statusVersao;
    r.versoesCompativeis = r.controle->VersoesOk && r.controle->PermiteRelease;
    if (r.versoesCompativeis) {
        // A null callback yields "DESCONHECIDO", which fails unless the family prefix matches it.
        r.versaoServidor = serverVersion ? serverVersion() : std::string(kServidorDesconhecido);
        if (!servidorSuportado(r.versaoServidor, deployment)) {
            r.mensagemServidor = mensagemServidorNaoSuportado(r.versaoServidor, deployment);
            r.encerraPrograma = true;
        }
        // The notice still runs when the program is about to end.
        r.checaVersaoInfo = true;
    } else {
        r.mensagemVersao = mensagemVersaoIncompativel(*r.controle);
        r.restringeMenus = true;
    }
    return r;
}

std::string textoUsuarioLogado(const std::string& userName) { return " Usuário: " + userName; }

std::string textoMesesCarregados(const std::vector<std::string>& meses) {
    if (meses.empty()) return kNenhumDtsCarregado;
    // AAAAMM texts of fixed width sort as dates, so {"201203", "201112"} gives "DTS
    // 12/2011–03/2012".
    const auto [primeiro, ultimo] = std::minmax_element(meses.begin(), meses.end());
    // Any text that is not six characters long is shown as it is.
    auto mesAno = [](const std::string& m) { return m.size() == 6 ? m.substr(4, 2) + "/" + m.substr(0, 4) : m; };
    std::string texto = "DTS " + mesAno(*primeiro);
    if (*ultimo != *primeiro) texto += "–" + mesAno(*ultimo);
    return texto;
}

} // namespace zav::shell
