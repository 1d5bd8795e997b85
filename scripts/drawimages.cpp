// Draws the program's compiled-in pictures into a folder, and optionally the
// icon that the desktop's menus show, at every size installed:
//     drawimages IMAGES_FOLDER [ICONS_FOLDER]
// The PNGs it writes are committed under resources/images/ and resources/icons/
// (ICONS_FOLDER/<size>x<size>/quorvix.png).

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>
#include <iterator>

namespace {

// Colours shared by several pictures, so that for instance the ticks, the green arrows and the
// select-all word are all the same green.
const QColor sheetGreen(86, 170, 66);
const QColor sheetGreenDark(42, 110, 36);
const QColor tickGreen(40, 160, 40);
const QColor folderYellow(246, 200, 60);
const QColor folderYellowDark(196, 140, 20);
const QColor arrowGrey(120, 120, 120);
const QColor lineGrey(150, 150, 150);
const QColor crossRed(210, 40, 40);
const QColor textGrey(150, 150, 150);

QFont font(qreal pixelSize, int weight = QFont::Bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(QFont::Weight(weight));
    return f;
}

// A sheet of paper with its top right corner folded.
void drawSheet(QPainter& p, const QRectF& r)
{
    // The fold is about a third of the width: 6.4 px on the 20-wide sheet of file.png, so the
    // corner triangle is 6.4 px on each side.
    const qreal fold = r.width() * 0.32;
    QPainterPath body;
    body.moveTo(r.left(), r.top());
    body.lineTo(r.right() - fold, r.top());
    body.lineTo(r.right(), r.top() + fold);
    body.lineTo(r.right(), r.bottom());
    body.lineTo(r.left(), r.bottom());
    body.closeSubpath();
    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, sheetGreen.lighter(125));
    fill.setColorAt(1, sheetGreen);
    // The edge width scales with the sheet but never drops below one pixel, as on the 7-wide
    // sheets of viewlist.png, where 7 / 18 would be 0.39.
    p.setPen(QPen(sheetGreenDark, qMax<qreal>(1, r.width() / 18), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(body);
    // The corner is drawn after the body, so it lies over the body's diagonal edge in a lighter
    // green.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    corner.closeSubpath();
    p.setBrush(sheetGreen.lighter(160));
    p.drawPath(corner);
}

// A folder seen from the front; open shows its front flap tilted down.
void drawFolder(QPainter& p, const QRectF& r, bool open = false)
{
    const qreal w = r.width(), h = r.height();
    // One pen serves the back, the flap and the closed front; it is kept in edge so it can be set
    // again after the sheet's thin grey outline.
    const QPen edge(folderYellowDark, qMax<qreal>(1, w / 22), Qt::SolidLine, Qt::RoundCap,
                    Qt::RoundJoin);
    p.setPen(edge);
    QPainterPath back;
    // The back has a tab at its upper left: flat at 12% of the height up to 38% of the width, then
    // sloping down to the 25% line.
    back.moveTo(r.left(), r.top() + h * 0.12);
    back.lineTo(r.left() + w * 0.38, r.top() + h * 0.12);
    back.lineTo(r.left() + w * 0.48, r.top() + h * 0.25);
    back.lineTo(r.right(), r.top() + h * 0.25);
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.setBrush(folderYellow.darker(112));
    p.drawPath(back);
    if (open) {
        // A sheet sticks out of the open folder.
        p.setBrush(Qt::white);
        p.setPen(QPen(lineGrey, qMax<qreal>(1, w / 28)));
        p.drawRect(QRectF(r.left() + w * 0.14, r.top() + h * 0.3, w * 0.7, h * 0.4));
        p.setPen(edge);
        // The flap is drawn after the sheet, so it covers the sheet's lower half; its top reaches
        // 2% of the width past the right edge and its bottom is narrower, so it looks tilted.
        QPainterPath flap;
        flap.moveTo(r.left() + w * 0.2, r.top() + h * 0.5);
        flap.lineTo(r.right() + w * 0.02, r.top() + h * 0.5);
        flap.lineTo(r.right() - w * 0.18, r.bottom());
        flap.lineTo(r.left(), r.bottom());
        flap.closeSubpath();
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, folderYellow.lighter(125));
        fill.setColorAt(1, folderYellow);
        p.setBrush(fill);
        p.drawPath(flap);
    } else {
        // Closed, the front covers the lower 64% of the back, leaving the tab and a strip of the
        // back visible above it.
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, folderYellow.lighter(125));
        fill.setColorAt(1, folderYellow);
        p.setBrush(fill);
        p.drawRect(QRectF(r.left(), r.top() + h * 0.36, w, h * 0.64));
    }
}

