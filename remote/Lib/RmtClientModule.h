#pragma once
// A client of one server-side module of the remote-control gateway: turns function calls into
// HTTP requests and replies back into results. A caller fills Data with a call, hands it to Call
// with a result handler, and later gets the value in the handler's OnReturn. Calls of one batch
// travel in one request; their results come back in one reply, in the same order.

#include "remote/Lib/RmtCryptClient.h"
#include "remote/Lib/RmtHttpClient.h"
#include "remote/Lib/RmtRemoteObjects.h"
#include "remote/Lib/RmtResult.h"
#include "remote/Lib/RmtZLib.h"

#include <QObject>
#include <map>
#include <optional>
#include <thread>

class TRmtFunctionGroup;

enum class TRmtDataFormat : std::uint8_t { fmt_RMT, fmt_XMLRPC };

using TRmtFunctionPrepareEvent = std::function<void(TRmtConnection *sender, TRmtValue *data)>;
using TRmtObjectCreateEvent = std::function<void(TRmtConnection *sender, TRmtObjectCall &param)>;
using TRmtResultErrorEvent =
    std::function<void(TRmtConnection *sender, TRmtValue *data, TRmtValue *result, const QString &error)>;

// Raised by a result handler to have its result delivered again later, on the main thread.
class EPostInteractive : public ERmtError
{
public:
    EPostInteractive()
        : ERmtError(QString())
    {}
    const char *ClassName() const override { return "EPostInteractive"; }
};

// The calls of one request; element i is the call value, Results[i] who waits for its result.
class TRmtClientModuleCallsArray : public TRmtArray
{
public:
    const char *ClassName() const override { return "TRmtClientModuleCallsArray"; }
    TRmtResult *GetResult(qsizetype index) const;
    void SetResult(qsizetype index, TRmtResult *handler);

private:
    std::vector<TRmtResult *> FResults;
};

// One prepared batch.
struct TRmtClientModuleData
{
    std::unique_ptr<TRmtRequest> Request;
    std::unique_ptr<TRmtValue> Data;
    int BatchDepth = 0;
    std::unique_ptr<TRmtClientModuleCallsArray> Calls;
};

class TRmtClientModule : public TRmtDataClientLink
{
public:
    // Keys of the request's info and the session.
    static const QString CallsKey;  // "CLIMOD.CALL$"
    static const QString LoginKey;  // "CLIMOD.LOGIN$"
    static const QString WrittenKey; // "ClientModule$"
    // Bodies below this are never compressed.
    static constexpr qsizetype MinCompressBytes = 256;

    TRmtClientModule();
    ~TRmtClientModule() override;

    // --- properties ---
    TRmtCompressLevel Compression = TRmtCompressLevel::cNone;
    TRmtDataFormat DataFormat = TRmtDataFormat::fmt_RMT;
    bool HyperThreading = false;
    TRmtFunctionGroup *FunctionGroup = nullptr;
    int AutoRepost = 0; // -1: without limit
    // A packed reply expanding past this is a response error.
    qsizetype MaxReplyExpansion = RmtZLib::MaxExpansion;

    int GetEncryptionKey() const { return FEncryptionKey; }
    void SetEncryptionKey(int value);
    QString SecureKey;
    // The check-number addends of control keys; the site's RemoteGateControlAddends when unset.
    std::optional<TRmtControlAddends> ControlAddends;
    bool GetForceEncryption() const { return FForceEncryption; }
    void SetForceEncryption(bool value);
    bool GetAutoSessions() const { return FAutoSessions; }
    void SetAutoSessions(bool value);
    int GetAutoSessionsPing() const { return FAutoSessionsPing; }
    void SetAutoSessionsPing(int seconds);
    bool GetAutoLogin() const { return FAutoLogin; }
    void SetAutoLogin(bool value);
    QByteArray GetModuleHost() const { return FModuleHost; }
    void SetModuleHost(const QByteArray &host);
    QByteArray GetModuleFileName() const { return FModuleFileName; }
    void SetModuleFileName(const QByteArray &fileName);
    TRmtObjectLinkSupport GetObjectLinks() const { return FObjectLinks; }
    // Only one module of the process may link objects automatically on the client side.
    void SetObjectLinks(TRmtObjectLinkSupport value);
    // "<ModuleHost><ModuleFileName>.$CLI-CRYPT$" and "<ModuleHost><ModuleFileName>.$CLI-OBJM$.".
    QString CryptKey() const { return FCryptKey; }
    QString ObjectManagerKey() const { return FObjectManagerKey; }

