#include "platform/qt/qt_backend.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTimer>
#include <QRegion>
#include <QScreen>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThreadPool>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/framebuffer.h"

#ifdef FARSK_HAVE_XCB_XKB
#include <QGuiApplication>
// The XKB header names a structure member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#endif

namespace {
#include "farsk_icon.xpm"
}

namespace platform {
namespace {

class ClientWidget;

// What the backend keeps for each window.
struct Native {
  Window* Owner = nullptr;
  QWidget* Widget = nullptr;        // top-level, dialog or control
  ClientWidget* Client = nullptr;   // where a top-level window's client area is drawn
  QMenuBar* MenuBar = nullptr;
  std::map<int, QAction*> Actions;  // menu items by command identifier
  std::vector<MenuItem> BuiltMenu;  // the menu the bar was built from
  bool FittedOuterSize = false;
  // What the widget was last given: a window whose text or font did not
  // change costs no toolkit work (the debug window's frame-rate line is
  // written every frame, and changes about once a second).
  std::string AppliedText;
  bool TextApplied = false;
  const Font* AppliedFont = nullptr;
};

Native* NativeOf(const Window* window) { return window ? static_cast<Native*>(window->Native) : nullptr; }

// The records of the windows that exist. They are owned here, not by the
// widgets: a window that lives until the process ends (the debug window's
// lines, which no widget of ours points back to) has its record freed at
// the end like every other.
std::map<const Window*, std::unique_ptr<Native>>& Natives() {
  static std::map<const Window*, std::unique_ptr<Native>> records;
  return records;
}

std::map<const QWidget*, Window*>& WidgetWindows() {
  static std::map<const QWidget*, Window*> map;
  return map;
}

// Faces with the widths of the dialogs' "MS Sans Serif" where that face
// itself is missing, as it is on Linux. A sans face chosen by the font
// configuration instead is often wider (DejaVu Sans: a dialog line of 29
// characters no longer fits the 92 dialog units that hold it).
QStringList FamiliesFor(const std::string& face) {
  QStringList families{QString::fromStdString(face)};
  if (face == "MS Sans Serif") families << "Microsoft Sans Serif" << "Liberation Sans" << "Arimo" << "Nimbus Sans";
  return families;
}

QFont ToQFont(const Font& font) {
  QFont f(QString::fromStdString(font.Face));
  f.setFamilies(FamiliesFor(font.Face));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(font.Height < 0 ? -font.Height : (font.Height > 0 ? font.Height : 11));
  f.setWeight(font.Weight >= 700 ? QFont::Bold : QFont::Normal);
  return f;
}

// One line of 8-bit pixels through the colour table into 32-bit pixels.
void ConvertLine(const uint8_t* __restrict in, uint32_t* __restrict out, const uint32_t* __restrict colours,
                 int width) {
  int col = 0;
  for (; col + 8 <= width; col += 8) {
    out[col] = colours[in[col]];
    out[col + 1] = colours[in[col + 1]];
    out[col + 2] = colours[in[col + 2]];
    out[col + 3] = colours[in[col + 3]];
    out[col + 4] = colours[in[col + 4]];
    out[col + 5] = colours[in[col + 5]];
    out[col + 6] = colours[in[col + 6]];
    out[col + 7] = colours[in[col + 7]];
  }
  for (; col < width; ++col) out[col] = colours[in[col]];
}

// The client area of a top-level window: the frame buffer is drawn here,
// at its origin (a picture window's picture scaled and centred instead),
// and child controls live here.
class ClientWidget : public QWidget {
 public:
  ClientWidget(QWidget* parent, Window* window) : QWidget(parent), window_(window) {
    // paintEvent covers every pixel itself: the picture, and the window's
    // background where the picture does not reach.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    flushTimer_.setSingleShot(true);
    QObject::connect(&flushTimer_, &QTimer::timeout, this, [this]() { Flush(); });
    sinceFlush_.start();
  }

