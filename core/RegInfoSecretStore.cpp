#include "core/RegInfoSecretStore.h"

#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <qt6keychain/keychain.h>

namespace {

const QString ServiceName = QStringLiteral("Tavin Messenger");

class DesktopSecretStore final : public RegSecretStore
{
public:
    explicit DesktopSecretStore(int timeoutMs)
        : FTimeoutMs(timeoutMs)
    {}

    bool Available() override
    {
        if (!FAvailable) {
            // Reading a name that is never written tells a working store (not found) from a
            // missing or locked-out one.
            const auto error = Run(new QKeychain::ReadPasswordJob(ServiceName), QStringLiteral("availability probe"));
            FAvailable = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
        }
        return *FAvailable;
    }

    bool Write(const QString &name, const QString &secret) override
    {
        if (!Available())
            return false;
        auto *job = new QKeychain::WritePasswordJob(ServiceName);
        job->setTextData(secret);
        return Run(job, name) == QKeychain::NoError;
    }

    std::optional<QString> Read(const QString &name) override
    {
        if (!Available())
            return std::nullopt;
        std::optional<QString> secret;
        auto *job = new QKeychain::ReadPasswordJob(ServiceName);
        const auto error = Run(job, name, [&secret, job] { secret = job->textData(); });
        return error == QKeychain::NoError ? secret : std::nullopt;
    }

    void Remove(const QString &name) override
    {
        if (Available())
            Run(new QKeychain::DeletePasswordJob(ServiceName), name);
    }

private:
    // The settings calls are synchronous, so the job's answer is awaited in a local loop. The
    // job deletes itself when it finishes, also when it answers after we stopped waiting.
    QKeychain::Error Run(QKeychain::Job *job, const QString &name, const std::function<void()> &onSuccess = {})
    {
        job->setAutoDelete(true);
        job->setInsecureFallback(false); // never a plain file instead of the store
        job->setKey(name);
        QEventLoop loop;
        std::optional<QKeychain::Error> result;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
            result = done->error();
            if (*result == QKeychain::NoError && onSuccess)
                onSuccess();
            loop.quit();
        });
        QTimer::singleShot(FTimeoutMs, &loop, &QEventLoop::quit);
        job->start();
        if (!result)
            loop.exec();
        if (!result) {
            FAvailable = false;
            return QKeychain::OtherError;
        }
        return *result;
    }

    int FTimeoutMs;
    std::optional<bool> FAvailable;
};

} // namespace

std::unique_ptr<RegSecretStore> CreateDesktopSecretStore(int timeoutMs)
{
    return std::make_unique<DesktopSecretStore>(timeoutMs);
}
