/*
 * Draws every picture of the program with QPainter at run time instead of loading bitmaps. Picture
 * maps a resource name to one of the private painters, and ButtonPicturesFor,
 * MainBackgroundPicture and ProgramIcon call the same painters directly. Each painter first asks
 * Canvas for a transparent pixmap sized in physical pixels for the resolved ratio, then draws in
 * logical coordinates, so one set of layout numbers serves every ratio. The shared pieces
 * FillBackground, DrawMark and DrawTitle are combined per picture, and button pictures put a
 * DrawIcon symbol on a 40-pixel face whose colours depend on the state.
 */
#include "gui/shell/artwork.h"

#include "core/shell/program_paths.h"
#include "core/shell/texts.h"
#include "gui/shell/theme.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace velmora {
namespace {

// These are references to the theme's colours, so the pictures change with theme.h; kDeep is the
// theme's window colour, the same one PaintBackground fills window margins with.
const QColor& kNavy = theme::kNavy;
const QColor& kDeep = theme::kWindow;
const QColor& kTeal = theme::kAccent;
const QColor& kAmber = theme::kAmber;
const QColor& kMist = theme::kText;

// A positive ratio is used as given. Zero or a negative value falls back to the primary screen's
// ratio, or to 1.0 when Qt reports no primary screen.
qreal Ratio(qreal dpr) {
  if (dpr > 0) return dpr;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1.0;
}

// The physical size is rounded from the logical size times the ratio, e.g. 520 x 300 at 1.5 gives
// 780 x 450. Setting the ratio on the pixmap lets painters keep using logical coordinates, and the
// transparent fill leaves every unpainted pixel see-through.
QPixmap Canvas(int w, int h, qreal dpr) {
  QPixmap pixmap(qRound(w * dpr), qRound(h * dpr));
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// The mark: a stylised sound wave inside a ring, amber on navy.
void DrawMark(QPainter& p, const QRectF& box) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient glow(box.center(), box.width() / 2);
  glow.setColorAt(0, kTeal.lighter(130));
  glow.setColorAt(1, kNavy);
  p.setBrush(glow);
  p.setPen(QPen(kAmber, box.width() * 0.06));
  // The ring is inset by 4% of the width on every side because the 6% pen straddles the outline by
  // 3% each way, so the whole stroke stays inside box.
  p.drawEllipse(box.adjusted(box.width() * 0.04, box.width() * 0.04, -box.width() * 0.04,
                             -box.width() * 0.04));
  QPainterPath wave;
  const int bars = 7;
  const qreal barW = box.width() * 0.07;
  const qreal gap = box.width() * 0.035;
  // For a 120-pixel box the bars are 8.4 wide with 4.2 gaps, so total = 7 x 8.4 + 6 x 4.2 = 84 and
  // x0 = centre - 42, which centres the group.
  const qreal total = bars * barW + (bars - 1) * gap;
  const qreal x0 = box.center().x() - total / 2;
  const qreal heights[bars] = {0.18, 0.34, 0.52, 0.62, 0.48, 0.30, 0.16};
  for (int i = 0; i < bars; ++i) {
    // Heights are fractions of the box height, and each bar is centred vertically on the box; a
    // corner radius of half the bar width gives round ends.
    const qreal h = box.height() * heights[i];
    wave.addRoundedRect(QRectF(x0 + i * (barW + gap), box.center().y() - h / 2, barW, h),
                        barW / 2, barW / 2);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kMist);
  p.drawPath(wave);
  p.restore();
}

void FillBackground(QPainter& p, const QRectF& r, bool withLines) {
  // The diagonal gradient runs from the top-left to the bottom-right corner and passes the theme's
  // window colour at 65% of the way.
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, kNavy);
  g.setColorAt(0.65, kDeep);
  g.setColorAt(1, QColor(0x0f, 0x3a, 0x48));
  p.fillRect(r, g);
  if (!withLines) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Faint wave lines across the lower part.
  for (int k = 0; k < 4; ++k) {
    QPainterPath path;
    // The four lines start at 70%, 76%, 82% and 88% of the height. Line k has 1.5 + 0.4k periods
    // across the width (6.283 is about 2π), a phase shift of k radians, an amplitude of 8 + 3k
    // pixels and a pen alpha of 60 - 10k, so the alpha goes from 60 down to 30.
    const qreal base = r.height() * (0.70 + 0.06 * k);
    path.moveTo(r.left(), base);
    // The path is sampled every 6 logical pixels, so when the width is not a multiple of 6 it
    // stops up to 5 pixels short of the right edge.
    for (int x = 0; x <= r.width(); x += 6)
      path.lineTo(r.left() + x,
                  base + std::sin((x / r.width()) * 6.283 * (1.5 + k * 0.4) + k) * (8 + 3 * k));
    p.setPen(QPen(QColor(kTeal.red(), kTeal.green(), kTeal.blue(), 60 - 10 * k), 1.5));
    p.drawPath(path);
  }
  p.restore();
}

