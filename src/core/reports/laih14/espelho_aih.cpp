#include "reports/laih14/espelho_aih.hpp"

#include "db/session.hpp"
#include "error.hpp"
#include "reports/laih14/tdmlaih14.hpp"
#include "reports/laih14/tqrlaih14.hpp"
#include "shell/text_functions.hpp"

#include <array>
#include <map>
#include <optional>

namespace zav::reports::laih14 {

namespace {

// Binds every parameter of a detail statement to the master row's column of the same name.
void liga(db::Statement& st, const Registro& mestre) {
    for (const auto& nome : st.paramNames()) {
        const db::Value* v = mestre.valor(nome);
        if (!v) throw zav::Error("Parâmetro sem coluna correspondente: " + nome);
        st.set(nome, *v);
    }
}

std::vector<Registro> detalhe(db::Statement& st, const Registro& mestre) {
    liga(st, mestre);
    auto rs = st.open();
    std::vector<Registro> out;
    while (rs.next()) out.push_back(Registro::de(rs));
    return out;
}

// A lookup copy of the competência: the last column by the others (the hospitals by manager and
// CNES).
std::map<std::string, std::string> copia(db::Transaction& tr, const char* sql, const std::string& cmpt) {
    db::Statement st(tr, sql);
    st.set("pCMPT", cmpt);
    auto rs = st.open();
    std::map<std::string, std::string> m;
    const bool hospital = rs.columnCount() == 3;
    while (rs.next())
        m.emplace(hospital ? chaveHospital(rs.text(0), rs.text(1)) : rtrim(rs.text(0)),
                  rtrim(rs.text(rs.columnCount() - 1)));
    return m;
}

// The statements of one run, chosen and prepared once: a page per AIH runs each of them again
// with the AIH's values, never preparing them anew.
class Detalhes {
  public:
    Detalhes(db::Transaction& tr, Tabelas t)
        : tr_(tr), tabelas_(t), procedimentos_(tr, TDMLAIH14::sqlDetalhe(Detalhe::Procedimentos, t)),
          previa_(tr, TDMLAIH14::sqlDetalhe(Detalhe::Previa, t)), motivos_(tr, TDMLAIH14::sqlDetalhe(Detalhe::Motivos, t)),
          grupos_(tr, TDMLAIH14::sqlDetalhe(Detalhe::Grupos, t)),
          registroCivil_(tr, TDMLAIH14::sqlDetalhe(Detalhe::RegistroCivil, t)),
          mensagens_(tr, TDMLAIH14::sqlDetalhe(Detalhe::Mensagens, t)),
          advertencias_(tr, TDMLAIH14::sqlDetalhe(Detalhe::Advertencias, t)) {}

    DadosAih le(Registro aih, bool comOpm) {
        DadosAih d;
        d.aih = std::move(aih);
        for (auto& linha : detalhe(procedimentos_, d.aih)) {
            LinhaProcedimento lp;
            lp.linha = std::move(linha);
            if (comOpm) lp.opm = detalhe(opm(), lp.linha);
            d.procedimentos.push_back(std::move(lp));
        }
        d.previa = detalhe(previa_, d.aih);
        d.motivos = detalhe(motivos_, d.aih);
        d.registroCivil = detalhe(registroCivil_, d.aih);
        d.mensagens = detalhe(mensagens_, d.aih);
        d.advertencias = detalhe(advertencias_, d.aih);
        for (auto& g : detalhe(grupos_, d.aih)) {
            GrupoValores gv;
            gv.grupo = std::move(g);
            d.grupos.push_back(std::move(gv));
        }
        if (!d.grupos.empty()) {
            if (tabelas_ == Tabelas::Ambas) somasPorGrupo(d.grupos);
            else somasDaAih(d.aih, d.grupos);
        }
        return d;
    }

