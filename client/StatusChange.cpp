/*
 * Decides whether an own-status request goes out and what a CSN answer changes. SendCSN compares
 * with the last requested pair, asks through the hooks where needed and sends the line built by
 * CSNLine; ReceiveCSN keeps no state.
 */
#include "client/StatusChange.h"

#include "client/SessionCommandLine.h"
#include "core/uType.h"

const QString TStatusChange::OfflineQuestion = QStringLiteral(
    "상태를 오프라인으로 바꾸면 열려있는 대화 창 및 상대방과 작업 중인 모든 창이 닫힙니다. 상태를 변경하시겠습니까?");

TStatusChange::TStatusChange(THooks hooks)
    : FHooks(std::move(hooks))
{}

QByteArray TStatusChange::CSNLine(bool confirm, const QByteArray &status, const QByteArray &message)
{
    return SessionCommandLine("CSN", {confirm ? QByteArray() : QByteArray("1"), status, message});
}

bool TStatusChange::SendCSN(bool confirm, const QByteArray &status, const QByteArray &message)
{
    // FHasLast lets a first request with an empty status and message through, which would
    // otherwise equal the initial members.
    if (FHasLast && status == FLastStatus && message == FLastStatusMessage)
        return false;
    FLastStatus = status;
    FLastStatusMessage = message;
    FHasLast = true;
    // Without a HasOpenWork hook nothing is asked; without an AskYesNo hook the answer counts as
    // no.
    if (confirm && !IsOnlineStatus(status) && FHooks.HasOpenWork && FHooks.HasOpenWork()) {
        if (!FHooks.AskYesNo || !FHooks.AskYesNo(OfflineQuestion))
            return false;
        if (FHooks.CloseOpenWork)
            FHooks.CloseOpenWork();
    }
    if (FHooks.SendToAll)
        FHooks.SendToAll(CSNLine(confirm, status, message));
    return true;
}

bool TStatusChange::ReceiveCSN(const QByteArray &echo, const QByteArray &status, const QString &message,
                               const QByteArray &userStatus, const QString &userMessage, QString &newMessage)
{
    // With an echo a new message alone is a change; without one only the status counts.
    if (!echo.isEmpty()) {
        if (status == userStatus && message == userMessage)
            return false;
        newMessage = message;
        return true;
    }
    if (status == userStatus)
        return false;
    newMessage = userMessage;
    return true;
}
