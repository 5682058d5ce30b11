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

void TFrm_Main_Orlin::ShowLinkList()
{
    Pending("ShowLinkList");
}

void TFrm_Main_Orlin::ReceiveLAM(const QByteArray &sourceCode, const QByteArray &key, const QByteArray &subKind,
                                 const QByteArray &category, const QByteArray &title, const QByteArray &senderId,
                                 const QByteArray &senderName, const QByteArray &dateStamp, const QByteArray &link)
{
    Pending("ReceiveLAM");
}

void TFrm_Main_Orlin::ReceiveLBB(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7,
                                 const QByteArray &text, const QByteArray &item9, const QByteArray &link)
{
    Pending("ReceiveLBB");
}

void TFrm_Main_Orlin::ReceiveLBM(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7,
                                 const QByteArray &text, const QByteArray &item9, const QByteArray &link)
{
    Pending("ReceiveLBM");
}

void TFrm_Main_Orlin::ReceiveLBS(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7,
                                 const QByteArray &text, const QByteArray &item9, const QByteArray &link)
{
    Pending("ReceiveLBS");
}

void TFrm_Main_Orlin::ReceiveLGA(quint8 linkType, const QByteArray &groupId, const QByteArray &groupName,
                                 const QByteArray &third)
{
    Pending("ReceiveLGA");
}

void TFrm_Main_Orlin::ReceiveLGD(quint8 linkType, const QByteArray &groupId, const QByteArray &ignored)
{
    Pending("ReceiveLGD");
}

void TFrm_Main_Orlin::ReceiveLGR(quint8 linkType, const QByteArray &groupId, const QByteArray &groupName,
                                 const QByteArray &third)
{
    Pending("ReceiveLGR");
}

void TFrm_Main_Orlin::ReceiveLON(const QByteArray &key, const QByteArray &systemCode, const QByteArray &sourceName,
                                 const QByteArray &title, const QByteArray &dateStamp, const QByteArray &link)
{
    Pending("ReceiveLON");
}

void TFrm_Main_Orlin::ReceiveLUA(quint8 linkType, const QByteArray &urlId, const QByteArray &name,
                                 const QByteArray &path, const QByteArray &groupId, const QByteArray &seventh)
{
    Pending("ReceiveLUA");
}

void TFrm_Main_Orlin::ReceiveLUD(quint8 linkType, const QByteArray &urlId, const QByteArray &groupId,
                                 const QByteArray &ignored)
{
    Pending("ReceiveLUD");
}

void TFrm_Main_Orlin::ReceiveLUR(quint8 linkType, const QByteArray &urlId, const QByteArray &name,
                                 const QByteArray &path, const QByteArray &groupId, const QByteArray &newGroupId,
                                 const QByteArray &ignored)
{
    Pending("ReceiveLUR");
}

void TFrm_Main_Orlin::ReceiveMCF(const QByteArray &state, const QByteArray &readerId, const QByteArray &senderId,
                                 const QByteArray &sessionCode, const QByteArray &furtherKey,
                                 const QByteArray &confirmDate, const QByteArray &answerWanted)
{
    Pending("ReceiveMCF");
}

void TFrm_Main_Orlin::ReceiveMCL(int a, int b, const QByteArray &readerId, const QByteArray &senderId,
                                 const QByteArray &sessionCode, const QByteArray &furtherKey,
                                 const QByteArray &confirmDate, const QByteArray &flag, int c)
{
    Pending("ReceiveMCL");
}

void TFrm_Main_Orlin::ReceiveNTF(const QByteArray &code, const QByteArray &text)
{
    Pending("ReceiveNTF");
}

void TFrm_Main_Orlin::ReceivePIC(const QByteArray &text, const QByteArray &userId, const QByteArray &kind,
                                 const QByteArray &pictureInfo, const QByteArray &flag)
{
    Pending("ReceivePIC");
}

void TFrm_Main_Orlin::SendLBM()
{
    Pending("SendLBM");
}

void TFrm_Main_Orlin::SendLON()
{
    Pending("SendLON");
}

void TFrm_Main_Orlin::SendLAM()
{
    Pending("SendLAM");
}

void TFrm_Main_Orlin::SendLBB()
{
    Pending("SendLBB");
}

void TFrm_Main_Orlin::SendLBS()
{
    Pending("SendLBS");
}

void TFrm_Main_Orlin::SendLGL(int page, quint8 linkType)
{
    Pending("SendLGL");
}

void TFrm_Main_Orlin::SendLUL(int page, const QByteArray &groupId, quint8 linkType)
{
    Pending("SendLUL");
}

QByteArray TFrm_Main_Orlin::CurrentLinkGroup()
{
    Pending("CurrentLinkGroup");
    return QByteArray();
}
