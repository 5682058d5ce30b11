// The message servers' answers about the sessions of the chat, note and file windows: each is
// handed to the window of its key or session; an answer whose window is gone is dropped.
#include "client/MainWindow.h"
#include "conversations/ConversationServices.h"
#include "core/LogThread.h"

namespace {

// Runs deliver with the window, or logs that the answer found none.
template<class Deliver> void Route(QWidget *window, const char *word, const QByteArray &id, Deliver &&deliver)
{
    // The callback runs inside this call and is not kept, which is why the callers can capture
    // their arguments by reference. A miss leaves one log line: word "MKR" with id "k1" gives "MKR
    // dropped: no window of k1".
    if (window)
        deliver(window);
    else
        TLogThread::Log(QStringLiteral("EVENT"),
                        QLatin1String(word) + QStringLiteral(" dropped: no window of ") + QString::fromUtf8(id));
}

} // namespace

// Looks the note window up by its own key and hands it the session code that came with the answer.
// Later answers, such as MSA of kind "1", find a note window by session code instead.
void TFrm_Main_Orlin::ReceiveMKR(const QByteArray &windowKey, const QByteArray &sessionCode)
{
    Route(Conversations().FindSendMsgByKey(windowKey), "MKR", windowKey,
          [&](QWidget *w) { Conversations().SaveInSendMSG(w, sessionCode); });
}

// The chat counterpart of ReceiveMKR: found by window key, and given both the result code and the
// session code.
void TFrm_Main_Orlin::ReceiveMKS(const QByteArray &windowKey, const QByteArray &code, const QByteArray &sessionCode)
{
    Route(Conversations().FindDialogByKey(windowKey), "MKS", windowKey,
          [&](QWidget *w) { Conversations().ReceiveMKS(w, code, sessionCode); });
}

// From here on the chat answers search by session code, so a chat window has to know its session
// before they can reach it.
void TFrm_Main_Orlin::ReceiveEXS(const QByteArray &sessionCode, const QByteArray &userId)
{
    Route(Conversations().FindDialogBySession(sessionCode), "EXS", sessionCode,
          [&](QWidget *w) { Conversations().ReceiveEXS(w, sessionCode, userId); });
}

void TFrm_Main_Orlin::ReceiveERS(const QByteArray &code, const QByteArray &sessionCode, const TBuddyInfo &buddy)
{
    // The result code is not examined here; the window gets it together with the person it
    // concerns.
    Route(Conversations().FindDialogBySession(sessionCode), "ERS", sessionCode,
          [&](QWidget *w) { Conversations().ReceiveERS(w, code, sessionCode, buddy); });
}

void TFrm_Main_Orlin::ReceiveSMB(const QByteArray &sessionCode, const TBuddyInfo &buddy)
{
    Route(Conversations().FindDialogBySession(sessionCode), "SMB", sessionCode,
          [&](QWidget *w) { Conversations().ReceiveSMB(w, sessionCode, buddy); });
}

// The kind picks the type of window: "1" searches the note windows, "2" the chat windows. Another
// kind, such as "3", is ignored without a log line, because Route is not reached. The second
// argument is not used.
void TFrm_Main_Orlin::ReceiveMSA(const QByteArray &kind, const QByteArray &, const QByteArray &sessionCode)
{
    if (kind == "1")
        Route(Conversations().FindSendMsgBySession(sessionCode), "MSA", sessionCode,
              [&](QWidget *w) { Conversations().ReceiveMSA(w, sessionCode); });
    else if (kind == "2")
        Route(Conversations().FindDialogBySession(sessionCode), "MSA", sessionCode,
              [&](QWidget *w) { Conversations().DialogReceiveMSA(w); });
}

void TFrm_Main_Orlin::ReceiveTYP(const QByteArray &userId, const QByteArray &sessionCode)
{
    Route(Conversations().FindDialogBySession(sessionCode), "TYP", sessionCode,
          [&](QWidget *w) { Conversations().ReceiveTYP(w, userId, sessionCode); });
}

void TFrm_Main_Orlin::ReceiveCFS(const QByteArray &sessionCode, const QByteArray &userId, const QByteArray &mode)
{
    // The session code serves the search alone; the window receives the person and the mode.
    Route(Conversations().FindDialogBySession(sessionCode), "CFS", sessionCode,
          [&](QWidget *w) { Conversations().ReceiveCFS(w, userId, mode); });
}

void TFrm_Main_Orlin::ReceiveSFS(const QByteArray &sessionCode, const QByteArray &, const QByteArray &)
{
    // Nothing but the session code is used, so the window learns that the answer came and no
    // details.
    Route(Conversations().FindDialogBySession(sessionCode), "SFS", sessionCode,
          [&](QWidget *w) { Conversations().ReceiveSFS(w); });
}

void TFrm_Main_Orlin::ReceiveMKF(const QByteArray &windowKey, const QByteArray &sessionCode)
{
    // File windows live in the transfer service, not among the conversations. As with notes and
    // chats, the first answer is matched by window key and brings the session code.
    Route(Transfer().SendFileFindByKey(windowKey), "MKF", windowKey,
          [&](QWidget *w) { Transfer().ReceiveMKF(w, sessionCode); });
}

void TFrm_Main_Orlin::ReceiveERF(const QByteArray &sessionCode, const QByteArray &value1, const QByteArray &value2,
                                 const QByteArray &value3)
{
    // ERF, RMF and RLF search the receiving windows, while MKF, SMF and SLF search the sending
    // ones. Mixing the two searches would make the answer miss its window.
    Route(Transfer().RecvFileFindBySessionCode(sessionCode), "ERF", sessionCode,
          [&](QWidget *w) { Transfer().ReceiveERF(w, value1, value2, value3); });
}

void TFrm_Main_Orlin::ReceiveSMF(const QByteArray &sessionCode)
{
    Route(Transfer().SendFileFindBySessionCode(sessionCode), "SMF", sessionCode,
          [&](QWidget *w) { Transfer().ReceiveSMF(w); });
}

void TFrm_Main_Orlin::ReceiveRMF(const QByteArray &sessionCode, const QByteArray &memo)
{
    Route(Transfer().RecvFileFindBySessionCode(sessionCode), "RMF", sessionCode,
          [&](QWidget *w) { Transfer().ReceiveRMF(w, memo); });
}

void TFrm_Main_Orlin::ReceiveSLF(const QByteArray &sessionCode, qint64 nextIndex)
{
    // The index is passed on as a 64-bit number; narrowing it on the way would lose large values.
    Route(Transfer().SendFileFindBySessionCode(sessionCode), "SLF", sessionCode,
          [&](QWidget *w) { Transfer().ReceiveSLF(w, nextIndex); });
}

void TFrm_Main_Orlin::ReceiveRLF(const QByteArray &code, const QByteArray &sessionCode, const TFileTransferInfo &row,
                                 qint64 nextIndex, int rowCount, int rowIndex)
{
    // One answer carries one row, with its index and the row count beside it, so the window can
    // tell where the row belongs.
    Route(Transfer().RecvFileFindBySessionCode(sessionCode), "RLF", sessionCode,
          [&](QWidget *w) { Transfer().ReceiveRLF(w, code, row, nextIndex, rowCount, rowIndex); });
}
