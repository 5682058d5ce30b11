#pragma once
// Sizes measured from text follow the font a widget really draws with: the measuring step runs
// again when the widget is first shown (its style and parents have given it its font by then),
// when its font changes and when it moves to a screen of another resolution. Showing it again
// keeps what the person made of the sizes since.

#include <QEvent>
#include <QFontMetrics>
#include <QObject>
#include <QWidget>
#include <functional>

// The width metrics give text with every digit made the widest one: room for any date or time
// written in the form of text, whichever digits it has.
inline int WidestDigitsAdvance(const QFontMetrics &metrics, QString text)
{
    QChar widestDigit = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widestDigit))
            widestDigit = QLatin1Char(digit);
    for (QChar &c : text)
        if (c.isDigit())
            c = widestDigit;
    return metrics.horizontalAdvance(text);
}

class FontFollower : public QObject
{
public:
    FontFollower(QWidget *widget, std::function<void()> measure)
        : QObject(widget)
        , FMeasure(std::move(measure))
    {
        widget->installEventFilter(this);
        FMeasure();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent()) {
            switch (event->type()) {
            case QEvent::Show:
                if (FShown)
                    break;
                FShown = true;
                FMeasure();
                break;
            case QEvent::FontChange:
            case QEvent::ScreenChangeInternal:
                FMeasure();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    std::function<void()> FMeasure;
    bool FShown = false;
};
