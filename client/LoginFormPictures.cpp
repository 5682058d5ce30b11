/*
 * Supplies the login form's pictures by name, from the skin if it has one and otherwise painted
 * here in code. Draw maps a name to its painter, and the results are QImages, which may be painted
 * on a worker thread. A worker can paint the whole set ahead: ExpectDrawAhead announces it,
 * DrawAhead stores the set, and Drawn waits for it. Once announced, DrawAhead has to follow, or
 * Drawn waits without end.
 */
#include "client/LoginFormPictures.h"

#include "core/SkinInfo.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <condition_variable>
#include <mutex>

namespace LoginFormPictures {

namespace {

const QColor Magenta(255, 0, 255);
const QColor Accent(0x2f, 0x6f, 0xc9);

QImage Background()
{
    QImage picture(252, 383, QImage::Format_RGB32);
    picture.fill(Magenta); // outside the rounded outline the window is cut away
    QPainter p(&picture);
    // Smoothing would mix the magenta into the edge pixels and leave a pink fringe where the
    // window is cut.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, 252, 383), 8, 8);
    QLinearGradient top(0, 0, 0, 180);
    top.setColorAt(0, QColor(0x3b, 0x7d, 0xd8));
    top.setColorAt(1, QColor(0xe9, 0xf1, 0xfb));
    p.fillPath(outline, QColor(0xf7, 0xf8, 0xfa));
    // The gradient is filled as a plain rectangle; without the clip it would paint over the
    // magenta in the two top corners.
    p.setClipPath(outline);
    p.fillRect(QRect(0, 0, 252, 180), top);
    p.setPen(QColor(0xd5, 0xd9, 0xe0));
    p.drawLine(12, 352, 240, 352);
    p.setClipping(false);
    p.setPen(QColor(0x2a, 0x5c, 0xa8));
    // The outline's right edge lies at x = 252, just past the last column, 251. Half a pixel back
    // puts it at 251.5, the middle of that column, and the bottom edge likewise.
    p.drawPath(outline.translated(-0.5, -0.5));
    return picture;
}

QImage Logo(bool active)
{
    QImage picture(150, 130, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor bubble = active ? QColor(255, 255, 255) : QColor(0xdd, 0xe2, 0xea);
    const QColor ink = active ? Accent : QColor(0x9a, 0xa3, 0xb0);
    p.setPen(Qt::NoPen);
    p.setBrush(bubble);
    p.drawEllipse(QRectF(35, 8, 80, 64));
    // The tail's two upper points lie inside the ellipse, so with no pen the two shapes join
    // without a seam.
    QPolygonF tail{QPointF(55, 62), QPointF(48, 82), QPointF(72, 68)};
    p.drawPolygon(tail);
    p.setBrush(ink);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(54 + i * 15, 36, 10, 10));
    QFont font(QStringLiteral("Sans"));
    // Sized in pixels, so the text keeps fitting its fixed rectangle whatever the screen's
    // resolution.
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(active ? QColor(0x1d, 0x3f, 0x73) : QColor(0x9a, 0xa3, 0xb0));
    p.drawText(QRect(0, 92, 150, 30), Qt::AlignCenter, QStringLiteral("Orlin"));
    return picture;
}

// A strip of three frames: normal, hover, pressed.
QImage ButtonStrip(const QSize &size, const QString &text, const QColor &base, const QColor &ink)
{
    QImage strip(size.width() * 3, size.height(), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor shades[3] = {base, base.lighter(112), base.darker(115)};
    for (int i = 0; i < 3; ++i) {
        // The half pixel puts the one-pixel border on whole pixels, so smoothing does not blur it.
        // For a width of 62, frame 1 runs from 62.5 to 123.5, that is columns 62 to 123, and does
        // not touch its neighbours.
        const QRectF frame(i * size.width() + 0.5, 0.5, size.width() - 1, size.height() - 1);
        p.setPen(base.darker(130));
        p.setBrush(shades[i]);
        p.drawRoundedRect(frame, 4, 4);
        QFont font(QStringLiteral("Sans"));
        // Heights 34 and 30 get bold text of 14 pixels, 26 and 18 plain text of 11.
        font.setPixelSize(size.height() >= 30 ? 14 : 11);
        font.setBold(size.height() >= 30);
        p.setFont(font);
        p.setPen(ink);
        // The pressed frame's text sits one pixel lower, so the button seems to sink.
        p.drawText(frame.translated(0, i == 2 ? 1 : 0), Qt::AlignCenter, text);
    }
    return strip;
}

QImage CloseStrip()
{
    QImage strip(54, 18, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        // The normal frame is the bare cross on a transparent ground; hover puts a light veil
        // behind it and pressed a dark one.
        if (i > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(i == 1 ? QColor(255, 255, 255, 60) : QColor(0, 0, 0, 50));
            p.drawRoundedRect(QRectF(i * 18 + 1, 1, 16, 16), 3, 3);
        }
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(i * 18 + 5, 5), QPointF(i * 18 + 13, 13));
        p.drawLine(QPointF(i * 18 + 13, 5), QPointF(i * 18 + 5, 13));
    }
    return strip;
}

QImage CheckBox(bool checked)
{
    QImage picture(15, 15, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xa9, 0xb0, 0xbb));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 0.5, 14, 14), 2, 2);
    if (checked) {
        p.setPen(QPen(Accent, 2));
        p.drawPolyline(QPolygonF{QPointF(3.5, 7.5), QPointF(6.5, 10.5), QPointF(11.5, 4.5)});
    }
    return picture;
}

