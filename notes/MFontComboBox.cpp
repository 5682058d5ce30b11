/*
 * Fills a combo box with font names, first from a fixed list and later from the families Qt
 * reports. The two setters store their choice and call Reload, which sends the system's families
 * through FontNames and replaces the items. FontNames works on its arguments alone, so the
 * filtering can be used without a widget.
 */
#include "notes/MFontComboBox.h"

#include <QFontDatabase>
#include <algorithm>

namespace memvo {

TMFontComboBox::TMFontComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("TMFontComboBox"));
    // The constructor does not go through Reload, so the default device and style filter nothing
    // here. A setter called with its default value returns early and leaves this list in place.
    addItems(FixedFontNames());
    setCurrentIndex(0);
}

const QStringList &TMFontComboBox::FixedFontNames()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList names = {
        QString::fromUtf8("굴림"),          QString::fromUtf8("굴림체"),        QString::fromUtf8("궁서"),
        QString::fromUtf8("궁서체"),        QString::fromUtf8("돋움"),          QString::fromUtf8("돋움체"),
        QString::fromUtf8("바탕"),          QString::fromUtf8("바탕체"),        QString::fromUtf8("맑은 고딕"),
        QString::fromUtf8("나눔고딕"),      QString::fromUtf8("나눔명조"),      QStringLiteral("Arial"),
        QStringLiteral("Arial Black"),      QStringLiteral("Comic Sans MS"),    QStringLiteral("Courier New"),
        QStringLiteral("DejaVu Sans"),      QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Serif"),
        QStringLiteral("Georgia"),          QStringLiteral("Impact"),           QStringLiteral("Liberation Mono"),
        QStringLiteral("Liberation Sans"),  QStringLiteral("Liberation Serif"), QStringLiteral("Lucida Console"),
        QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Tahoma"),           QStringLiteral("Times New Roman"),
        QStringLiteral("Trebuchet MS"),     QStringLiteral("Verdana"),
    };
    return names;
}

QStringList TMFontComboBox::FontNames(const QStringList &screenFonts, const QStringList &printerFonts,
                                      TMFontDevice device, TMFontStyle style)
{
    QStringList names;
    if (device == mfdAll || device == mfdScreen)
        names = screenFonts;
    // Printer names are added only if missing. With mfdAll, screen {B, A} and printer {A, C} give
    // {B, A, C}, sorted below to A, B, C.
    if (device == mfdAll || device == mfdPrinter)
        for (const QString &name : printerFonts)
            if (!names.contains(name))
                names << name;
    // Windows marks the vertical variant of a font with a leading @.
    const auto vertical = [](const QString &name) {
        return name.startsWith(QLatin1Char('@'));
    };
    if (style == mfsVertical)
        names.removeIf([&](const QString &name) { return !vertical(name); });
    else if (style == mfsHorizontal)
        names.removeIf(vertical);
    std::sort(names.begin(), names.end());
    return names;
}

void TMFontComboBox::SetFontDevice(TMFontDevice device)
{
    if (device == FFontDevice)
        return;
    FFontDevice = device;
    Reload();
}

void TMFontComboBox::SetFontStyle(TMFontStyle style)
{
    if (style == FFontStyle)
        return;
    FFontStyle = style;
    Reload();
}

void TMFontComboBox::Reload()
{
    // Printing goes through the same font system as the screen here.
    const QStringList system = QFontDatabase::families();
    // The selection is not carried over: after the refill the first name is current.
    clear();
    addItems(FontNames(system, system, FFontDevice, FFontStyle));
    if (count() > 0)
        setCurrentIndex(0);
}

} // namespace memvo
