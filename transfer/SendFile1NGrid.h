#pragma once
// Grid_RecvList of the one-to-many send window: one row per receiver with its status icon, id,
// name, progress, speed, times, status and a cancel or resend button. A row's status code picks
// its text, colour, button and hint from one table.

#include <QIcon>
#include <QTableWidget>

class TSendFile1NGrid final : public QTableWidget
{
    Q_OBJECT
public:
    enum TColumn {
        colIcon,
        colId,
        colName,
        colProgress,
        colSpeed,
        colTime,
        colStatus,
        colButton,
        colWindow,
        ColumnCount
    };
    enum TButton { btnNone, btnCancel, btnResend };
    struct TStatusLook
    {
        QString Text;
        QColor Colour;
        bool Bold;
        TButton Button;
        QString Hint;
    };
    // The look of status codes 0 to 11; null for any other code.
    static const TStatusLook *StatusLook(int code);
    static const QString InitialTime; // "00:00:00/00:00:00"

    explicit TSendFile1NGrid(QWidget *parent);

    // Makes sure the row exists and fills it for a receiver: progress 0 and the initial times.
    void FillRow(int row, const QIcon &icon, const QByteArray &id, const QString &name);
    void SetProgress(int row, int percent);
    // Bytes per second as "0.0 mb/s"; 0 leaves the cell as it is.
    void SetSpeed(int row, qint64 bytesPerSecond);
    void SetTime(int row, const QString &times);
    // The status text, colour, button and hint of the code; 6 also fills the progress and
    // clears the speed.
    void SetStatus(int row, int code);
    // The key of the row's hidden send window ("0" when none).
    void SetWindowKey(int row, const QString &key);
    // Clears the speed and time cells and the progress.
    void ResetRow(int row);

    QString Text(int row, int column) const;
    int Progress(int row) const;
    TButton Button(int row) const;
    // True when there is a row and every row reads "전송완료".
    bool AllCompleted() const;
    // The height that shows every row and the header, and the width that shows every column.
    int FittingHeight() const;
    int FittingWidth() const;

signals:
    void RowButtonClicked(int row);

private:
    QTableWidgetItem *Cell(int row, int column);
};
