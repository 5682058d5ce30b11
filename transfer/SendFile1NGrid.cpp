/*
 * Shows the sends of the one-to-many window as a table with one row per receiver, and signals
 * clicks on a row's button. FillRow creates a row and has to come first, because the setters
 * ignore rows that do not exist; progress, speed, time and status then arrive independently. The
 * cells are the only store: percent, button kind and window key are kept in the items and read
 * back from there. A status code picks text, colour, button and hint together from one table.
 * Completion is judged by the displayed status text, so that text is part of the logic.
 */
#include "transfer/SendFile1NGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

// Kept apart from Qt::UserRole, which holds the percent in the progress column. The kind stored
// under this role lets Button() answer without asking the widget.
constexpr int ButtonRole = Qt::UserRole + 1;

// Colours of the table are written as 0xBBGGRR.
QColor FromBgr(quint32 bgr)
{
    // The lowest byte is red: 0xB76D0D gives red 13, green 109 and blue 183.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

const QColor Grey = FromBgr(0x676767);
const QColor Blue = FromBgr(0xB76D0D);
const QColor Red = Qt::red;

// The progress cell: a bar of the percent in the cell's data.
class ProgressDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // SetProgress stores the percent as it comes; the clamp keeps the bar inside its box.
        const int percent = std::clamp(index.data(Qt::UserRole).toInt(), 0, 100);
        const QRect box = option.rect.adjusted(2, 3, -2, -3);
        painter->fillRect(box, Qt::white);
        // Multiplying before dividing keeps the integer result useful: a cell 100 wide leaves a
        // box of 96, and 50 percent fills 96 * 50 / 100 = 48.
        painter->fillRect(QRect(box.topLeft(), QSize(box.width() * percent / 100, box.height())), FromBgr(0xD6A284));
        painter->setPen(Qt::darkGray);
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, hence
        // the smaller one.
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        painter->setPen(Qt::black);
        painter->drawText(box, Qt::AlignCenter, QString::number(percent) + QLatin1Char('%'));
    }
};

} // namespace

const QString TSendFile1NGrid::InitialTime = QStringLiteral("00:00:00/00:00:00");

// The code is the position in the table, 0 to 11, so entries must keep their places. SetStatus and
// AllCompleted rely on 6 being the completed one, and the window's row button handler searches the
// texts of 2 and 3 for "전송중". A code outside the table gives null.
const TSendFile1NGrid::TStatusLook *TSendFile1NGrid::StatusLook(int code)
{
    static const TStatusLook looks[] = {
        {QStringLiteral("오프라인"), Grey, false, btnNone, QStringLiteral("상대방이 오프라인 상태입니다.")},
        {QStringLiteral("응답대기"), Grey, false, btnNone, QStringLiteral("[연결됨] 상대방의 응답을 기다립니다.")},
        {QStringLiteral("전송중(P2P)"), Blue, true, btnCancel, QStringLiteral("파일을 보냅니다.(P2P)")},
        {QStringLiteral("전송중(중계)"), Blue, true, btnCancel, QStringLiteral("파일을 보냅니다.(중계서버)")},
        {QStringLiteral("전송취소"), Red, true, btnResend,
         QStringLiteral("[실패] 상대방에게 파일전송을 취소했습니다.(재전송가능)")},
        {QStringLiteral("수신취소"), Red, true, btnResend,
         QStringLiteral("[실패] 상대방이 파일수신을 취소했습니다.(재전송가능)")},
        {QStringLiteral("전송완료"), Grey, true, btnNone,
         QStringLiteral("[완료] 상대방에게 파일전송을 완료하였습니다.")},
        {QStringLiteral("전송실패"), Red, true, btnResend,
         QStringLiteral("[실패] 파일전송에 실패했습니다.(재전송가능)")},
        {QStringLiteral("연결끊김"), Red, true, btnResend,
         QStringLiteral("[실패] 상대방과의 연결이 끊어져 파일전송에 실패했습니다.(재전송가능)")},
        {QStringLiteral("응답없음"), Red, true, btnResend,
         QStringLiteral("[실패] 상대방이 응답하지 않아 파일전송에 실패했습니다.(재전송가능)")},
        {QStringLiteral("저장실패"), Red, true, btnResend,
         QStringLiteral("[실패] 상대방이 받은 파일을 저장하지 못했습니다.(재전송가능)")},
        {QStringLiteral("요청종료"), Red, true, btnResend,
         QStringLiteral("[실패] 상대방의 접속이 끊어져 파일전송 요청이 끝났습니다.(재전송가능)")},
    };
    return code >= 0 && code < int(std::size(looks)) ? &looks[code] : nullptr;
}

