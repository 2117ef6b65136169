#include "platform_qt/QtUi.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include "platform/FileFilter.h"

namespace orvanto::platform {

QtUi::QtUi(TaskQueue& tasks, QString title) : Ui(tasks), title_(std::move(title)) {}

QStringList QtUi::NameFilters(const std::string& filter) {
  QStringList filters;
  for (const FileFilter& f : ParseFileFilter(filter)) {
    QStringList patterns;
    for (const std::string& p : f.patterns) patterns << QString::fromStdString(p);
    // Qt takes the patterns from the last parenthesis; the description keeps its own text.
    filters << QStringLiteral("%1 (%2)").arg(QString::fromStdString(f.description), patterns.join(' '));
  }
  return filters;
}

// The detail goes below the system's text, visible at once: the person should not have to ask for it.
// Once the box is closed its window is made active again, so that the next key (Ctrl+E again) reaches it.
void QtUi::ShowMessageBox(const std::string& text, const std::string& detail) {
  const QPointer<QWidget> window = QApplication::activeWindow();
  QMessageBox box(QMessageBox::NoIcon, title_, QString::fromStdString(text), QMessageBox::Ok, window);
  if (!detail.empty()) box.setInformativeText(QString::fromStdString(detail));
  if (detail.size() > 60) box.setStyleSheet(QStringLiteral("QLabel { min-width: 36em; }"));  // room for a path
  box.exec();
  if (window && window->isVisible()) window->activateWindow();
}

std::optional<std::string> QtUi::ShowOpenFileDialog(const OpenFileRequest& request) {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.pathMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(NameFilters(request.filter));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> QtUi::ShowFolderBrowser(const std::string& title, const std::string& initialFolder) {
  const QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString::fromStdString(title),
                                                           QString::fromStdString(initialFolder));
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

}  // namespace orvanto::platform
