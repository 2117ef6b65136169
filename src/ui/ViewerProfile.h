#pragma once
// The viewer's switches the user keeps between runs, in the settings of organisation "Local
// AppWizard-Generated Applications" and this program's name, group "Orvanto": whether the panes are
// OpenGL panes (the integer "DirectDraw", the name older settings have), whether damaged disk indexes
// are written back ("RepairIndexes", off unless the person turned it on: disks are evidence) and
// whether the panes stretch their pictures ("StretchPictures", off: pictures keep their shape).

#include <QString>

namespace orvanto::ui {

class ViewerProfile {
 public:
  static constexpr const char* kOrganization = "Local AppWizard-Generated Applications";

  explicit ViewerProfile(QString applicationName);

  bool OpenGlPanes() const;  // false when the value is missing
  void SetOpenGlPanes(bool on);
  bool RepairIndexes() const;  // false when the value is missing
  void SetRepairIndexes(bool on);
  bool StretchPictures() const;  // false when the value is missing
  void SetStretchPictures(bool on);
  // The application name the settings are kept under (other settings of the user go there too).
  const QString& ApplicationName() const { return applicationName_; }

 private:
  bool Switch(const QString& key) const;
  void SetSwitch(const QString& key, bool on);

  const QString applicationName_;
};

}  // namespace orvanto::ui
