/*
 * Reads and writes the viewer's three on/off switches, each through a QSettings object opened
 * afresh under the organisation name and the application name the profile was built with. Nothing
 * is cached: every getter reads the stored value, and every setter writes it and syncs at once.
 */
#include "ui/ViewerProfile.h"

#include <QSettings>

namespace orvanto::ui {

namespace {
const QString kOpenGlPanesKey = QStringLiteral("Orvanto/DirectDraw");  // the stored name: older settings still load
const QString kRepairIndexesKey = QStringLiteral("Orvanto/RepairIndexes");
const QString kStretchPicturesKey = QStringLiteral("Orvanto/StretchPictures");
}  // namespace

ViewerProfile::ViewerProfile(QString applicationName) : applicationName_(std::move(applicationName)) {}

bool ViewerProfile::OpenGlPanes() const { return Switch(kOpenGlPanesKey); }

void ViewerProfile::SetOpenGlPanes(bool on) { SetSwitch(kOpenGlPanesKey, on); }

bool ViewerProfile::RepairIndexes() const { return Switch(kRepairIndexesKey); }

void ViewerProfile::SetRepairIndexes(bool on) { SetSwitch(kRepairIndexesKey, on); }

bool ViewerProfile::StretchPictures() const { return Switch(kStretchPicturesKey); }

void ViewerProfile::SetStretchPictures(bool on) { SetSwitch(kStretchPicturesKey, on); }

bool ViewerProfile::Switch(const QString& key) const {
  const QSettings settings(QString::fromLatin1(kOrganization), applicationName_);
  // A missing key reads as 0, so false; any nonzero integer counts as on.
  return settings.value(key, 0).toInt() != 0;
}

void ViewerProfile::SetSwitch(const QString& key, bool on) {
  QSettings settings(QString::fromLatin1(kOrganization), applicationName_);
  settings.setValue(key, on ? 1 : 0);
  settings.sync();
}

}  // namespace orvanto::ui
