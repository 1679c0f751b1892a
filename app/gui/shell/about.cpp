/*
 * Shows the about window: a frameless dialog sized to its picture, with the name, version and
 * maker text laid over it and an optional close button. Clicking the picture or the button accepts
 * the dialog, and the text labels let clicks fall through to the picture. Opening the window
 * centres it and plays start.wav from the program folder when that file exists and the build has
 * media support.
 */
#include "gui/shell/about.h"

#include "gui/shell/window_layout.h"
#include "gui/controls/tool_tip_group.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/artwork.h"
#include "core/shell/program_paths.h"
#include "core/shell/texts.h"
#include "gui/shell/window_texts.h"
#include "gui/shell/theme.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>

#ifdef VELMORA_HAVE_MEDIA
#include <velmora/media.h>
#endif

namespace velmora {

// Nothing is played when the file is missing or when the build has no media layer.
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
  const QSize size = picture.deviceIndependentSize().toSize();
  pictureLabel_ = new QLabel(this);
  pictureLabel_->setObjectName(QStringLiteral("picture"));
  pictureLabel_->setPixmap(picture);
  pictureLabel_->setGeometry(0, 0, size.width(), size.height());
  pictureLabel_->installEventFilter(this);

  auto makeLabel = [this](const char* name, int y, int h) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(24, y, 372, h);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kText.name()));
    // Mouse events pass through the labels to the picture beneath, so a click on the text also
    // accepts the dialog.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
  };
  nameLabel_ = makeLabel("nameLabel", 132, 22);
  versionLabel_ = makeLabel("versionLabel", 156, 20);
  makerLabel_ = makeLabel("makerLabel", 184, 40);
  makerLabel_->setWordWrap(true);

  closeButton_ = new GraphicButton(this);
  closeButton_->setObjectName(QStringLiteral("closeButton"));
  const ButtonPictures pictures = ButtonPicturesFor(QStringLiteral("EXIT"));
  closeButton_->setNormalPixmap(pictures.normal);
  closeButton_->setHoverPixmap(pictures.over);
  closeButton_->setPressedPixmap(pictures.pushed);
  closeButton_->resize(40, 40);
  // The button sits 52 pixels in from the right and bottom edges; a 420 x 300 picture puts it at
  // (368, 248).
  closeButton_->move(size.width() - 52, size.height() - 52);
  closeButton_->setVisible(withCloseButton);
  connect(closeButton_, &GraphicButton::clicked, this, &QDialog::accept);

  // The window is the picture plus 6 pixels each way.
  setFixedSize(size.width() + 6, size.height() + 6);
  PaintBackground(this);
  BlankControlTexts(this);
  setWindowTitle(LoadText(0));
  QFont bold = nameLabel_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  nameLabel_->setFont(bold);
  nameLabel_->setText(LoadText(0));
  versionLabel_->setText(LoadText(0) + LoadText(1214) + u' ' + VersionLabel());
  makerLabel_->setText(LoadText(409));
  closeButton_->setText(QString());
  closeButton_->setToolTipText(QString());
  // The close button's tooltip goes through the tooltip group; its own tooltip text is blanked
  // just above.
  tooltips_ = new ToolTipGroup(this, 200, 200, 200);
  tooltips_->addTool(closeButton_, LoadText(19));
  CenterForm(this);
  PlayStartSound();
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pictureLabel_ && event->type() == QEvent::MouseButtonRelease) {
    accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void AboutDialog::closeEvent(QCloseEvent* event) {
  // The tools are removed from the group before the window closes.
  tooltips_->removeAll();
  QDialog::closeEvent(event);
}

}  // namespace velmora
