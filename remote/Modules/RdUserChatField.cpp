/*
 * Draws a chat participant's box from stored texts and colours. The text setters and Commit change
 * a field and then call RefreshLabels, which rewrites the three labels, while the colour setters
 * repaint palettes through Paint. Mouse releases on the two body labels pass through eventFilter
 * to an optional handler.
 */
#include "remote/Modules/RdUserChatField.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Changes one role in a copy of the widget's palette, so a background and a text colour set
// separately do not undo each other.
void Paint(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

} // namespace

TRdUserChatField::TRdUserChatField(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("RdUserChatField"));
    setFrameShape(QFrame::Panel);
    setLineWidth(2);
    FHeader = new QWidget(this);
    // Without automatic filling, the Window colour set by Paint would not be drawn behind this
    // child widget.
    FHeader->setAutoFillBackground(true);
    FName = new QLabel(FHeader);
    FName->setObjectName(QStringLiteral("lName"));
    FName->setWordWrap(false);
    FName->setAutoFillBackground(true);
    auto *headerLayout = new QVBoxLayout(FHeader);
    headerLayout->setContentsMargins(2, 1, 2, 1);
    headerLayout->addWidget(FName);

    FBody = new QWidget(this);
    FBody->setAutoFillBackground(true);
    FLastLineLabel = new QLabel(FBody);
    FLastLineLabel->setObjectName(QStringLiteral("lLastLine"));
    FCurrentLabel = new QLabel(FBody);
    FCurrentLabel->setObjectName(QStringLiteral("lCurrent"));
    for (QLabel *label : {FLastLineLabel, FCurrentLabel}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setAutoFillBackground(true);
        // Only the two body labels are watched; eventFilter relies on that for its cast to QLabel.
        label->installEventFilter(this);
    }
    // Hidden until Commit has a line to show, so it takes no room in the layout.
    FLastLineLabel->hide();
    auto *bodyLayout = new QVBoxLayout(FBody);
    bodyLayout->setContentsMargins(4, 4, 4, 4);
    bodyLayout->setSpacing(2);
    bodyLayout->addWidget(FLastLineLabel);
    bodyLayout->addWidget(FCurrentLabel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(FHeader);
    layout->addWidget(FBody);
    // Applies the default colours, which needs the widgets created above.
    Relayout();
}

void TRdUserChatField::SetBoxName(const QString &value)
{
    FBoxName = value;
    RefreshLabels();
}

void TRdUserChatField::SetPrefix(const QString &value)
{
    FPrefix = value;
    RefreshLabels();
}

void TRdUserChatField::SetCurrent(const QString &value)
{
    FCurrent = value;
    RefreshLabels();
}

void TRdUserChatField::SetStatus(const QString &value)
{
    FStatus = value;
    RefreshLabels();
}

void TRdUserChatField::SetHeaderColor(const QColor &value)
{
    FHeaderColor = value;
    Paint(FHeader, QPalette::Window, value);
    Paint(FName, QPalette::Window, value);
    Paint(FName, QPalette::WindowText, Qt::white);
    // The last line is written in the header's colour, so a new header colour changes the body as
    // well.
    Paint(FLastLineLabel, QPalette::WindowText, value);
}

void TRdUserChatField::SetBodyColor(const QColor &value)
{
    FBodyColor = value;
    for (QWidget *widget : {FBody, static_cast<QWidget *>(FLastLineLabel), static_cast<QWidget *>(FCurrentLabel)})
        Paint(widget, QPalette::Window, value);
    Paint(FCurrentLabel, QPalette::WindowText, Qt::black);
}

// With "hi" being typed, "hi" moves to the upper label and the typed text becomes empty; prefix
// and status stay. Committing an empty line clears and hides the upper label.
void TRdUserChatField::Commit()
{
    FLastLine = FCurrent;
    FCurrent.clear();
    FLastLineLabel->setVisible(!FLastLine.isEmpty());
    RefreshLabels();
}

void TRdUserChatField::Relayout()
{
    SetHeaderColor(FHeaderColor);
    SetBodyColor(FBodyColor);
    adjustSize();
}

void TRdUserChatField::RefreshLabels()
{
    FName->setText(FBoxName);
    FLastLineLabel->setText(FLastLine);
    FCurrentLabel->setText(FPrefix + FCurrent + FStatus);
}

bool TRdUserChatField::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && FMouseUp)
        FMouseUp(static_cast<QLabel *>(watched), static_cast<QMouseEvent *>(event));
    // The base class's answer is returned, so calling the handler does not by itself stop the
    // release from reaching the label.
    return QFrame::eventFilter(watched, event);
}
