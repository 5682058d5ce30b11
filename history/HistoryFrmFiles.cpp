// The file-transfer list with its file tree, and the notification list with its link.
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/DisplayText.h"
#include "core/EncryptClass.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/DialogFileModels.h"
#include "history/HistoryServices.h"
#include "history/MessageBoxServices.h"
#include "history/NoteListModel.h"
#include "history/StoredFilePath.h"
#include "history/uHistoryFrm.h"
#include "platform/Shell.h"

#include "history/DocumentLinks.h"
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>

#include <QTextBrowser>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

namespace {

// QUrl keeps the scheme in lower case, so HTTP passes like http. A bare host name has no scheme
// and is refused, as is a file path.
bool IsWebLink(const QString &url)
{
    const QUrl parsed(url);
    return parsed.isValid() && (parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https"));
}

} // namespace

// Works on bytes, not characters, so a letter of three UTF-8 bytes becomes three escapes. A space
// turns into a plus, and other bytes outside the kept set into lower-case hex: "a b/" gives
// "a+b%2f".
QString TFrm_History::GroupwareUrlEncode(const QByteArray &bytes)
{
    static const QByteArray kept = "*@._-$!'()";
    QString out;
    for (const char c : bytes) {
        // Plain char may be signed; without this a byte above 127 would reach the hex formatting
        // as a negative number.
        const uchar u = uchar(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || kept.contains(c))
            out += QLatin1Char(c);
        else if (c == ' ')
            out += QLatin1Char('+');
        else
            out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// baseUrl is put in front as it stands, so it has to end in its own slash.
QString TFrm_History::GroupwareNoticeUrl(const QString &baseUrl, const QString &docno, const QString &userId)
{
    const QByteArray user = TEncryptClass::Base64Text(userId.toUtf8(), true);
    // Both values go in through one arg call. With two chained calls, an escape such as %2f in the
    // encoded docno would be taken for the place marker %2.
    return baseUrl + QStringLiteral("bizletter/common/alarm_view.jsp?docno=%1&userid=%2")
                         .arg(GroupwareUrlEncode(docno.toUtf8()), GroupwareUrlEncode(user));
}

void TFrm_History::ClearFileView()
{
    FFileRecords.clear();
    VST_File->clear();
    Pnl_ContentsMain->show();
    UpdateActionButtons();
}

// Leaves the link labels in their no-link state; of Lbl_LinkURL and Lbl_NoLinkURL just one is
// shown at a time.
void TFrm_History::ClearNotifyView()
{
    Pnl_ContentsMain->show();
    Lbl_Notify_Kind->clear();
    Lbl_Notify_Sender->clear();
    Lbl_Notify_RecvDate->clear();
    MRedt_View_Notify->clear();
    Lbl_LinkURL->hide();
    Lbl_NoLinkURL->show();
    UpdateActionButtons();
}

void TFrm_History::ShowFilePreview(int row)
{
    const TFileHistory &file = FFileModel->At(row);
    // Empties FFileRecords before the store call below is handed the list to fill.
    ClearFileView();
    QString memo;
    const QString sender = Cp949::toUnicode(file.SenderID), session = Cp949::toUnicode(file.SessionCode),
                  unique = Cp949::toUnicode(file.UniqueCode);
    const bool sent = file.Kind == "1";
    if (sent)
        FStore.ViewInSendFile(sender, session, unique, FFileRecords, memo);
    else
        FStore.ViewInRecvFile(sender, session, unique, FFileRecords, memo);
    PC_Contents->setCurrentIndex(3);
    MREdt_View_File->setPlainText(memo);
    // Builds from FFileRecords, so it has to follow the store call.
    ShowFileTree();
    lbl_fileSendName->setText(QLatin1Char(' ') + FFileModel->Text(row, 1));
    lbl_fileRecvName->setText(QLatin1Char(' ') + FFileModel->Text(row, 2));
    lbl_FileDate->setText(QLatin1Char(' ') + DisplayText::DateTime(Cp949::toUnicode(file.Date)));
    // Whatever is neither "S" nor "C" is shown as failed.
    const bool done = file.State == "S", cancelled = file.State == "C";
    lbl_FileState->setText(sent ? (done        ? QStringLiteral("파일 전송 완료")
                                   : cancelled ? QStringLiteral("파일 전송 취소")
                                               : QStringLiteral("파일 전송 실패"))
                                : (done        ? QStringLiteral("파일 수신 완료")
                                   : cancelled ? QStringLiteral("파일 수신 취소")
                                               : QStringLiteral("파일 수신 실패")));
}

// Builds the tree in a single pass, so a folder's record must come before those inside it. With a
// folder of Index 5 at the root, a later record with ParentIndex 5 goes under it; the same record
// placed earlier would be left out, and would not be counted either.
void TFrm_History::ShowFileTree()
{
    VST_File->clear();
    int count = 0;
    qint64 total = 0;
    QHash<qint64, QTreeWidgetItem *> nodes; // the first node of each record index, in tree order
    for (const TFileTransferInfo &record : FFileRecords) {
        QTreeWidgetItem *node = nullptr;
        if (record.ParentIndex == -1) {
            node = new QTreeWidgetItem(VST_File);
        } else if (QTreeWidgetItem *parent = nodes.value(record.ParentIndex)) {
            node = new QTreeWidgetItem(parent);
        } else {
            continue; // its folder is not in the list
        }
        // When an index occurs twice, the first node stays the parent for it; a plain insert would
        // replace it.
        if (!nodes.contains(record.Index))
            nodes.insert(record.Index, node);
        const bool folder = record.Type == "D";
        node->setText(0, StoredFilePath::Name(record.Path));
        // The whole path stays with the node, because the visible text is only the name;
        // FileNodeDoubleClicked reads it back.
        node->setData(0, Qt::UserRole, record.Path);
        node->setIcon(0, style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        node->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // Folders show no size and add nothing to the count or the total.
        if (!folder) {
            node->setText(1, TCommonClass::SizeToText(record.Size));
            total += record.Size;
            ++count;
        }
    }
    VST_File->expandAll();
    Lbl_FileInfo->setText(
        QStringLiteral("파일: %1개, Total Size : %2").arg(count).arg(TCommonClass::SizeToText(total)));
}

void TFrm_History::OpenFileByPath(const QString &path)
{
    // A row names the file by where it is on this computer; a bare name (a row of an earlier
    // version) names no file, and never one of that name in the program's working folder.
    if (!QDir::isAbsolutePath(path) || !QFileInfo::exists(path)) {
        FServices->ShowInformation(QStringLiteral("파일이 존재 하지 않습니다."));
        return;
    }
    // A received file that would run a program opens only when the person says so.
    platform::openLocalFile(path, [this](const QString &file) {
        return FServices->AskQuestion(QStringLiteral("실행할 수 있는 파일입니다. 실행하시겠습니까?\r\n") + file);
    });
}

// Sent and received rows part here: a sent one is offered for sending again to its receiver, a
// received one is opened by its sender. Both are identified by session and unique code.
void TFrm_History::FileRowDoubleClicked(int row)
{
    if (row < 0 || row >= FFileModel->Count())
        return;
    const TFileHistory &file = FFileModel->At(row);
    // An ID that StripIDPrefix leaves unchanged marks a row of the earlier format, which gets the
    // message instead.
    if (StripIDPrefix(file.SenderID) == file.SenderID) {
        FServices->ShowInformation(QStringLiteral("이 메시지는 이전 포맷인 관계로 더블클릭 기능을 지원하지 않습니다."));
        return;
    }
    const QString session = Cp949::toUnicode(file.SessionCode), unique = Cp949::toUnicode(file.UniqueCode);
    if (file.Kind == "1")
        FServices->ResendFileFromHistory(Cp949::toUnicode(file.RecvID), Cp949::toUnicode(file.RecvName), session,
                                         unique);
    else
        FServices->OpenRecvFileFromHistory(Cp949::toUnicode(file.SenderID), Cp949::toUnicode(file.SenderName), session,
                                           unique);
}

void TFrm_History::FileNodeDoubleClicked(QTreeWidgetItem *node)
{
    if (node && !FClosing)
        OpenFileByPath(node->data(0, Qt::UserRole).toString());
}

void TFrm_History::ShowNotifyPreview(int row)
{
    ClearNotifyView();
    PC_Contents->setCurrentIndex(4);
    // A reference into the model, not a copy: clearing UnRead below changes the row itself, and
    // RowChanged then announces it.
    TNotifyHistory &notify = FNotifyModel->At(row);
    MRedt_View_Notify->setPlainText(notify.Title);
    // Follows setPlainText, which replaces the document's content and with it earlier marks.
    DocumentLinks::Mark(*MRedt_View_Notify->document());
    Lbl_Notify_Kind->setText(notify.NotifyName);
    Lbl_Notify_Sender->setText(notify.SenderName);
    Lbl_Notify_RecvDate->setText(QLatin1Char(' ') + DisplayText::DateTime(notify.RecvDate));
    Lbl_LinkURL->setVisible(!notify.LinkURL.isEmpty());
    Lbl_NoLinkURL->setVisible(notify.LinkURL.isEmpty());
    // An open pop-up of the notice records the reading itself when it closes.
    if (FServices->CloseByNotice(notify.Code, notify.NotifyType)) {
        if (notify.UnRead) {
            notify.UnRead = false;
            FNotifyModel->RowChanged(row);
        }
        return;
    }
    // Runs at the first viewing only; with the flag cleared, selecting the notice again reports
    // nothing to the store or to FServices.
    if (notify.UnRead) {
        notify.UnRead = false;
        FStore.ReadInNotify(notify.Code, notify.NotifyType);
        FServices->MsgBox_SetNotifyRead(notify.Code, notify.NotifyType);
        FNotifyModel->RowChanged(row);
    }
}

void TFrm_History::Lbl_LinkURLClick()
{
    // Finds the row again by its identity, since its position may have changed after the preview
    // was shown. A negative result means it is no longer listed.
    const int row = FNotifyModel->RowOf(FLastNotifyItem);
    if (row < 0)
        return;
    const TNotifyHistory &notify = FNotifyModel->At(row);
    if (notify.LinkURL.isEmpty())
        return;
    // For type "1001" LinkURL holds a document number, from which the address is built; for other
    // types it is the address itself.
    const QString url = notify.NotifyType == QLatin1String("1001")
                            ? GroupwareNoticeUrl(FUser.LinkPathInfo.Bizletter, notify.LinkURL, FUser.UserID)
                            : notify.LinkURL;
    // Only web pages open from a notice; anything else could start a program.
    if (IsWebLink(url))
        FServices->OpenWebPage(url);
}
