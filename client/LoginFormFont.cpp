#include "client/LoginFormFont.h"
#include "client/uLoginFrm.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace LoginFormFont {

QFont Font()
{
    QFont font(QStringLiteral("굴림"));
    font.setPixelSize(12);
    return font;
}

TEarlyLookUp::TEarlyLookUp()
    : FThread([] {
        QFontDatabase::families();
        QFontMetrics(Font()).horizontalAdvance(TFrm_Login::Caption);
    })
{}

TEarlyLookUp::~TEarlyLookUp()
{
    FThread.join();
}

} // namespace LoginFormFont
