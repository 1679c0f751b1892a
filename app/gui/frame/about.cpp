/*
 * Shows the frameless about box: a picture sized to its artwork, with name, version and maker
 * texts laid over it and an optional close button in the bottom-right corner. A click on the
 * picture or on the texts over it accepts the dialog, as does the close button. A start sound is
 * played once the box is built.
 */
#include "gui/frame/about.h"

#include "gui/frame/window_layout.h"
#include "gui/controls/tool_tip_group.h"
#include "gui/controls/graphic_button.h"
#include "gui/frame/artwork.h"
#include "core/frame/program_paths.h"
#include "core/frame/texts.h"
#include "gui/frame/window_texts.h"
#include "gui/frame/theme.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>

#ifdef VELMORA_HAVE_MEDIA
#include <velmora/media.h>
#endif

namespace velmora {

// Does nothing when start.wav is missing or the build lacks VELMORA_HAVE_MEDIA; otherwise playback
// starts without blocking.
void PlayStartSound() {
  const QString path = ProgramFolder() + QStringLiteral("start.wav");
  if (!QFileInfo(path).isFile()) return;
#ifdef VELMORA_HAVE_MEDIA
  media::PlayAsync(path.toStdString());
#endif
}

AboutDialog::AboutDialog(bool withCloseButton, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutDialog"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  const QPixmap picture = Picture(QStringLiteral("ABOUTSCREEN"));
  // Window geometry follows the artwork's device-independent size, so a high-DPI picture does not
  // enlarge the box.
  const QSize size = picture.deviceIndependentSize().toSize();
  pictureLabel = new QLabel(this);
  pictureLabel->setObjectName(QStringLiteral("picture"));
  pictureLabel->setPixmap(picture);
  pictureLabel->setGeometry(0, 0, size.width(), size.height());
  // The filter lets eventFilter turn a mouse release on the picture into accept.
  pictureLabel->installEventFilter(this);

  auto makeLabel = [this](const char* name, int y, int h) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(24, y, 372, h);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kText.name()));
    // Mouse events pass through to the picture underneath, so clicking a text also closes the box.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
  };
  nameLabel = makeLabel("nameLabel", 132, 22);
  versionLabel = makeLabel("versionLabel", 156, 20);
  makerLabel = makeLabel("makerLabel", 184, 40);
  makerLabel->setWordWrap(true);

  closeButton = new GraphicButton(this);
  closeButton->setObjectName(QStringLiteral("closeButton"));
  const ButtonPictures pictures = ButtonPicturesFor(QStringLiteral("EXIT"));
  closeButton->setNormalPixmap(pictures.normal);
  closeButton->setHoverPixmap(pictures.over);
  closeButton->setPressedPixmap(pictures.pushed);
  closeButton->resize(40, 40);
  // The 40 by 40 button sits 12 pixels in from the picture's right and bottom edges.
  closeButton->move(size.width() - 52, size.height() - 52);
  // When withCloseButton is false the button is hidden but not removed, so the member still points
  // to a live button.
  closeButton->setVisible(withCloseButton);
  connect(closeButton, &GraphicButton::clicked, this, &QDialog::accept);

  // Six extra pixels in each direction, the same border kMargin and kBorderPixels give the other
  // dialogs.
  setFixedSize(size.width() + 6, size.height() + 6);
  PaintBackground(this);
  BlankControlTexts(this);
  setWindowTitle(LoadText(0));
  QFont bold = nameLabel->font();
  bold.setBold(true);
  // The name is shown bold at 1.15 times the label's default size; for example, 9 pt becomes about
  // 10.4 pt.
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  nameLabel->setFont(bold);
  nameLabel->setText(LoadText(0));
  versionLabel->setText(LoadText(0) + LoadText(1214) + u' ' + VersionLabel());
  makerLabel->setText(LoadText(409));
  // The button's own text and tip are cleared; its tip comes from the tooltip group instead.
  closeButton->setText(QString());
  closeButton->setToolTipText(QString());
  tooltips_ = new ToolTipGroup(this, 200, 200, 200);
  tooltips_->addTool(closeButton, LoadText(19));
  CenterForm(this);
  PlayStartSound();
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pictureLabel && event->type() == QEvent::MouseButtonRelease) {
    accept();
    // Returning true consumes the release, so the picture label does not also process it after the
    // dialog is accepted.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void AboutDialog::closeEvent(QCloseEvent* event) {
  // Registered tips are removed before the dialog closes.
  tooltips_->removeAll();
  QDialog::closeEvent(event);
}

}  // namespace velmora