  private:
    // One table set: every sum of the AIH in one statement, handed to its group.
    void somasDaAih(const Registro& aih, std::vector<GrupoValores>& grupos) {
        if (!somasAih_) somasAih_.emplace(tr_, TDMLAIH14::sqlSomasDaAih(tabelas_));
        liga(*somasAih_, aih);
        auto rs = somasAih_->open();
        std::map<std::string, std::array<std::optional<double>, 6>> porGrupo;
        while (rs.next()) {
            // A group with a NULL part matches no group by equality.
            if (rs.isNull(0) || rs.isNull(1) || rs.isNull(2) || rs.isNull(6)) continue;
            const int col = colunaDoTipo(rtrim(rs.text(3)) + rtrim(rs.text(4)) + rtrim(rs.text(5)));
            if (col < 0) continue;
            porGrupo[chaveGrupo(rs.text(0), rs.text(1), rs.text(2))][col] = rs.real(6);
        }
        for (auto& g : grupos) {
            const db::Value *gr = g.grupo.valor("PA_GRUPO"), *sg = g.grupo.valor("PA_SUBGRUPO"), *fo = g.grupo.valor("PA_FO");
            if (!gr || !sg || !fo || std::holds_alternative<db::Null>(*gr) || std::holds_alternative<db::Null>(*sg) ||
                std::holds_alternative<db::Null>(*fo))
                continue;
            const auto it = porGrupo.find(chaveGrupo(g.grupo("PA_GRUPO"), g.grupo("PA_SUBGRUPO"), g.grupo("PA_FO")));
            if (it != porGrupo.end()) g.somas = it->second;
        }
    }
    static std::string chaveGrupo(const std::string& grupo, const std::string& subgrupo, const std::string& fo) {
        return rtrim(grupo) + "|" + rtrim(subgrupo) + "|" + rtrim(fo);
    }

    // Current and history tables together: each sum of each group asked of the union of both,
    // as the look-up by number always did.
    void somasPorGrupo(std::vector<GrupoValores>& grupos) {
        for (auto& gv : grupos)
            for (int i = 0; i < 6; ++i) {
                db::Statement& st = soma(i);
                liga(st, gv.grupo);
                auto rs = st.open();
                if (rs.next() && !rs.isNull(3)) gv.somas[i] = rs.real(3);
                rs.close();
            }
    }

    // Prepared when first needed: OPM only with its option, the sums only for an AIH with a
    // value group.
    db::Statement& opm() {
        if (!opm_) opm_.emplace(tr_, TDMLAIH14::sqlOpm(tabelas_));
        return *opm_;
    }
    db::Statement& soma(int i) {
        if (!somas_[i]) somas_[i].emplace(tr_, TDMLAIH14::sqlSoma(kTiposValor[i], tabelas_));
        return *somas_[i];
    }

