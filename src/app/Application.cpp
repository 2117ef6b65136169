#include "app/Application.h"

#include <QDialog>
#include <QFileInfo>
#include <filesystem>

#include "app/TerminationSignals.h"
#include "foundation/ProductVersion.h"
#include "ui/MainWindow.h"
#include "platform_qt/QtTaskQueue.h"
#include "platform_qt/QtUi.h"

namespace orvanto::app {

namespace {

// A signal closes every open dialog and message box first, innermost first, so that each one's own loop
// ends and the program's can; each closes as if the person had cancelled it, then the window closes.
void CloseEverything(ui::MainWindow& window) {
  for (int guard = 0; guard < 32; ++guard) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == &window) {
      break;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->done(QDialog::Rejected);
    } else {
      modal->close();
    }
  }
  window.close();
}

QString ExecutableName(char** argv) {
  return argv && argv[0] ? QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName() : QStringLiteral("orvanto");
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv), profile_(ExecutableName(argv)) {
  setOrganizationName(QString::fromLatin1(ui::ViewerProfile::kOrganization));
  setApplicationName(ExecutableName(argv));
  setApplicationVersion(QString::fromLatin1(foundation::kProductVersion));
}

Application::~Application() = default;

Application* Application::Instance() { return dynamic_cast<Application*>(QCoreApplication::instance()); }

int Application::InitInstance(const std::string& file, const std::function<void(ui::MainWindow&)>& beforeRun) {
  std::error_code error;
  if (std::filesystem::exists("types.dat", error)) settings_.LoadProductType("types.dat");
  settings_.SetOpenGlPanesEnabled(profile_.OpenGlPanes());
  settings_.SetRepairIndexesEnabled(profile_.RepairIndexes());

  platform::QtTaskQueue tasks;
  platform::QtUi ui(tasks, QStringLiteral("Orvanto"));
  ui::MainWindow::Options options;
  options.diskImages = diskImages_;
  ui::MainWindow window(tasks, ui, settings_, profile_, options);
  const TerminationSignals termination([&window] { CloseEverything(window); });
  window.show();
  if (!file.empty()) window.OpenFile(file);
  if (beforeRun) beforeRun(window);
  // Closing the window, the last one, ends the loop, whichever way it closed. It may have closed already,
  // before the loop ran (a signal or the person during a message box of the opening).
  if (window.isVisible()) QApplication::exec();
  return 0;
}

}  // namespace orvanto::app
