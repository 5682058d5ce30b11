#pragma once
// Pictures of the main window's frame controls that the program draws itself: the user-menu
// buttons "BMP_MENU_MAIN_0" .. "BMP_MENU_MAIN_6", the lock, default-menu and options buttons, the
// transparency track and the caption title. Buttons are strips of three frames stacked (normal,
// hover, pressed), fuchsia where transparent. A skin library may carry its own under these names.

#include <QPixmap>
#include <QString>

namespace MainChromePictures {

// The picture of that name; null for an unknown name.
QPixmap Picture(const QString &resourceName);
// A picture for the frame: the current skin's, else the program's built-in one, else the one
// drawn here.
QPixmap SkinPicture(const QString &resourceName);
// Fuchsia made transparent (the transparent colour of button pictures without alpha).
QPixmap Keyed(QPixmap picture);

} // namespace MainChromePictures
