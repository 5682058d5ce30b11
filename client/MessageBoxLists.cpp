/*
 * Keeps the history records behind one message-box list and turns a record into the plain look
 * that data() and other callers can show. A model's kind is fixed at construction and decides
 * which of its four record lists counts, so rows loaded through a setter of another kind stay
 * invisible. Whole lists are swapped inside a model reset and single rows go through RemoveRowAt,
 * which keeps attached views in step. The functions in MsgBoxRows hold no state of their own and
 * work only from the record and the name callback passed in.
 */
#include "client/MessageBoxLists.h"

#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/uType.h"
#include "history/HistoryText.h"

#include <QUrl>

TMsgBoxListModel::TMsgBoxListModel(TMsgBoxListKind kind, QObject *parent)
    : QAbstractListModel(parent)
    , FKind(kind)
{}

int TMsgBoxListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent must report zero rows.
    if (parent.isValid())
        return 0;
    switch (FKind) {
    case TMsgBoxListKind::Notes:
        return int(FNotes.size());
    case TMsgBoxListKind::Dialogs:
        return int(FDialogs.size());
    case TMsgBoxListKind::Files:
        return int(FFiles.size());
    case TMsgBoxListKind::Notify:
        return int(FNotify.size());
    }
    return 0;
}

QVariant TMsgBoxListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    TMsgBoxRowLook look;
    switch (FKind) {
    case TMsgBoxListKind::Notes:
        // The empty callback makes the name come from the record itself, so this text can differ
        // from a look built with a real name lookup.
        look = MsgBoxRows::NoteLook(FNotes[row], {});
        break;
    case TMsgBoxListKind::Dialogs:
        look = MsgBoxRows::DialogLook(FDialogs[row]);
        break;
    case TMsgBoxListKind::Files:
        look = MsgBoxRows::FileLook(FFiles[row], {});
        break;
    case TMsgBoxListKind::Notify:
        look = MsgBoxRows::NotifyLook(FNotify[row]);
        break;
    }
    return look.Name + QLatin1Char(' ') + look.Line2;
}

void TMsgBoxListModel::SetNotes(QList<TMsgHistory> rows)
{
    beginResetModel();
    FNotes = std::move(rows);
    endResetModel();
}

void TMsgBoxListModel::SetDialogs(QList<TDialogHistory> rows)
{
    beginResetModel();
    FDialogs = std::move(rows);
    endResetModel();
}

void TMsgBoxListModel::SetFiles(QList<TFileHistory> rows)
{
    beginResetModel();
    FFiles = std::move(rows);
    endResetModel();
}

void TMsgBoxListModel::SetNotify(QList<TNotifyHistory> rows)
{
    beginResetModel();
    FNotify = std::move(rows);
    endResetModel();
}

void TMsgBoxListModel::Clear()
{
    beginResetModel();
    FNotes.clear();
    FDialogs.clear();
    FFiles.clear();
    FNotify.clear();
    endResetModel();
}

// An out-of-range row is ignored before beginRemoveRows, which must not be called for a row that
// does not exist. Pointers taken earlier from Note(), Dialog(), File() or Notify() must not be
// used afterwards, since the records behind them move or go.
void TMsgBoxListModel::RemoveRowAt(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    switch (FKind) {
    case TMsgBoxListKind::Notes:
        FNotes.removeAt(row);
        break;
    case TMsgBoxListKind::Dialogs:
        FDialogs.removeAt(row);
        break;
    case TMsgBoxListKind::Files:
        FFiles.removeAt(row);
        break;
    case TMsgBoxListKind::Notify:
        FNotify.removeAt(row);
        break;
    }
    endRemoveRows();
}

