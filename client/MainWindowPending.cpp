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

QWidget *TFrm_Main_Orlin::OpenSendFileWindow(const TArrBuddyInfo &buddies)
{
    Pending("OpenSendFileWindow");
    return nullptr;
}

QWidget *TFrm_Main_Orlin::OpenSendSMSWindow(const TArrBuddyInfo &buddies)
{
    Pending("OpenSendSMSWindow");
    return nullptr;
}

QWidget *TFrm_Main_Orlin::OpenWriteEmail(const TArrBuddyInfo &buddies)
{
    Pending("OpenWriteEmail");
    return nullptr;
}

QWidget *TFrm_Main_Orlin::OpenRemoteControl(const TArrBuddyInfo &buddies)
{
    Pending("OpenRemoteControl");
    return nullptr;
}

QWidget *TFrm_Main_Orlin::OpenSendMsgTo(const TArrBuddyInfo &buddies, int offlineChoice, bool confirmRequest,
                                        const QStringList &files, const QString &text)
{
    Pending("OpenSendMsgTo");
    return nullptr;
}

void TFrm_Main_Orlin::GetTopClassName(const QByteArray &orgCode, QByteArray &name)
{
    Pending("GetTopClassName");
}

void TFrm_Main_Orlin::GetTopClassOrder(const QByteArray &orgCode, QByteArray &order)
{
    Pending("GetTopClassOrder");
}

void TFrm_Main_Orlin::LogoutPortalToActiveX()
{
    Pending("LogoutPortalToActiveX");
}

void TFrm_Main_Orlin::HandlePushSendPacket(TSendPacketThread *thread, std::shared_ptr<TSendPacket> record)
{
    Pending("HandlePushSendPacket");
}

TFrm_Dialog *TFrm_Main_Orlin::OpenDialogWindow(const TArrBuddyInfo &buddies)
{
    Pending("OpenDialogWindow");
    return nullptr;
}

TFrm_Dialog *TFrm_Main_Orlin::OpenMiniDialogWindow(const TArrBuddyInfo &buddies)
{
    Pending("OpenMiniDialogWindow");
    return nullptr;
}

QWidget *TFrm_Main_Orlin::OpenSendMsgWindow(const TArrBuddyInfo &buddies, bool forceNew)
{
    Pending("OpenSendMsgWindow");
    return nullptr;
}

void TFrm_Main_Orlin::ShowOptionForm(QWidget *owner)
{
    Pending("ShowOptionForm");
}

void TFrm_Main_Orlin::ShowLinkList()
{
    Pending("ShowLinkList");
}

void TFrm_Main_Orlin::ReceiveACI(const QByteArray &code, const QByteArray &ignored, const QByteArray &recipientIds,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                                 const QByteArray &data7, const QByteArray &data8)
{
    Pending("ReceiveACI");
}

void TFrm_Main_Orlin::ReceiveAUC(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                                 const QByteArray &data)
{
    Pending("ReceiveAUC");
}

void TFrm_Main_Orlin::ReceiveAWY(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                                 const QByteArray &data)
{
    Pending("ReceiveAWY");
}

void TFrm_Main_Orlin::ReceivePFC(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                                 const QByteArray &data)
{
    Pending("ReceivePFC");
}

void TFrm_Main_Orlin::ReceiveSHK(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey)
{
    Pending("ReceiveSHK");
}

void TFrm_Main_Orlin::ReceiveINK(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                                 const QByteArray &data)
{
    Pending("ReceiveINK");
}

void TFrm_Main_Orlin::ReceiveCancelMsg(const TRMCPacketRecv &packet)
{
    Pending("ReceiveCancelMsg");
}

void TFrm_Main_Orlin::ReceiveCFS(const QByteArray &sessionCode, const QByteArray &userId, const QByteArray &mode)
{
    Pending("ReceiveCFS");
}

void TFrm_Main_Orlin::ReceiveCGS(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                                 const QByteArray &relayAddress, const QByteArray &relayData,
                                 const QByteArray &sideFlag)
{
    Pending("ReceiveCGS");
}

void TFrm_Main_Orlin::ReceiveCSP(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                                 const QByteArray &address, const QByteArray &port, const QByteArray &sideFlag)
{
    Pending("ReceiveCSP");
}

void TFrm_Main_Orlin::ReceiveERF(const QByteArray &sessionCode, const QByteArray &value1, const QByteArray &value2,
                                 const QByteArray &value3)
{
    Pending("ReceiveERF");
}

