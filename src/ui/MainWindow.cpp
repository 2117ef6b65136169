/*
 * Builds the main window around a ViewerSession and sends every button click, menu item and key
 * into OnCommand. OnCommand runs the dialogs and setting toggles itself and hands other commands
 * to the model. FollowModel then copies the model's state back into the slider, time labels,
 * layout buttons, title and grid hint. Each menu item stores its command as an int in its data,
 * which CommandOf, FindAction, UpdateMenu and KeyBindings::ShowInMenu read back. Order matters in
 * the constructor: the model comes before the grid, and the keys come before the menus and tool
 * tips.
 */
#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QStandardPaths>

#include "foundation/ProductVersion.h"
#include "settings/StringTable.h"
#include "ui/AboutDialog.h"
#include "ui/ButtonBitmaps.h"
#include "ui/BackupDialog.h"
#include "ui/DiskDialog.h"
#include "ui/EvidenceDialog.h"
#include "ui/FileDrop.h"
#include "ui/HoverButton.h"
#include "ui/PositionSlider.h"
#include "ui/RecentFiles.h"
#include "ui/RecoverDialog.h"
#include "ui/ViewerProfile.h"
#include "ui/SliderTimeLabels.h"
#include "ui/SmoothBitmap.h"
#include "ui/ToolTip.h"

namespace orvanto::ui {

namespace {

constexpr QColor kBackground(10, 36, 106);

using viewer::Command;

// A menu item carries its command as its data.
std::optional<Command> CommandOf(const QAction* action) {
  // An item without data gives nullopt, which compares unequal to every command, so FindAction
  // passes over separators and submenu entries.
  return action->data().isValid() ? std::optional(static_cast<Command>(action->data().toInt())) : std::nullopt;
}

QString MenuText(Command command) {
  const std::string_view text = viewer::InfoOf(command).menuText;
  // The view need not end in a zero byte, so its size is passed.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QAction* FindAction(const QMenu& menu, Command command) {
  for (QAction* action : menu.actions()) {
    if (CommandOf(action) == command) return action;
    if (action->menu()) {
      // Depth first in menu order: searching the popup also reaches items of its Open, Save and
      // Layout submenus.
      if (QAction* found = FindAction(*action->menu(), command)) return found;
    }
  }
  return nullptr;
}

QString ProductTitle() {
  return QStringLiteral("%1 %2").arg(QString::fromLatin1(foundation::kProductName),
                                     QString::fromLatin1(foundation::kProductVersion));
}

}  // namespace

viewer::ViewerSession::Options MainWindow::ViewerModelOptions() {
  viewer::ViewerSession::Options options;
  // The XDG documents folder (made when a file is saved), else the home folder.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  options.save.documentsFolder = (documents.isEmpty() ? QDir::homePath() : documents).toStdString();
  options.save.writeScaledBitmap = WriteSmoothBitmap;
  return options;
}

MainWindow::MainWindow(platform::TaskQueue& tasks, platform::Ui& ui, settings::AppSettings& settings,
                         ViewerProfile& profile, Options options)
    : tasks_(tasks), settings_(settings), profile_(profile), ui_(ui), options_(std::move(options)), keys_(*this) {
  setWindowTitle(ProductTitle());
  setWindowIcon(QIcon(buttons::ApplicationIcon(32)));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  QPalette background = palette();
  background.setColor(QPalette::Window, kBackground);
  setPalette(background);
  setAutoFillBackground(true);
  setCentralWidget(new QWidget(this));
  auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);  // stands in for the system-menu item
  connect(about, &QShortcut::activated, this, [this] { ShowAbout(); });