// Call this after editing a record through one of the pointer accessors; the model cannot notice
// such an edit by itself.
void TMsgBoxListModel::RowChanged(int row)
{
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

// The pointer leads into the list's own storage, so it holds only until rows are replaced, cleared
// or removed. Fetch it again after such a change instead of keeping it.
TMsgHistory *TMsgBoxListModel::Note(int row)
{
    return FKind == TMsgBoxListKind::Notes && row >= 0 && row < FNotes.size() ? &FNotes[row] : nullptr;
}

TDialogHistory *TMsgBoxListModel::Dialog(int row)
{
    return FKind == TMsgBoxListKind::Dialogs && row >= 0 && row < FDialogs.size() ? &FDialogs[row] : nullptr;
}

TFileHistory *TMsgBoxListModel::File(int row)
{
    return FKind == TMsgBoxListKind::Files && row >= 0 && row < FFiles.size() ? &FFiles[row] : nullptr;
}

TNotifyHistory *TMsgBoxListModel::Notify(int row)
{
    return FKind == TMsgBoxListKind::Notify && row >= 0 && row < FNotify.size() ? &FNotify[row] : nullptr;
}

namespace MsgBoxRows {

// These constants are visible to other files only because the header declares them extern first; a
// const at namespace scope is otherwise local to its file.
const QColor Undelivered(255, 200, 200);
const QColor Unread(255, 255, 206);
const QString AdminName = QString::fromUtf8("관리자");
const QString CancelledTitle = QStringLiteral("***");
const QString LinkText = QString::fromUtf8(" [링크]");

namespace {
QString OrDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}
// Without a callback the stored name bytes are decoded from CP949 and the id is not used.
QString Named(const DisplayName &displayName, const QByteArray &id, const QByteArray &name)
{
    return displayName ? displayName(id, name) : Cp949::toUnicode(name);
}
} // namespace

bool IsCancelled(const TMsgHistory &note)
{
    return HistoryText::GetCancelFuncOption(QString::fromLatin1(note.FuncOption)) == QLatin1String("1");
}

TMsgBoxRowLook NoteLook(const TMsgHistory &note, const DisplayName &displayName)
{
    TMsgBoxRowLook look;
    const bool sent = note.Kind == "1";
    // The first matching flag wins. For a received note unread comes before important, so an
    // unread important note gets picture 2 and changes to 13 once it is read; a sent note never
    // tests UnRead.
    if (sent)
        look.Picture = note.Important ? 13 : note.Protect ? 3 : 1;
    else
        look.Picture = note.UnRead ? 2 : note.Important ? 13 : note.Protect ? 3 : 0;
    // The wrapper can be called even when displayName is empty. It holds displayName by reference,
    // so it must not be used after this function returns.
    const HistoryDisplayName captions = [&displayName](const QByteArray &id, const QByteArray &name) {
        return Named(displayName, id, name);
    };
    const TMsgHistoryTexts &texts = note.Texts(captions);
    if (sent)
        look.Name = texts.RecvCaption;
    else if (IsAdminID(note.SenderID))
        look.Name = AdminName;
    else
        look.Name = Named(displayName, note.SenderID, note.SenderName);
    look.Name = OrDash(look.Name);
    look.Date = QString::fromLatin1(note.Date);
    const bool cancelled = IsCancelled(note);
    // Only the receiving side loses the title of a cancelled note; the sender still sees it,
    // though both sides are struck through.
    look.Line2 = !sent && cancelled ? CancelledTitle : texts.Title;
    // RegDate "1" takes precedence, so a received note that is also unread gets the Undelivered
    // colour.
    if (note.RegDate == "1")
        look.Background = Undelivered;
    else if (!sent && note.UnRead)
        look.Background = Unread;
    look.Marks = ParseFuncMarks(QString::fromLatin1(note.FuncOption));
    look.Strike = cancelled;
    return look;
}

TMsgBoxRowLook DialogLook(const TDialogHistory &dialog)
{
    TMsgBoxRowLook look;
    look.Picture = 10;
    look.Name = Cp949::toUnicode(dialog.SenderName);
    look.Date = QString::fromLatin1(dialog.StartDate);
    look.Line2 = dialog.Contents();
    return look;
}

TMsgBoxRowLook FileLook(const TFileHistory &file, const DisplayName &displayName)
{
    TMsgBoxRowLook look;
    const bool sent = file.Kind == "1";
    // The state is an offset into three consecutive pictures: 4 to 6 for received files, 7 to 9
    // for sent ones. A sent file in state "C" gets 7 + 1 = 8, and a state other than "S" or "C"
    // counts as 2.
    const int state = file.State == "S" ? 0 : file.State == "C" ? 1 : 2;
    look.Picture = (sent ? 7 : 4) + state;
    look.Name =
        sent ? Named(displayName, file.RecvID, file.RecvName) : Named(displayName, file.SenderID, file.SenderName);
    look.Date = QString::fromLatin1(file.Date);
    look.Line2 = file.Title();
    return look;
}

TMsgBoxRowLook NotifyLook(const TNotifyHistory &notify)
{
    TMsgBoxRowLook look;
    look.Picture = 12;
    look.Name = notify.NotifyName;
    look.Date = notify.RecvDate;
    look.Line2 = NotifyText::ShownTitle(notify.Title);
    if (notify.UnRead)
        look.Background = Unread;
    look.Link = !notify.LinkURL.isEmpty();
    return look;
}

QList<int> ParseFuncMarks(const QString &funcOption)
{
    const QStringList items = funcOption.split(QLatin1Char(','));
    QList<int> marks;
    if (items.size() < 3)
        return marks;
    for (int i = 0; i < 3; ++i) {
        const QString &item = items[i];
        bool ok = false;
        // For "1:2,0:0,1:5" the texts from the third character are "2", "0" and "5", giving marks
        // 0 and 2. Text that is not a number converts to 0 and sets no mark.
        if (item.size() >= 3 && item.mid(2).toInt(&ok) > 0 && ok)
            marks << i;
    }
    return marks;
}

bool IsOlderFormat(const QByteArray &senderId, bool isNote)
{
    // If stripping changes the id, it had a prefix and the row is not of the older format.
    if (StripIDPrefix(senderId) != senderId)
        return false;
    return !(isNote && IsAdminID(senderId));
}

bool IsWebLink(const QString &url)
{
    const QUrl parsed(url.trimmed());
    const QString scheme = parsed.scheme().toLower();
    // The host test refuses text such as "http:page", which has the right scheme but names no
    // server.
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool NewerFirst(const QByteArray &a, const QByteArray &b)
{
    // Equal times give false in both directions, as a sort comparison requires.
    return TCommonClass::TextToDateTime(QString::fromLatin1(a)) > TCommonClass::TextToDateTime(QString::fromLatin1(b));
}

} // namespace MsgBoxRows
