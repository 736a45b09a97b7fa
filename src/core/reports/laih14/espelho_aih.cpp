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
    Registro::Nomes nomes;
    while (rs.next()) out.push_back(Registro::de(rs, nomes));
    return out;
}

// The rows of one detail, AIH after AIH. Asked for each AIH with its values (a look-up by
// number, which may read both table sets), or read once for the whole selection in the order of
// the AIHs, each AIH taking the rows led by its key: one statement a run instead of one a page.
class Fonte {
  public:
    Fonte(db::Transaction& tr, const std::string& sql, bool lote) : st_(tr, sql), lote_(lote) {}

    std::vector<Registro> linhas(const Registro& aih) {
        if (!lote_) return detalhe(st_, aih);
        if (!aberto_) {
            rs_ = st_.open();
            aberto_ = true;
            adiante();
        }
        // The AIHs come in number order; AIHs of one number (several managers) in any order.
        const std::string numero = aih("AH_NUM_AIH");
        if (numero != numero_) {
            pendentes_.clear();
            numero_ = numero;
            while (proxima_ && (*proxima_)(kLoteNumero) == numero) {
                const std::string k = chave((*proxima_)(kLoteGestor), (*proxima_)(kLoteSequencia));
                pendentes_[k].push_back(std::move(*proxima_));
                adiante();
            }
        }
        const auto it = pendentes_.find(chave(aih("AH_OE_GESTOR"), aih("AH_SEQ")));
        if (it == pendentes_.end()) return {};
        std::vector<Registro> out = std::move(it->second);
        pendentes_.erase(it);
        return out;
    }

  private:
    static std::string chave(const std::string& gestor, const std::string& seq) { return gestor + "|" + seq; }
    void adiante() {
        if (rs_.next()) proxima_ = Registro::de(rs_, nomes_);
        else proxima_.reset();
    }

    db::Statement st_;
    bool lote_;
    bool aberto_ = false;
    db::ResultSet rs_;
    Registro::Nomes nomes_;
    std::optional<Registro> proxima_; // the next row not yet handed out
    std::string numero_;              // the AIH number whose rows wait in pendentes_
    std::map<std::string, std::vector<Registro>> pendentes_; // by manager and sequence
};

// The statements of one run, chosen and prepared once. `selecaoAih` is the AIH statement of a
// selection without its ordering: the details are then read for all its AIHs at once; empty
// (a look-up by number), each AIH's details are asked with its values.
class Detalhes {
  public:
    Detalhes(db::Transaction& tr, Tabelas t, const std::string& selecaoAih, bool estreita)
        : tr_(tr), tabelas_(t), lote_(!selecaoAih.empty()), estreita_(estreita), procedimentos_(fonte(Detalhe::Procedimentos, selecaoAih)),
          previa_(fonte(Detalhe::Previa, selecaoAih)), motivos_(fonte(Detalhe::Motivos, selecaoAih)),
          registroCivil_(fonte(Detalhe::RegistroCivil, selecaoAih)),
          mensagens_(fonte(Detalhe::Mensagens, selecaoAih)), advertencias_(fonte(Detalhe::Advertencias, selecaoAih)) {
        if (lote_) somasLote_.emplace(tr, TDMLAIH14::sqlSomasEmLote(t == Tabelas::Historico, selecaoAih, estreita_), true);
        else grupos_.emplace(fonte(Detalhe::Grupos, selecaoAih));
    }

    DadosAih le(Registro aih, bool comOpm) {
        DadosAih d;
        d.aih = std::move(aih);
        for (auto& linha : procedimentos_.linhas(d.aih)) {
            LinhaProcedimento lp;
            lp.linha = std::move(linha);
            if (comOpm) lp.opm = detalhe(opm(), lp.linha);
            d.procedimentos.push_back(std::move(lp));
        }
        d.previa = previa_.linhas(d.aih);
        d.motivos = motivos_.linhas(d.aih);
        d.registroCivil = registroCivil_.linhas(d.aih);
        d.mensagens = mensagens_.linhas(d.aih);
        d.advertencias = advertencias_.linhas(d.aih);
        if (somasLote_) {
            // The groups are those of the sums, in the same order.
            gruposDasSomas(somasLote_->linhas(d.aih), d.grupos);
            return d;
        }
        for (auto& g : grupos_->linhas(d.aih)) {
            GrupoValores gv;
            gv.grupo = std::move(g);
            d.grupos.push_back(std::move(gv));
        }
        if (!d.grupos.empty()) somasPorGrupo(d.grupos);
        return d;
    }

  private:
    Fonte fonte(Detalhe d, const std::string& selecaoAih) {
        if (lote_)
            return Fonte(tr_, TDMLAIH14::sqlDetalheEmLote(d, tabelas_ == Tabelas::Historico, selecaoAih, estreita_), true);
        return Fonte(tr_, TDMLAIH14::sqlDetalhe(d, tabelas_), false);
    }