  // The model comes first because the grid takes its pane models and the observers below refresh
  // widgets from it.
  model_ = std::make_unique<viewer::ViewerSession>(tasks, ui, settings_, options_.model);
  model_->SetChangeObserver([this] { FollowModel(); });
  model_->SetOpenedObserver([this](const std::string& chosen) { recent_->Add(QString::fromStdString(chosen)); });
  // The OpenGL choice is read only here, which is why toggling it asks for a restart.
  grid_ = new PaneGridWidget(model_->Panes(), settings_.OpenGlPanesEnabled(), centralWidget(), options_.probe);
  if (settings_.IsRestrictedProduct()) {
    for (int i = 0; i < display::PaneGrid::kPanes; ++i) grid_->View(i)->Labels().UseRestrictedLabels();
  }
  // A first place for the grid; PlaceControls below sets the one that follows the window size.
  grid_->setGeometry(kFrameLeft, 5, viewer::ViewerSession::kClientWidth, viewer::ViewerSession::kClientHeight);
  grid_->SetHint(QString::fromUtf8(kOpenHint));
  grid_->SetStretchPictures(profile_.StretchPictures());
  model_->Initialize();
  grid_->FollowClientSize();
  // What a double-click does is up to the model; the widgets then follow its new state.
  grid_->SetDoubleClickHandler([this](int pane) {
    model_->PaneDoubleClicked(pane);
    FollowModel();
  });

  CreateButtons();
  setMinimumSize(kWidth, kHeight);
  resize(kWidth, kHeight);
  // Called directly because a hidden window gets its resize event only when it is first shown.
  PlaceControls();
  slider_->SetThumbColors(QColor(196, 196, 0), QColor(255, 255, 0));
  recent_ = std::make_unique<RecentFiles>(profile_.ApplicationName());
  // Runs before CreateMenus and AddToolTips, which show the keys that BindKeys records through
  // ShowKeys.
  BindKeys();
  CreateMenus();
  toolTip_ = new ToolTip(this);
  AddToolTips();
  // Runs after CreateMenus, since it relabels and deletes items that it finds by their commands.
  LocalizeMenu();
  drop_ = new FileDrop(*this, [this](const std::string& path) { OpenFile(path); });
  FollowModel();
}

MainWindow::~MainWindow() {
  // The pane widgets let go of the pane models before the model (and its controller) goes.
  delete grid_;
  // The grid is a Qt child that the QMainWindow destructor would delete only after model_ is gone,
  // so it is deleted here first; the null pointer keeps resizeEvent from calling PlaceControls.
  grid_ = nullptr;
  model_.reset();
}

viewer::ViewerSession& MainWindow::Model() { return *model_; }

HoverButton* MainWindow::Button(Command command) {
  const auto it = buttons_.find(command);
  return it == buttons_.end() ? nullptr : it->second;
}

void MainWindow::CreateButtons() {
  QWidget* client = centralWidget();
  slider_ = new PositionSlider(model_->Slider(), client);
  // Slider releases and wheel steps go to the model; the widgets follow afterwards.
  slider_->SetReleaseHandler([this] {
    model_->SliderReleased();
    FollowModel();
  });
  slider_->SetWheelHandler([this](int seconds) {
    model_->SliderStepped(seconds);
    FollowModel();
  });
  connect(slider_, &QSlider::valueChanged, this, [this] { FollowTimeLabels(); });
  timeLabels_ = std::make_unique<SliderTimeLabels>(*client);

  const bool restricted = settings_.IsRestrictedProduct();
  for (const ButtonPlace& place : MainWindowLayout::Buttons()) {
    auto* button = new HoverButton(client);
    // Every table command gets a widget here, hidden or not, so buttons_[command] in
    // PlaceControls, AddToolTips and FollowModel finds one.
    buttons_[place.command] = button;
    connect(button, &QAbstractButton::clicked, this, [this, command = place.command] { OnCommand(command); });
    // A negative x means the button has no place in this product; it gets no bitmap, and Place
    // makes no rectangle for it.
    if ((restricted ? place.restrictedX : place.x) < 0) {
      button->hide();  // the restricted product has no Stop button
      continue;
    }
    button->LoadBitmap(place.bitmap);
  }
}

// The window's size is its client's: the central widget fills it (no bars), also before it is shown.
void MainWindow::PlaceControls() {
  // Controls left of the layout's middle keep their x, and the others shift by the width change:
  // at width 1025, dw is 200, so the Pause button at 700 moves to 900 while Layout 4x4 at 170
  // stays.
  const MainWindowPlaces places = MainWindowLayout::Place(size(), settings_.IsRestrictedProduct());
  grid_->setGeometry(places.grid);
  slider_->setGeometry(places.slider);
  timeLabels_->Place(places.positionLabel, places.endLabel);
  for (const auto& [command, rect] : places.buttons) buttons_[command]->setGeometry(rect);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // grid_ is null before the grid exists and after the destructor deletes it.
  if (grid_) PlaceControls();
}

