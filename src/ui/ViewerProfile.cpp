#include "ui/ViewerProfile.h"

#include <QSettings>

namespace orvanto::ui {

namespace {
const QString kDirectDrawKey = QStringLiteral("Orvanto/DirectDraw");
const QString kRepairIndexesKey = QStringLiteral("Orvanto/RepairIndexes");
const QString kStretchPicturesKey = QStringLiteral("Orvanto/StretchPictures");
}  // namespace

ViewerProfile::ViewerProfile(QString applicationName) : applicationName_(std::move(applicationName)) {}

bool ViewerProfile::DirectDraw() const { return Switch(kDirectDrawKey); }

void ViewerProfile::SetDirectDraw(bool on) { SetSwitch(kDirectDrawKey, on); }

bool ViewerProfile::RepairIndexes() const { return Switch(kRepairIndexesKey); }

void ViewerProfile::SetRepairIndexes(bool on) { SetSwitch(kRepairIndexesKey, on); }

bool ViewerProfile::StretchPictures() const { return Switch(kStretchPicturesKey); }

void ViewerProfile::SetStretchPictures(bool on) { SetSwitch(kStretchPicturesKey, on); }

bool ViewerProfile::Switch(const QString& key) const {
  const QSettings settings(QString::fromLatin1(kOrganization), applicationName_);
  return settings.value(key, 0).toInt() != 0;
}

void ViewerProfile::SetSwitch(const QString& key, bool on) {
  QSettings settings(QString::fromLatin1(kOrganization), applicationName_);
  settings.setValue(key, on ? 1 : 0);
  settings.sync();
}

}  // namespace orvanto::ui