// A block arrow pointing right, turned by `degrees` (90 points down).
void drawArrow(QPainter& p, const QRectF& r, qreal degrees, const QColor& color)
{
    // Saving and restoring the painter keeps the translation and rotation out of the caller's
    // later drawing.
    p.save();
    p.translate(r.center());
    p.rotate(degrees);
    // s is half the shorter side, so the arrow spans -s to s along its axis and stays inside the
    // square however it is turned: 13 for the 26-wide up and down arrows.
    const qreal s = qMin(r.width(), r.height()) / 2;
    QPainterPath arrow;
    // The shaft is 0.64 s thick and the head 1.7 s wide, with the head's base just right of the
    // centre.
    arrow.moveTo(-s, -s * 0.32);
    arrow.lineTo(s * 0.05, -s * 0.32);
    arrow.lineTo(s * 0.05, -s * 0.85);
    arrow.lineTo(s, 0);
    arrow.lineTo(s * 0.05, s * 0.85);
    arrow.lineTo(s * 0.05, s * 0.32);
    arrow.lineTo(-s, s * 0.32);
    arrow.closeSubpath();
    // The gradient is set in the turned frame, so the light side turns with the arrow.
    QLinearGradient fill(0, -s, 0, s);
    fill.setColorAt(0, color.lighter(135));
    fill.setColorAt(1, color.darker(110));
    p.setPen(QPen(color.darker(150), qMax<qreal>(1, s / 12), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(arrow);
    p.restore();
}

void drawTick(QPainter& p, const QRectF& r, const QColor& color = tickGreen)
{
    QPainterPath tick;
    // Three points: from 8% in and just below the middle, down to the low point at 38% across,
    // then up to 92% across near the top.
    tick.moveTo(r.left() + r.width() * 0.08, r.top() + r.height() * 0.55);
    tick.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.88);
    tick.lineTo(r.left() + r.width() * 0.92, r.top() + r.height() * 0.12);
    p.setBrush(Qt::NoBrush);
    // The stroke is a fifth of the box's width: 4.8 px for the 24-wide tick of select.png.
    p.setPen(QPen(color, r.width() * 0.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
}

void drawCross(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(crossRed, r.width() * 0.2, Qt::SolidLine, Qt::RoundCap));
    // The 12% inset keeps the round caps inside r: in a 24-wide box the inset is 2.88 px, more
    // than the pen's half width of 2.4.
    const QRectF in = r.adjusted(r.width() * 0.12, r.height() * 0.12, -r.width() * 0.12,
                                 -r.height() * 0.12);
    p.drawLine(in.topLeft(), in.bottomRight());
    p.drawLine(in.topRight(), in.bottomLeft());
}

void drawWord(QPainter& p, const QRectF& r, const QString& word, const QColor& color,
              qreal pixelSize)
{
    p.setFont(font(pixelSize));
    p.setPen(color);
    // AlignCenter centres the word in r both ways, so callers give a band of the picture rather
    // than a baseline.
    p.drawText(r, Qt::AlignCenter, word);
}

// A small landscape photo in a frame.
void drawPicture(QPainter& p, const QRectF& r)
{
    // The frame is a ninth of the width but at least 1.5 px: the 12-wide cells of
    // viewthumbnails.png get 1.5, since 12 / 9 is only 1.33.
    const qreal frame = qMax<qreal>(1.5, r.width() / 9);
    p.setPen(QPen(QColor(90, 60, 30), 1));
    p.setBrush(QColor(160, 110, 60));
    p.drawRect(r);
    const QRectF in = r.adjusted(frame, frame, -frame, -frame);
    QLinearGradient sky(in.topLeft(), in.bottomLeft());
    sky.setColorAt(0, QColor(90, 150, 230));
    sky.setColorAt(1, QColor(190, 220, 250));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(in);
    p.save();
    // Clipping to the inner rectangle keeps the sun and hills off the frame; the restore below
    // drops the clip again.
    p.setClipRect(in);
    p.setBrush(QColor(250, 210, 40));
    const qreal sun = in.width() * 0.22;
    // The sun's diameter is 22% of the inner width, centred 72% across and 30% down.
    p.drawEllipse(QPointF(in.left() + in.width() * 0.72, in.top() + in.height() * 0.3), sun / 2,
                  sun / 2);
    QPainterPath hills;
    hills.moveTo(in.left(), in.bottom());
    hills.lineTo(in.left(), in.top() + in.height() * 0.7);
    hills.lineTo(in.left() + in.width() * 0.35, in.top() + in.height() * 0.4);
    hills.lineTo(in.left() + in.width() * 0.6, in.top() + in.height() * 0.68);
    hills.lineTo(in.left() + in.width() * 0.78, in.top() + in.height() * 0.55);
    hills.lineTo(in.right(), in.top() + in.height() * 0.75);
    hills.lineTo(in.right(), in.bottom());
    hills.closeSubpath();
    p.setBrush(QColor(60, 140, 50));
    p.drawPath(hills);
    p.restore();
}

void drawCheckBox(QPainter& p, bool on)
{
    // Fixed coordinates for the 32 by 32 pictures: an 18-pixel box centred across the top, with
    // the label in the 13 rows below it.
    const QRectF box(7, 1, 18, 18);
    p.setPen(QPen(QColor(70, 70, 70), 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 2, 2);
    if (on)
        drawTick(p, box.adjusted(3, 3, -3, -3));
    drawWord(p, QRectF(0, 19, 32, 13), on ? QStringLiteral("on") : QStringLiteral("off"),
             QColor(50, 50, 50), 10);
}

// The radio button of the three view-mode pictures, at the left edge.
void drawRadio(QPainter& p, bool set)
{
    // At x 9 and y 32, the middle of the left edge of the 64-high view pictures, whose drawings
    // start at x 21.
    const QPointF centre(9, 32);
    p.setPen(QPen(QColor(80, 80, 80), 1.5));
    // The gradient's centre is moved up and left, so the button looks lit from the top left.
    QRadialGradient fill(centre - QPointF(2, 2), 8);
    fill.setColorAt(0, Qt::white);
    fill.setColorAt(1, QColor(220, 220, 220));
    p.setBrush(fill);
    p.drawEllipse(centre, 7, 7);
    if (set) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 30));
        p.drawEllipse(centre, 3.5, 3.5);
    }
}

