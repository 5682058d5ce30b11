/*
 * Lets a person pick a date, hour and minute and hands the result to the composer through a
 * callback. The calendar holds the chosen date: the year, month and day fields write their change
 * into it, and ReadControls then rebuilds Value from the calendar and the two time fields.
 * FillControls goes the other way and sets the controls from a date. Setting one control can make
 * others signal, so FFilling is raised around such writes and the slots they would set off return
 * early.
 */
#include "conversations/uMsgReservation.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace {

// Moves day into the range the month has, so that a switch of month or year gives a valid date: 31
// with April gives 30, and 29 with February 2025 gives 28.
QDate Clamped(int year, int month, int day)
{
    const int days = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, std::clamp(day, 1, days));
}

} // namespace

TFrm_Msg_Reservation::TFrm_Msg_Reservation(QWidget *AOwner, const QDateTime &now, TSetReservation setReservation)
    : TModalFormBase(AOwner, true, false, 0)
    , FSetReservation(std::move(setReservation))
{
    setObjectName(QStringLiteral("TFrm_Msg_Reservation"));
    // Closing deletes the dialog, so it has to be created with new, and a plain pointer kept
    // elsewhere is stale afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    SetCaptionText(QStringLiteral("예약 설정"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(10, 30, 10, 10);
    root->setSpacing(6);

    PC_Reservation = new QCalendarWidget(this);
    PC_Reservation->setObjectName(QStringLiteral("PC_Reservation"));
    PC_Reservation->setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
    PC_Reservation->setFirstDayOfWeek(Qt::Sunday);
    PC_Reservation->setMinimumDate(QDate(2000, 1, 1));
    PC_Reservation->setMaximumDate(QDate(9999, 12, 31));
    PC_Reservation->setSelectionMode(QCalendarWidget::SingleSelection);
    PC_Reservation->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    PC_Reservation->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    QTextCharFormat weekend;
    weekend.setForeground(QColor(Qt::red));
    PC_Reservation->setWeekdayTextFormat(Qt::Saturday, weekend);
    PC_Reservation->setWeekdayTextFormat(Qt::Sunday, weekend);
    root->addWidget(PC_Reservation);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(4);
    Se_Year = new QSpinBox(this);
    Se_Year->setObjectName(QStringLiteral("Se_Year"));
    Se_Year->setRange(2000, 9999);
    cbx_Monty = new QComboBox(this);
    cbx_Monty->setObjectName(QStringLiteral("cbx_Monty"));
    // The item text is the bare number because FillControls finds a month by its text and
    // MonthChosen parses it back.
    for (int m = 1; m <= 12; ++m)
        cbx_Monty->addItem(QString::number(m));
    Se_day = new QSpinBox(this);
    Se_day->setObjectName(QStringLiteral("Se_day"));
    Se_day->setRange(1, 31);
    Se_Hour = new QSpinBox(this);
    Se_Hour->setObjectName(QStringLiteral("Se_Hour"));
    Se_Hour->setRange(0, 23);
    cbx_Minute = new QComboBox(this);
    cbx_Minute->setObjectName(QStringLiteral("cbx_Minute"));
    // The position stands for the value: ReadControls takes index times 10 as the minute, so the
    // steps have to stay in this order.
    for (const char *m : {"00", "10", "20", "30", "40", "50"})
        cbx_Minute->addItem(QLatin1String(m));
    const struct
    {
        QWidget *field;
        const char *unit;
    } parts[] = {{Se_Year, "년"}, {cbx_Monty, "월"}, {Se_day, "일"}, {Se_Hour, "시"}, {cbx_Minute, "분"}};
    int column = 0;
    for (const auto &p : parts) {
        fields->addWidget(p.field, 0, column++);
        fields->addWidget(new QLabel(QString::fromUtf8(p.unit), this), 0, column++);
    }
    root->addLayout(fields);

    auto *buttons = new QHBoxLayout;
    Btn_OK = new QPushButton(QStringLiteral("확인"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_ReserveCancel = new QPushButton(QStringLiteral("예약취소"), this);
    Btn_ReserveCancel->setObjectName(QStringLiteral("Btn_ReserveCancel"));
    Btn_Close = new QPushButton(QStringLiteral("닫기"), this);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    buttons->addStretch();
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_ReserveCancel);
    buttons->addWidget(Btn_Close);
    root->addLayout(buttons);

    connect(PC_Reservation, &QCalendarWidget::selectionChanged, this, &TFrm_Msg_Reservation::DayChosen);
    connect(Se_Year, &QSpinBox::valueChanged, this, &TFrm_Msg_Reservation::YearChanged);
    // activated follows a choice by the person and not setCurrentIndex, so the month and minute
    // boxes need no FFilling test; valueChanged of the spin boxes follows both.
    connect(cbx_Monty, &QComboBox::activated, this, &TFrm_Msg_Reservation::MonthChosen);
    connect(Se_day, &QSpinBox::valueChanged, this, &TFrm_Msg_Reservation::DayChanged);
    connect(Se_Hour, &QSpinBox::valueChanged, this, [this] {
        if (!FFilling)
            ReadControls();
    });
    connect(cbx_Minute, &QComboBox::activated, this, [this] { ReadControls(); });
    connect(Btn_OK, &QPushButton::clicked, this, [this] {
        if (FSetReservation)
            FSetReservation(true, Value);
        close();
    });
    connect(Btn_ReserveCancel, &QPushButton::clicked, this, [this] {
        if (FSetReservation)
            FSetReservation(false, QDateTime());
        close();
    });
    connect(Btn_Close, &QPushButton::clicked, this, &QWidget::close);

    Value = now;
    FillControls(now.addSecs(10 * 3600), true);
    Value = now;
    adjustSize();
}

void TFrm_Msg_Reservation::SetDateTime(const QDateTime &DateTime)
{
    Value = DateTime;
    FillControls(DateTime, true);
}

// With withTime false the hour and minute stay as they are, for callers that changed just the
// date. Value is not touched here.
void TFrm_Msg_Reservation::FillControls(const QDateTime &dateTime, bool withTime)
{
    FFilling = true;
    const QDate date = dateTime.date();
    PC_Reservation->setSelectedDate(date);
    Se_Year->setValue(date.year());
    const int month = cbx_Monty->findText(QString::number(date.month()));
    cbx_Monty->setCurrentIndex(month < 0 ? 0 : month);
    // The range goes first: with 1 to 28 left over from February, setValue(31) would be cut to 28.
    Se_day->setRange(1, date.daysInMonth());
    Se_day->setValue(date.day());
    if (withTime) {
        Se_Hour->setValue(dateTime.time().hour());
        // Integer division picks the step below: minute 47 gives index 4, shown as 40, and a later
        // ReadControls puts 40 into Value.
        cbx_Minute->setCurrentIndex(dateTime.time().minute() / 10);
    }
    FFilling = false;
}

// The date comes from the calendar and not from the year, month and day fields, so a slot has to
// update the calendar before it calls this.
void TFrm_Msg_Reservation::ReadControls()
{
    Value = QDateTime(PC_Reservation->selectedDate(), QTime(Se_Hour->value(), cbx_Minute->currentIndex() * 10));
}

void TFrm_Msg_Reservation::DayChosen()
{
    if (FFilling)
        return;
    const QTime keep(Se_Hour->value(), cbx_Minute->currentIndex() * 10);
    FillControls(QDateTime(PC_Reservation->selectedDate(), keep), false);
    ReadControls();
}

void TFrm_Msg_Reservation::YearChanged(int year)
{
    if (FFilling || year == 0)
        return;
    const QDate shown = PC_Reservation->selectedDate();
    FFilling = true;
    PC_Reservation->setSelectedDate(Clamped(year, shown.month(), shown.day()));
    // Still under FFilling, since a shorter month can pull the day field down by itself: going
    // from 29 February 2024 to 2025 leaves 28, which the calendar already has.
    Se_day->setRange(1, PC_Reservation->selectedDate().daysInMonth());
    FFilling = false;
    ReadControls();
}

void TFrm_Msg_Reservation::MonthChosen(int index)
{
    bool number = false;
    int month = cbx_Monty->itemText(index).toInt(&number);
    if (!number || month < 1 || month > 12)
        month = 1;
    const QDate shown = PC_Reservation->selectedDate();
    // A day the month does not have becomes its last day.
    FFilling = true;
    PC_Reservation->setSelectedDate(Clamped(shown.year(), month, shown.day()));
    FFilling = false;
    ReadControls();
    // Value now holds the adjusted date, and this refill gives the day field its new range and
    // value: 31 January changed to February 2025 shows 28 in a range of 1 to 28.
    FillControls(Value, false);
}

void TFrm_Msg_Reservation::DayChanged(int day)
{
    if (FFilling || day == 0)
        return;
    const QDate shown = PC_Reservation->selectedDate();
    // setValue calls this slot again with the last day, and that inner call updates the calendar
    // and Value, so the outer one can return.
    if (day > shown.daysInMonth()) {
        Se_day->setValue(shown.daysInMonth());
        return;
    }
    FFilling = true;
    PC_Reservation->setSelectedDate(QDate(shown.year(), shown.month(), day));
    FFilling = false;
    ReadControls();
}
