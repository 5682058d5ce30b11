#pragma once
// The portal client over two client modules of the gateway: the Get connection carries its login,
// the registration ("Control"/"Host") and the receive channel "Get"; the Put connection carries its
// login, the outgoing queue "Put", "Logout", "ChangePwd" and the stored parameters "User.*".

#include "remote/Lib/PortalClient.h"
#include "remote/Lib/RmtClientModule.h"

enum class TrmtpCompressLevel : std::uint8_t { rmtpCompNormal, rmtpCompMax, rmtpCompFast, rmtpCompOff };

class TRmtPortalCli : public TAbsPortalClient
{
public:
    // A received block or a whole "Get" answer inflating past this is dropped.
    static constexpr qsizetype MaxInflatedBytes = qsizetype(16) * 1024 * 1024;
    // How long a logout waits for each connection's pending requests.
    static constexpr qint64 LogoutWaitMs = 10000;
    // The same for the logouts from now on: a program that ends gives a gateway that does not
    // answer only a moment.
    qint64 LogoutWaitLimitMs = LogoutWaitMs;

    explicit TRmtPortalCli(QObject *parent = nullptr);
    ~TRmtPortalCli() override;

    // --- properties ---
    TRmtFunctionPrepareEvent OnCustomLoginData;
    bool AutoSyncEvents = false;
    TrmtpCompressLevel DataCompress = TrmtpCompressLevel::rmtpCompNormal;
    int GetDataEncrypt() const { return FGetModule.GetEncryptionKey(); }
    void SetDataEncrypt(int value);
    void SetDataSecureKey(const QString &key);
    QString GetDataSecureKey() const { return FGetModule.SecureKey; }
    void SetDataForceEncrypt(bool value);
    int RetryFirstLogin = 0;
    int RetryOtherCalls = 0;
    QString GetLoginPassword() const { return FLoginPassword; }
    void SetLoginPassword(const QString &password);

    bool GetActive() const override;
    void SetActive(bool value) override;
    QString GetLoginUserName() const override;
    void SetLoginUserName(const QString &name) override;
    bool GetGParamsLoaded() const override { return FParamsLoaded; }
    void SetGParamsLoaded(bool value) override;
    bool GetUserVisible() const override { return FUserVisible; }
    void SetUserVisible(bool value) override;
    bool GetUserNotify() const override { return FUserNotify; }
    void SetUserNotify(bool value) override;

    // --- binding the connections ---
    void SetGetClient(TRmtConnection *connection) { FGetModule.SetClient(connection); }
    void SetPutClient(TRmtConnection *connection) { FPutModule.SetClient(connection); }
    void SetModuleFileName(const QByteArray &path);
    void SetModuleHost(const QByteArray &host);
    TRmtClientModule &GetModule() { return FGetModule; }
    TRmtClientModule &PutModule() { return FPutModule; }

    bool IsLoggedIn() const;
    std::unique_ptr<TRmtRecord> LoggedUserInfo(const QString &user) const;
    QString SessionID() const { return FSessionID; }
    void ResetSession();

    // 32 lower-case hex digits of a fresh GUID (time-low, the two 16-bit parts, then 8 bytes).
    static QString NewSessionId();
    // The first IPv4 address of the host name followed by ",", empty when it does not resolve.
    static QString LocalAddressList();
    // The failure text for a module's failure code.
    static QString FailureText(int code);