void MainWindow::CreateMenus() {
  // The command goes into the item's data as an int so that every menu lookup can find it again.
  const auto addItem = [this](QMenu* menu, Command command) {
    QAction* action = menu->addAction(MenuText(command));
    action->setData(static_cast<int>(command));
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    return action;
  };
  // Each submenu applies the update rules to its own items every time it opens.
  const auto addSubmenu = [this](QMenu* menu, const char* title) {
    QMenu* submenu = menu->addMenu(QString::fromUtf8(title));
    connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { UpdateMenu(*submenu); });
    return submenu;
  };

  popup_ = std::make_unique<QMenu>(QStringLiteral("PopupMenu"));
  // UpdateMenu recurses, so opening the popup also refreshes its submenus.
  connect(popup_.get(), &QMenu::aboutToShow, this, [this] { UpdateMenu(*popup_); });
  openSubmenu_ = addSubmenu(popup_.get(), "&Open");
  addItem(openSubmenu_, Command::kDisk);
  addItem(openSubmenu_, Command::kFile);
  saveSubmenu_ = addSubmenu(popup_.get(), "S&ave");
  addItem(saveSubmenu_, Command::kBmp);
  addItem(saveSubmenu_, Command::kAvi)->setCheckable(true);  // checked while it runs
  addItem(saveSubmenu_, Command::kEvidence);
  addItem(popup_.get(), Command::kDeinterlace)->setCheckable(true);
  popup_->addSeparator();
  layoutMenu_ = addSubmenu(popup_.get(), "&Layout");
  addItem(layoutMenu_, Command::kLayout1);
  addItem(layoutMenu_, Command::kLayout2);
  addItem(layoutMenu_, Command::kLayout3);
  addItem(layoutMenu_, Command::kLayout4);
  addItem(popup_.get(), Command::kStretchPictures)->setCheckable(true);
  popup_->addSeparator();
  addItem(popup_.get(), Command::kOpenGlPanes)->setCheckable(true);
  addItem(popup_.get(), Command::kRepairIndexes)->setCheckable(true);
  popup_->addSeparator();
  addItem(popup_.get(), Command::kExit);

  openMenu_ = std::make_unique<QMenu>(QStringLiteral("OpenMenu"));
  addItem(openMenu_.get(), Command::kDisk);
  addItem(openMenu_.get(), Command::kFile);
  connect(openMenu_.get(), &QMenu::aboutToShow, this, [this] { FollowRecentFiles(*openMenu_); });
  // The Open submenu already has an UpdateMenu connection; connected slots run in connection
  // order, so its recent files are filled after the update rules.
  connect(openSubmenu_, &QMenu::aboutToShow, this, [this] { FollowRecentFiles(*openSubmenu_); });
  // Called on both menus because openMenu_ is not part of the popup; this must run after BindKeys.
  keys_.ShowInMenu(*popup_);
  keys_.ShowInMenu(*openMenu_);
}

void MainWindow::FollowRecentFiles(QMenu& menu) {
  recent_->FillMenu(menu, [this](const QString& path) { OpenFile(path.toStdString()); });
}

void MainWindow::AddToolTips() {
  // The restricted product shows no button tool tips; the slider always has one.
  if (!settings_.IsRestrictedProduct()) {
    for (const ButtonPlace& place : MainWindowLayout::Buttons()) {
      toolTip_->AddTool(buttons_[place.command], keys_.WithKeys(QString::fromLatin1(place.toolTip), place.command));
    }
  }
  // This is a callback, so the text is worked out each time the tip shows.
  toolTip_->AddTool(slider_, [this] { return slider_->ToolTipText(); });
}