  // A present: the frame's 8-bit pixels and colour table are kept (the
  // program draws the next frame into the same buffer), and the picture is
  // brought up to date and repainted at once, or, when the last repaint is
  // less than FlushInterval old, by a timer at the end of that interval:
  // the window shows every present's picture within a few milliseconds,
  // and the toolkit repaints no more often than any screen can show.
  void Take(const FastDib& dib, int x, int y) {
    const int width = dib.Width(), height = dib.Height();
    if (width != pendingWidth_ || height != pendingHeight_) {
      pending_.assign(static_cast<size_t>(width) * height, 0);
      pendingWidth_ = width;
      pendingHeight_ = height;
    }
    for (int row = 0; row < height; ++row) {
      std::memcpy(pending_.data() + static_cast<size_t>(row) * width, dib.Line(row), static_cast<size_t>(width));
    }
    const RgbQuad* table = dib.Colors();
    for (int i = 0; i < 256; ++i) {
      pendingColours_[i] =
          0xFF000000u | (uint32_t(table[i].Red) << 16) | (uint32_t(table[i].Green) << 8) | table[i].Blue;
    }
    pendingOrigin_ = QPoint(x, y);
    hasPending_ = true;
    // The program has drawn; a later paint request that no present caused
    // goes to it again.
    paintAsked_ = false;
    // A picture window shows each present, whole, as soon as it comes.
    if (Picture()) {
      Flush();
      return;
    }
    if (flushTimer_.isActive()) return;
    const qint64 since = sinceFlush_.elapsed();
    if (since >= FlushInterval) {
      Flush();
    } else {
      flushTimer_.start(static_cast<int>(FlushInterval - since));
    }
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    Convert();
    QPainter painter(this);
    const QRect asked = event->rect();
    QRect picture;
    if (Picture()) {
      // Whole console pixels: a nearest-neighbour copy at a whole factor.
      picture = PictureRect();
      if (!image_.isNull() && picture.intersects(asked)) {
        painter.drawImage(picture, image_, QRect(0, 0, window_->PictureWidth, window_->PictureHeight));
      }
      picture &= asked;
    } else if (!image_.isNull()) {
      picture = QRect(origin_, image_.size()) & asked;
      if (!picture.isEmpty()) painter.drawImage(picture.topLeft(), image_, picture.translated(-origin_));
    }
    for (const QRect& rest : QRegion(asked).subtracted(QRegion(picture))) {
      painter.fillRect(rest, palette().color(QPalette::Window));
    }
    // A paint request that no present caused (the window was uncovered,
    // shown or resized) goes to the program as a paint message.
    if (presented_) {
      presented_ = false;
    } else if (!paintAsked_) {
      paintAsked_ = true;
      PostMessage(window_, MsgPaint);
    }
  }

 private:
  static constexpr qint64 FlushInterval = 5;  // milliseconds

  bool Picture() const { return window_->PictureWidth > 0 && window_->PictureHeight > 0; }

  // Where a picture window's picture stands: scaled by the largest whole
  // factor that fits (at least 1), centred.
  QRect PictureRect() const {
    const int w = window_->PictureWidth, h = window_->PictureHeight;
    const int scale = std::max(1, std::min(width() / w, height() / h));
    return QRect((width() - w * scale) / 2, (height() - h * scale) / 2, w * scale, h * scale);
  }

  // The part of the client area that shows a changed rectangle of the
  // picture.
  QRect Shown(const QRect& changed) const {
    if (!Picture()) return changed;
    const QRect part = changed & QRect(0, 0, window_->PictureWidth, window_->PictureHeight);
    if (part.isEmpty()) return {};
    const QRect picture = PictureRect();
    const int scale = picture.width() / window_->PictureWidth;
    return QRect(picture.x() + part.x() * scale, picture.y() + part.y() * scale, part.width() * scale,
                 part.height() * scale);
  }

  void Flush() {
    flushTimer_.stop();
    sinceFlush_.restart();
    QRect changed = Shown(Convert());
    if (changed.isEmpty()) return;  // the window shows this picture already
    presented_ = true;
    update(changed);
  }

  // Converts the kept pixels through the kept colour table into the
  // picture, allocated once: only the part of each line that differs from
  // what the picture shows (all of it when the colour table or the place
  // changed). Returns the changed rectangle of the client area.
  QRect Convert() {
    if (!hasPending_) return {};
    hasPending_ = false;
    const int width = pendingWidth_, height = pendingHeight_;
    bool whole = false;
    if (image_.width() != width || image_.height() != height) {
      image_ = QImage(width, height, QImage::Format_RGB32);
      shown_.assign(static_cast<size_t>(width) * height, 0);
      whole = true;
    }
    if (std::memcmp(pendingColours_, colours_, sizeof colours_) != 0) {
      std::memcpy(colours_, pendingColours_, sizeof colours_);
      whole = true;
    }
    if (origin_ != pendingOrigin_) whole = true;
    origin_ = pendingOrigin_;

    uchar* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    int top = height, bottom = -1, left = width, right = -1;
    for (int row = 0; row < height; ++row) {
      const uint8_t* in = pending_.data() + static_cast<size_t>(row) * width;
      uint8_t* seen = shown_.data() + static_cast<size_t>(row) * width;
      int first = 0, end = width;
      if (!whole && !ChangedSpan(in, seen, width, first, end)) continue;
      ConvertLine(in + first, reinterpret_cast<uint32_t*>(bits + row * stride) + first, colours_, end - first);
      std::memcpy(seen + first, in + first, static_cast<size_t>(end - first));
      top = std::min(top, row);
      bottom = row;
      left = std::min(left, first);
      right = std::max(right, end);
    }
    if (bottom < top) return {};
    return QRect(origin_.x() + left, origin_.y() + top, right - left, bottom - top + 1);
  }

