/*
 * Presents note records and notices as rows for list views: cell texts, row styles, sort keys and
 * lookups by key. For notes, Text goes through Texts, which has the record build and cache its
 * strings on first display, while SortText mostly reads the stored bytes directly so that sorting
 * a long list does not build them for every row. Notices already hold decoded text and need no
 * such step.
 */
#include "history/NoteListModel.h"

#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/DisplayText.h"
#include "core/uType.h"
#include "history/HistoryPictures.h"
#include "history/HistoryText.h"
#include "protocol/BasePacketBase.h"

namespace {

const QColor Fuchsia(255, 0, 255);

} // namespace

NoteListModel::NoteListModel(HistoryDisplayName displayName, QObject *parent)
    : RecordListModel<TMsgHistory>({QString(), QStringLiteral("보낸 사람"), QStringLiteral("받은 사람"),
                                    QStringLiteral("첨부 종류"), QStringLiteral("내용"), QStringLiteral("날짜")},
                                   {35, 70, 70, 70, 120, 170}, parent)
    , FDisplayName(std::move(displayName))
{
    // Columns count from 0. Column 6 does not exist yet; it is the status column that
    // SetStatusColumn can add.
    SetAlignment(5, Qt::AlignHCenter);
    SetAlignment(6, Qt::AlignHCenter);
    Icons = HistoryPictures::IL_MsgListViewItem();
    CounterIcons = HistoryPictures::IL_FILE();
}

void NoteListModel::SetStatusColumn(bool shown)
{
    if (shown == HasStatusColumn())
        return;
    // The first six headers and widths repeat the constructor's and have to be kept in step with
    // it, with one width per header.
    QStringList headers{QString(),
                        QStringLiteral("보낸 사람"),
                        QStringLiteral("받은 사람"),
                        QStringLiteral("첨부 종류"),
                        QStringLiteral("내용"),
                        QStringLiteral("날짜")};
    QList<int> widths{35, 70, 70, 70, 120, 170};
    if (shown) {
        headers << QStringLiteral("상태");
        widths << 120;
    }
    SetColumns(headers, widths);
}

const TMsgHistoryTexts &NoteListModel::Texts(int row) const
{
    return At(row).Texts(FDisplayName);
}

// Column n shows SubItems[n - 1], since the caption is held apart from that list. value() gives an
// empty text for a missing entry, such as column 6 of a received note, whose list ends at index 4.
QString NoteListModel::Text(int row, int column) const
{
    const TMsgHistoryTexts &texts = Texts(row);
    switch (column) {
    case 0:
        return texts.Caption;
    case 1:
        return texts.SubItems.value(0).isEmpty() ? QStringLiteral("-") : texts.SubItems.value(0);
    case 2:
        // TMsgHistory::Texts leaves this entry empty, so the column normally shows RecvCaption.
        if (!texts.SubItems.value(1).isEmpty())
            return texts.SubItems.value(1);
        return texts.RecvCaption.isEmpty() ? QStringLiteral("-") : texts.RecvCaption;
    case 4:
        // A cancelled received note hides its title; a cancelled sent note keeps it, and Style
        // strikes out both.
        if (At(row).Kind == "2" && IsCancelled(At(row)))
            return QStringLiteral("***");
        return texts.SubItems.value(3);
    case 3:
    case 5:
    case 6:
        return texts.SubItems.value(column - 1);
    default:
        return {};
    }
}

bool NoteListModel::IsCancelled(const TMsgHistory &note)
{
    return HistoryText::GetCancelFuncOption(QString::fromLatin1(note.FuncOption)) == QLatin1String("1");
}

// Reads the first three comma-separated items as a two-character prefix and a number, and keeps
// the positive numbers with their positions. "ab3,cd0,ef12" gives (0, 3) and (2, 12): the zero is
// dropped, yet the last keeps index 2. Fewer than three items, or six bytes or less in total, give
// no counters.
QList<QPair<int, int>> NoteListModel::Counters(const QByteArray &funcOption)
{
    QList<QPair<int, int>> counters;
    const QByteArrayList items = funcOption.split(',');
    if (funcOption.size() <= 6 || items.size() <= 2)
        return counters;
    for (int i = 0; i < 3; ++i) {
        const QByteArray &item = items[i];
        if (item.size() <= 2)
            continue;
        bool ok = false;
        const int value = item.mid(2).toInt(&ok);
        if (ok && value > 0)
            counters.append({i, value});
    }
    return counters;
}

