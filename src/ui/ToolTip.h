#pragma once
// The main window's tool tips: a fixed text for each button, and for the position slider a text asked
// for when the tip is about to show.

#include <QObject>
#include <QString>
#include <functional>
#include <map>

class QWidget;

namespace orvanto::ui {

class ToolTip final : public QObject {
 public:
  explicit ToolTip(QObject* parent);

  void AddTool(QWidget* tool, const QString& text);
  void AddTool(QWidget* tool, std::function<QString()> text);

  bool HasTool(const QWidget* tool) const;
  // The text the tool shows now (empty for a widget that is not a tool).
  QString TextOf(const QWidget* tool) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::map<const QWidget*, std::function<QString()>> tools_;
};

}  // namespace orvanto::ui