    db::Transaction& tr_;
    Tabelas tabelas_;
    db::Statement procedimentos_, previa_, motivos_, grupos_, registroCivil_, mensagens_, advertencias_;
    std::optional<db::Statement> opm_, somasAih_;
    std::optional<db::Statement> somas_[6];
};

} // namespace

bool filtrarHabilitado(std::string_view numeroAih, bool gradeAihNoTodos) {
    return numeroAih.empty() && gradeAihNoTodos;
}

std::string numeroCompleto(std::string_view numeroDigitado) {
    return shell::lpad(numeroDigitado, static_cast<int>(kTamanhoNumero), '0');
}

std::string mensagemNaoEncontrada(std::string_view numeroDigitado) {
    return "AIH  " + std::string(numeroDigitado) + " NÃO ENCONTRADA ";
}

std::string numeroFormatado(std::string_view numero) {
    if (numero.size() < 13) return std::string(numero);
    return std::string(numero.substr(0, 12)) + "-" + std::string(numero.substr(12, 1));
}

RunResult run(RunContext& ctx, const Opcoes& opcoes, const PerguntaHistorico& pergunta) {
    const Selection& sel = ctx.selection;
    db::Transaction& tr = ctx.session.transaction();
    if (ctx.progress) ctx.progress->start(kAguarde, 0);

    EstadoProcessamento estado;
    estado.cmptAberta = ctx.cmptAberta;
    {
        db::Statement st(tr, TDMLAIH14::kConcluido);
        st.set("pCMPT", sel.cmpt);
        auto rs = st.open();
        estado.concluido = rs.next() && rtrim(rs.text(0)) == "S";
    }
    {
        db::Statement st(tr, TDMLAIH14::kControle);
        auto rs = st.open();
        if (rs.next()) {
            estado.criticaTabelas = !rs.isNull(0) && !trim(rs.text(0)).empty();
            estado.valoracaoTabelas = !rs.isNull(1) && !trim(rs.text(1)).empty();
        }
    }
    const bool historico = sel.cmpt != ctx.cmptAberta || estado.concluido;

    const bool porNumero = !opcoes.numeroAih.empty();
    Tabelas tabelas;
    std::string sqlAih;
    if (porNumero) {
        const bool comHistorico = pergunta && pergunta(kPerguntaHistorico, kTituloPergunta);
        tabelas = comHistorico ? Tabelas::Ambas : Tabelas::Atuais;
        sqlAih = TDMLAIH14::sqlAihPorNumero(comHistorico);
    } else {
        // A grid on a real AIH with nothing marked prints the AIH it stands on.
        std::vector<std::string> marcadas = opcoes.aihsMarcadas;
        if (marcadas.empty() && sel.aih.chosen) marcadas.push_back(sel.aih.code);
        tabelas = historico ? Tabelas::Historico : Tabelas::Atuais;
        sqlAih = TDMLAIH14::sqlAihPorSelecao(sel, ctx.filtro, historico, marcadas);
    }

    db::Statement st(tr, sqlAih);
    if (porNumero) st.set("pAIH", numeroCompleto(opcoes.numeroAih));
    auto rs = st.open();
    if (!rs.next()) {
        if (ctx.progress) ctx.progress->finish();
        return EmptyResult{porNumero ? mensagemNaoEncontrada(opcoes.numeroAih) : std::string(kSelecaoVazia), false};
    }
    Registro primeira = Registro::de(rs);
    const std::string cmptCopias = porNumero ? rtrim(primeira("AH_CMPT")) : sel.cmpt;

    // The prévia and approved-value descriptions read the chosen competência, the page header
    // the competência of the copies.
    TQRLAIH14 layout(ctx, tr, opcoes, estado, copia(tr, TDMLAIH14::kProcedimentos, cmptCopias),
                     copia(tr, TDMLAIH14::kHospitais, cmptCopias));
    layout.cmptCabecalho(cmptCopias);

    Detalhes detalhes(tr, tabelas);
    Registro atual = std::move(primeira);
    std::string cmptAtual = cmptCopias;
    for (;;) {
        // A number looked up in current and history tables may find AIHs of several months:
        // each page shows its own AIH's competência and names.
        const std::string cmptAih = rtrim(atual("AH_CMPT"));
        if (porNumero && cmptAih != cmptAtual) {
            cmptAtual = cmptAih;
            layout.copias(copia(tr, TDMLAIH14::kProcedimentos, cmptAtual), copia(tr, TDMLAIH14::kHospitais, cmptAtual));
            layout.cmptCabecalho(cmptAtual);
        }
        layout.imprime(detalhes.le(std::move(atual), opcoes.dadosOpm));
        if (ctx.progress) {
            ctx.progress->advance();
            if (ctx.progress->cancelled()) throw zav::Error("Relatório cancelado.");
        }
        if (!rs.next()) break;
        atual = Registro::de(rs);
    }
    rs.close();
    if (ctx.progress) {
        ctx.progress->start(kImpressao, 0);
        ctx.progress->finish();
    }
    return layout.termina();
}

} // namespace zav::reports::laih14