    // --- sending ---
    bool TryBeginSend() override;
    void StoreGParam(QObject *sender, const QString &name, TRmtValuePtr value) override;
    void AddGParamItems(QObject *sender, const QString &name, std::unique_ptr<TRmtRecord> items) override;
    void DelGParamItems(QObject *sender, const QString &name, std::unique_ptr<TRmtRecord> items) override;
    void BeginSendBatch() override;
    void EndSendBatch(QObject *sender) override;
    void SendNow(QObject *sender) override;
    void SendToUser(QObject *sender, const QString &user, std::unique_ptr<TRmtFunctionInfo> data) override;
    void SendToGroup(QObject *sender, const QString &group, std::unique_ptr<TRmtFunctionInfo> data) override;
    void AddUserToGroup(QObject *sender, const QString &user, const QString &group) override;
    void RemoveUserFromGroup(QObject *sender, const QString &user, const QString &group) override;
    void RemoveGroup(QObject *sender, const QString &group) override;
    void LeaveUserGroup(QObject *sender, const QString &user, const QString &group) override;
    void ChangePassword(QObject *sender, const QString &userName, const QString &oldPassword,
                        const QString &newPassword) override;

    // Handles one "Get" answer's record (the receive step of the Get channel).
    void HandleGetAnswer(QObject *sender, TRmtRecord &answer);
    // A "Get" answer is being handed out item by item (each of its events reaches the main thread
    // on its own): what the application has seen of it so far may be only a part.
    bool HandingOutAnswer() const { return FHandingOut.load(); }

protected:
    void RunSynced(QObject *sender, const std::function<void()> &step) override;
    // Waits while busy, at most limitMs on the client's clock, serving events but no user input.
    void WaitWhile(const std::function<bool()> &busy, qint64 limitMs);

private:
    void FillLogin(TRmtConnection *sender, TRmtValue *data);
    void LoginResult(bool getSide, TRmtConnection *sender, TRmtValue *result);
    void Logout();
    // Waits for a connection's pending requests, serving events but no user input.
    void WaitIdle(TRmtConnection *connection);
    void Register(TRmtConnection *sender, bool calledInEvent, bool afterParams = false);
    void SendGet(TRmtConnection *sender, bool calledInEvent);
    void ErrorWithLogout(QObject *sender, TRmtValue *data);
    void ErrorOnly(QObject *sender, TRmtValue *data);
    void Aborted(bool getSide, TRmtConnection *sender);
    void WatchFailures(TRmtClientModule &module, std::atomic<int> &code, bool getSide);
    void ReceiveItem(QObject *sender, const QString &from, TRmtValueObject *item, qsizetype &inflated);
    void ReceiveBlock(QObject *sender, const QString &from, const QByteArray &block, qsizetype &inflated);

    // Queue steps; the caller holds FLock.
    int NextSequence();
    void EnsureQueue();
    void PackQueue();
    void AppendRow(const QString &field, const QString &value, const QString &field2 = QString(),
                   const QString &value2 = QString());
    std::unique_ptr<TRmtFunctionInfo> FLastCall; // the last message row's data until it is packed
    std::unique_ptr<TRmtArray> FLastArray;
    // Sends when nothing is under way; releases the lock.
    void SendIfIdle(QObject *sender, std::unique_lock<std::mutex> &lock);
    void SendQueue(QObject *sender, bool calledInEvent);
    void CallStoredParam(const QString &function, const QString &name, TRmtValuePtr value);

    TRmtClientModule FGetModule, FPutModule;
    mutable std::mutex FLock;
    bool FLoggedIn = false;
    QString FSessionID;
    int FSequence = 0;
    bool FSending = false;
    bool FPrepared = false;
    int FHoldCount = 0;
    std::unique_ptr<TRmtDataSet> FQueue;
    QString FLastTarget;
    bool FLastIsGroup = false;
    bool FLastIsArray = false;
    std::atomic<bool> FLoadingParams{false};
    std::atomic<bool> FParamsLoaded{false};
    std::atomic<bool> FHandingOut{false};
    std::atomic<int> FGetError{-1}, FPutError{-1};
    mutable std::mutex FUsersLock;
    TRmtRecord FLoggedUsers;
    bool FUserVisible = false, FUserNotify = false;
    QString FLoginUserName, FLoginPassword;
    TRmtResult FResControl, FResHost, FResGet, FResPut, FResLogout, FResParamsGet, FResParams, FResChangePwd;
};
