#pragma once
// The note list and the notification list of the message box.

#include "history/HistoryListModel.h"
#include "history/MsgHistory.h"
#include "history/NotifyHistory.h"

#include <QHash>

// Columns: icon, sender, recipients, attachment counters, title, date, and in the sent box the
// status. Sender captions: "관리자" for administrator ids, else the display name, else "-".
class NoteListModel : public RecordListModel<TMsgHistory>
{
    Q_OBJECT
public:
    NoteListModel(HistoryDisplayName displayName, QObject *parent);

    // Adds or removes the status column "상태" of the sent box.
    void SetStatusColumn(bool shown);
    bool HasStatusColumn() const { return columnCount() == 7; }

    QString Text(int row, int column) const override;
    HistoryRowStyle Style(int row) const override;
    // The first received note with these keys; -1 when none.
    int FindReceived(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) const;

    // The attachment counters of a note's function options ("F:2,V:0,U:1,..."), (picture, n).
    static QList<QPair<int, int>> Counters(const QByteArray &funcOption);
    static bool IsCancelled(const TMsgHistory &note);
    const TMsgHistoryTexts &Texts(int row) const;

protected:
    bool IsDateColumn(int column) const override { return column == 5; }
    QString SortText(int row, int column) const override;
    void BeginSortTexts() const override { FSortTextMemo.clear(); }
    void EndSortTexts() const override { FSortTextMemo.clear(); }

private:
    HistoryDisplayName FDisplayName;
    // Names repeat from note to note: each person's or recipient list's text is made once a sort.
    mutable QHash<QByteArray, QString> FSortTextMemo;
};

class NotifyListModel : public RecordListModel<TNotifyHistory>
{
    Q_OBJECT
public:
    explicit NotifyListModel(QObject *parent);

    QString Text(int row, int column) const override;
    HistoryRowStyle Style(int row) const override;
    int Find(const QString &Code, const QString &NotifyType) const;

protected:
    bool IsDateColumn(int column) const override { return column == 4; }
    QString SortText(int row, int column) const override;
};