void TFrm_Main_Orlin::ReceiveERS(const QByteArray &code, const QByteArray &sessionCode, const TBuddyInfo &buddy)
{
    Pending("ReceiveERS");
}

void TFrm_Main_Orlin::ReceiveEXS(const QByteArray &sessionCode, const QByteArray &userId)
{
    Pending("ReceiveEXS");
}

void TFrm_Main_Orlin::ReceiveIPI(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                                 const QByteArray &addresses, const QByteArray &furtherAddress, const QByteArray &port,
                                 const QByteArray &sideFlag)
{
    Pending("ReceiveIPI");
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

void TFrm_Main_Orlin::ReceiveMAL(const QByteArray &code, const QByteArray &keys)
{
    Pending("ReceiveMAL");
}

void TFrm_Main_Orlin::ReceiveMCC(const QByteArray &code, const QByteArray &keys)
{
    Pending("ReceiveMCC");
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

void TFrm_Main_Orlin::ReceiveMCN(const QByteArray &key)
{
    Pending("ReceiveMCN");
}

void TFrm_Main_Orlin::ReceiveMEM(int n1, int n2, const QByteArray &senderId, const QByteArray &recipientIds,
                                 const QByteArray &senderUid, const QByteArray &senderName,
                                 const QByteArray &senderStatus, const QByteArray &senderMessage,
                                 const QByteArray &ignored, const QByteArray &plugInId, const QByteArray &text)
{
    Pending("ReceiveMEM");
}

void TFrm_Main_Orlin::ReceiveMKF(const QByteArray &windowKey, const QByteArray &sessionCode)
{
    Pending("ReceiveMKF");
}

void TFrm_Main_Orlin::ReceiveMKR(const QByteArray &windowKey, const QByteArray &sessionCode)
{
    Pending("ReceiveMKR");
}

void TFrm_Main_Orlin::ReceiveMKS(const QByteArray &windowKey, const QByteArray &text, const QByteArray &sessionCode)
{
    Pending("ReceiveMKS");
}

void TFrm_Main_Orlin::ReceiveMSA(const QByteArray &kind, const QByteArray &text, const QByteArray &sessionCode)
{
    Pending("ReceiveMSA");
}

void TFrm_Main_Orlin::ReceiveMSI(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                                 const QByteArray &msInfo)
{
    Pending("ReceiveMSI");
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

void TFrm_Main_Orlin::ReceiveRGS(quint8 type, const QByteArray &code, const QByteArray &sessionKey,
                                 const QByteArray &address)
{
    Pending("ReceiveRGS");
}

void TFrm_Main_Orlin::ReceiveRLF(const QByteArray &code, const QByteArray &sessionCode, const TFileTransferInfo &row,
                                 qint64 nextIndex, int rowCount, int rowIndex)
{
    Pending("ReceiveRLF");
}

void TFrm_Main_Orlin::ReceiveRMF(const QByteArray &sessionCode, const QByteArray &memo)
{
    Pending("ReceiveRMF");
}

void TFrm_Main_Orlin::ReceiveRMS(quint8 type, const QByteArray &code, const QByteArray &key, const QByteArray &address)
{
    Pending("ReceiveRMS");
}

void TFrm_Main_Orlin::ReceiveSFS(const QByteArray &sessionCode, const QByteArray &userId, const QByteArray &mode)
{
    Pending("ReceiveSFS");
}

void TFrm_Main_Orlin::ReceiveSLF(const QByteArray &sessionCode, qint64 nextIndex)
{
    Pending("ReceiveSLF");
}

void TFrm_Main_Orlin::ReceiveSMB(const QByteArray &sessionCode, const TBuddyInfo &buddy)
{
    Pending("ReceiveSMB");
}

void TFrm_Main_Orlin::ReceiveSMF(const QByteArray &sessionCode)
{
    Pending("ReceiveSMF");
}

void TFrm_Main_Orlin::ReceiveTYP(const QByteArray &userId, const QByteArray &sessionCode)
{
    Pending("ReceiveTYP");
}

void TFrm_Main_Orlin::ReceiveUCR(const QByteArray &code, const QByteArray &settings)
{
    Pending("ReceiveUCR");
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

void TFrm_Main_Orlin::SendRDR(const QString &address, const QByteArray &key)
{
    Pending("SendRDR");
}

void TFrm_Main_Orlin::SendRMS(quint8 type, const QByteArray &key, QString &address)
{
    Pending("SendRMS");
}