QImage Waiting()
{
    QImage picture(48, 48, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 8; ++i) {
        QColor dot = Accent;
        // Opacity climbs from 60 for the dot at the top to 60 + 7 * 24 = 228 for the last,
        // clockwise, which looks like a turning trail.
        dot.setAlpha(60 + i * 24);
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        // Saved and restored for each dot, since the turns would otherwise add up.
        p.save();
        p.translate(24, 24);
        p.rotate(i * 45);
        p.drawEllipse(QRectF(-3.5, -19, 7, 7));
        p.restore();
    }
    return picture;
}

// Gives a null image for an unknown name. A name added here also belongs in DrawnNames, or it is
// painted on demand instead of ahead.
QImage Draw(const QString &name)
{
    if (name == QLatin1String("BMP_LOGIN_BG"))
        return Background();
    if (name == QLatin1String("BMP_LOGIN_LOGO_ON"))
        return Logo(true);
    if (name == QLatin1String("BMP_LOGIN_LOGO_OFF"))
        return Logo(false);
    // The cut takes x 35 to 115 and y 8 to 84: the bubble with its tail, which ends at 82, but not
    // the text, which starts below 92. 80 by 76 is exactly four times 20 by 19, so nothing is
    // distorted.
    if (name == QLatin1String("BMP_LOGIN_CAPTIONICON"))
        return Logo(true).copy(35, 8, 80, 76).scaled(20, 19, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (name == QLatin1String("BMP_LOGIN_WAITING"))
        return Waiting();
    if (name == QLatin1String("BMP_LOGIN_BTN_LOGIN"))
        return ButtonStrip(QSize(224, 34), QStringLiteral("로그인"), Accent, Qt::white);
    if (name == QLatin1String("BMP_LOGIN_BTN_CERT"))
        return ButtonStrip(QSize(228, 30), QStringLiteral("인증서 로그인"), QColor(0x5a, 0x8f, 0x3c), Qt::white);
    if (name == QLatin1String("BMP_LOGIN_BTN_OPTION"))
        return ButtonStrip(QSize(62, 18), QStringLiteral("환경설정"), QColor(0xf7, 0xf8, 0xfa),
                           QColor(0x79, 0x7d, 0x86));
    if (name == QLatin1String("BMP_LOGIN_BTN_CANCEL"))
        return ButtonStrip(QSize(80, 26), QStringLiteral("취소"), QColor(0xe4, 0xe7, 0xec), QColor(0x40, 0x44, 0x4c));
    if (name == QLatin1String("BMP_LOGIN_BTN_CLOSE"))
        return CloseStrip();
    if (name == QLatin1String("BMP_BTN_CHECKBOX_1"))
        return CheckBox(false);
    if (name == QLatin1String("BMP_BTN_CHECKBOX_2"))
        return CheckBox(true);
    return QImage();
}

const char *const DrawnNames[] = {"BMP_LOGIN_BG",          "BMP_LOGIN_LOGO_ON",    "BMP_LOGIN_LOGO_OFF",
                                  "BMP_LOGIN_CAPTIONICON", "BMP_LOGIN_WAITING",    "BMP_LOGIN_BTN_LOGIN",
                                  "BMP_LOGIN_BTN_CERT",    "BMP_LOGIN_BTN_OPTION", "BMP_LOGIN_BTN_CANCEL",
                                  "BMP_LOGIN_BTN_CLOSE",   "BMP_BTN_CHECKBOX_1",   "BMP_BTN_CHECKBOX_2"};

// The pictures drawn ahead, once a thread has said it will draw them.
struct Ahead
{
    std::mutex mutex;
    std::condition_variable drawn;
    bool expected = false; // guarded by mutex
    bool ready = false;    // guarded by mutex
    // Filled under the mutex together with ready, so whoever sees ready set finds the whole set.
    QHash<QString, QImage> images;
};

Ahead &ahead()
{
    // Built at the first call; the language lets one thread build it while others wait, so either
    // thread may come first.
    static Ahead state;
    return state;
}

} // namespace

// Must run before the form asks for its first picture; otherwise Drawn does not wait and paints
// the picture itself. The flag is never taken back.
void ExpectDrawAhead()
{
    Ahead &state = ahead();
    std::lock_guard lock(state.mutex);
    state.expected = true;
}

void DrawAhead()
{
    // Painted into a local table without the lock, which is then held just for the move.
    QHash<QString, QImage> images;
    for (const char *name : DrawnNames)
        images.insert(QString::fromLatin1(name), Draw(QString::fromLatin1(name)));
    Ahead &state = ahead();
    {
        std::lock_guard lock(state.mutex);
        state.images = std::move(images);
        state.ready = true;
    }
    state.drawn.notify_all();
}

QPixmap Drawn(const QString &name)
{
    Ahead &state = ahead();
    {
        std::unique_lock lock(state.mutex);
        if (state.expected) {
            // Returns at once if the set is ready already, and the condition also guards against
            // waking without cause. Until then the calling thread stands still.
            state.drawn.wait(lock, [&state] { return state.ready; });
            const auto found = state.images.constFind(name);
            if (found != state.images.constEnd())
                return QPixmap::fromImage(*found);
        }
    }
    // Reached when no set was announced or the name is not in it; the lock is released by then, so
    // painting holds up nobody.
    return QPixmap::fromImage(Draw(name));
}

// No skin, a skin without a module, or one lacking this picture all lead to the painted one. A
// name unknown to both gives a null pixmap.
QPixmap Picture(const TSkinInfo *skin, const QString &name)
{
    if (skin && skin->Module()) {
        const QPixmap own = skin->LoadPicture(name);
        if (!own.isNull())
            return own;
    }
    return Drawn(name);
}

} // namespace LoginFormPictures
