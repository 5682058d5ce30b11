#include "client/LoginFormFont.h"
#include "client/LoginFormPictures.h"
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
{
    // Said before the thread starts, so that the form waits for the pictures instead of drawing
    // them a second time.
    LoginFormPictures::ExpectDrawAhead();
    FThread = std::thread([] {
        QFontDatabase::families();
        LoginFormPictures::DrawAhead();
        QFontMetrics(Font()).horizontalAdvance(TFrm_Login::Caption);
    });
}

TEarlyLookUp::~TEarlyLookUp()
{
    FThread.join();
}

} // namespace LoginFormFont