// Each choice has an order of precedence. A protection or importance mark overrides the
// administrator's red, and a failed sending overrides the unread background. For a received note,
// unread beats important, which beats protected: an unread important note gets icon 2 but still
// the fuchsia font.
HistoryRowStyle NoteListModel::Style(int row) const
{
    const TMsgHistory &note = At(row);
    HistoryRowStyle style;
    const bool admin = IsAdminID(note.SenderID);
    if (note.Protect || note.Important) {
        style.Font = Fuchsia;
        style.Fuchsia = true;
    } else if (admin) {
        style.Font = Qt::red;
    }
    if (note.RegDate == "1")
        style.Background = QColor(255, 200, 200);
    else if (note.UnRead)
        style.Background = QColor(255, 255, 206);
    if (note.Kind == "2")
        style.Icon = note.UnRead ? 2 : note.Important ? 13 : note.Protect ? 3 : 0;
    else
        style.Icon = note.Important ? 13 : note.Protect ? 3 : 1;
    style.Counters = Counters(note.FuncOption);
    style.StrikeOut = IsCancelled(note);
    return style;
}

// Encodes the keys once and compares them with the stored bytes, so no row has to be decoded. Sent
// notes are passed over even when their codes match.
int NoteListModel::FindReceived(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) const
{
    const QByteArray sender = Cp949::fromUnicode(SenderID), unique = Cp949::fromUnicode(UniqueCode),
                     session = Cp949::fromUnicode(SessionCode);
    for (int row = 0; row < Count(); ++row) {
        const TMsgHistory &note = At(row);
        if (note.Kind == "2" && note.SenderID == sender && note.UniqueCode == unique && note.SessionCode == session)
            return row;
    }
    return -1;
}

QString NoteListModel::SortText(int row, int column) const
{
    const TMsgHistory &note = At(row);
    // Rows with equal key bytes share one decoded text, so a name that recurs is worked out once.
    const auto memo = [&](const QByteArray &key, auto make) {
        auto found = FSortTextMemo.constFind(key);
        if (found == FSortTextMemo.constEnd())
            found = FSortTextMemo.insert(key, make());
        return *found;
    };
    switch (column) {
    case 0:
        return QString::fromLatin1(note.Kind);
    case 2: // the recipients' names joined by blanks
        return memo(note.RecvName,
                    [&] { return Cp949::toUnicode(TBasePacketBase::GetNameList(note.RecvName, " ")); });
    // Without making every row's texts: only the one the column sorts by.
    case 1:
        // The zero byte keeps id and name apart, so "ab" with "c" and "a" with "bc" get different
        // keys. It also sets these keys apart from column 2's plain name lists in the same memo.
        return memo(note.SenderID + '\0' + note.SenderName, [&] {
            const QString caption = FDisplayName ? FDisplayName(note.SenderID, note.SenderName) : QString();
            return caption.isEmpty() ? QStringLiteral("-") : caption;
        });
    case 3: // the counters are drawn; the column's text is always empty
        return {};
    case 4:
        return Cp949::toUnicode(note.TitleBytes).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    case 6:
        return note.Status;
    default:
        // Of the existing columns only the date (5) comes here, and it does build the row's texts.
        return Text(row, column);
    }
}

NotifyListModel::NotifyListModel(QObject *parent)
    : RecordListModel<TNotifyHistory>({QStringLiteral(" "), QStringLiteral("알림 종류"), QStringLiteral("보낸 사람"),
                                       QStringLiteral("내용"), QStringLiteral("날짜")},
                                      {30, 70, 70, 170, 160}, parent)
{}

// Column 0 falls to the default and stays blank.
QString NotifyListModel::Text(int row, int column) const
{
    const TNotifyHistory &notify = At(row);
    switch (column) {
    case 1:
        return notify.NotifyName;
    case 2:
        return notify.SenderName;
    case 3:
        return notify.Title;
    case 4:
        return DisplayText::DateTime(notify.RecvDate);
    default:
        return {};
    }
}

HistoryRowStyle NotifyListModel::Style(int row) const
{
    HistoryRowStyle style;
    if (At(row).UnRead)
        style.Background = QColor(255, 255, 206);
    return style;
}

// Code and type must both match; a row with the same code but another type is passed over.
int NotifyListModel::Find(const QString &Code, const QString &NotifyType) const
{
    for (int row = 0; row < Count(); ++row)
        if (At(row).Code == Code && At(row).NotifyType == NotifyType)
            return row;
    return -1;
}

QString NotifyListModel::SortText(int row, int column) const
{
    // Column 0 has no text of its own; it sorts as the kind column.
    return Text(row, column == 0 ? 1 : column);
}