    // --- events ---
    TRmtNotifyEvent OnBeginRequest, OnResponseDone, OnResponseAbort, OnResponseReject, OnResponseError, OnConnectLost,
        OnRepostCheck, OnSessionOpen, OnSessionClose, OnSessionExpired, OnEncryptWrongKey, OnEncryptNotSupported,
        OnEncryptRequired;
    TRmtFunctionPrepareEvent OnLogin, OnPing;
    TRmtResultEvent OnLoginResult, OnLoginAborted, OnPingResult, OnPingAborted;
    TRmtResultErrorEvent OnResultError;
    // Linked objects: traffic failed / came back with errors; data arrived / is about to go out;
    // the gateway asks for an object (a registered constructor runs when the handler leaves it).
    TRmtResultEvent OnObjectLinkAborted, OnObjectLinkErrors;
    TRmtFunctionPrepareEvent OnObjectDataIn, OnObjectDataOut;
    TRmtObjectCreateEvent OnObjectCreate;

    // Makes the module's object manager the calling thread's active one, creating it when asked.
    void ActivateObjectManager(bool create);
    TRmtClientObjectManager *ObjectManager() const { return FObjectManager.get(); }

    // --- calls ---
    // The value being prepared for the next Call (per thread under HyperThreading).
    TRmtValue *Data();
    void Call(TRmtResult *resultHandler, bool calledInEvent = false, TRmtConnection *sender = nullptr);
    virtual void StartCalls();
    virtual void Post(bool calledInEvent = false, TRmtConnection *sender = nullptr);
    virtual void CancelCalls();
    virtual void QueueLoginCall(TRmtResult *resultHandler, TRmtConnection *sender, bool insert);
    virtual void QueuePingCall(TRmtResult *resultHandler, TRmtConnection *sender);
    // The next request this module starts first closes the connection's session.
    void ScheduleSessionReset() { FResetSession = true; }

    // --- the transport's side ---
    void BeginRequest(TRmtConnection *sender) override;
    void DataReceived(TRmtConnection *sender) override;
    void ResponseDone(TRmtConnection *sender) override;
    void ResponseData(TRmtConnection *sender) override;
    void ResponseAbort(TRmtConnection *sender) override;
    void ResponseReject(TRmtConnection *sender) override;
    void SessionOpen(TRmtConnection *sender) override;
    void SessionClose(TRmtConnection *sender) override;
    void ConnectLost(TRmtConnection *sender) override;
    void RepostCheck(TRmtConnection *sender) override;

    // Interactive results still waiting for the main thread.
    qsizetype PendingInteractive() const;

protected:
    // The steps of the call cipher (RmtClientModuleCrypt.cpp). Without EncryptionKey no handshake
    // runs and bodies go out plain.
    // True when the handshake wrote a handshake body or put a handshake request ahead.
    virtual bool CryptBeginRequest(TRmtConnection *sender);
    // Appends to the body, enciphered in an encrypted session.
    virtual void WriteBody(TRmtConnection *sender, TRmtRequest &request, const QByteArray &bytes);
    // Ends the body with the control-key trailer of an encrypted session; packed: the body was
    // zlib data and its byte 0.
    virtual void FinishBody(TRmtConnection *sender, TRmtRequest &request, bool packed);
    // A handshake reply is handled by the cipher instead of reply handling; true when it was.
    virtual bool CryptHandlesReply(TRmtConnection *sender);
    enum class CryptReply { NoCipher, Content, WrongKeyReset, ResponseError };
    // Checks and deciphers a reply of an encrypted session into its content (inflated when
    // packed); NoCipher leaves body as it came.
    virtual CryptReply DecipherReply(TRmtConnection *sender, QByteArray &body);
    // A request about to be sent again: "RESET" of both streams when allowed, else the state goes.
    virtual void PrepareCryptReset(TRmtConnection *sender);
    // Removes the session's cipher state (the next request starts with "HELLO").
    virtual void DropCryptState(TRmtConnection *sender);
    // A request re-keying its cipher ("ACTION" = "RESET").
    virtual void CryptReKey(TRmtConnection *sender);

