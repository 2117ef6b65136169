/*
 * Starts the program: the constructor names it after its executable and makes settings_ the
 * current settings for the object's lifetime; InitInstance reads types.dat when present, applies
 * the profile's DirectDraw choice, then shows the main window on a Qt message loop and runs it
 * modally.
 */
#include "app/COrvantoApp.h"

#include <QFileInfo>
#include <filesystem>

#include "app/COrvantoDlg.h"
#include "platform/QtMessageLoop.h"
#include "platform/QtUi.h"

namespace {

QString ExecutableName(char** argv) {
  // Without argv[0] the name is "orvanto"; otherwise the file name less its last suffix, so
  // /opt/x/orvanto.bin gives orvanto.
  return argv && argv[0] ? QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName() : QStringLiteral("orvanto");
}

}  // namespace

COrvantoApp::COrvantoApp(int& argc, char** argv) : QApplication(argc, argv), profile_(ExecutableName(argv)) {
  setOrganizationName(QString::fromLatin1(ScreenTypeProfile::kOrganization));
  setApplicationName(ExecutableName(argv));
  AppSettings::SetCurrent(&settings_);
}

// Clears the current pointer so that nothing reaches settings_ once it is destroyed.
COrvantoApp::~COrvantoApp() { AppSettings::SetCurrent(nullptr); }

COrvantoApp* COrvantoApp::Instance() { return dynamic_cast<COrvantoApp*>(QCoreApplication::instance()); }

int COrvantoApp::InitInstance(const std::string& file, const std::function<void(COrvantoDlg&)>& beforeRun) {
  std::error_code error;
  if (std::filesystem::exists("types.dat", error)) settings_.LoadProductType("types.dat");
  settings_.SetDirectDrawEnabled(profile_.DirectDraw());

  platform::QtMessageLoop loop;
  platform::QtUi ui(loop, QStringLiteral("Orvanto"));
  COrvantoDlg window(loop, ui, settings_, profile_, COrvantoDlg::Options());
  window.show();
  if (!file.empty()) window.OpenFile(file);
  if (beforeRun) beforeRun(window);
  window.exec();  // closing the window ends the program, whichever way it closed
  return 0;
}
