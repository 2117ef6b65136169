#pragma once
// The recordings opened last, newest first, at most 8, kept in the user's settings beside the screen
// type ("Orvanto/RecentFiles"). Files that are gone leave the list when it is read.

#include <QString>
#include <QStringList>
#include <functional>

class QMenu;

namespace orvanto::ui {

class RecentFiles {
 public:
  static constexpr int kMax = 8;

  // The settings of organisation ViewerProfile::kOrganization and this application name.
  explicit RecentFiles(QString applicationName) : applicationName_(std::move(applicationName)) {}

  // The list as it stands now: files that no longer exist are dropped, also from the settings.
  QStringList Paths() const;
  // Puts `path` (made absolute) first, once.
  void Add(const QString& path) const;

  // Puts the list at the end of `menu`, below a separator, as "&1 name" items (the path as tool tip)
  // that call `open`; the items put there before go first.
  void FillMenu(QMenu& menu, const std::function<void(const QString& path)>& open) const;
  // Entry i's menu text: its file name, after as many of its folders as tell it from entries of the
  // same name ("a/sample.backupdb", "b/sample.backupdb").
  static QString ShortName(const QStringList& paths, int i);

 private:
  void Store(const QStringList& paths) const;

  const QString applicationName_;
};

}  // namespace orvanto::ui