void drawViewList(QPainter& p)
{
    for (int i = 0; i < 5; ++i) {
        // Five rows 10 px apart, from y 8 to 48; the first two are folders and the rest are files,
        // each followed by a grey line.
        const qreal y = 8 + i * 10;
        const QRectF icon(21, y, 9, 8);
        if (i < 2)
            drawFolder(p, icon);
        else
            drawSheet(p, QRectF(22, y, 7, 9));
        p.setPen(QPen(QColor(110, 110, 110), 1.5));
        p.drawLine(QPointF(34, y + 4.5), QPointF(60, y + 4.5));
    }
}

void drawViewThumbnails(QPainter& p)
{
    // Three cells across at y 12 and two at y 37, 14 px apart; the first two hold folders and the
    // rest photos.
    const QRectF cells[] = {{21, 12, 12, 11}, {35, 12, 12, 11}, {49, 12, 12, 11},
                            {21, 37, 12, 11}, {35, 37, 12, 11}};
    drawFolder(p, cells[0]);
    drawFolder(p, cells[1]);
    for (int i = 2; i < 5; ++i)
        drawPicture(p, cells[i]);
}

void drawViewLargeThumbnails(QPainter& p)
{
    // A 2 by 2 grid of 19 by 21 cells: one folder and three photos.
    drawFolder(p, QRectF(21, 8, 19, 21));
    drawPicture(p, QRectF(43, 8, 19, 21));
    drawPicture(p, QRectF(21, 35, 19, 21));
    drawPicture(p, QRectF(43, 35, 19, 21));
}

