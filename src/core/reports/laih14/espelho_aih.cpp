#include "reports/laih14/espelho_aih.hpp"

#include "db/session.hpp"
#include "error.hpp"
#include "reports/laih14/tdmlaih14.hpp"
#include "reports/laih14/tqrlaih14.hpp"
#include "shell/text_functions.hpp"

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

std::vector<Registro> detalhe(db::Transaction& tr, const std::string& sql, const Registro& mestre) {
    db::Statement st(tr, sql);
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

// The statements of one run, chosen once.
struct Detalhes {
    std::string procedimentos, previa, motivos, grupos, registroCivil, mensagens, advertencias, opm;
    std::string somas[6];

    explicit Detalhes(Tabelas t) {
        procedimentos = TDMLAIH14::sqlDetalhe(Detalhe::Procedimentos, t);
        previa = TDMLAIH14::sqlDetalhe(Detalhe::Previa, t);
        motivos = TDMLAIH14::sqlDetalhe(Detalhe::Motivos, t);
        grupos = TDMLAIH14::sqlDetalhe(Detalhe::Grupos, t);
        registroCivil = TDMLAIH14::sqlDetalhe(Detalhe::RegistroCivil, t);
        mensagens = TDMLAIH14::sqlDetalhe(Detalhe::Mensagens, t);
        advertencias = TDMLAIH14::sqlDetalhe(Detalhe::Advertencias, t);
        opm = TDMLAIH14::sqlOpm(t);
        for (int i = 0; i < 6; ++i) somas[i] = TDMLAIH14::sqlSoma(kTiposValor[i], t);
    }

    DadosAih le(db::Transaction& tr, Registro aih, bool comOpm) const {
        DadosAih d;
        d.aih = std::move(aih);
        for (auto& linha : detalhe(tr, procedimentos, d.aih)) {
            LinhaProcedimento lp;
            lp.linha = std::move(linha);
            if (comOpm) lp.opm = detalhe(tr, opm, lp.linha);
            d.procedimentos.push_back(std::move(lp));
        }
        d.previa = detalhe(tr, previa, d.aih);
        d.motivos = detalhe(tr, motivos, d.aih);
        d.registroCivil = detalhe(tr, registroCivil, d.aih);
        d.mensagens = detalhe(tr, mensagens, d.aih);
        d.advertencias = detalhe(tr, advertencias, d.aih);
        for (auto& g : detalhe(tr, grupos, d.aih)) {
            GrupoValores gv;
            gv.grupo = std::move(g);
            for (int i = 0; i < 6; ++i) {
                db::Statement st(tr, somas[i]);
                liga(st, gv.grupo);
                auto rs = st.open();
                if (rs.next() && !rs.isNull(3)) gv.somas[i] = rs.real(3);
            }
            d.grupos.push_back(std::move(gv));
        }
        return d;
    }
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

    const Detalhes detalhes(tabelas);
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
        layout.imprime(detalhes.le(tr, std::move(atual), opcoes.dadosOpm));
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
