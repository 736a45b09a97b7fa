#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav::access {

inline constexpr std::size_t kMaxFunctionText = 127;  // characters
inline constexpr const char* kNbsp = "\xC2\xA0";       // character 160

// The function text of a component: cut at the first zero byte, character 160 or "|", and at
// 127 characters. An empty answer means the component is not a function.
std::string functionText(std::string_view raw);
// A renamed function's text: cut to 127 characters, every "|" and character 160 removed.
std::string renamedFunctionText(std::string_view raw);
// Function of a data field: "• " + table + "." + field.
std::string dataFieldFunctionText(std::string_view table, std::string_view field);

// The ten buttons of a data navigator and their English default hints.
inline constexpr const char* kNavigatorDefaults[10] = {"First record", "Prior record", "Next record", "Last record",
                                                       "Insert record", "Delete record", "Edit record",
                                                       "Post edit",     "Cancel edit",   "Refresh data"};
// Function of navigator button `index` (0-9): the navigator's hint for it, or the default when
// that is empty; empty (not a function) when removeDefault is set and the hint is the default.
std::string navigatorButtonFunctionText(int index, std::string_view hint, bool removeDefault);

// Stored form of a function text: trailing blanks become character 160, so the database keeps
// them; storedToFunctionText turns them back.
std::string functionTextToStored(std::string_view text);
std::string storedToFunctionText(std::string_view stored);

// Comparison key of function texts between the program and the stored functions (stored hints
// are matched without regard to case).
std::string functionKey(std::string_view text);

enum class ComponentKind { Control, MenuItem, DataField, NavigatorButton };

// One component of a window that carries a function.
struct ComponentRef {
    std::string owner;      // the window or data module
    std::string name;
    std::string className;
    ComponentKind kind = ComponentKind::Control;
    // owner + " - " + name + ": " + class name
    std::string description() const;
};

struct Right {
    bool visible = false;
    bool enabled = false;
    bool operator==(const Right&) const = default;
};

// What the window does to a component: set what is given, leave the rest as it is. Empty
// means "leave the component alone".
struct ComponentDecision {
    std::optional<bool> visible;
    std::optional<bool> enabled;
    bool leavesAlone() const { return !visible && !enabled; }
    bool operator==(const ComponentDecision&) const = default;
};

// A right applied to a component: controls and menu items take both parts, a data field only
// the visibility, a navigator button is shown only when the right is both visible and enabled.
ComponentDecision decisionForRight(ComponentKind kind, Right right);
// The locked state after ApplyAppRights or a log-off: controls and menu items disabled, data
// fields hidden, navigator buttons removed.
ComponentDecision lockedDecision(ComponentKind kind);

// The functions of the running program, fed by the window layer with (function text,
// component) pairs. Components with equal texts are one function.
class FunctionRegistry {
public:
    bool removeDataFields = true;  // data fields are not registered

    // Drops what was registered for an owner, so that a window is registered afresh.
    void clearOwner(const std::string& owner);
    void clear() { entries_.clear(); }
    // Adds a component under the function its raw text gives; answers the function text, or
    // empty when the component is not a function (and so not added).
    std::string add(std::string_view rawText, ComponentRef component);

    // Distinct function texts, sorted.
    std::vector<std::string> functions() const;
    std::vector<ComponentRef> components(std::string_view function) const;
    // Every (function, component) pair, optionally of one owner.
    std::vector<std::pair<std::string, ComponentRef>> entries(const std::string& owner = {}) const;
    bool empty() const { return entries_.empty(); }

private:
    std::vector<std::pair<std::string, ComponentRef>> entries_;
};

} // namespace zav::access