TSendFile1NGrid::TSendFile1NGrid(QWidget *parent)
    : QTableWidget(0, ColumnCount, parent)
{
    setObjectName(QStringLiteral("Grid_RecvList"));
    setHorizontalHeaderLabels({QString(), QString(), QString(), QStringLiteral("진행률"), QStringLiteral("전송속도"),
                               QStringLiteral("진행시간/남은시간"), QStringLiteral("상태"), QString(), QString()});
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->hide();
    setEditTriggers(NoEditTriggers);
    setSelectionMode(NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setColumnWidth(colIcon, 25);
    setColumnWidth(colName, 75);
    setColumnWidth(colSpeed, 65);
    setColumnWidth(colTime, 110);
    setColumnWidth(colStatus, 85);
    setColumnWidth(colButton, 62);
    // The id and window columns hold data for the code, not for the user.
    setColumnHidden(colId, true);
    setColumnHidden(colWindow, true);
    // The view does not take ownership of a delegate; the parent passed here is what deletes it.
    setItemDelegateForColumn(colProgress, new ProgressDelegate(this));
}

// Items are made on first use and then belong to the table. Alignment is set only at that moment,
// by column.
QTableWidgetItem *TSendFile1NGrid::Cell(int row, int column)
{
    QTableWidgetItem *cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        const bool centred = column == colSpeed || column == colTime || column == colStatus;
        cell->setTextAlignment(Qt::AlignVCenter | (centred ? Qt::AlignHCenter : Qt::AlignLeft));
        setItem(row, column, cell);
    }
    return cell;
}

void TSendFile1NGrid::FillRow(int row, const QIcon &icon, const QByteArray &id, const QString &name)
{
    // The table only grows here; StartSends sets the row count to 0 first, so cells of an earlier
    // run do not remain.
    if (row >= rowCount())
        setRowCount(row + 1);
    Cell(row, colIcon)->setIcon(icon);
    Cell(row, colId)->setText(QString::fromUtf8(id));
    Cell(row, colName)->setText(name);
    Cell(row, colProgress)->setData(Qt::UserRole, 0);
    Cell(row, colTime)->setText(InitialTime);
    // "0" marks a row without a send window. The window ignores the button of such a row until
    // SetWindowKey has stored a key.
    Cell(row, colWindow)->setText(QStringLiteral("0"));
}

void TSendFile1NGrid::SetProgress(int row, int percent)
{
    if (row >= 0 && row < rowCount())
        Cell(row, colProgress)->setData(Qt::UserRole, percent);
}

void TSendFile1NGrid::SetSpeed(int row, qint64 bytesPerSecond)
{
    // A speed of zero leaves the last shown value in place; clearing the cell is done directly, in
    // SetStatus and ResetRow.
    if (bytesPerSecond == 0 || row < 0 || row >= rowCount())
        return;
    // 1572864 bytes per second become 1.5 and are shown as "1.5 mb/s".
    const double megabytes = double(bytesPerSecond) / 1024 / 1024;
    Cell(row, colSpeed)->setText(QString::number(megabytes, 'f', 1) + QStringLiteral(" mb/s"));
}

void TSendFile1NGrid::SetTime(int row, const QString &times)
{
    if (row >= 0 && row < rowCount())
        Cell(row, colTime)->setText(times);
}