// The bold title goes at the top-left of r. The subtitle is half the size, placed 1.15 title sizes
// lower, and its box is 1.6 times the title's measured width. Only the title is bounded by r; the
// subtitle box ignores r's size.
void DrawTitle(QPainter& p, const QRectF& r, int pixelSize, const QString& subtitle) {
  p.save();
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  font.setBold(true);
  font.setLetterSpacing(QFont::PercentageSpacing, 108);
  p.setFont(font);
  p.setPen(kMist);
  p.drawText(r, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("VELMORA"));
  const int titleWidth = p.fontMetrics().horizontalAdvance(QStringLiteral("VELMORA"));
  font.setBold(false);
  font.setPixelSize(pixelSize / 2);
  p.setFont(font);
  p.setPen(kAmber);
  p.drawText(QRectF(r.left() + 2, r.top() + pixelSize * 1.15, titleWidth * 1.6, pixelSize),
             Qt::AlignLeft | Qt::AlignTop, subtitle);
  p.restore();
}

// Start screen, 520 x 300 logical pixels: a wavy background, a 120-pixel mark on the left, the
// title from x 180, an amber rule at y 168 and a wrapped caption just below it from y 176.
QPixmap StartScreen(qreal dpr) {
  const int w = 520, h = 300;
  QPixmap pixmap = Canvas(w, h, dpr);
  QPainter p(&pixmap);
  FillBackground(p, QRectF(0, 0, w, h), true);
  DrawMark(p, QRectF(36, 70, 120, 120));
  DrawTitle(p, QRectF(180, 86, 320, 120), 46, QStringLiteral("MP3 Encoder"));
  p.setPen(theme::kMutedText);
  QFont small(QStringLiteral("DejaVu Sans"));
  small.setPixelSize(12);
  p.setFont(small);
  p.drawText(QRectF(182, 176, 320, 40), Qt::AlignLeft | Qt::TextWordWrap,
             QStringLiteral("WAV to MP3 - play - tag - search"));
  p.setPen(QPen(kAmber, 2));
  p.drawLine(QPointF(182, 168), QPointF(480, 168));
  return pixmap;
}

QPixmap AboutScreen(qreal dpr) {
  const int w = 420, h = 240;
  QPixmap pixmap = Canvas(w, h, dpr);
  QPainter p(&pixmap);
  FillBackground(p, QRectF(0, 0, w, h), true);
  p.setPen(QPen(kAmber, 2));
  p.setBrush(Qt::NoBrush);
  // With a 2-pixel pen on an outline drawn 1 pixel in, the border covers pixels 0 to 2 and lies
  // wholly inside the canvas.
  p.drawRect(QRectF(1, 1, w - 2, h - 2));
  DrawMark(p, QRectF(24, 28, 88, 88));
  DrawTitle(p, QRectF(128, 34, 280, 100), 38, QStringLiteral("MP3 Encoder"));
  return pixmap;
}

// This has no background fill, so the strip stays transparent around the mark and the title.
QPixmap Logo(qreal dpr) {
  const int w = 240, h = 64;
  QPixmap pixmap = Canvas(w, h, dpr);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  DrawMark(p, QRectF(2, 4, 56, 56));
  DrawTitle(p, QRectF(64, 10, 176, 60), 26, QStringLiteral("MP3 Encoder"));
  return pixmap;
}