  // The columns [first, end) of a line that hold pixels other than the
  // ones shown, compared eight at a time; false when the line is unchanged.
  static bool ChangedSpan(const uint8_t* in, const uint8_t* seen, int width, int& first, int& end) {
    auto chunk = [](const uint8_t* p) {
      uint64_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    };
    const int whole = width - width % 8;
    int lo = 0;
    while (lo < whole && chunk(in + lo) == chunk(seen + lo)) lo += 8;
    while (lo < width && in[lo] == seen[lo]) ++lo;
    if (lo == width) return false;
    int hi = width;
    while (hi > whole && in[hi - 1] == seen[hi - 1]) --hi;
    if (hi == whole) {
      while (hi - 8 >= lo && chunk(in + hi - 8) == chunk(seen + hi - 8)) hi -= 8;
    }
    first = lo;
    end = hi;
    return true;
  }

  Window* window_;
  // The last present, not yet converted when hasPending_ is set.
  std::vector<uint8_t> pending_;
  int pendingWidth_ = 0, pendingHeight_ = 0;
  uint32_t pendingColours_[256] = {};
  QPoint pendingOrigin_;
  bool hasPending_ = false;
  // The picture, the 8-bit pixels and the colour table it was converted from.
  QImage image_;
  std::vector<uint8_t> shown_;
  uint32_t colours_[256] = {};
  QPoint origin_;
  QTimer flushTimer_;
  QElapsedTimer sinceFlush_;
  bool presented_ = false;
  bool paintAsked_ = false;
};

// The local files among dragged data, as the bytes of their names.
std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return paths;
}

// Qt works out a window's edges from its corner and size in int, so a
// corner near either end of the int range would overflow there. Windows are
// placed no farther out than this (far beyond any screen).
constexpr int PlaceLimit = 1 << 24;
QPoint Placeable(int x, int y) { return QPoint(std::clamp(x, -PlaceLimit, PlaceLimit), std::clamp(y, -PlaceLimit, PlaceLimit)); }

// A top-level window: an optional menu bar over the client area.
class TopWindow : public QWidget {
 public:
  explicit TopWindow(Window* window) : window_(window) {}
  Native* N = nullptr;

  // Puts the window's outer corner at the program's point, or as near to
  // it as Qt can place a window.
  void Place(int x, int y) {
    asked_ = QPoint(x, y);
    move(Placeable(x, y));
  }

  // The outer size (frame included) is the window's size; the frame's
  // thickness is known only once the window manager has framed it.
  void FitOuterSize() {
    QRect outer = frameGeometry(), inner = geometry();
    int w = window_->Width - (outer.width() - inner.width());
    int h = window_->Height - (outer.height() - inner.height());
    if (w > 0 && h > 0 && (width() != w || height() != h || minimumWidth() != w)) setFixedSize(w, h);
  }

  // The menu bar's height while it is shown (a fullscreen picture window
  // hides it).
  int MenuHeight() const { return N->MenuBar && !N->MenuBar->isHidden() ? N->MenuBar->sizeHint().height() : 0; }

  void Arrange() {
    const int top = MenuHeight();
    if (N->MenuBar) N->MenuBar->setGeometry(0, 0, width(), top);
    N->Client->setGeometry(0, top, width(), height() - top);
  }

  bool Picture() const { return window_->PictureWidth > 0; }

  // Makes the window a picture window (once), or has it follow the
  // program's Fullscreen.
  void ApplyPicture() {
    if (!sizable_) {
      sizable_ = true;
      setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
      setMinimumSize(window_->PictureWidth, window_->PictureHeight + MenuHeight());
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      resize(window_->Normal.Width, window_->Normal.Height + MenuHeight());
      if (window_->Normal.Placed) Place(window_->Normal.Left, window_->Normal.Top);
      return;
    }
    if (!isVisible() || isFullScreen() == window_->Fullscreen) return;
    if (window_->Fullscreen) {
      showFullScreen();
    } else if (window_->Maximized) {
      showMaximized();
    } else {
      showNormal();
    }
  }

