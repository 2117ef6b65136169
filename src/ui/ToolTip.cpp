/*
 * Shows tool tips whose text comes from a function called at the moment of display, so the text
 * can change over time. Each registered widget gets this object as an event filter. Tool tip
 * events for registered widgets show that function's text at the cursor, and every other event
 * passes through unchanged.
 */
#include "ui/ToolTip.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace orvanto::ui {

ToolTip::ToolTip(QObject* parent) : QObject(parent) {}

void ToolTip::AddTool(QWidget* tool, const QString& text) {
  // Fixed text is wrapped in a function that returns a copy of it.
  AddTool(tool, [text] { return text; });
}

void ToolTip::AddTool(QWidget* tool, std::function<QString()> text) {
  // Registering a widget again replaces its text function.
  tools_[tool] = std::move(text);
  tool->installEventFilter(this);
}

bool ToolTip::HasTool(const QWidget* tool) const { return tools_.count(tool) != 0; }

QString ToolTip::TextOf(const QWidget* tool) const {
  const auto it = tools_.find(tool);
  return it == tools_.end() ? QString() : it->second();
}

bool ToolTip::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return QObject::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  const auto it = tools_.find(widget);
  if (it == tools_.end()) return QObject::eventFilter(watched, event);
  QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), it->second(), widget);
  // Returning true consumes the event, so the widget's own tool tip is not shown as well.
  return true;
}

}  // namespace orvanto::ui
