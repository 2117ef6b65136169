#pragma once
// Keys of a window: each runs its action while the window is the active one, and the menu items and
// tool tips of a command show the command's keys.

#include <QKeySequence>
#include <QString>
#include <functional>
#include <map>

#include "viewer/CommandTable.h"

class QAction;
class QMenu;
class QWidget;

namespace orvanto::ui {

class KeyBindings {
 public:
  explicit KeyBindings(QWidget& window) : window_(window) {}

  // `keys` runs `action`.
  void Bind(const QKeySequence& keys, std::function<void()> action);
  // The menu items and tool tips of `command` show `keys` (what runs is bound apart).
  void ShowKeys(viewer::Command command, const QKeySequence& keys) { commandKeys_.emplace(command, keys); }

  // The keys of `command` as the platform writes them ("Ctrl+O"), empty when it has none.
  QString KeysOf(viewer::Command command) const;
  // "Forward (L)": a tool tip text with the keys of `command`, as it stands when it has none.
  QString WithKeys(const QString& text, viewer::Command command) const;
  // The action bound to `keys`, nullptr when none.
  QAction* ActionFor(const QKeySequence& keys) const;
  // Every item of `menu` and its submenus whose command (its data) has keys shows them.
  void ShowInMenu(QMenu& menu) const;

 private:
  QWidget& window_;
  std::map<viewer::Command, QKeySequence> commandKeys_;
};

}  // namespace orvanto::ui