  // The first show of a picture window: maximised or fullscreen as asked.
  void ShowAsAsked() {
    if (Picture() && window_->Fullscreen) {
      showFullScreen();
    } else if (Picture() && window_->Maximized) {
      showMaximized();
    } else {
      show();
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    Arrange();
    if (Picture() && Normal()) {
      window_->Normal.Width = N->Client->width();
      window_->Normal.Height = N->Client->height();
    }
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange && Picture()) {
      window_->Fullscreen = isFullScreen();
      window_->Maximized = isMaximized();
      if (N->MenuBar) N->MenuBar->setHidden(isFullScreen());
      Arrange();
    }
    QWidget::changeEvent(event);
  }
  void moveEvent(QMoveEvent*) override {
    if (!Picture()) FitOuterSize();
    QPoint at = frameGeometry().topLeft();
    at = QPoint(Coordinate(at.x(), asked_.x()), Coordinate(at.y(), asked_.y()));
    asked_ = at;
    window_->Left = at.x();
    window_->Top = at.y();
    if (Picture() && Normal() && isVisible()) {
      window_->Normal.Placed = true;
      window_->Normal.Left = at.x();
      window_->Normal.Top = at.y();
    }
    PostMessage(window_, MsgMove, 0, PackPoint(at.x(), at.y()));
  }
  void showEvent(QShowEvent*) override {
    if (!Picture()) FitOuterSize();
  }
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    PostMessage(window_, MsgClose);
  }
  // Losing the keyboard: the keys the window held are released.
  bool event(QEvent* event) override;
  // Files dragged onto a window that accepts them (Window::AcceptsFiles):
  // a drop posts MsgDropFiles.
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (window_->AcceptsFiles && !LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (window_->AcceptsFiles && !LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    std::vector<std::string> paths = LocalFiles(event->mimeData());
    if (!window_->AcceptsFiles || paths.empty()) return;
    event->acceptProposedAction();
    PostMessage(window_, MsgDropFiles, KeepDroppedFiles(std::move(paths)));
  }

 private:
  // Neither maximised, fullscreen nor minimised: the size and place it has
  // are its own.
  bool Normal() const { return windowState() == Qt::WindowNoState; }

  // One coordinate of the window's place: where Qt has it, except for a
  // window the program put farther out than Qt can place one, which keeps
  // the program's coordinate for as long as it stays out there (a window
  // system may nudge it by a few pixels; only one brought back towards the
  // screens takes Qt's).
  static int Coordinate(int qt, int asked) {
    bool held = asked != std::clamp(asked, -PlaceLimit, PlaceLimit);
    return held && (qt >= PlaceLimit / 2 || qt <= -PlaceLimit / 2) ? asked : qt;
  }

  Window* window_;
  QPoint asked_;  // the program's place of the window
  bool sizable_ = false;
};

class DialogWidget : public QDialog {
 public:
  DialogWidget(QWidget* parent, Window* window) : QDialog(parent), window_(window) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    PostMessage(window_, MsgClose);
  }
  // Escape: the cancel command; the dialog procedure decides.
  void reject() override { PostMessage(window_, MsgCommand, 2); }
  void moveEvent(QMoveEvent*) override {
    window_->Left = frameGeometry().x();
    window_->Top = frameGeometry().y();
  }

 private:
  Window* window_;
};

// Keys pressed in one of the program's top-level windows become key
// messages of that window: every press (auto-repeated ones too) a key-down,
// the final release a key-up. Dialogs, menus and file dialogs keep their
// own keys.
//
// Which keys are down is kept here: a press of a key that is down already
// is an auto-repeat, whether or not the toolkit says so (with detectable
// auto-repeat X sends repeats as presses alone, and Qt then does not mark
// them).
class KeyFilter : public QObject {
 public:
  void ReleaseAll() { std::fill(std::begin(down_), std::end(down_), false); }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return false;
    Window* window = QtBackend::WindowOf(widget->window());
    if (!window || window->IsDialog || window->Parent) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int code = VirtualKeyFromQt(key->key(), key->modifiers() & Qt::KeypadModifier);
    if (code == 0) return false;
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && key->isAutoRepeat()) return true;  // the key stays down
    const bool wasDown = down_[code];
    down_[code] = press;
    if (!window->Enabled) return true;
    if (press) {
      // lParam: repeat count 1, bit 29 set while Alt is held, bit 30 when
      // the key was down already.
      intptr_t lParam = 1 | (key->isAutoRepeat() || wasDown ? (intptr_t(1) << 30) : 0) |
                        (key->modifiers() & Qt::AltModifier ? (intptr_t(1) << 29) : 0);
      PostMessage(window, MsgKeyDown, static_cast<uintptr_t>(code), lParam);
    } else {
      PostMessage(window, MsgKeyUp, static_cast<uintptr_t>(code), 1 | (intptr_t(3) << 30));
    }
    return true;
  }

 private:
  bool down_[256] = {};
};

KeyFilter* Keys = nullptr;

bool TopWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate) {
    if (Keys) Keys->ReleaseAll();
    PostMessage(window_, MsgKillFocus);
  }
  return QWidget::event(event);
}