// Grey capitals on white, one line per entry.
void drawNotice(QPainter& p, const QSize& size, const QStringList& lines)
{
    // The whole size is filled white, so no transparency shows even though the picture is drawn on
    // an image with alpha.
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.setFont(font(30));
    p.setPen(textGrey);
    const qreal lineHeight = 44;
    // The block of lines is centred vertically: two 44-pixel lines in a 218-high picture start at
    // (218 - 88) / 2 = 65.
    const qreal top = (size.height() - lineHeight * lines.size()) / 2;
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QRectF(0, top + i * lineHeight, size.width(), lineHeight), Qt::AlignCenter,
                   lines[i]);
}

const QColor titleBlue(24, 58, 110);
const QColor titleBlueDark(8, 22, 48);
const QColor titleGold(250, 214, 90);

// One photo of the title picture: a white card with its shadow, centred on
// `centre`, `photo` high and turned by `degrees`.
void drawTitlePhoto(QPainter& p, const QPointF& centre, qreal photo, qreal degrees)
{
    p.save();
    p.translate(centre);
    p.rotate(degrees);
    // The card is 1.2 times as wide as it is high and centred on the origin, so the rotation turns
    // it about its own centre.
    const QRectF card(-photo * 0.6, -photo / 2, photo * 1.2, photo);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    // The shadow goes first, 5% of the card's height down and right in the turned frame, so the
    // white card covers all of it but an edge.
    p.drawRect(card.translated(photo * 0.05, photo * 0.05));
    p.setBrush(Qt::white);
    p.drawRect(card);
    // The photo sits inside a white border of 6% of the card's height.
    drawPicture(p, card.adjusted(photo * 0.06, photo * 0.06, -photo * 0.06, -photo * 0.06));
    p.restore();
}

// Gold text with a soft shadow, as the name stands on the title picture.
void drawTitleText(QPainter& p, const QRectF& box, const QString& text, qreal pixelSize,
                   qreal shadow)
{
    QFont title = font(pixelSize);
    title.setLetterSpacing(QFont::PercentageSpacing, 104);
    p.setFont(title);
    // A translucent black shadow goes first, then the gold text over it; with a shadow of 0 the
    // gold covers the shadow wholly.
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(box.translated(shadow, shadow), Qt::AlignCenter, text);
    p.setPen(titleGold);
    p.drawText(box, Qt::AlignCenter, text);
}

