#pragma once
// The flat tool buttons of the conversation windows: named, with their hint, taking no focus and
// showing a pointing hand. Callers give the size and whether the button stays pressed.

#include <QString>

class QPushButton;
class QWidget;

QPushButton *FlatToolButton(QWidget *parent, const char *name, const QString &text, const QString &hint);