// Under X a held key normally comes as release/press pairs with one
// timestamp, and whether Qt sees a release as part of such a pair depends
// on whether the press has been read from the connection yet. With XKB's
// detectable auto-repeat the server sends only the presses, and the one
// release comes when the key is let go. False when there is no X
// connection (offscreen) or the server lacks XKB.
bool EnableDetectableAutoRepeat() {
#ifdef FARSK_HAVE_XCB_XKB
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  auto* use = xcb_xkb_use_extension_reply(
      connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
  bool supported = use && use->supported;
  std::free(use);
  if (!supported) return false;
  constexpr uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  auto* reply = xcb_xkb_per_client_flags_reply(
      connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr);
  bool on = reply && (reply->value & flag);
  std::free(reply);
  return on;
#else
  return false;
#endif
}

// The open-file dialog. Qt lists only the files whose names are valid
// UTF-8 (it has no text for the others); the folder's other files that the
// filter takes are listed beneath, under the dialog's own list, and one
// chosen there is opened by the bytes of its name.
class OpenDialog : public QFileDialog {
 public:
  OpenDialog(QWidget* parent, const OpenFileOptions& options)
      : QFileDialog(parent, QString::fromStdString(options.Title), QDir::currentPath(),
                    QString::fromStdString(options.FilterDescription + " (" + options.FilterPattern + ")")),
        pattern_(options.FilterPattern) {
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setDefaultSuffix(QString::fromStdString(options.DefaultExtension));

    othersLabel_ = new QLabel(QStringLiteral("Names not in UTF-8:"), this);
    others_ = new QListWidget(this);
    others_->setObjectName(QStringLiteral("namesNotInUtf8"));
    others_->setMaximumHeight(others_->fontMetrics().height() * 5);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      int row = grid->rowCount();
      grid->addWidget(othersLabel_, row, 0, Qt::AlignTop);
      grid->addWidget(others_, row, 1, 1, grid->columnCount() - 1);
    }
    nameEdit_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    openButton_ = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;

    QObject::connect(others_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
      if (item && nameEdit_) nameEdit_->setText(item->text());
    });
    QObject::connect(others_, &QListWidget::itemActivated, this, [this](QListWidgetItem*) { accept(); });
    // The dialog's own check of the typed name runs first and finds no file
    // of that text; a name chosen beneath can be opened all the same.
    if (nameEdit_) {
      QObject::connect(nameEdit_, &QLineEdit::textChanged, this, [this]() {
        if (OtherChosen() && openButton_) openButton_->setEnabled(true);
      });
    }
    // Every change of the folder shown, by the user or by setDirectory.
    if (auto* model = findChild<QFileSystemModel*>()) {
      QObject::connect(model, &QFileSystemModel::rootPathChanged, this, [this](const QString& folder) { ListOthers(folder); });
    }
    ListOthers(directory().absolutePath());
  }

  // The chosen file's full path as the bytes of its name; empty when none
  // was chosen.
  const std::string& ChosenPath() const { return chosen_; }

  void accept() override {
    if (QListWidgetItem* item = OtherChosen()) {
      chosen_ = folder_ + item->data(Qt::UserRole).toByteArray().toStdString();
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
    if (result() == QDialog::Accepted && !selectedFiles().isEmpty()) {
      chosen_ = QDir::toNativeSeparators(selectedFiles().first()).toStdString();
    }
  }

 private:
  // The entry chosen beneath while the name field still shows it.
  QListWidgetItem* OtherChosen() const {
    QListWidgetItem* item = others_->currentItem();
    if (!item || !item->isSelected() || !nameEdit_ || nameEdit_->text() != item->text()) return nullptr;
    return item;
  }

  void ListOthers(const QString& folder) {
    others_->clear();
    folder_ = QFile::encodeName(folder).toStdString();
    if (folder_.empty() || folder_.back() != '/') folder_ += '/';
    if (DIR* dir = ::opendir(folder_.c_str())) {
      std::vector<std::string> names;
      while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        QByteArray bytes = QByteArray::fromStdString(name);
        if (name[0] == '.' || QString::fromUtf8(bytes).toUtf8() == bytes) continue;  // hidden, or listed above
        if (!Matches(name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
        names.push_back(name);
      }
      ::closedir(dir);
      std::sort(names.begin(), names.end());
      for (const std::string& name : names) {
        auto* item = new QListWidgetItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), others_);
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
      }
    }
    othersLabel_->setVisible(others_->count() > 0);
    others_->setVisible(others_->count() > 0);
  }

  // Whether the name matches one of the filter's patterns (separated by
  // blanks, as in "*.nes *.zip").
  bool Matches(const std::string& name) const {
    size_t start = 0;
    while (start < pattern_.size()) {
      size_t end = pattern_.find(' ', start);
      if (end == std::string::npos) end = pattern_.size();
      const std::string one = pattern_.substr(start, end - start);
      if (!one.empty() && ::fnmatch(one.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
      start = end + 1;
    }
    return false;
  }

  std::string pattern_;
  std::string folder_;  // the folder shown, as bytes, with its '/'
  std::string chosen_;
  QLabel* othersLabel_ = nullptr;
  QListWidget* others_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
  QPushButton* openButton_ = nullptr;
};

void ApplyText(Window& window, Native& n) {
  if (n.TextApplied && n.AppliedText == window.Text) return;
  n.AppliedText = window.Text;
  n.TextApplied = true;
  QString text = QString::fromStdString(window.Text);
  if (auto* label = dynamic_cast<QLabel*>(n.Widget)) {
    label->setText(text);
  } else if (auto* button = dynamic_cast<QPushButton*>(n.Widget)) {
    button->setText(text);
  } else if (auto* group = dynamic_cast<QGroupBox*>(n.Widget)) {
    group->setTitle(text);
  } else if (n.Widget && n.Widget->isWindow()) {
    n.Widget->setWindowTitle(text);
  }
}

// A popup's items into its menu; a popup among them becomes a submenu.
void AddMenuItems(QMenu* menu, const std::vector<MenuItem>& items, Window& window, Native& n) {
  for (const MenuItem& item : items) {
    if (item.Caption.empty() && item.Id == 0) {
      menu->addSeparator();
      continue;
    }
    if (item.Id == 0) {
      QMenu* popup = menu->addMenu(QString::fromStdString(item.Caption));
      popup->setEnabled(!item.Items.empty());
      AddMenuItems(popup, item.Items, window, n);
      continue;
    }
    QAction* action = menu->addAction(QString::fromStdString(item.Caption));
    Window* target = &window;
    int id = item.Id;
    QObject::connect(action, &QAction::triggered, action,
                     [target, id]() { PostMessage(target, MsgCommand, static_cast<uintptr_t>(id)); });
    n.Actions[id] = action;
  }
}

// Whether two menus have the same items (identifiers and nesting), whatever
// their captions.
bool SameItems(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Id != b[i].Id || a[i].Caption.empty() != b[i].Caption.empty() || !SameItems(a[i].Items, b[i].Items)) {
      return false;
    }
  }
  return true;
}

