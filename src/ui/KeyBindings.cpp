/*
 * Keeps two things for one window: the keys each command shows, which ShowKeys stores in
 * commandKeys_, and the window actions Bind makes so that keys run code. KeysOf, WithKeys and
 * ShowInMenu read the stored keys, and ActionFor searches the window's actions.
 */
#include "ui/KeyBindings.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace orvanto::ui {

void KeyBindings::Bind(const QKeySequence& keys, std::function<void()> action) {
  // Parented to the window, so the window deletes it.
  auto* bound = new QAction(&window_);
  bound->setShortcut(keys);
  bound->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(bound, &QAction::triggered, &window_, [action = std::move(action)] { action(); });
  // A shortcut only fires once its action is added to a widget.
  window_.addAction(bound);
}

QString KeyBindings::KeysOf(viewer::Command command) const {
  const auto it = commandKeys_.find(command);
  return it == commandKeys_.end() ? QString() : it->second.toString(QKeySequence::NativeText);
}

QString KeyBindings::WithKeys(const QString& text, viewer::Command command) const {
  const QString keys = KeysOf(command);
  // Keys "L" and text "Forward" give "Forward (L)".
  return keys.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, keys);
}

QAction* KeyBindings::ActionFor(const QKeySequence& keys) const {
  for (QAction* action : window_.actions()) {
    if (action->shortcut() == keys) return action;
  }
  return nullptr;
}

// The item's own shortcut works only while its menu has the focus (the window's action serves the
// window), so the two never compete for a key.
void KeyBindings::ShowInMenu(QMenu& menu) const {
  for (QAction* action : menu.actions()) {
    if (action->menu()) ShowInMenu(*action->menu());
    // Items without data, such as separators and submenu entries, carry no command.
    if (!action->data().isValid()) continue;
    const auto it = commandKeys_.find(static_cast<viewer::Command>(action->data().toInt()));
    if (it == commandKeys_.end()) continue;
    action->setShortcut(it->second);
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
  }
}

}  // namespace orvanto::ui
