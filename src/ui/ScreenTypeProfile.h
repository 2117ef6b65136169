#pragma once
// The user's stored screen type: the integer "DirectDraw" in group "Orvanto" of the settings of
// organisation "Local AppWizard-Generated Applications" and this program's name.

#include <QString>

namespace orvanto::ui {

class ScreenTypeProfile {
 public:
  static constexpr const char* kOrganization = "Local AppWizard-Generated Applications";

  explicit ScreenTypeProfile(QString applicationName);

  bool DirectDraw() const;  // false when the value is missing
  void SetDirectDraw(bool on);
  // The application name the settings are kept under (other settings of the user go there too).
  const QString& ApplicationName() const { return applicationName_; }

 private:
  const QString applicationName_;
};

}  // namespace orvanto::ui
