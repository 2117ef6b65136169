/*
 * Keeps the recent-file list in QSettings under the organisation and application name. Each read
 * drops files that no longer exist, caps the list at kMax and writes it back if it changed. Add
 * reads the list, moves the path to the front and stores it. FillMenu rebuilds its tagged menu
 * items on each call.
 */
#include "ui/RecentFiles.h"

#include <algorithm>

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

#include "ui/ViewerProfile.h"

namespace orvanto::ui {

namespace {

const QString kKey = QStringLiteral("Orvanto/RecentFiles");
// Marks the menu items this list put there.
const char kRecentItem[] = "orvantoRecentFile";

}  // namespace

QStringList RecentFiles::Paths() const {
  const QSettings settings(QString::fromLatin1(ViewerProfile::kOrganization), applicationName_);
  const QStringList stored = settings.value(kKey).toStringList();
  QStringList existing;
  for (const QString& path : stored) {
    // Checking the size here caps the list at kMax.
    if (QFileInfo::exists(path) && existing.size() < kMax) existing << path;
  }
  // Written back only when pruning changed something.
  if (existing != stored) Store(existing);
  return existing;
}

void RecentFiles::Add(const QString& path) const {
  // Made absolute so that different relative spellings of one file match a single entry.
  const QString absolute = QFileInfo(path).absoluteFilePath();
  QStringList paths = Paths();
  // Removing first means the path appears only once, at the front.
  paths.removeAll(absolute);
  paths.prepend(absolute);
  while (paths.size() > kMax) paths.removeLast();
  Store(paths);
}

void RecentFiles::Store(const QStringList& paths) const {
  QSettings settings(QString::fromLatin1(ViewerProfile::kOrganization), applicationName_);
  settings.setValue(kKey, paths);
  // sync writes the settings now rather than later.
  settings.sync();
}

// The file name, with as many folders before it as tell it from the other entries of the same name.
QString RecentFiles::ShortName(const QStringList& paths, int i) {
  // With "/x/a/sample.backupdb" and "/x/b/sample.backupdb", the tail "sample.backupdb" matches the
  // other entry, so the next try, "a/sample.backupdb", is returned.
  const QStringList parts = paths[i].split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (int kept = 1; kept <= parts.size(); ++kept) {
    const QString tail = parts.mid(parts.size() - kept).join(QLatin1Char('/'));
    const auto same = [&](const QString& other) { return other != paths[i] && (other.endsWith(QLatin1Char('/') + tail) || other == tail); };
    if (std::none_of(paths.begin(), paths.end(), same)) return tail;
  }
  // If no tail sets the entry apart, the full path is shown.
  return paths[i];
}

void RecentFiles::FillMenu(QMenu& menu, const std::function<void(const QString& path)>& open) const {
  for (QAction* action : menu.actions()) {
    // Only the items tagged by an earlier call are removed and deleted; the menu's own items stay.
    if (action->property(kRecentItem).toBool()) {
      menu.removeAction(action);
      delete action;
    }
  }
  const QStringList paths = Paths();
  if (paths.isEmpty()) return;
  menu.addSeparator()->setProperty(kRecentItem, true);
  menu.setToolTipsVisible(true);
  for (int i = 0; i < paths.size(); ++i) {
    QString name = ShortName(paths, i);
    // Ampersands are doubled so they are shown literally rather than read as mnemonics.
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* item = menu.addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
    item->setProperty(kRecentItem, true);
    item->setToolTip(paths[i]);
    // The lambda holds its own copies of the handler and the path, and the menu as context ends
    // the connection when the menu goes.
    QObject::connect(item, &QAction::triggered, &menu, [open, path = paths[i]] { open(path); });
  }
}

}  // namespace orvanto::ui
