#pragma once
// Drives the disk dialog as a person does: scan, pick a disk, show a month, click a day, double-click the
// time map. Each step that reads the disk waits until the dialog has the answer.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "ui/DiskDialog.h"
#include "ui/RecordingCalendar.h"
#include "ui/TimeMap.h"

namespace orvanto::ui_test {

class DiskDialogDriver {
 public:
  explicit DiskDialogDriver(ui::DiskDialog& dialog) : dialog_(dialog) {}

  template <class T>
  T& Child(const char* name) {
    T* child = dialog_.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return *child;
  }
  QComboBox& Disks() { return Child<QComboBox>("disks"); }
  QString Text(const char* label) { return Child<QLabel>(label).text(); }
  bool BackupEnabled() { return Child<QPushButton>("backup").isEnabled(); }

  // Processes events until the dialog's reads have answered (the limit only turns a hang into a failure).
  void Settle() { EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog_.Busy(); }, 120'000)); }

  void Scan() {
    QTest::mouseClick(&Child<QPushButton>("scan"), Qt::LeftButton);
    Settle();
  }
  // The person picks item n of the disk list (possibly the one already selected).
  void Choose(int n) {
    ChooseWithoutWaiting(n);
    Settle();
  }
  void ChooseWithoutWaiting(int n) {
    Disks().setCurrentIndex(n);
    emit Disks().activated(n);
  }
  void ShowMonth(int year, int month) {
    Child<QSpinBox>("year").setValue(year);
    Child<QComboBox>("months").setCurrentIndex(month - 1);
    Settle();
  }
  void ClickDay(int day) {
    ui::RecordingCalendar& calendar = dialog_.Calendar();
    const int w = calendar.width() / 7, h = calendar.height() / 7;
    for (int row = 0; row < 6; ++row) {
      for (int column = 0; column < 7; ++column) {
        if (calendar.DayInCell(row, column) == day) {
          QTest::mouseClick(&calendar, Qt::LeftButton, {}, QPoint(column * w + w / 2, (row + 1) * h + h / 2));
          Settle();
          return;
        }
      }
    }
    ADD_FAILURE() << "no day " << day;
  }
  // Double-clicks column c of the time map in channel row r (1 … 4; 0 is the header).
  void DoubleClickMap(int column, int row) {
    ui::TimeMap& map = dialog_.Map();
    const QPoint at(ui::TimeMap::kLabelWidth + column * map.CellWidth() + map.CellWidth() / 2,
                    row * map.CellHeight() + map.CellHeight() / 2);
    QTest::mouseDClick(&map, Qt::LeftButton, {}, at);
  }

 private:
  ui::DiskDialog& dialog_;
};

}  // namespace orvanto::ui_test
