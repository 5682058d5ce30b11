// Services of the main window whose parts are not in this build yet. Each one says so in the
// error log and answers "nothing done" (no window, no result), never a false success. A part
// that arrives moves its operations out of this file into its own.
#include "client/MainWindow.h"
#include "client/UnavailableServices.h"
#include "core/UserInfo.h"
#include "core/uFormBase.h"

void TFrm_Main_Orlin::Pending(const char *operation) const
{
    LogUnavailable("TFrm_Main_Orlin", operation);
}

void TFrm_Main_Orlin::LogoutPortalToActiveX()
{
    Pending("LogoutPortalToActiveX");
}

void TFrm_Main_Orlin::HandlePushSendPacket(TSendPacketThread *thread, std::shared_ptr<TSendPacket> record)
{
    Pending("HandlePushSendPacket");
}

void TFrm_Main_Orlin::ShowOptionForm(QWidget *owner)
{
    Pending("ShowOptionForm");
}

void TFrm_Main_Orlin::GetTopClasses(QStringList &names, QByteArrayList &codes)
{
    Pending("GetTopClasses");
    names.clear();
    codes.clear();
}

bool TFrm_Main_Orlin::StartGetTeamClass(QObject *, const QByteArray &, bool, TTeamFileDone)
{
    Pending("StartGetTeamClass");
    return false;
}

bool TFrm_Main_Orlin::CheckTeamClassFile(const QString &, qint64)
{
    Pending("CheckTeamClassFile");
    return false;
}

bool TFrm_Main_Orlin::ParseTeamClass(const QString &, const QByteArray &, bool, TGroupInfoList &)
{
    Pending("ParseTeamClass");
    return false;
}

void TFrm_Main_Orlin::OnTeamClassError(const QString &)
{
    Pending("OnTeamClassError");
}

bool TFrm_Main_Orlin::StartGetTeamMember(QObject *, const QByteArray &, bool, TTeamFileDone)
{
    Pending("StartGetTeamMember");
    return false;
}

bool TFrm_Main_Orlin::CheckTeamMemberFile(const QString &, qint64)
{
    Pending("CheckTeamMemberFile");
    return false;
}

bool TFrm_Main_Orlin::ParseTeamMember(const QString &, const QByteArray &, bool, TBuddyInfoList &)
{
    Pending("ParseTeamMember");
    return false;
}

void TFrm_Main_Orlin::OnTeamMemberError(const QString &)
{
    Pending("OnTeamMemberError");
}

void TFrm_Main_Orlin::SetTeamMemberTime(const QByteArray &)
{
    Pending("SetTeamMemberTime");
}
