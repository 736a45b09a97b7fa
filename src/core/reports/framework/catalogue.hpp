#pragma once
// Every entry of the "Re&latórios" menu as data: what the desktop menu shows, what the window
// offers, which tables the report reads and how it answers an empty result. The desktop program
// builds its menu from it and the command line finds reports by code in it.
#include "reports/framework/prepared_report.hpp"

#include <string>
#include <vector>

namespace zav::reports {

enum class Variant { Two, Subst, None };

struct CatalogueEntry {
    std::string code;          // report code, e.g. "LAIH03R"
    std::string submenu;       // caption of the submenu holding it, empty at the top level
    std::string caption;       // menu caption
    std::string hint;          // menu hint: the window caption and so the printed title
    std::string windowClass;   // e.g. "TFoLAIH03R"
    std::string selection;     // C G M H A F R
    std::string tables;        // current tables read
    Variant variant = Variant::Two;
    std::string content;       // what it prints
    std::string emptyMessage;  // "SEM Registros" (plain) or the text of the error box
    Orientation orientation = Orientation::Portrait;
    bool separatorAfter = false;
    bool separatorBefore = false;

    bool emptyIsBox() const { return emptyMessage != "SEM Registros"; }
    bool offers(char kind) const { return selection.find(kind) != std::string::npos; }
};

const std::vector<CatalogueEntry>& catalogue();
// The entry of a report code (any case); nullptr when unknown.
const CatalogueEntry* findReport(const std::string& code);

} // namespace zav::reports