// The product's title picture: a row of photos behind the name.
void drawTitle(QPainter& p, const QSize& size)
{
    const qreal w = size.width(), h = size.height();
    QLinearGradient back(0, 0, 0, h);
    back.setColorAt(0, titleBlue);
    back.setColorAt(1, titleBlueDark);
    p.fillRect(QRectF(0, 0, w, h), back);

    // Both sides limit the photo's height: the 706 by 306 splash gives min(91.8, 91.78) = 91.78,
    // and the 498 by 328 window picture gives min(98.4, 64.74) = 64.74.
    const qreal photo = qMin(h * 0.3, w * 0.13);
    // Five photos at 14%, 32%, 50%, 68% and 86% of the width, fanned from -12 to 12 degrees in
    // 6-degree steps.
    for (int i = 0; i < 5; ++i)
        drawTitlePhoto(p, QPointF(w * (0.14 + i * 0.18), h * 0.27), photo, -12 + i * 6);

    // The name fills the band from 46% to 80% of the height, in a pixel size of 30% of the height.
    drawTitleText(p, QRectF(0, h * 0.46, w, h * 0.34), QStringLiteral("Quorvix"), h * 0.3,
                  h * 0.012);

    p.setFont(font(h * 0.065, QFont::Normal));
    p.setPen(QColor(200, 215, 235));
    p.drawText(QRectF(0, h * 0.8, w, h * 0.12), Qt::AlignCenter,
               QStringLiteral("organising your picture files"));
}

// A yellow road-works sign: a digging worker on yellow, framed in black.
void drawRoadWorks(QPainter& p)
{
    // The yellow fills the whole 33 by 33 picture, which is why its entry is stored opaque.
    p.fillRect(QRect(0, 0, 33, 33), QColor(250, 204, 20));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, 31, 31));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The figure is a head circle, then strokes for the body, the legs, the arms and the spade,
    // and last a heap of earth.
    p.drawEllipse(QPointF(13, 8), 2.6, 2.6);
    p.setPen(QPen(Qt::black, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(13, 11), QPointF(15, 19));   // body
    p.drawLine(QPointF(15, 19), QPointF(11, 27));   // back leg
    p.drawLine(QPointF(15, 19), QPointF(18, 27));   // front leg
    p.drawLine(QPointF(13.5, 13), QPointF(20, 16)); // arms
    p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 12), QPointF(24, 24));   // spade
    p.setPen(Qt::NoPen);
    QPainterPath heap;
    heap.moveTo(21, 28);
    heap.quadTo(26, 20, 30, 28);
    heap.closeSubpath();
    p.drawPath(heap);
}

// The application icon of the desktop's menus: the title picture's motif on a
// rounded square, three photos above the name's initial. The smallest sizes
// keep one photo, which stays readable at a few pixels.
void drawIcon(QPainter& p, int size)
{
    const qreal s = size;
    // The tile leaves a 4% margin all round, with corners rounded by 16% of the size.
    const QRectF tile(s * 0.04, s * 0.04, s * 0.92, s * 0.92);
    QLinearGradient back(0, tile.top(), 0, tile.bottom());
    back.setColorAt(0, titleBlue);
    back.setColorAt(1, titleBlueDark);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(tile, s * 0.16, s * 0.16);

    // Sizes 16, 22 and 24 take this path: one larger photo and the initial with no shadow.
    if (size < 32) {
        drawTitlePhoto(p, QPointF(s * 0.5, s * 0.38), s * 0.42, -8);
        drawTitleText(p, QRectF(0, s * 0.54, s, s * 0.42), QStringLiteral("Q"), s * 0.44, 0);
        return;
    }
    const qreal photo = s * 0.27;
    // The middle photo is drawn last and set higher, so it lies over the two turned ones.
    drawTitlePhoto(p, QPointF(s * 0.27, s * 0.33), photo, -12);
    drawTitlePhoto(p, QPointF(s * 0.73, s * 0.33), photo, 12);
    drawTitlePhoto(p, QPointF(s * 0.5, s * 0.28), photo, 0);
    drawTitleText(p, QRectF(0, s * 0.46, s, s * 0.46), QStringLiteral("Q"), s * 0.46, s * 0.016);
}

// Sizes of the icon theme's application icons.
const int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// One output picture: its file name, its size in pixels, whether it is stored without alpha, and
// what paints it.
struct Picture
{
    const char* name;
    int width;
    int height;
    bool opaque;
    std::function<void(QPainter&)> draw;
};

