// The notifications of the groupware, mail and administration systems in the history.
#include "history/DmHistory.h"

#include "core/Cp949.h"

namespace {

// Texts are kept in the Korean code page, as every history text is.
QByteArray Stored(const QString &text)
{
    return Cp949::fromUnicode(text);
}

} // namespace

void TDmHistory::SaveInNotify(const TNotifyHistory &notify)
{
    if (!CreateDBandTableInNotify())
        return;
    try {
        const QByteArray code = Stored(notify.Code), type = Stored(notify.NotifyType);
        ExecSQL("delete from NOTIFY7 where FCode=:Code and FNotifyType=:Type ", {code, type});
        ExecSQL("insert into NOTIFY7 (FCode, FNotifyType, FNotifyName, FSenderID, FSenderName, FTitle, FContents, "
                "FSendDate, FRecvDate, FProtect, FUnRead, FInfo1, FInfo2, FInfo3, FInfo4, FInfo5, FLinkURL) values  "
                "(:Code, :Type, :TypeName, :SenderID, :SenderName, :Title, :Contents, :SendDate, :RecvDate, :Protect, "
                ":UnRead, :Info1, :Info2, :Info3, :Info4, :Info5, :LinkURL) ",
                {code, type, Stored(notify.NotifyName), Stored(notify.SenderID), Stored(notify.SenderName),
                 Stored(notify.Title), Stored(notify.Contents), Stored(notify.SendDate), Stored(notify.RecvDate),
                 QByteArray(notify.Protect ? "1" : ""), QByteArray(notify.UnRead ? "" : "1"), Stored(notify.Info1),
                 Stored(notify.Info2), Stored(notify.Info3), Stored(notify.Info4), Stored(notify.Info5),
                 Stored(notify.LinkURL)});
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".SaveInNotify >  "), QString::fromUtf8(error.what()));
    }
}