void MainWindow::LocalizeMenu() {
  if (settings_.UseJapaneseText()) {
    const auto relabel = [](QAction* action, int stringId) {
      const std::string_view text = settings::ResourceText(stringId);
      // FindAction may return nullptr, and such items keep their English text.
      if (action) action->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    relabel(openSubmenu_->menuAction(), settings::kOpenMenu);
    relabel(FindAction(*openSubmenu_, Command::kFile), settings::kFileMenu);
    relabel(saveSubmenu_->menuAction(), settings::kSaveMenu);
    relabel(FindAction(*popup_, Command::kDeinterlace), settings::kDeinterlaceMenu);
    relabel(layoutMenu_->menuAction(), settings::kLayoutMenu);
    relabel(FindAction(*popup_, Command::kOpenGlPanes), settings::kOpenGlPanesMenu);
    relabel(FindAction(*popup_, Command::kExit), settings::kExitMenu);
    relabel(FindAction(*saveSubmenu_, Command::kBmp), settings::kBmpMenu);
    relabel(FindAction(*saveSubmenu_, Command::kAvi), settings::kAviMenu);
  }
  // The removals below run only for the restricted product, after any relabelling.
  if (!settings_.IsRestrictedProduct()) return;
  // Each item goes only while its submenu keeps more than `keep` items.
  const auto remove = [](QMenu& menu, Command command, qsizetype keep) {
    // Deleting a QAction also takes it out of its menus. Traced: the Open submenu holds Disk and
    // File (2 > 1) and loses Disk. Save holds 3 items, so it drops Evidence, then AVI at 2 > 1.
    // Layout drops 3x3 at 4 > 2 and 4x4 at 3 > 2.
    if (QAction* action = FindAction(menu, command); action && menu.actions().size() > keep) delete action;
  };
  remove(*openSubmenu_, Command::kDisk, 1);
  remove(*saveSubmenu_, Command::kEvidence, 1);
  remove(*saveSubmenu_, Command::kAvi, 1);
  remove(*layoutMenu_, Command::kLayout3, 2);
  remove(*layoutMenu_, Command::kLayout4, 2);
  remove(*popup_, Command::kRepairIndexes, 1);  // it has no disks to repair
}

// 3x3 and 4x4 only while their buttons show (the source has the channels).
void MainWindow::OnCommand(Command command) {
  // Cases that return either refresh the widgets themselves or need no refresh; the others fall
  // through to FollowModel.
  switch (command) {
    case Command::kOpen:
      if (settings_.IsRestrictedProduct()) {
        // The restricted product has no Open menu and goes straight to the file dialog.
        OnCommand(Command::kFile);
      } else {
        ShowOpenMenu();
      }
      return;
    case Command::kExit: close(); return;
    case Command::kDisk: DiskCommand(); break;
    case Command::kOpenGlPanes: ToggleOpenGlPanes(); return;
    case Command::kRepairIndexes: ToggleRepairIndexes(); return;
    case Command::kStretchPictures: ToggleStretchPictures(); return;
    case Command::kFile: ChooseFile(); return;
    case Command::kEvidence: ShowEvidenceDialog(); return;
    case Command::kFullScreen: ToggleFullScreen(); return;
    default:
      // A command whose button the model reports hidden does nothing, even when it comes from a
      // key or a menu.
      if (model_->ButtonVisible(command)) model_->RunCommand(command);
      break;
  }
  FollowModel();
}

// "&Disk": the disk dialog, then the disk from the minute chosen in it. Cancelled, the controller that
// was playing stays, stopped.
void MainWindow::DiskCommand() {
  // Playback stops before the modal dialog opens.
  model_->StopPlayback();
  // A new browser is made each time, over the drive table of the given images and then the devices
  // under sysBlock; the dialog's place survives in diskMemory_.
  DiskDialog dialog(std::make_unique<playback::DiskBrowser>(recdb::DriveTable(options_.diskImages, options_.sysBlock),
                                                          options_.zones),
                    tasks_, ui_, settings_, this, &diskMemory_);
  // Capturing the dialog by reference works because the callbacks only run inside dialog.exec().
  dialog.onBackup = [this, &dialog] { ShowBackupDialog(dialog); };
  // A recovered file chosen in "Recover..." closes the disk dialog and opens as "&File" opens one.
  std::string recovered;
  dialog.onRecover = [this, &dialog, &recovered] {
    RecoverDialog recover(tasks_, ui_, dialog.ChosenDisk(), RecoverDialog::DefaultFolder(), &dialog);
    // recovered is set only when a file was chosen. reject then ends the disk dialog's exec with a
    // result other than Accepted, and the branch below turns that into an OpenFile.
    if (recover.exec() == QDialog::Accepted && !(recovered = recover.ChosenFile()).empty()) {
      dialog.reject();
    }
  };
  if (dialog.exec() != QDialog::Accepted) {
    if (!recovered.empty()) {
      OpenFile(recovered);
    }
    return;
  }
  const playback::DiskChoice choice = dialog.Choice();
  model_->OpenDisk(choice.path, choice.blkGrpNo, choice.blkNo, choice.channelCount);
}

// The disk dialog's "Backup": the loaded disk's range and database.
void MainWindow::ShowBackupDialog(DiskDialog& disk) {
  playback::DiskBrowser& browser = disk.Browser();
  if (!browser.Loaded()) {
    return;
  }
  BackupDialogInput input{browser.FirstRecorded(), browser.LastRecorded(), {}, settings_.StartDirectory()};
  // Version 4 has its own database; any other version uses the version 3 one.
  if (browser.Choice().version == 4) {
    input.database = &browser.Database4();
  } else {
    input.database = &browser.Database3();
  }
  BackupDialog backup(tasks_, ui_, input, &disk);
  backup.exec();
}

// "&File": the dialog, then the chosen file opens as a file named otherwise does.
void MainWindow::ChooseFile() {
  if (const std::optional<std::string> path = model_->ChooseFile()) {
    OpenFile(*path);
  }
}

void MainWindow::OpenFile(const std::string& path) {
  model_->OpenFile(path);  // the recent files learn of it once it opened
  FollowModel();
}

void MainWindow::ShowOpenMenu() {
  const HoverButton* open = Button(Command::kOpen);
  openMenu_->popup(open->mapToGlobal(QPoint(0, -24)));
}

void MainWindow::ToggleOpenGlPanes() {
  // Inverts the stored setting and writes it to both the profile and the settings.
  const bool on = !settings_.OpenGlPanesEnabled();
  profile_.SetOpenGlPanes(on);
  settings_.SetOpenGlPanesEnabled(on);  // the panes keep their kind until the next start
  ui_.MessageBox(settings::LocalizedText(settings::kRestartForScreenType,
                                         "Restart the program to apply the changed screen type.",
                                         settings_.UseJapaneseText()));
}

// Off by default: a disk is evidence. On, the disk dialog writes the indexes it had to rebuild back to
// the disk from the next disk loaded.
void MainWindow::ToggleRepairIndexes() {
  const bool on = !settings_.RepairIndexesEnabled();
  settings_.SetRepairIndexesEnabled(on);
  profile_.SetRepairIndexes(on);
}

// Off by default: a picture keeps its shape, with black bars where the pane's shape differs.
void MainWindow::ToggleStretchPictures() {
  const bool on = !profile_.StretchPictures();
  profile_.SetStretchPictures(on);
  grid_->SetStretchPictures(on);
}

void MainWindow::ShowAbout() {
  AboutDialog about(QString::fromStdString(settings_.LocalZone()), this);
  about.exec();
}

// Over the recording open now, its range as the slider spans it.
void MainWindow::ShowEvidenceDialog() {
  const player::PlayerStatus status = model_->Status();
  if (!status.open) {
    return;
  }
  const viewer::PositionSliderModel& slider = model_->Slider();
  EvidenceDialogInput input;
  input.source = status.sourcePath;
  // These are absolute seconds: with BaseTime 1000, Min 0 and Max 3600, the range is 1000 to 4600.
  input.from = slider.BaseTime() + slider.Min();
  input.to = slider.BaseTime() + slider.Max();
  input.channelCount = status.channelCount;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // A folder under the documents folder, named evidence- plus the start time in local time as
  // yyyyMMdd-HHmmss.
  input.folder = QDir(documents).filePath(QStringLiteral("evidence-%1").arg(
                                              QDateTime::fromSecsSinceEpoch(input.from).toString(QStringLiteral("yyyyMMdd-HHmmss"))))
                     .toStdString();
  input.restrictedLabels = settings_.IsRestrictedProduct();
  EvidenceDialog dialog(tasks_, ui_, input, this);
  dialog.exec();
}

void MainWindow::FollowModel() {
  slider_->FollowModel();
  FollowTimeLabels();
  for (const Command command : {Command::kLayout3, Command::kLayout4}) {
    buttons_[command]->setVisible(model_->ButtonVisible(command));
  }
  const QString name = QString::fromStdString(model_->RecordingName());
  // The recording's name, an em dash and the product title; just the product title when there is
  // no name.
  setWindowTitle(name.isEmpty() ? ProductTitle() : QStringLiteral("%1 \u2014 %2").arg(name, ProductTitle()));
  grid_->ShowHint(!model_->HasRecording());
}

// The thumb's time follows the thumb, also while the person drags it.
void MainWindow::FollowTimeLabels() {
  if (!model_->HasRecording()) {
    timeLabels_->Show(std::nullopt, std::nullopt);
    return;
  }
  const int64_t base = model_->Slider().BaseTime();
  // The position comes from the slider widget, so it follows the thumb before a release. The end
  // is the model's Max, and both are shifted by BaseTime.
  timeLabels_->Show(base + slider_->value(), base + model_->Slider().Max(), model_->Slider().SpansDays());
}

// The layout submenu is rebuilt with the source's layouts, written in lower case as it always was.
QMenu& MainWindow::PrepareContextMenu() {
  // clear deletes the items the menu owns, so the layouts match the current source.
  layoutMenu_->clear();
  const auto addItem = [this](const char* text, Command command) {
    QAction* action = layoutMenu_->addAction(QString::fromLatin1(text));
    action->setData(static_cast<int>(command));
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
  };
  addItem("1x1", Command::kLayout1);
  addItem("2x2", Command::kLayout2);
  // Traced: 8 channels give 1x1, 2x2 and 3x3; 12 give all four; no opened recording gives only 1x1
  // and 2x2.
  if (const player::PlayerStatus status = model_->Status(); status.recordingsOpened > 0) {
    if (status.channelCount > 4) addItem("3x3", Command::kLayout3);
    if (status.channelCount > 8) addItem("4x4", Command::kLayout4);
  }
  if (QAction* layout3 = FindAction(*popup_, Command::kLayout3); layout3 && !model_->ButtonVisible(Command::kLayout3)) {
    layout3->setEnabled(false);
  }
  if (QAction* layout4 = FindAction(*popup_, Command::kLayout4); layout4 && !model_->ButtonVisible(Command::kLayout4)) {
    layout4->setEnabled(false);
  }
  // The rebuilt items have no shortcuts yet, so the keys are shown again.
  keys_.ShowInMenu(*layoutMenu_);
  // Applied here as well, so a caller that only inspects the returned menu sees the rules.
  UpdateMenu(*popup_);
  return *popup_;
}

void MainWindow::UpdateMenu(QMenu& menu) {
  const player::PlayerStatus status = model_->Status();
  const bool opened = status.recordingsOpened > 0;
  const int channels = opened ? status.channelCount : 0;
  for (QAction* action : menu.actions()) {
    if (action->menu()) UpdateMenu(*action->menu());
    const std::optional<Command> command = CommandOf(action);
    if (!command) continue;
    switch (*command) {
      case Command::kLayout3: action->setEnabled(opened && channels > 4); break;
      case Command::kLayout4: action->setEnabled(opened && channels > 8); break;
      // Check marks mirror the current state each time, so the toggles need not update the menu.
      case Command::kDeinterlace: action->setChecked(model_->Presenter().Deinterlace()); break;
      case Command::kOpenGlPanes: action->setChecked(settings_.OpenGlPanesEnabled()); break;
      case Command::kRepairIndexes: action->setChecked(settings_.RepairIndexesEnabled()); break;
      case Command::kStretchPictures: action->setChecked(profile_.StretchPictures()); break;
      // Evidence needs an open recording, as ShowEvidenceDialog does.
      case Command::kEvidence: action->setEnabled(status.open); break;
      // AVI shows checked while an export is running.
      case Command::kAvi: action->setChecked(model_->Save().Export().Running()); break;
      default: break;
    }
  }
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) { PrepareContextMenu().popup(event->globalPos()); }

void MainWindow::closeEvent(QCloseEvent* event) {
  model_->Close();  // playback stops before the window goes
  QMainWindow::closeEvent(event);
}

}  // namespace orvanto::ui
