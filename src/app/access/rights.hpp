#pragma once
// Access-control rights on Qt windows. A widget or action is a function when its hint (the
// "zavHint" property: short hint, "|", long hint) has a non-empty short part; its tool tip is
// the short hint and its status tip the long one.
#include "access/access_control.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QWidget;

namespace zav::app {

inline constexpr const char* kHintProperty = "zavHint";

// Sets the hint of a widget or action: tool tip (short part) and status tip (long part).
void setHint(QObject* object, const QString& hint);
QString hintOf(const QObject* object);

// Registers the functions of a window afresh under its object name: every action and widget
// it owns whose hint gives a function. Objects without a name get one, unique in the window.
void registerWindow(access::FunctionRegistry& registry, QWidget* window);

// Applies decisions to the components of a window (found by name): visibility and use of
// widgets and actions; a widget that loses either while it has the focus gives it up first.
void applyDecisions(QWidget* window, const std::vector<std::pair<access::ComponentRef, access::ComponentDecision>>& decisions);

// What the components named by some decisions show now (visibility and use), kept so that it
// can be put back later.
struct SavedState {
    QPointer<QObject> object;
    bool visible = true;
    bool enabled = true;
};
std::vector<SavedState> saveStates(QWidget* window,
                                   const std::vector<std::pair<access::ComponentRef, access::ComponentDecision>>& decisions);
void restoreStates(const std::vector<SavedState>& states);

} // namespace zav::app
