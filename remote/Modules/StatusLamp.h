/*
 * Paints a filled ellipse with an outline that follows the widget's size, and schedules a repaint
 * when a setter brings a different colour.
 */
#pragma once
// A round status lamp: a fill and an outline colour, as the main window's connection lamps show.

#include <QColor>
#include <QPainter>
#include <QWidget>

class TStatusLamp : public QWidget
{
public:
    explicit TStatusLamp(QWidget *parent = nullptr)
        : QWidget(parent)
    {}

    QColor Fill() const { return FFill; }
    QColor Outline() const { return FOutline; }
    void SetFill(const QColor &color) { Set(FFill, color); }
    void SetOutline(const QColor &color) { Set(FOutline, color); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(FOutline, 2));
        painter.setBrush(FFill);
        // The pen is 2 wide and centred on the edge, so the inset keeps the outline inside the
        // widget.
        painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }

private:
    void Set(QColor &field, const QColor &color)
    {
        // Setting the same colour again costs no repaint.
        if (field == color)
            return;
        field = color;
        update();
    }
    QColor FFill = Qt::white;
    QColor FOutline = Qt::black;
};
