/*
 * Supplies tooltips for registered widgets: AddTool stores a function producing the text for each
 * widget and installs this object as that widget's event filter, and the filter answers ToolTip
 * events by calling the function, so a tooltip can show a different text each time.
 */
#include "app/COrvantoToolTip.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

COrvantoToolTip::COrvantoToolTip(QObject* parent) : QObject(parent) {}

void COrvantoToolTip::AddTool(QWidget* tool, const QString& text) {
  AddTool(tool, [text] { return text; });
}

void COrvantoToolTip::AddTool(QWidget* tool, std::function<QString()> text) {
  // Adding the same widget again replaces its text function.
  tools_[tool] = std::move(text);
  tool->installEventFilter(this);
}

bool COrvantoToolTip::HasTool(const QWidget* tool) const { return tools_.count(tool) != 0; }

QString COrvantoToolTip::TextOf(const QWidget* tool) const {
  const auto it = tools_.find(tool);
  return it == tools_.end() ? QString() : it->second();
}

bool COrvantoToolTip::eventFilter(QObject* watched, QEvent* event) {
  // Events other than tooltips, and widgets never added, pass on untouched.
  if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return QObject::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  const auto it = tools_.find(widget);
  if (it == tools_.end()) return QObject::eventFilter(watched, event);
  QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), it->second(), widget);
  return true;
}