// Message-box background, 440 x 200: a plain gradient without wave lines, a 30-pixel dark title
// bar over an amber rule, and a teal frame inset by 0.75 so its 1.5 pen stays inside. A 22-pixel
// mark sits at the left of the bar; MessageDialog starts its title label at x 36, to the right of
// it.
QPixmap MessageBackground(qreal dpr) {
  const int w = 440, h = 200;
  QPixmap pixmap = Canvas(w, h, dpr);
  QPainter p(&pixmap);
  FillBackground(p, QRectF(0, 0, w, h), false);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRectF(0, 0, w, 30), QColor(0x0c, 0x11, 0x20));
  p.setPen(QPen(kAmber, 2));
  p.drawLine(QPointF(0, 30), QPointF(w, 30));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kTeal, 1.5));
  p.drawRect(QRectF(0.75, 0.75, w - 1.5, h - 1.5));
  DrawMark(p, QRectF(8, 4, 22, 22));
  return pixmap;
}

QPixmap MainBackground(QSize size, qreal dpr) {
  const int w = size.width(), h = size.height();
  QPixmap pixmap = Canvas(w, h, dpr);
  QPainter p(&pixmap);
  FillBackground(p, QRectF(0, 0, w, h), true);
  p.setRenderHint(QPainter::Antialiasing);
  // Two pane frames and the control strip; at 800 x 560 the panes are 372 wide.
  const qreal paneWidth = (w - 56) / 2.0;
  p.setPen(QPen(QColor(0x2f, 0x4a, 0x66), 1.5));
  p.setBrush(QColor(0x14, 0x1c, 0x32, 200));
  // The outer margins are 12 pixels and the panes are 32 pixels apart: the left pane ends at w/2 -
  // 16, and the right pane runs from w/2 + 16 to w - 12. The panes run from y 78 to h - 90, 12
  // pixels above the 66-high control strip, which ends 12 pixels above the bottom.
  p.drawRoundedRect(QRectF(12, 78, paneWidth, h - 168), 8, 8);
  p.drawRoundedRect(QRectF(w / 2.0 + 16, 78, paneWidth, h - 168), 8, 8);
  p.drawRoundedRect(QRectF(12, h - 78, w - 24, 66), 8, 8);
  return pixmap;
}

// This is the fixed layout that the name MAIN_BACKGROUND gives.
QPixmap MainBackground(qreal dpr) { return MainBackground(QSize(800, 560), dpr); }

QPixmap SliderTrack(qreal dpr) {
  const int w = 200, h = 18;
  QPixmap pixmap = Canvas(w, h, dpr);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x3b, 0x52, 0x70), 1));
  p.setBrush(QColor(0x0b, 0x10, 0x1e));
  // The groove is 6 pixels high, from y 6 to 12, which centres it in the 18-pixel canvas; 18 is
  // also the knob picture's height.
  p.drawRoundedRect(QRectF(2, 6, w - 4, 6), 3, 3);
  return pixmap;
}

QPixmap SliderKnob(qreal dpr) {
  const int w = 14, h = 18;
  QPixmap pixmap = Canvas(w, h, dpr);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, h);
  // The knob is shaded from a lighter amber at the top to a darker one at the bottom and outlined
  // in the theme's window colour.
  g.setColorAt(0, kAmber.lighter(125));
  g.setColorAt(1, kAmber.darker(130));
  p.setBrush(g);
  p.setPen(QPen(kDeep, 1));
  p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 3, 3);
  return pixmap;
}

// Picture maps NORMAL and UNPRESSED to Normal, OVER and MOVE to Over, and PUSHED and PRESSED to
// Pushed.
enum class Look { Normal, Over, Pushed };

