// Function texts of access control and the decisions rights give for window components.
#include "access/functions.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zav::access;

// Each case shows one cut: the text stops at '|', at a NUL byte, at a UTF-8 no-break space, or
// after 127 characters; a text starting with '|' leaves nothing.
TEST(FunctionText, CutRules) {
    // 127 is the limit: 129 characters are cut to 127, and 126 ASCII letters followed by "çé" keep
    // "ç" as the 127th character, even though it takes two bytes.
    const std::string long127(127, 'x');
    const struct {
        std::string raw, expected;
    } cases[] = {
        {"2.99 Importar DTS", "2.99 Importar DTS"},
        {"1 Configuração|Configuração do Sistema", "1 Configuração"},
        {std::string("Antes\0Depois", 12), "Antes"},
        {"Antes\xC2\xA0" "Depois", "Antes"},
        {long127 + "yz", long127},
        {std::string(126, 'a').append("çé"), std::string(126, 'a').append("ç")},  // characters, not bytes
        {"|só a dica longa", ""},
        {"", ""},
    };
    // The raw text is streamed into each failure so the failing case can be told apart.
    for (const auto& c : cases) EXPECT_EQ(functionText(c.raw), c.expected) << c.raw;
    // Unlike functionText, the renamed form drops the separators instead of stopping at them: 'a',
    // '|', 'b', a no-break space and 'c' join to "abc".
    EXPECT_EQ(renamedFunctionText("a|b\xC2\xA0" "c"), "abc");
    EXPECT_EQ(dataFieldFunctionText("TB_AIH", "AH_NUM_AIH"), "• TB_AIH.AH_NUM_AIH");
}

// Index 0 with no caption gives "First record" when the flag is false and nothing when it is true;
// with the flag, the caption "Delete record" gives nothing while "Excluir registro" is kept; index
// 10 gives nothing.
TEST(FunctionText, NavigatorButtons) {
    EXPECT_EQ(navigatorButtonFunctionText(0, "", false), "First record");
    EXPECT_EQ(navigatorButtonFunctionText(0, "", true), "");
    EXPECT_EQ(navigatorButtonFunctionText(5, "Delete record", true), "");
    EXPECT_EQ(navigatorButtonFunctionText(5, "Excluir registro", true), "Excluir registro");
    EXPECT_EQ(navigatorButtonFunctionText(10, "x", false), "");
}

// The stored form never ends in a blank, yet the round trip returns trailing, leading and single
// blanks unchanged.
TEST(FunctionText, TrailingBlanksSurviveStorage) {
    for (const char* t : {"Função  ", "Função", "  lead", " "}) {
        const std::string stored = functionTextToStored(t);
        EXPECT_NE(stored.back(), ' ') << t;
        EXPECT_EQ(storedToFunctionText(stored), t);
    }
}

// Each component kind reads the same right differently: a navigator button that is only visible
// gets false, and needs both flags for true, while a data field gets true from visibility alone.
TEST(Rights, DecisionPerComponentKind) {
    const Right both{true, true}, visibleOnly{true, false}, none{};
    EXPECT_EQ(decisionForRight(ComponentKind::Control, visibleOnly), (ComponentDecision{true, false}));
    EXPECT_EQ(decisionForRight(ComponentKind::MenuItem, none), (ComponentDecision{false, false}));
    EXPECT_EQ(decisionForRight(ComponentKind::DataField, visibleOnly), (ComponentDecision{true, std::nullopt}));
    EXPECT_EQ(decisionForRight(ComponentKind::NavigatorButton, visibleOnly), (ComponentDecision{false, std::nullopt}));
    EXPECT_EQ(decisionForRight(ComponentKind::NavigatorButton, both), (ComponentDecision{true, std::nullopt}));
    // A locked control gets only its second value (false); a locked data field gets only its first
    // (false).
    EXPECT_EQ(lockedDecision(ComponentKind::Control), (ComponentDecision{std::nullopt, false}));
    EXPECT_EQ(lockedDecision(ComponentKind::DataField), (ComponentDecision{false, std::nullopt}));
}

TEST(Rights, RegistryGroupsEqualTextsAndSkipsEmptyOnes) {
    FunctionRegistry reg;
    // add returns the cut text the component is filed under; the part after '|' is dropped.
    EXPECT_EQ(reg.add("2.99 Importar DTS|longa", {"TFoPrincipal", "mnImporta", "TMenuItem", ComponentKind::MenuItem}),
              "2.99 Importar DTS");
    // The same text from a second component joins the existing function instead of adding another.
    reg.add("2.99 Importar DTS", {"TFoPrincipal", "btImporta", "TButton"});
    EXPECT_EQ(reg.add("", {"TFoPrincipal", "btSemDica", "TButton"}), "");
    // The data-field text also comes back empty, so neither it nor the empty text appears in
    // functions().
    EXPECT_EQ(reg.add("• TB_AIH.X", {"TDM", "fld", "TStringField", ComponentKind::DataField}), "");
    reg.add("Imprimir", {"TFoLAIH14", "btImprimir", "TButton"});
    EXPECT_EQ(reg.functions(), (std::vector<std::string>{"2.99 Importar DTS", "Imprimir"}));
    ASSERT_EQ(reg.components("2.99 Importar DTS").size(), 2u);
    // Components of a function stay in the order they were added; description renders them as
    // "owner - name: class".
    EXPECT_EQ(reg.components("2.99 Importar DTS")[1].description(), "TFoPrincipal - btImporta: TButton");
    // Removing the owner's components also removes a function left with none, while "Imprimir" of
    // another owner stays.
    reg.clearOwner("TFoPrincipal");
    EXPECT_EQ(reg.functions(), (std::vector<std::string>{"Imprimir"}));
}

} // namespace