void TSendFile1NGrid::SetStatus(int row, int code)
{
    const TStatusLook *look = StatusLook(code);
    if (!look || row < 0 || row >= rowCount())
        return;
    // The old button and its stored kind go first, so a change from 2 to 6 leaves no cancel button
    // behind.
    removeCellWidget(row, colButton);
    Cell(row, colButton)->setData(ButtonRole, int(btnNone));
    QTableWidgetItem *status = Cell(row, colStatus);
    status->setText(look->Text);
    status->setForeground(look->Colour);
    QFont font = this->font();
    font.setBold(look->Bold);
    status->setFont(font);
    // The name is read back from its cell, so FillRow must have set it before.
    const QString hint = QLatin1Char('[') + Text(row, colName) + QStringLiteral("]\r\n") + look->Hint;
    for (int column = 0; column < ColumnCount; ++column)
        Cell(row, column)->setToolTip(hint);
    if (look->Button != btnNone) {
        Cell(row, colButton)->setData(ButtonRole, int(look->Button));
        auto *button = new QPushButton(look->Button == btnCancel ? QStringLiteral("취소") : QStringLiteral("재전송"));
        button->setObjectName(look->Button == btnCancel ? QStringLiteral("Btn_RowCancel")
                                                        : QStringLiteral("Btn_RowResend"));
        button->setToolTip(hint);
        // The row is looked up at the click by finding the button in the grid, so no row number is
        // captured that could become outdated.
        connect(button, &QPushButton::clicked, this, [this, button] {
            for (int r = 0; r < rowCount(); ++r)
                if (cellWidget(r, colButton) == button)
                    emit RowButtonClicked(r);
        });
        setCellWidget(row, colButton, button);
    }
    // The last progress report may have been below 100, so completion sets the full bar itself.
    if (code == 6) {
        SetProgress(row, 100);
        Cell(row, colSpeed)->setText(QString());
    }
    viewport()->update();
}

void TSendFile1NGrid::SetWindowKey(int row, const QString &key)
{
    if (row >= 0 && row < rowCount())
        Cell(row, colWindow)->setText(key.isEmpty() ? QStringLiteral("0") : key);
}

// Status and button are left alone: the window calls SetStatus with 1 right after this, which also
// removes the resend button.
void TSendFile1NGrid::ResetRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    Cell(row, colSpeed)->setText(QString());
    Cell(row, colTime)->setText(QString());
    SetProgress(row, 0);
}

QString TSendFile1NGrid::Text(int row, int column) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text() : QString();
}

int TSendFile1NGrid::Progress(int row) const
{
    const QTableWidgetItem *cell = item(row, colProgress);
    return cell ? cell->data(Qt::UserRole).toInt() : 0;
}

TSendFile1NGrid::TButton TSendFile1NGrid::Button(int row) const
{
    const QTableWidgetItem *cell = item(row, colButton);
    return cell ? TButton(cell->data(ButtonRole).toInt()) : btnNone;
}

bool TSendFile1NGrid::AllCompleted() const
{
    // Without this an empty grid would pass the loop and count as completed, which would start the
    // window's closing timer.
    if (rowCount() == 0)
        return false;
    for (int row = 0; row < rowCount(); ++row)
        if (Text(row, colStatus) != StatusLook(6)->Text)
            return false;
    return true;
}

int TSendFile1NGrid::FittingHeight() const
{
    // The first row's height stands for all rows. Three rows of 30 under a header of 24 give 3 *
    // 30 + 24 + 1 = 115.
    const int rowHeight = rowCount() > 0 ? this->rowHeight(0) : verticalHeader()->defaultSectionSize();
    return rowHeight * rowCount() + horizontalHeader()->sizeHint().height() + 1;
}

int TSendFile1NGrid::FittingWidth() const
{
    // The scroll bars are switched off, so the window has to offer this full width; StartSends
    // adds its layout margins to it.
    int width = 2 * frameWidth();
    for (int column = 0; column < ColumnCount; ++column)
        if (!isColumnHidden(column))
            width += columnWidth(column);
    return width;
}
