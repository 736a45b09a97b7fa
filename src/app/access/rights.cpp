/*
 * setHint stores the combined hint in a property and splits it into tool and status tips.
 * registerWindow walks the window's object tree, names each hinted object and registers it under
 * the window's object name. applyDecisions and saveStates later find those objects by owner and
 * object name, so the names given during registration must stay unchanged. saveStates holds
 * objects through QPointer so that restoreStates skips any deleted since.
 */
#include "access/rights.hpp"

#include "common/app_hooks.hpp"
#include "shell/main_menu.hpp"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <set>

namespace zav::app {

void setHint(QObject* object, const QString& hint) {
    object->setProperty(kHintProperty, hint);
    const QString shortPart = qs(shell::shortHint(ss(hint)));
    const QString longPart = qs(shell::longHint(ss(hint)));
    if (auto* a = qobject_cast<QAction*>(object)) {
        // An action without a short hint keeps its text as tool tip; a widget gets an empty one.
        a->setToolTip(shortPart.isEmpty() ? a->text() : shortPart);
        a->setStatusTip(longPart);
    } else if (auto* w = qobject_cast<QWidget*>(object)) {
        w->setToolTip(shortPart);
        w->setStatusTip(longPart);
    }
}

QString hintOf(const QObject* object) { return object->property(kHintProperty).toString(); }

namespace {

void walk(QObject* o, std::vector<QObject*>& out) {
    const auto children = o->children();
    // Depth first, the last owned component first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        // Other top-level windows are skipped along with everything under them. Menus are windows
        // too but are walked, so their actions count.
        if (auto* w = qobject_cast<QWidget*>(*it); w && w->isWindow() && !qobject_cast<QMenu*>(w)) continue;
        out.push_back(*it);
        walk(*it, out);
    }
}

} // namespace

void registerWindow(access::FunctionRegistry& registry, QWidget* window) {
    const std::string owner = ss(window->objectName());
    // Registration starts afresh: the owner's earlier entries are cleared before the walk.
    registry.clearOwner(owner);
    std::vector<QObject*> objects;
    walk(window, objects);
    std::set<QString> names;
    int counter = 0;
    for (QObject* o : objects) {
        const QString hint = hintOf(o);
        if (hint.isEmpty()) continue;
        // Unnamed objects and repeated names get generated ones. Example: two unnamed hinted
        // buttons become "componente1" and "componente2".
        if (o->objectName().isEmpty() || names.count(o->objectName()))
            o->setObjectName(QStringLiteral("componente%1").arg(++counter));
        names.insert(o->objectName());
        access::ComponentRef ref;
        ref.owner = owner;
        ref.name = ss(o->objectName());
        ref.className = o->metaObject()->className();
        ref.kind = qobject_cast<QAction*>(o) ? access::ComponentKind::MenuItem : access::ComponentKind::Control;
        registry.add(ss(hint), ref);
    }
}

void applyDecisions(QWidget* window,
                    const std::vector<std::pair<access::ComponentRef, access::ComponentDecision>>& decisions) {
    for (const auto& [ref, d] : decisions) {
        // A decision whose name equals the window's own object name targets the window itself.
        if (d.leavesAlone() || qs(ref.owner) != window->objectName()) continue;
        QObject* o = window->objectName() == qs(ref.name) ? window : window->findChild<QObject*>(qs(ref.name));
        if (!o) continue;
        if (auto* a = qobject_cast<QAction*>(o)) {
            if (d.visible) a->setVisible(*d.visible);
            if (d.enabled) a->setEnabled(*d.enabled);
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            const bool losing = (d.visible && !*d.visible) || (d.enabled && !*d.enabled);
            // Focus moves on before hiding or disabling. If no other widget takes it, the next
            // line clears it, so the widget does not keep the focus.
            if (losing && w->hasFocus())
                if (QWidget* next = w->nextInFocusChain(); next && next != w) next->setFocus(Qt::OtherFocusReason);
            if (losing && w->hasFocus()) w->clearFocus();
            if (d.visible) w->setVisible(*d.visible);
            if (d.enabled) w->setEnabled(*d.enabled);
        }
    }
}

std::vector<SavedState> saveStates(
    QWidget* window, const std::vector<std::pair<access::ComponentRef, access::ComponentDecision>>& decisions) {
    std::vector<SavedState> out;
    for (const auto& [ref, d] : decisions) {
        if (d.leavesAlone() || qs(ref.owner) != window->objectName()) continue;
        QObject* o = window->objectName() == qs(ref.name) ? window : window->findChild<QObject*>(qs(ref.name));
        // Widgets record !isHidden, their own flag, so a window not yet shown still records what
        // it will show.
        if (auto* a = qobject_cast<QAction*>(o)) out.push_back({a, a->isVisible(), a->isEnabled()});
        else if (auto* w = qobject_cast<QWidget*>(o)) out.push_back({w, !w->isHidden(), w->isEnabled()});
    }
    return out;
}

void restoreStates(const std::vector<SavedState>& states) {
    for (const auto& s : states) {
        // The QPointer is null once its object has been destroyed.
        if (!s.object) continue;
        if (auto* a = qobject_cast<QAction*>(s.object.data())) {
            a->setVisible(s.visible);
            a->setEnabled(s.enabled);
        } else if (auto* w = qobject_cast<QWidget*>(s.object.data())) {
            w->setVisible(s.visible);
            w->setEnabled(s.enabled);
        }
    }
}

} // namespace zav::app
