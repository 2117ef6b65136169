/*
 * Keeps one integer flag in QSettings under a fixed organisation and the given application name.
 * Each call opens its own QSettings, so nothing is cached between calls. Any stored non-zero value
 * reads as true, and a missing value reads as false.
 */
#include "ui/ScreenTypeProfile.h"

#include <QSettings>

namespace orvanto::ui {

namespace {
const QString kKey = QStringLiteral("Orvanto/DirectDraw");
}

ScreenTypeProfile::ScreenTypeProfile(QString applicationName) : applicationName_(std::move(applicationName)) {}

bool ScreenTypeProfile::DirectDraw() const {
  const QSettings settings(QString::fromLatin1(kOrganization), applicationName_);
  return settings.value(kKey, 0).toInt() != 0;
}

void ScreenTypeProfile::SetDirectDraw(bool on) {
  QSettings settings(QString::fromLatin1(kOrganization), applicationName_);
  settings.setValue(kKey, on ? 1 : 0);
  // The value is flushed to storage immediately, not when the settings object goes out of scope.
  settings.sync();
}

}  // namespace orvanto::ui
