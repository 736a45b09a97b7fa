/*
 * Builds the main menu tree once, as plain data, and answers small text questions about its
 * entries. The private helpers menu, submenu, item and separator each make a MenuEntry of one
 * kind. build assembles the four top-level menus, and relatorios turns the report catalogue into
 * items, grouping consecutive entries that share a submenu name. mainMenu builds the tree on its
 * first call and returns the same vector afterwards. shortHint, longHint, plainCaption and
 * windowCaptionFor read the strings the tree stores, and reportAppliesRights decides the rights
 * flag for catalogue reports.
 */
#include "shell/main_menu.hpp"

#include "reports/framework/catalogue.hpp"
#include "shell/menu_functions.hpp"

#include <set>

namespace zav::shell {

namespace {

using K = MenuEntry::Kind;

MenuEntry menu(std::string caption, std::string hint, std::vector<MenuEntry> children) {
    MenuEntry m;
    m.kind = K::Menu;
    m.caption = std::move(caption);
    m.hint = std::move(hint);
    m.children = std::move(children);
    return m;
}

// Reuses menu and changes only the kind, so a submenu, like a menu, keeps command None and an
// empty windowClass.
MenuEntry submenu(std::string caption, std::string hint, std::vector<MenuEntry> children = {}) {
    auto m = menu(std::move(caption), std::move(hint), std::move(children));
    m.kind = K::Submenu;
    return m;
}

// Leaves kind at the struct's default Kind::Item. Only callers that pass true get rights or a
// caption taken from the hint.
MenuEntry item(std::string caption, std::string hint, MenuCommand command, std::string windowClass = {},
               bool rights = false, bool captionFromHint = false) {
    MenuEntry m;
    m.caption = std::move(caption);
    m.hint = std::move(hint);
    m.command = command;
    m.windowClass = std::move(windowClass);
    m.rights = rights;
    m.captionFromHint = captionFromHint;
    return m;
}

// The help menu passes false, which keeps a separator in the tree that is not shown.
MenuEntry separator(bool visible = true) {
    MenuEntry m;
    m.kind = K::Separator;
    m.visible = visible;
    return m;
}

// Joins the parts with "|", so shortHint gives back the first part. For example,
// hint(menu::kLiberarBD, "Execute ...") has the short part "1.4 Liberar BD", the function text
// access control stores.
std::string hint(const char* shortPart, const char* longPart) { return std::string(shortPart) + "|" + longPart; }

MenuEntry relatorios() {
    auto top = menu("Re&latórios", "6 Relatórios|Relatórios do Sistema", {});
    // Points into top.children at the submenu the previous catalogue entry went into, so
    // consecutive entries with the same submenu name share one submenu. It is reset by an entry
    // without a submenu, or by a separator after a submenu.
    MenuEntry* currentSub = nullptr;
    for (const auto& r : reports::catalogue()) {
        if (r.separatorBefore) top.children.push_back(separator());
        // The entry coded "ARQUIVO" becomes a SalvoEmArquivo item with no rights and no caption
        // from its hint. Every other entry becomes a Relatorio item whose window caption is its
        // hint and whose rights come from reportAppliesRights.
        MenuEntry it = r.code == "ARQUIVO" ? item(r.caption, r.hint, MenuCommand::SalvoEmArquivo, r.windowClass)
                                           : item(r.caption, r.hint, MenuCommand::Relatorio, r.windowClass,
                                                  reportAppliesRights(r.windowClass), true);
        if (r.submenu.empty()) {
            currentSub = nullptr;
            top.children.push_back(std::move(it));
            if (r.separatorAfter) top.children.push_back(separator());
            continue;
        }
        // A new submenu starts whenever none is open or the name differs. For example, submenu
        // names A, A, B, A give three submenus (A, B and a second A), not two.
        if (!currentSub || currentSub->caption != r.submenu) {
            top.children.push_back(submenu(r.submenu, ""));
            currentSub = &top.children.back();
        }
        currentSub->children.push_back(std::move(it));
        if (r.separatorAfter) {
            // The separator stands after the submenu, in the parent menu.
            top.children.push_back(separator());
            // Reset so that a later entry with the same submenu name opens a fresh submenu below
            // the separator instead of joining the earlier one.
            currentSub = nullptr;
        }
    }
    // The monthly panel: charts over every month loaded, with a right of its own.
    top.children.push_back(separator());
    top.children.push_back(item("Painel",
                                hint(menu::kPainel, "Gráficos mensais: AIHs aprovadas e rejeitadas, valor aprovado SH "
                                                    "e SP, rejeição por código de erro e maiores hospitais"),
                                MenuCommand::Painel, "TFoPainel", true));
    return top;
}

std::vector<MenuEntry> build() {
    using C = MenuCommand;
    std::vector<MenuEntry> m;

    // Built ahead so the configuration menu's initializer list stays readable; it opens its window
    // with rights applied.
    auto consulta = item("Consulta Processamento", hint(menu::kConsultaProcessamento, "Mostra os processamentos."),
                         C::ConsultaProcessamento, "TFoConsultaParam", true);
    m.push_back(menu("&Configuração", "1 Configuração|Configuração do Sistema",
                     {consulta, separator(),
                      submenu("&Controle de Acesso", "Controle de Acesso",
                              {item("Cadastro de Usuários",
                                    hint(menu::kCadastroUsuarios, "Cadastramento e Manutenção dos Usuários, Troca de "
                                                                  "Senha, Permissões de Acesso"),
                                    C::CadastroUsuarios)}),
                      separator(),
                      item("Liberar Banco de Dados",
                           hint(menu::kLiberarBD, "Execute a função de Liberação do Banco de Dados, somente se tiver "
                                                  "certeza que nenhum outro Usuário está utilizando o Banco."),
                           C::LiberarBD),
                      item("Configurar Banco de Dados",
                           hint(menu::kConfigurarBD, "Configuração do Banco de Dados, Localização, Senha."),
                           C::ConfigurarBD, "TFoConfiguracao")}));
    // Here "Importar DTS" takes the bare function text as its hint, with no "|", so shortHint and
    // longHint both return that text whole.
    m.push_back(menu("&Manutenção", "2 Manutenção|Manutenção das Tabelas do Sistema",
                     {item("Consultar Banco de Dados",
                           hint(menu::kConsultarBanco, "Módulo de Consulta ao Banco de Dados"), C::ConsultarBanco,
                           "TFoConsultaBD", true),
                      separator(),
                      item("Gerar Reduzida", hint(menu::kGerarReduzida, "Geração do arquivo REDUZIDA.DBF"),
                           C::GerarReduzida, "TFoGeraReduzida", true),
                      separator(),
                      item("Excluir DTS Carregado",
                           hint(menu::kExcluirDTS, "Exclui CMPT já salvas nos arquivos de histórico"), C::ExcluirDTS,
                           "TFoExcluiDTS", true),
                      item("Importar DTS", menu::kImportarDTS, C::ImportarDTS, "TFoImportaDTS", true)}));
    m.push_back(relatorios());
    // The help items carry plain hints without "|", and only "Versão" names a window.
    m.push_back(menu("&Ajuda", "Ajuda do Sistema",
                     {item("Tópicos da ajuda", "Tópicos da ajuda", C::AjudaTopicos),
                      item("Leia-me", "Abrir a Arquivo Leiame.txt", C::LeiaMe), separator(false),
                      item("Versão", "Versões do Sistema e do Banco de Dados", C::Versao, "TFoSobre")}));
    return m;
}

} // namespace

// A function-local static is initialized once, even under concurrent first calls. Callers get a
// reference that stays valid until the program ends.
const std::vector<MenuEntry>& mainMenu() {
    static const std::vector<MenuEntry> m = build();
    return m;
}

// Splits at the first "|" only, so "a|b|c" gives the short part "a" and the long part "b|c".
std::string shortHint(const std::string& hint) {
    const auto bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string longHint(const std::string& hint) {
    const auto bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

// A window class in this set gets false; any other class, including an empty one, gets true.
bool reportAppliesRights(const std::string& windowClass) {
    static const std::set<std::string> without = {"TFoLAIH25A", "TFoLAIH15", "TFoLAIH17",  "TFoLAIH03R", "TFoLAIH05R",
                                                  "TFoLAIH30",  "TFoLAIH31", "TFoLAIH33",  "TFoLAIH35",  "TFoLAIH24A",
                                                  "TFoLAIH22",  "TFoLAIH26A", "TFoLAIH28A"};
    return !without.count(windowClass);
}

// An empty caption means the table gives no caption for the window.
std::string windowCaptionFor(const MenuEntry& item) { return item.captionFromHint ? item.hint : std::string(); }

// A single "&" is dropped and "&&" becomes one literal "&": "A&&B" gives "A&B", and "&Ajuda" gives
// "Ajuda". A trailing lone "&" is dropped.
std::string plainCaption(const std::string& caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') out += caption[++i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

} // namespace zav::shell
