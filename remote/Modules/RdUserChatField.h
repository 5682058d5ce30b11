#pragma once
// One participant's box in the chat window: a coloured header with the name, the last line the
// participant completed and the line being typed, followed by a status mark. Main thread only.

#include <QColor>
#include <QFrame>
#include <functional>

class QLabel;

class TRdUserChatField : public QFrame
{
    Q_OBJECT
public:
    explicit TRdUserChatField(QWidget *parent = nullptr);

    QString BoxName() const { return FBoxName; }
    QString LastLine() const { return FLastLine; }
    QString Prefix() const { return FPrefix; }
    QString Current() const { return FCurrent; }
    QString Status() const { return FStatus; }
    QColor HeaderColor() const { return FHeaderColor; }
    QColor BodyColor() const { return FBodyColor; }

    void SetBoxName(const QString &value);
    void SetPrefix(const QString &value);
    void SetCurrent(const QString &value);
    void SetStatus(const QString &value);
    void SetHeaderColor(const QColor &value);
    void SetBodyColor(const QColor &value);
    // The line being typed becomes the last line.
    void Commit();
    void Relayout();
    // Called with the label on a mouse button release over either text label.
    void SetMouseUpHandler(std::function<void(QLabel *label, QMouseEvent *event)> handler) { FMouseUp = std::move(handler); }

    QLabel *NameLabel() const { return FName; }
    QLabel *LastLineLabel() const { return FLastLineLabel; }
    QLabel *CurrentLabel() const { return FCurrentLabel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RefreshLabels();

    QString FBoxName, FLastLine, FPrefix, FCurrent, FStatus;
    QColor FHeaderColor{128, 128, 128};
    QColor FBodyColor{Qt::white};
    QWidget *FHeader, *FBody;
    QLabel *FName, *FLastLineLabel, *FCurrentLabel;
    std::function<void(QLabel *, QMouseEvent *)> FMouseUp;
};