bool draw(const QString& path, const QSize& size, bool opaque,
          const std::function<void(QPainter&)>& paint)
{
    // Opaque pictures use a format without alpha and start white; the rest start transparent, so
    // only what is painted shows.
    QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    image.fill(opaque ? Qt::white : Qt::transparent);
    {
        // The painter lives in its own block, so painting has ended before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paint(painter);
    }
    // A failure is reported on standard error, and each caller in main stops at the first one.
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // This is set before the application object is built, so the tool draws with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Exit status 2 means a wrong argument count; 1 means a folder or file that could not be
    // written.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: drawimages IMAGES_FOLDER [ICONS_FOLDER]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the images folder itself with any missing parents, and succeeds when it
    // already exists.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    // Only the splash, window icon and road-works pictures are opaque, since each is painted edge
    // to edge.
    const QList<Picture> pictures = {
        {"back.png", 64, 64, false, [](QPainter& p) { drawArrow(p, QRectF(4, 4, 56, 56), 180, tickGreen); }},
        {"checkedfalse.png", 32, 32, false, [](QPainter& p) { drawCheckBox(p, false); }},
        {"checkedtrue.png", 32, 32, false, [](QPainter& p) { drawCheckBox(p, true); }},
        {"copyfiles.png", 32, 32, false, [](QPainter& p) {
             // The second sheet is drawn later, lower and further right, so it covers part of the
             // first.
             drawSheet(p, QRectF(3, 2, 17, 22));
             drawSheet(p, QRectF(12, 8, 17, 22));
         }},
        {"down.png", 32, 32, false, [](QPainter& p) { drawArrow(p, QRectF(3, 3, 26, 26), 90, arrowGrey); }},
        {"file.png", 32, 32, false, [](QPainter& p) { drawSheet(p, QRectF(6, 2, 20, 27)); }},
        {"folder.png", 32, 32, false, [](QPainter& p) { drawFolder(p, QRectF(2, 4, 28, 24)); }},
        {"line.png", 32, 32, false, [](QPainter& p) { p.fillRect(QRect(0, 15, 32, 2), lineGrey); }},
        {"newname.png", 64, 64, false, [](QPainter& p) {
             // Two white words on the green sheet, each centred in its own 16-pixel band.
             drawSheet(p, QRectF(8, 3, 46, 58));
             drawWord(p, QRectF(8, 20, 46, 16), QStringLiteral("new"), Qt::white, 14);
             drawWord(p, QRectF(8, 36, 46, 16), QStringLiteral("name"), Qt::white, 14);
         }},
        {"next.png", 64, 64, false, [](QPainter& p) { drawArrow(p, QRectF(4, 4, 56, 56), 0, tickGreen); }},
        {"nothumbnail.png", 400, 218, false, [](QPainter& p) {
             drawNotice(p, QSize(400, 218), {QStringLiteral("NO IMAGE"), QStringLiteral("AVAILABLE")});
         }},
        {"openfolder.png", 32, 32, false, [](QPainter& p) { drawFolder(p, QRectF(2, 4, 27, 24), true); }},
        {"preview.png", 32, 32, false, [](QPainter& p) { drawPicture(p, QRectF(2, 5, 28, 22)); }},
        {"select.png", 32, 32, false, [](QPainter& p) { drawTick(p, QRectF(4, 4, 24, 24)); }},
        {"selectall.png", 32, 32, false, [](QPainter& p) {
             // The same layout as the check boxes: the symbol in the top 18-pixel square and the
             // word below it.
             drawTick(p, QRectF(7, 1, 18, 18));
             drawWord(p, QRectF(0, 19, 32, 13), QStringLiteral("all"), tickGreen.darker(130), 11);
         }},
        {"selectlarge.png", 32, 32, false, [](QPainter& p) { drawTick(p, QRectF(9, 9, 14, 14)); }},
        {"splash.png", 706, 306, true, [](QPainter& p) { drawTitle(p, QSize(706, 306)); }},
        {"startpreview.png", 400, 218, false, [](QPainter& p) {
             drawNotice(p, QSize(400, 218),
                        {QStringLiteral("CLICK ON A FILE"), QStringLiteral("TO SEE IT HERE")});
         }},
        {"thumbnail.png", 32, 32, false, [](QPainter& p) { p.fillRect(QRect(2, 2, 28, 28), QColor(190, 190, 190)); }},
        {"underconstruction.png", 33, 33, true, [](QPainter& p) { drawRoadWorks(p); }},
        {"underscore.png", 32, 32, false, [](QPainter& p) { p.fillRect(QRect(0, 29, 32, 3), lineGrey); }},
        {"unselect.png", 32, 32, false, [](QPainter& p) { drawCross(p, QRectF(4, 4, 24, 24)); }},
        {"unselectall.png", 32, 32, false, [](QPainter& p) {
             drawCross(p, QRectF(7, 1, 18, 18));
             drawWord(p, QRectF(0, 19, 32, 13), QStringLiteral("all"), crossRed.darker(120), 11);
         }},
        {"up.png", 32, 32, false, [](QPainter& p) { drawArrow(p, QRectF(3, 3, 26, 26), -90, arrowGrey); }},
        {"upperfolder.png", 32, 32, false, [](QPainter& p) {
             // The arrow is drawn after the folder and overlaps its top right corner, pointing up.
             drawFolder(p, QRectF(1, 8, 26, 22));
             drawArrow(p, QRectF(14, 0, 18, 18), -90, tickGreen);
         }},
        {"viewlargethumbnails.png", 64, 64, false, [](QPainter& p) { drawRadio(p, false); drawViewLargeThumbnails(p); }},
        {"viewlargethumbnailson.png", 64, 64, false, [](QPainter& p) { drawRadio(p, true); drawViewLargeThumbnails(p); }},
        {"viewlist.png", 64, 64, false, [](QPainter& p) { drawRadio(p, false); drawViewList(p); }},
        {"viewliston.png", 64, 64, false, [](QPainter& p) { drawRadio(p, true); drawViewList(p); }},
        {"viewthumbnails.png", 64, 64, false, [](QPainter& p) { drawRadio(p, false); drawViewThumbnails(p); }},
        {"viewthumbnailson.png", 64, 64, false, [](QPainter& p) { drawRadio(p, true); drawViewThumbnails(p); }},
        {"windowicon.png", 498, 328, true, [](QPainter& p) { drawTitle(p, QSize(498, 328)); }},
    };

    // Stops at the first picture that cannot be written; pictures already written stay on disk.
    for (const Picture& picture : pictures) {
        if (!draw(out.filePath(QString::fromLatin1(picture.name)), QSize(picture.width, picture.height),
                  picture.opaque, picture.draw))
            return 1;
    }
    std::printf("%d pictures written to %s\n", int(pictures.size()), argv[1]);

    if (argc == 3) {
        const QDir icons(QString::fromLocal8Bit(argv[2]));
        // One folder per size, named like 16x16, each holding quorvix.png.
        for (const int size : iconSizes) {
            const QString folder = QStringLiteral("%1x%1").arg(size);
            if (!icons.mkpath(folder)) {
                std::fprintf(stderr, "cannot create %s\n", qPrintable(icons.filePath(folder)));
                return 1;
            }
            // The lambda carries the size to drawIcon, which switches to the one-photo layout
            // below 32.
            if (!draw(icons.filePath(folder + QStringLiteral("/quorvix.png")), QSize(size, size), false,
                      [size](QPainter& p) { drawIcon(p, size); }))
                return 1;
        }
        std::printf("%d icons written to %s\n", int(std::size(iconSizes)), argv[2]);
    }
    return 0;
}
