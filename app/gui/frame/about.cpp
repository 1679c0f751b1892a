#include "gui/frame/about.h"

#include "gui/frame/window_layout.h"
#include "gui/controls/ctooltip.h"
#include "gui/controls/graphic_button.h"
#include "gui/frame/artwork.h"
#include "core/frame/program_paths.h"
#include "core/frame/texts.h"
#include "gui/frame/window_texts.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>

#ifdef VELMORA_HAVE_MEDIA
#include <velmora/media.h>
#endif

namespace velmora {

void PlayStartSound() {
  const QString path = ProgramFolder() + QStringLiteral("start.wav");
  if (!QFileInfo(path).isFile()) return;
#ifdef VELMORA_HAVE_MEDIA
  media::PlayAsync(path.toStdString());
#endif
}

frmAbout::frmAbout(bool withCloseButton, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  const QPixmap picture = Picture(QStringLiteral("ABOUTSCREEN"));
  const QSize size = picture.deviceIndependentSize().toSize();
  picBack = new QLabel(this);
  picBack->setObjectName(QStringLiteral("picBack"));
  picBack->setPixmap(picture);
  picBack->setGeometry(0, 0, size.width(), size.height());
  picBack->installEventFilter(this);

  auto makeLabel = [this](const char* name, int y, int h) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(24, y, 372, h);
    label->setStyleSheet(QStringLiteral("color: #e8eef5;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
  };
  lblName = makeLabel("lblName", 132, 22);
  lblVersion = makeLabel("lblVersion", 156, 20);
  lblMaker = makeLabel("lblMaker", 184, 40);
  lblMaker->setWordWrap(true);

  btnClose = new GraphicButton(this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  const ButtonPictures pictures = ButtonPicturesFor(QStringLiteral("EXIT"));
  btnClose->setBmpNormal(pictures.normal);
  btnClose->setBmpOver(pictures.over);
  btnClose->setBmpPushed(pictures.pushed);
  btnClose->resize(40, 40);
  btnClose->move(size.width() - 52, size.height() - 52);
  btnClose->setVisible(withCloseButton);
  connect(btnClose, &GraphicButton::Click, this, &QDialog::accept);

  setFixedSize(size.width() + 6, size.height() + 6);
  PaintBackground(this);
  BlankControlTexts(this);
  setWindowTitle(LoadText(0));
  QFont bold = lblName->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  lblName->setFont(bold);
  lblName->setText(LoadText(0));
  lblVersion->setText(LoadText(0) + LoadText(1214) + u' ' + VersionLabel());
  lblMaker->setText(LoadText(409));
  btnClose->setText(QString());
  btnClose->setToolTipText(QString());
  tooltips_ = new cTooltip(this);
  tooltips_->Create(this);
  tooltips_->DelayTime(cTooltip::kInitial, 200);
  tooltips_->DelayTime(cTooltip::kReshow, 200);
  tooltips_->MaxTipWidth(200);
  tooltips_->AddTool(btnClose, LoadText(19));
  CenterForm(this);
  PlayStartSound();
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picBack && event->type() == QEvent::MouseButtonRelease) {
    accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void frmAbout::closeEvent(QCloseEvent* event) {
  tooltips_->RemoveAll();
  QDialog::closeEvent(event);
}

}  // namespace velmora