    TRmtCryptClient *LookupCryptState(TRmtConnection *sender) const;
    // A fresh state in the session (an existing one is reset).
    TRmtCryptClient *StartCryptState(TRmtConnection *sender);

private:
    enum class Failure { ResponseError, WrongKeyReset, WrongKey, NotSupported, EncryptRequired, SessionExpired };
    struct Interactive
    {
        TRmtResult *Handler = nullptr;
        TRmtValuePtr Data;
        std::unique_ptr<TRmtValue> Result;
    };

    TRmtClientModuleData *BatchData(bool create);
    void ReleaseBatchData();
    std::unique_ptr<TRmtRequest> NewRequest(TRmtConnection *sender) const;
    std::unique_ptr<TRmtRequest> SingleCallRequest(TRmtResult *handler, TRmtConnection *sender,
                                                   const TRmtFunctionPrepareEvent &fill, bool syncFill);
    TRmtConnection *Target(TRmtConnection *sender) const { return sender ? sender : Client(); }
    void WriteCalls(TRmtConnection *sender, TRmtRequest &request, TRmtClientModuleCallsArray &calls);
    static TRmtClientModuleCallsArray *CallsOf(TRmtRequest *request);
    void HandleReply(TRmtConnection *sender);
    void DeliverValues(TRmtConnection *sender, const QByteArray &body, TRmtClientModuleCallsArray &calls);
    void Fail(TRmtConnection *sender, Failure failure);
    void RepostOrAbort(TRmtConnection *sender);
    void Fire(TRmtConnection *sender, const TRmtNotifyEvent &event, bool sync);
    void PostInteractive(Interactive item);
    void DeliverNextInteractive();
    void ArmPing();
    void PingTick();
    void RecomputeKeys();
    // Linked objects (RmtClientModuleObjects.cpp).
    TRmtClientObjectManager *CreateObjectManager();
    void ReleaseObjectManager();
    void SendObjectData();
    // A ".$." value of a reply: its "$" data executed, its "." value handed back as the result.
    // False when the module takes no object data (the value is then left to the function group).
    bool TakeObjectData(TRmtConnection *sender, TRmtValuePtr &value);
    void ObjectLinksAtSessionClose();
    void InsertHandshake(TRmtConnection *sender, const QByteArray &action);
    void WriteHandshakeBody(TRmtConnection *sender, TRmtRequest &request, bool hello);
    void HandleHelloReply(TRmtConnection *sender);
    void HandleStartReply(TRmtConnection *sender);
    const TRmtControlAddends &Addends() const;

    int FEncryptionKey = 0;
    bool FForceEncryption = false;
    bool FAutoSessions = false;
    int FAutoSessionsPing = 0;
    bool FAutoLogin = false;
    QByteArray FModuleHost;
    QByteArray FModuleFileName;
    TRmtObjectLinkSupport FObjectLinks = TRmtObjectLinkSupport::ol_None;
    QString FCryptKey;
    QString FObjectManagerKey;
    std::atomic<bool> FResetSession{false};

    std::mutex FDataLock;
    TRmtClientModuleData FSharedData;
    std::map<std::thread::id, std::unique_ptr<TRmtClientModuleData>> FThreadData;

    TRmtResult FLoginHandler;
    TRmtResult FPingHandler;
    TRmtResult FObjectLinkHandler;
    std::unique_ptr<TRmtClientObjectManager> FObjectManager;
    TRmtConnection *FObjectSender = nullptr;

    mutable std::mutex FInteractiveLock;
    std::deque<Interactive> FInteractive;
    bool FInteractiveTimer = false;
    // Main-thread timers and queued deliveries die with this object.
    std::unique_ptr<QObject> FMainContext;
    std::unique_ptr<TRmtTimer> FPingTimer;
    TRmtConnection *FPingConnection = nullptr;
};
