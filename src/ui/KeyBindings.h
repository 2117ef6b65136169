#pragma once
// Keys of a window: each runs its action while the window is the active one, and the menu items and
// tool tips of a command show the command's keys.

#include <QKeySequence>
#include <QString>
#include <functional>
#include <initializer_list>
#include <map>

class QAction;
class QMenu;
class QWidget;

namespace orvanto::ui {

class KeyBindings {
 public:
  explicit KeyBindings(QWidget& window) : window_(window) {}

  // `keys` runs `action`.
  void Bind(const QKeySequence& keys, std::function<void()> action);
  // `keys` runs `action`, and the menu items and tool tips of the commands `ids` show them.
  void BindCommand(const QKeySequence& keys, std::initializer_list<int> ids, std::function<void()> action);

  // The keys of command `id` as the platform writes them ("Ctrl+O"), empty when it has none.
  QString KeysOf(int id) const;
  // "Forward (L)": a tool tip text with the keys of command `id`, as it stands when it has none.
  QString WithKeys(const QString& text, int id) const;
  // The action bound to `keys`, nullptr when none.
  QAction* ActionFor(const QKeySequence& keys) const;
  // Every item of `menu` and its submenus whose command (its data) has keys shows them.
  void ShowInMenu(QMenu& menu) const;

 private:
  QWidget& window_;
  std::map<int, QKeySequence> commandKeys_;
};

}  // namespace orvanto::ui