    // The value groups of an AIH and their sums from its rows of sums by group and kind (ordered
    // by group): a group is each run of rows of one group; a group with a NULL part has no sums,
    // as it matches nothing by equality.
    static void gruposDasSomas(std::vector<Registro> somas, std::vector<GrupoValores>& grupos) {
        auto nulo = [](const db::Value* v) { return !v || std::holds_alternative<db::Null>(*v); };
        auto mesmoGrupo = [&](const Registro& a, const Registro& b) {
            for (const char* c : {"PA_GRUPO", "PA_SUBGRUPO", "PA_FO"})
                if (nulo(a.valor(c)) != nulo(b.valor(c)) || a(c) != b(c)) return false;
            return true;
        };
        for (auto& r : somas) {
            if (grupos.empty() || !mesmoGrupo(grupos.back().grupo, r)) {
                GrupoValores gv;
                gv.grupo = r;
                grupos.push_back(std::move(gv));
            }
            GrupoValores& g = grupos.back();
            const db::Value* v = r.valor("SOMA");
            if (nulo(v) || nulo(r.valor("PA_GRUPO")) || nulo(r.valor("PA_SUBGRUPO")) || nulo(r.valor("PA_FO"))) continue;
            const int col = colunaDoTipo(rtrim(r("PA_IND_TIPO_VALOR")) + rtrim(r("PA_IND_RATEIO")) +
                                         rtrim(r("PA_IND_PRESTADOR")));
            if (col < 0) continue;
            g.somas[static_cast<std::size_t>(col)] = std::holds_alternative<double>(*v)
                                                         ? std::get<double>(*v)
                                                         : static_cast<double>(std::get<std::int64_t>(*v));
        }
    }

    // Current and history tables together: each sum of each group asked of the union of both.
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

    // Prepared when first needed: OPM only with its option, the group sums only for an AIH
    // with a value group.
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
    bool lote_;
    bool estreita_;  // a few AIHs of the month: their details read by index, AIH by AIH
    Fonte procedimentos_, previa_, motivos_, registroCivil_, mensagens_, advertencias_;
    std::optional<Fonte> grupos_, somasLote_;
    std::optional<db::Statement> opm_;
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
    std::string sqlAih, selecaoAih;
    bool estreita = true;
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
        selecaoAih = TDMLAIH14::sqlAihPorSelecaoSemOrdem(sel, ctx.filtro, historico, marcadas);
        estreita = TDMLAIH14::selecaoEstreita(sel, marcadas);
    }

    db::Statement st(tr, sqlAih);
    if (porNumero) st.set("pAIH", numeroCompleto(opcoes.numeroAih));
    auto rs = st.open();
    if (!rs.next()) {
        if (ctx.progress) ctx.progress->finish();
        return EmptyResult{porNumero ? mensagemNaoEncontrada(opcoes.numeroAih) : std::string(kSelecaoVazia), false};
    }
    Registro::Nomes nomesAih;
    Registro primeira = Registro::de(rs, nomesAih);
    const std::string cmptCopias = porNumero ? rtrim(primeira("AH_CMPT")) : sel.cmpt;

    // The prévia and approved-value descriptions read the chosen competência; the page header
    // and the procedure names the competência of the AIH found.
    TQRLAIH14 layout(ctx, tr, opcoes, estado);
    layout.cmptCabecalho(cmptCopias);

    Detalhes detalhes(tr, tabelas, selecaoAih, estreita);
    Registro atual = std::move(primeira);
    std::string cmptAtual = cmptCopias;
    for (;;) {
        // A number looked up in current and history tables may find AIHs of several months:
        // each page shows its own AIH's competência and names.
        const std::string cmptAih = rtrim(atual("AH_CMPT"));
        if (porNumero && cmptAih != cmptAtual) {
            cmptAtual = cmptAih;
            layout.cmptCabecalho(cmptAtual);
        }
        layout.imprime(detalhes.le(std::move(atual), opcoes.dadosOpm));
        if (ctx.progress) {
            ctx.progress->advance();
            ctx.progress->pages(layout.paginas());
            if (ctx.progress->cancelled()) throw zav::Error("Relatório cancelado.");
        }
        if (!rs.next()) break;
        atual = Registro::de(rs, nomesAih);
    }
    rs.close();
    if (ctx.progress) {
        ctx.progress->finish();
        ctx.progress->start(kImpressao, 0);
        ctx.progress->finish();
    }
    return layout.termina();
}

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH14";
    d.selectionWindow = FilterWindow::AihMirror;
    d.filterOrigin = kOrigemFiltro;
    d.clearsFilterOnClose = true;
    d.printingText = kImpressao;

    ReportOption numero{"aih", OptionKind::Text, kRotuloNumero, "edtNumeroAIH",
                        "o número de uma AIH (até 13 dígitos), procurada em todas as competências"};
    numero.maxLength = kTamanhoNumero;
    numero.excludes = {"aihs"};
    numero.excludesFilter = true;
    ReportOption historico{"historico", OptionKind::Flag, kPerguntaHistorico, "",
                           "com --aih: responde Sim a \"" + std::string(kPerguntaHistorico) + "\""};
    historico.answersQuestion = true;
    historico.needs = "aih";
    ReportOption marcadas{"aihs", OptionKind::List, kTituloGradeAih, "DBGridAIH",
                          "as AIHs marcadas, N1,N2,... (da seleção escolhida)"};
    marcadas.excludesFilter = true;
    d.options = {numero, historico, marcadas,
                 {"sem-identificacao", OptionKind::Flag, kSemIdentificar, "chkSemIdentificar", kSemIdentificar},
                 {"opm", OptionKind::Flag, kEmiteOpm, "chkOPM", kEmiteOpm},
                 {"registro-civil", OptionKind::Flag, kEmiteRegistroCivil, "chkRegistroCivil", kEmiteRegistroCivil}};

    d.customRun = [](RunContext& ctx) {
        const OptionValues& o = ctx.options;
        Opcoes opcoes;
        opcoes.numeroAih = o.text("aih");
        opcoes.aihsMarcadas = o.list("aihs");
        opcoes.semIdentificar = o.flag("sem-identificacao");
        opcoes.dadosOpm = o.flag("opm");
        opcoes.registroCivil = o.flag("registro-civil");
        PerguntaHistorico pergunta;
        if (ctx.ask) pergunta = ctx.ask;
        return run(ctx, opcoes, pergunta);
    };
    return d;
}

} // namespace zav::reports::laih14
