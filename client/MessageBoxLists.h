#pragma once
// The four compact lists of the main window's message-box page: one model per list owning one
// history record per row, and the look of a row (picture, texts, colours, marks) as a plain
// value, so the delegate only paints and tests read the same table.

#include "history/HistoryRecords.h"
#include "history/MsgHistory.h"
#include "history/NotifyHistory.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <functional>

enum class TMsgBoxListKind { Notes, Dialogs, Files, Notify };

class TMsgBoxListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TMsgBoxListModel(TMsgBoxListKind kind, QObject *parent = nullptr);

    TMsgBoxListKind Kind() const { return FKind; }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display role: the row's name and second line, for accessibility and tests.
    QVariant data(const QModelIndex &index, int role) const override;

    // Replace every row; emptying frees every record.
    void SetNotes(QList<TMsgHistory> rows);
    void SetDialogs(QList<TDialogHistory> rows);
    void SetFiles(QList<TFileHistory> rows);
    void SetNotify(QList<TNotifyHistory> rows);
    void Clear();
    void RemoveRowAt(int row);
    // The row's record changed: repaint it.
    void RowChanged(int row);

    // The record of a row, or null when the row is not of this list's kind.
    TMsgHistory *Note(int row);
    TDialogHistory *Dialog(int row);
    TFileHistory *File(int row);
    TNotifyHistory *Notify(int row);

private:
    TMsgBoxListKind FKind;
    QList<TMsgHistory> FNotes;
    QList<TDialogHistory> FDialogs;
    QList<TFileHistory> FFiles;
    QList<TNotifyHistory> FNotify;
};

// What one row shows.
struct TMsgBoxRowLook
{
    int Picture = -1; // index into IL_MsgListViewItem
    QString Name, Date, Line2;
    QColor Background; // invalid: the list's own
    QList<int> Marks;  // IL_FILE pictures, in drawing order
    bool Strike = false;
    bool Link = false; // " [링크]" after the date
};

namespace MsgBoxRows {

using DisplayName = std::function<QString(const QByteArray &id, const QByteArray &name)>;

extern const QColor Undelivered;     // RGB(255,200,200)
extern const QColor Unread;          // RGB(255,255,206)
extern const QString AdminName;      // "관리자"
extern const QString CancelledTitle; // "***"
extern const QString LinkText;       // " [링크]"

TMsgBoxRowLook NoteLook(const TMsgHistory &note, const DisplayName &displayName);
TMsgBoxRowLook DialogLook(const TDialogHistory &dialog);
TMsgBoxRowLook FileLook(const TFileHistory &file, const DisplayName &displayName);
TMsgBoxRowLook NotifyLook(const TNotifyHistory &notify);

// The extras marks of a note's function options: with at least three comma items, item i
// (0..2) sets mark i when it has at least three characters and the text from its third is an
// integer above 0.
QList<int> ParseFuncMarks(const QString &funcOption);
// A note sent or received cancelled by its sender (cancel option "1").
bool IsCancelled(const TMsgHistory &note);
// A row of the older storage format: its sender id has no organisation prefix (notes from an
// administrator id excepted); such a row opens only in the message box.
bool IsOlderFormat(const QByteArray &senderId, bool isNote);
// A stored notification link that may be opened in a browser: http and https only.
bool IsWebLink(const QString &url);
// Newest first by the stored date text.
bool NewerFirst(const QByteArray &a, const QByteArray &b);

} // namespace MsgBoxRows