// Every coordinate passed to `at` is a fraction of r's width, used for y as well, so r is expected
// to be square; the pen is 11% of the width with round caps. An icon name that matches no branch
// draws nothing, which leaves a blank button face.
void DrawIcon(QPainter& p, const QString& icon, const QRectF& r, const QColor& ink) {
  p.save();
  const qreal s = r.width();
  QPen pen(ink, s * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * s, r.top() + y * s); };
  // YES and OK share the tick, NO and CANCEL share the cross, and PLAY and PLAYING share the
  // filled triangle.
  if (icon == u"YES" || icon == u"OK") {
    QPainterPath path(at(0.2, 0.52));
    path.lineTo(at(0.42, 0.74));
    path.lineTo(at(0.8, 0.28));
    p.drawPath(path);
  } else if (icon == u"NO" || icon == u"CANCEL" || icon == u"EXIT") {
    if (icon == u"EXIT") {
      // Qt arc angles are in sixteenths of a degree. Starting at 120° and sweeping 300° ends at
      // 60°, which leaves a 60° gap centred on the top; the vertical stroke drawn next goes
      // through that gap.
      p.drawArc(QRectF(at(0.2, 0.22), QSizeF(s * 0.6, s * 0.6)), 120 * 16, 300 * 16);
      p.drawLine(at(0.5, 0.14), at(0.5, 0.5));
    } else {
      p.drawLine(at(0.26, 0.26), at(0.74, 0.74));
      p.drawLine(at(0.74, 0.26), at(0.26, 0.74));
    }
  } else if (icon == u"HELP") {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(qRound(s * 0.78));
    font.setBold(true);
    p.setFont(font);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
  } else if (icon == u"PLAY" || icon == u"PLAYING") {
    QPainterPath path(at(0.32, 0.2));
    path.lineTo(at(0.8, 0.5));
    path.lineTo(at(0.32, 0.8));
    path.closeSubpath();
    p.setBrush(ink);
    p.drawPath(path);
  } else if (icon == u"STOP") {
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(at(0.26, 0.26), QSizeF(s * 0.48, s * 0.48)), s * 0.05, s * 0.05);
  } else if (icon == u"SEARCH") {
    p.drawEllipse(QRectF(at(0.18, 0.18), QSizeF(s * 0.46, s * 0.46)));
    p.drawLine(at(0.58, 0.58), at(0.82, 0.82));
  } else if (icon == u"DELETE") {
    p.drawLine(at(0.2, 0.28), at(0.8, 0.28));
    p.drawLine(at(0.4, 0.2), at(0.6, 0.2));
    QPainterPath bin(at(0.28, 0.32));
    bin.lineTo(at(0.33, 0.82));
    bin.lineTo(at(0.67, 0.82));
    bin.lineTo(at(0.72, 0.32));
    p.drawPath(bin);
  } else if (icon == u"SWITCH") {
    p.drawLine(at(0.18, 0.36), at(0.78, 0.36));
    p.drawLine(at(0.62, 0.2), at(0.78, 0.36));
    p.drawLine(at(0.82, 0.64), at(0.22, 0.64));
    p.drawLine(at(0.38, 0.8), at(0.22, 0.64));
  } else if (icon == u"QUALITY") {
    for (int i = 0; i < 3; ++i) {
      const qreal x = 0.25 + i * 0.25;
      p.drawLine(at(x, 0.18), at(x, 0.82));
      // The three knobs sit at different heights: the left one at 0.62, the middle one at 0.34 and
      // the right one at 0.5 of the size. The brush is set only for each dot, so the vertical
      // lines stay unfilled.
      const qreal y = i == 1 ? 0.34 : (i == 0 ? 0.62 : 0.5);
      p.setBrush(ink);
      p.drawEllipse(at(x, y), s * 0.07, s * 0.07);
      p.setBrush(Qt::NoBrush);
    }
  } else if (icon == u"CONVERT") {
    p.drawLine(at(0.16, 0.5), at(0.7, 0.5));
    p.drawLine(at(0.52, 0.3), at(0.74, 0.5));
    p.drawLine(at(0.52, 0.7), at(0.74, 0.5));
    p.drawLine(at(0.84, 0.22), at(0.84, 0.78));
  } else if (icon == u"PROPERTIES") {
    p.drawEllipse(QRectF(at(0.14, 0.14), QSizeF(s * 0.72, s * 0.72)));
    p.drawLine(at(0.5, 0.44), at(0.5, 0.7));
    p.setBrush(ink);
    p.drawEllipse(at(0.5, 0.31), s * 0.04, s * 0.04);
  } else if (icon == u"TAG") {
    QPainterPath tag(at(0.2, 0.2));
    tag.lineTo(at(0.52, 0.2));
    tag.lineTo(at(0.84, 0.52));
    tag.lineTo(at(0.52, 0.84));
    tag.lineTo(at(0.2, 0.52));
    tag.closeSubpath();
    p.drawPath(tag);
    p.setBrush(ink);
    p.drawEllipse(at(0.36, 0.36), s * 0.05, s * 0.05);
  }
  p.restore();
}

