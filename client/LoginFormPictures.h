#pragma once
// Pictures of the login form. A skin may carry its own under these names; without one the form
// draws them, so the form looks complete with the built-in skin too.

#include <QPixmap>
#include <QString>

class TSkinInfo;

namespace LoginFormPictures {

// The picture of that name from the current skin, else the drawn one (null for unknown names).
// Names: "BMP_LOGIN_BG", "BMP_LOGIN_LOGO_ON", "BMP_LOGIN_LOGO_OFF", "BMP_LOGIN_CAPTIONICON", "BMP_LOGIN_WAITING",
// "BMP_LOGIN_BTN_LOGIN", "BMP_LOGIN_BTN_CERT", "BMP_LOGIN_BTN_OPTION", "BMP_LOGIN_BTN_CANCEL",
// "BMP_LOGIN_BTN_CLOSE", "BMP_BTN_CHECKBOX_1", "BMP_BTN_CHECKBOX_2". Buttons are strips of three
// frames side by side (normal, hover, pressed).
QPixmap Picture(const TSkinInfo *skin, const QString &name);

// The drawn picture alone.
QPixmap Drawn(const QString &name);

// Drawing ahead: the thread that will call DrawAhead() calls ExpectDrawAhead() first; DrawAhead()
// then draws every picture into images on the calling thread, and Drawn() on any thread waits
// for them and hands them out instead of drawing again.
void ExpectDrawAhead();
void DrawAhead();

} // namespace LoginFormPictures
