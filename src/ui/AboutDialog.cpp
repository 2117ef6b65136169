/*
 * Builds the about box as a three-column grid. A 32-pixel drawn icon spans two rows on the left
 * and three text lines fill the middle column. An OK button spans all three rows on the right, and
 * its accepted signal closes the dialog through accept.
 */
#include "ui/AboutDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

#include "foundation/ProductVersion.h"
#include "ui/ButtonBitmaps.h"

namespace orvanto::ui {

AboutDialog::AboutDialog(const QString& zone, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Orvanto"));
  auto* layout = new QGridLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(buttons::ApplicationIcon(32));
  layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  // Name and version are read as Latin-1 text and joined into one label line.
  const QString version = QStringLiteral("%1 Version %2").arg(QString::fromLatin1(foundation::kProductName),
                                                              QString::fromLatin1(foundation::kProductVersion));
  layout->addWidget(new QLabel(version, this), 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("Viewer for multi-channel video recordings"), this), 1, 1);
  layout->addWidget(new QLabel(QStringLiteral("Local times: %1").arg(zone), this), 2, 1);
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(ok, 0, 2, 3, 1, Qt::AlignTop);
}

}  // namespace orvanto::ui