void BuildMenu(Window& window, Native& n) {
  auto* top = static_cast<TopWindow*>(n.Widget);
  if (n.MenuBar) {
    // A menu with other items: the bar is made anew. Its items only post
    // messages, so no Qt code of the old bar is running when the program
    // changes the menu.
    n.Actions.clear();
    delete n.MenuBar;
  }
  n.MenuBar = new QMenuBar(top);
  n.MenuBar->setNativeMenuBar(false);
  // A fullscreen window shows no menu.
  n.MenuBar->setHidden(top->isFullScreen());
  for (const MenuItem& popup : window.Menu) {
    QMenu* menu = n.MenuBar->addMenu(QString::fromStdString(popup.Caption));
    AddMenuItems(menu, popup.Items, window, n);
  }
  n.BuiltMenu = window.Menu;
  top->Arrange();
}

void UpdateMenuCaptions(const std::vector<MenuItem>& items, Native& n) {
  for (const MenuItem& item : items) {
    auto found = n.Actions.find(item.Id);
    if (found != n.Actions.end() && !item.Caption.empty()) found->second->setText(QString::fromStdString(item.Caption));
    UpdateMenuCaptions(item.Items, n);
  }
}

}  // namespace

int VirtualKeyFromQt(int key, bool keypad) {
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 96 + (key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Plus: return vk::Add;
      case Qt::Key_Minus: return vk::Subtract;
      case Qt::Key_Asterisk: return 106;
      case Qt::Key_Slash: return 111;
      case Qt::Key_Period: case Qt::Key_Comma: return 110;
      case Qt::Key_Enter: case Qt::Key_Return: return vk::Return;
      default: break;
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return vk::F1 + (key - Qt::Key_F1);
  switch (key) {
    // The digits' shifted symbols on a US keyboard are still the digit keys.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Return: case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_Equal: case Qt::Key_Plus: return vk::OemPlus;
    case Qt::Key_Minus: case Qt::Key_Underscore: return vk::OemMinus;
    case Qt::Key_Comma: case Qt::Key_Less: return 188;
    case Qt::Key_Period: case Qt::Key_Greater: return 190;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Pause: return vk::Pause;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Home: return 36;
    case Qt::Key_End: return 35;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    default: return 0;
  }
}

namespace {
int ArgCount = 1;
char ProgramName[] = "farsk";
char* Arguments[] = {ProgramName, nullptr};
}  // namespace

QtBackend::QtBackend() {
  if (!QApplication::instance()) {
    // The program takes no command-line arguments; Qt sees only its name.
    app_ = new QApplication(ArgCount, Arguments);
    // The machine's font list is read (and the default font's fallbacks
    // looked up) apart from the program while it goes on making its
    // windows; the first text measured waits for what is not done yet.
    auto done = std::make_shared<std::promise<void>>();
    fontRead_ = done->get_future();
    QThreadPool::globalInstance()->start([done] {
      FontRead();
      done->set_value();
    });
  }
  QApplication::setWindowIcon(QIcon(QPixmap(farsk_icon)));
  if (!Keys) {
    Keys = new KeyFilter;
    qApp->installEventFilter(Keys);
  }
  DetectableAutoRepeat = EnableDetectableAutoRepeat();
}

// The application object lives as long as the process: widgets may still
// exist when the program ends.
QtBackend::~QtBackend() = default;

void QtBackend::ReadFonts() {
  QFontDatabase::families();
  QFontMetrics(QGuiApplication::font()).height();
}

void (*QtBackend::FontRead)() = QtBackend::ReadFonts;

void QtBackend::FinishFontRead() {
  if (fontRead_.valid()) fontRead_.get();
}

void QtBackend::WatchEndSignals() {
  const int fd = EndSignalFd();
  if (fd == watchedFd_) return;
  delete endSignals_;
  endSignals_ = nullptr;
  watchedFd_ = fd;
  if (fd < 0) return;
  // A signal that asks the program to end wakes the wait; the message it
  // becomes is posted by the next PeekMessage.
  endSignals_ = new QSocketNotifier(fd, QSocketNotifier::Read);
  QObject::connect(endSignals_, &QSocketNotifier::activated, endSignals_, [] { DrainEndSignals(); });
}

void QtBackend::ProcessEvents() {
  WatchEndSignals();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtBackend::WaitEvents() {
  WatchEndSignals();
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtBackend::WaitEventsUntil(uint64_t deadline) {
  WatchEndSignals();
  uint64_t now = MonotonicNanoseconds();
  if (now >= deadline) {
    ProcessEvents();
    return;
  }
  if (!wake_) {
    wake_ = new QTimer;
    wake_->setSingleShot(true);
    wake_->setTimerType(Qt::PreciseTimer);
  }
  // Whole milliseconds, rounded up: the wait never ends before the deadline
  // because of the timer.
  wake_->start(static_cast<int>((deadline - now + 999999) / 1000000));
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  wake_->stop();
}

void QtBackend::ModalIdle(Window*) { WaitEvents(); }

QWidget* QtBackend::Widget(const Window* window) {
  Native* n = NativeOf(window);
  return n ? n->Widget : nullptr;
}

QWidget* QtBackend::Client(const Window* window) {
  Native* n = NativeOf(window);
  if (!n) return nullptr;
  return n->Client ? static_cast<QWidget*>(n->Client) : n->Widget;
}

QAction* QtBackend::MenuAction(const Window* window, int id) {
  Native* n = NativeOf(window);
  if (!n) return nullptr;
  auto found = n->Actions.find(id);
  return found == n->Actions.end() ? nullptr : found->second;
}

Window* QtBackend::WindowOf(const QWidget* widget) {
  auto found = WidgetWindows().find(widget);
  return found == WidgetWindows().end() ? nullptr : found->second;
}

void QtBackend::WindowCreated(Window& window) {
  std::unique_ptr<Native>& record = Natives()[&window];
  record = std::make_unique<Native>();
  Native* n = record.get();
  n->Owner = &window;
  window.Native = n;
  QWidget* parent = window.Parent ? Client(window.Parent) : nullptr;
  if (window.ClassName == DialogClassName) {
    auto* dialog = new DialogWidget(window.Parent ? Widget(window.Parent) : nullptr, &window);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    dialog->setModal(true);
    dialog->setFixedSize(window.Width, window.Height);
    dialog->move(Placeable(window.Left, window.Top));
    dialog->setWindowTitle(QString::fromStdString(window.Text));
    n->Widget = dialog;
  } else if (window.ClassName == "STATIC" || window.ClassName == "BUTTON") {
    QWidget* control = nullptr;
    if (window.ClassName == "BUTTON" && window.Kind == ControlKind::GroupBox) {
      control = new QGroupBox(parent);
    } else if (window.ClassName == "BUTTON") {
      auto* button = new QPushButton(parent);
      Window* dialog = window.Parent;
      int id = window.Id;
      QObject::connect(button, &QPushButton::clicked, button,
                       [dialog, id]() { PostMessage(dialog, MsgCommand, static_cast<uintptr_t>(id & 0xFFFF)); });
      button->setAutoDefault(false);
      control = button;
    } else {
      auto* label = new QLabel(parent);
      label->setAlignment(window.Kind == ControlKind::CentredStatic ? (Qt::AlignHCenter | Qt::AlignTop)
                                                                   : (Qt::AlignLeft | Qt::AlignTop));
      label->setWordWrap(window.Kind == ControlKind::CentredStatic);
      control = label;
    }
    control->setGeometry(window.Left, window.Top, window.Width, window.Height);
    control->hide();
    n->Widget = control;
  } else {
    auto* top = new TopWindow(&window);
    top->N = n;
    n->Widget = top;
    n->Client = new ClientWidget(top, &window);
    n->Client->setFocusPolicy(Qt::StrongFocus);
    if (const WindowClass* c = FindClass(window.ClassName)) {
      QPalette palette = n->Client->palette();
      if (c->Background == ColorWindowFrame + 1) palette.setColor(QPalette::Window, Qt::black);
      n->Client->setPalette(palette);
      if (c->Icon == "MAINICON") top->setWindowIcon(QIcon(QPixmap(farsk_icon)));
    }
    top->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    top->setWindowTitle(QString::fromStdString(window.Text));
    top->setFixedSize(window.Width, window.Height);
    top->Place(window.Left, window.Top);
    top->Arrange();
  }
  WidgetWindows()[n->Widget] = &window;
  ApplyText(window, *n);
}

void QtBackend::WindowChanged(Window& window) {
  Native* n = NativeOf(&window);
  if (!n || !n->Widget) return;
  ApplyText(window, *n);
  if (window.TextFont && window.TextFont != n->AppliedFont) {
    n->Widget->setFont(ToQFont(*window.TextFont));
    n->AppliedFont = window.TextFont;
  }
  if (!window.Menu.empty()) {
    if (!n->MenuBar || !SameItems(window.Menu, n->BuiltMenu)) BuildMenu(window, *n);
    else UpdateMenuCaptions(window.Menu, *n);
  }
  if (n->Widget->isEnabled() != window.Enabled) n->Widget->setEnabled(window.Enabled);
  if (dynamic_cast<TopWindow*>(n->Widget) && n->Widget->acceptDrops() != window.AcceptsFiles) {
    n->Widget->setAcceptDrops(window.AcceptsFiles);
  }
  if (n->Widget->isVisible() != window.Visible) {
    if (!window.Visible) {
      n->Widget->hide();
    } else {
      // A shown window ends the program's start: from now on the process
      // may end at any time (the close box, "Exit", the toolkit losing its
      // display), and its end tears down Qt's font database, which the
      // pooled font read must no longer be using.
      FinishFontRead();
      if (auto* top = dynamic_cast<TopWindow*>(n->Widget)) {
        top->ShowAsAsked();
      } else {
        n->Widget->show();
      }
      if (n->Widget->isWindow()) {
        n->Widget->raise();
        n->Widget->activateWindow();
        if (n->Client) n->Client->setFocus();
      }
    }
  }
}

void QtBackend::PictureChanged(Window& window) {
  Native* n = NativeOf(&window);
  if (auto* top = n ? dynamic_cast<TopWindow*>(n->Widget) : nullptr) top->ApplyPicture();
}

bool QtBackend::AvailableArea(int& width, int& height) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  const QRect area = screen->availableGeometry();
  width = area.width();
  height = area.height();
  return true;
}

void QtBackend::WindowDestroyed(Window& window) {
  Native* n = NativeOf(&window);
  if (!n) return;
  if (n->Widget) {
    WidgetWindows().erase(n->Widget);
    // Children are destroyed by the program before their parent; a parent's
    // widget takes whatever Qt children are left with it.
    n->Widget->hide();
    delete n->Widget;
  }
  window.Native = nullptr;
  Natives().erase(&window);
}

void QtBackend::Present(Window& window, const FastDib& dib, int x, int y) {
  Native* n = NativeOf(&window);
  if (!n || !n->Client) return;
  ++Presents;
  n->Client->Take(dib, x, y);
}

void QtBackend::MessageBox(Window* owner, const std::string& text, const std::string& caption) {
  auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                              QMessageBox::Ok, Widget(owner));
  box->setWindowModality(Qt::ApplicationModal);
  bool done = false;
  QObject::connect(box, &QDialog::finished, box, [&done]() { done = true; });
  box->show();
  RunModalLoop(done, nullptr);
  box->hide();
  delete box;
}

bool QtBackend::OpenFileDialog(Window* owner, const OpenFileOptions& options, std::string& path) {
  auto* dialog = new OpenDialog(Widget(owner), options);
  dialog->setWindowModality(Qt::ApplicationModal);
  bool done = false;
  QObject::connect(dialog, &QDialog::finished, dialog, [&done]() { done = true; });
  dialog->show();
  RunModalLoop(done, nullptr);
  bool accepted = dialog->result() == QDialog::Accepted && !dialog->ChosenPath().empty();
  if (accepted) path = dialog->ChosenPath();
  dialog->hide();
  delete dialog;
  return accepted;
}

// As Windows measures a dialog's font: the average width of the 52 letters
// A-Z and a-z, rounded, and the character height.
DialogBaseUnits QtBackend::FontBaseUnits(const Font& font) {
  const QFontMetrics metrics(ToQFont(font));
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return DialogBaseUnits{(letters + 26) / 52, metrics.height()};
}

bool QtBackend::ChooseFromList(Window* owner, const std::string& title, const std::string& text,
                               const std::vector<std::string>& items, size_t& chosen) {
  auto* dialog = new QDialog(Widget(owner));
  dialog->setWindowTitle(QString::fromStdString(title));
  dialog->setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(new QLabel(QString::fromStdString(text), dialog));
  auto* list = new QListWidget(dialog);
  list->setObjectName(QStringLiteral("choices"));
  for (const std::string& item : items) list->addItem(QString::fromStdString(item));
  list->setCurrentRow(0);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemActivated, dialog, [dialog](QListWidgetItem*) { dialog->accept(); });
  bool done = false;
  QObject::connect(dialog, &QDialog::finished, dialog, [&done]() { done = true; });
  dialog->show();
  RunModalLoop(done, nullptr);
  const int row = list->currentRow();
  const bool accepted = dialog->result() == QDialog::Accepted && row >= 0;
  if (accepted) chosen = static_cast<size_t>(row);
  dialog->hide();
  delete dialog;
  return accepted;
}

void QtBackend::SetForeground(Window& window) {
  if (QWidget* widget = Widget(&window)) {
    widget->raise();
    widget->activateWindow();
  }
}

}  // namespace platform
