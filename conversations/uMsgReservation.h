#pragma once
// TFrm_Msg_Reservation "예약 설정": the date and time at which the message server hands a note
// to its recipients. One dialog per composer, modal to it; OK gives the composer the chosen time,
// "예약취소" takes the delivery time away.

#include "core/uModalFormBase.h"

#include <QDateTime>
#include <functional>

class QCalendarWidget;
class QComboBox;
class QPushButton;
class QSpinBox;

class TFrm_Msg_Reservation : public TModalFormBase
{
    Q_OBJECT
public:
    // Answers the owner: (true, time) on OK, (false, -) on "예약취소".
    using TSetReservation = std::function<void(bool on, const QDateTime &time)>;

    TFrm_Msg_Reservation(QWidget *AOwner, const QDateTime &now, TSetReservation setReservation);

    // Value = DateTime and every control filled from it, hour and minute included.
    void SetDateTime(const QDateTime &DateTime);
    QDateTime Value;

    QCalendarWidget *PC_Reservation = nullptr;
    QSpinBox *Se_Year = nullptr;
    QComboBox *cbx_Monty = nullptr;
    QSpinBox *Se_day = nullptr;
    QSpinBox *Se_Hour = nullptr;
    QComboBox *cbx_Minute = nullptr;
    QPushButton *Btn_OK = nullptr, *Btn_ReserveCancel = nullptr, *Btn_Close = nullptr;

    void DayChosen();
    void YearChanged(int year);
    void MonthChosen(int index);
    void DayChanged(int day);

private:
    void FillControls(const QDateTime &dateTime, bool withTime);
    void ReadControls();

    TSetReservation FSetReservation;
    bool FFilling = false;
};