QPixmap Button(const QString& icon, Look look, qreal dpr) {
  const int size = 40;
  QPixmap pixmap = Canvas(size, size, dpr);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face(1.5, 1.5, size - 3, size - 3);
  QLinearGradient g(face.topLeft(), face.bottomLeft());
  // Over uses its own lighter pair of colours. Pushed swaps the normal top and bottom colours,
  // which turns the gradient upside down. Only Normal keeps the plain outline; the other two looks
  // get an amber one.
  QColor top = look == Look::Over ? QColor(0x2c, 0x6f, 0x8c) : QColor(0x26, 0x36, 0x58);
  QColor bottom = look == Look::Over ? QColor(0x1a, 0x4a, 0x60) : QColor(0x15, 0x1d, 0x33);
  if (look == Look::Pushed) std::swap(top, bottom);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setBrush(g);
  p.setPen(QPen(look == Look::Normal ? QColor(0x47, 0x5f, 0x80) : kAmber, 1.5));
  p.drawRoundedRect(face, 8, 8);
  const QColor ink = look == Look::Pushed ? kAmber : kMist;
  // The icon box is 40 - 22 = 18 pixels. When pushed, the icon is drawn in amber and shifted half
  // a pixel right and down.
  const qreal inset = look == Look::Pushed ? 11.5 : 11;
  DrawIcon(p, icon, QRectF(inset, inset, size - 22, size - 22), ink);
  return pixmap;
}

}  // namespace

// This sets the palette's Window colour and turns on auto-fill, so any part of the widget not
// covered by its picture labels shows the theme's window colour.
void PaintBackground(QWidget* w) {
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, theme::kWindow);
  w->setPalette(palette);
  w->setAutoFillBackground(true);
}

// The ratio is resolved here, before the private painter runs, so 0 means the primary screen's
// ratio.
QPixmap MainBackgroundPicture(QSize size, qreal dpr) { return MainBackground(size, Ratio(dpr)); }

// Fixed names are matched first. Any other name starting with BUTTON_ is split at its last
// underscore into an icon and a state, e.g. BUTTON_YES_OVER gives icon YES and state OVER. Because
// the split uses the last underscore, an underscore inside the icon part stays part of the icon
// name.
QPixmap Picture(const QString& name, qreal dpr) {
  const qreal ratio = Ratio(dpr);
  if (name == u"STARTSCREEN") return StartScreen(ratio);
  if (name == u"ABOUTSCREEN") return AboutScreen(ratio);
  if (name == u"LOGO_MAINSCREEN") return Logo(ratio);
  if (name == u"MBOX_BACKGROUND") return MessageBackground(ratio);
  if (name == u"MAIN_BACKGROUND") return MainBackground(ratio);
  if (name == u"SLIDER_TRACK") return SliderTrack(ratio);
  if (name == u"SLIDER_KNOB") return SliderKnob(ratio);
  if (name == u"FRM_DECODER_BUTTON_PLAY_PRESSED") return Button(QStringLiteral("PLAY"), Look::Pushed, ratio);
  if (name == u"FRM_DECODER_BUTTON_PLAY_UNPRESSED") return Button(QStringLiteral("PLAY"), Look::Normal, ratio);
  if (name == u"FRM_DECODER_BUTTON_PLAY_MOVE") return Button(QStringLiteral("PLAY"), Look::Over, ratio);
  if (name.startsWith(u"BUTTON_")) {
    const QString rest = name.mid(7);
    const qsizetype cut = rest.lastIndexOf(u'_');
    // A cut of -1 (no underscore) or 0 (empty icon, as in BUTTON__OVER) gives a null pixmap. An
    // unknown state also falls through to the null pixmap, while an unknown icon gives a blank
    // button face.
    if (cut <= 0) return QPixmap();
    const QString icon = rest.left(cut);
    const QString state = rest.mid(cut + 1);
    if (state == u"NORMAL") return Button(icon, Look::Normal, ratio);
    if (state == u"OVER") return Button(icon, Look::Over, ratio);
    if (state == u"PUSHED") return Button(icon, Look::Pushed, ratio);
  }
  return QPixmap();
}

ButtonPictures ButtonPicturesFor(const QString& icon, qreal dpr) {
  const qreal ratio = Ratio(dpr);
  // All three states are painted with one resolved ratio, so they match each other.
  return {Button(icon, Look::Normal, ratio), Button(icon, Look::Over, ratio),
          Button(icon, Look::Pushed, ratio)};
}

QPixmap ProgramIcon(int size, qreal dpr) {
  const qreal ratio = Ratio(dpr);
  QPixmap pixmap = Canvas(size, size, ratio);
  QPainter p(&pixmap);
  // The mark fills the whole size x size square on a transparent canvas, with no background.
  DrawMark(p, QRectF(0, 0, size, size));
  return pixmap;
}

}  // namespace velmora
