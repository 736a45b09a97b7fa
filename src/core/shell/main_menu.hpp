#pragma once
// The main menu of the desktop program as data: every top-level menu, item, submenu and
// separator with its caption, hint and what choosing it does. The window builds its toolbar
// menu from this table and the report catalogue; rights and window captions follow the flags.
#include <string>
#include <vector>

namespace zav::shell {

enum class MenuCommand {
    None,               // a submenu or a top-level menu
    ConsultaProcessamento,
    CadastroUsuarios,
    LiberarBD,
    ConfigurarBD,
    ConsultarBanco,
    GerarReduzida,
    ExcluirDTS,
    ImportarDTS,
    Relatorio,          // a report window of the catalogue (windowClass names it)
    SalvoEmArquivo,
    Painel,             // the monthly panel's charts
    AjudaTopicos,
    LeiaMe,
    Versao,
};

struct MenuEntry {
    enum class Kind { Menu, Submenu, Item, Separator } kind = Kind::Item;
    std::string caption;       // with "&" before the accelerator letter
    std::string hint;          // short hint, "|" and long hint; may be empty
    MenuCommand command = MenuCommand::None;
    std::string windowClass;   // the window the command opens (empty for built-in commands)
    bool rights = false;       // ApplyFormRights on the window before showing it
    bool captionFromHint = false;
    bool visible = true;
    bool enabled = true;
    std::vector<MenuEntry> children;
};

// The whole main menu: "&Configuração", "&Manutenção", "Re&latórios" (from the report
// catalogue, then the monthly panel) and "&Ajuda", in order.
const std::vector<MenuEntry>& mainMenu();

// Short and long part of a hint: the text before and after the first "|"; without "|" both
// are the whole hint.
std::string shortHint(const std::string& hint);
std::string longHint(const std::string& hint);

// Whether a report window of the catalogue gets its rights applied before it is shown.
bool reportAppliesRights(const std::string& windowClass);

// The window caption a menu command gives its window: the whole hint when the table says so.
std::string windowCaptionFor(const MenuEntry& item);

// The caption without its accelerator mark ("Re&latórios" -> "Relatórios").
std::string plainCaption(const std::string& caption);

} // namespace zav::shell
