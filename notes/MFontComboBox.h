#pragma once
// TMFontComboBox: the font-name picker of the note dialogs. It starts with the program's fixed
// list of font names; choosing another device or style reloads it from the fonts of the system.

#include <QComboBox>
#include <QStringList>

namespace memvo {

class TMFontComboBox : public QComboBox
{
    Q_OBJECT
public:
    enum TMFontDevice { mfdAll, mfdScreen, mfdPrinter };
    enum TMFontStyle { mfsAll, mfsVertical, mfsHorizontal };

    explicit TMFontComboBox(QWidget *parent = nullptr);

    TMFontDevice FontDevice() const { return FFontDevice; }
    TMFontStyle FontStyle() const { return FFontStyle; }
    // A different value reloads the list; the same value does nothing.
    void SetFontDevice(TMFontDevice device);
    void SetFontStyle(TMFontStyle style);

    // The names the dialogs offer, the Korean default first.
    static const QStringList &FixedFontNames();
    // The system's names filtered and sorted as the device and style ask.
    static QStringList FontNames(const QStringList &screenFonts, const QStringList &printerFonts, TMFontDevice device,
                                 TMFontStyle style);

private:
    void Reload();

    TMFontDevice FFontDevice = mfdScreen;
    TMFontStyle FFontStyle = mfsHorizontal;
};

} // namespace memvo
