#include "core/RegInfoSecretStore.h"

#include <QThread>
#include <chrono>
#include <functional>
#include <future>
#include <qt6keychain/keychain.h>

namespace {

const QString ServiceName = QStringLiteral("Tavin Messenger");

class DesktopSecretStore final : public RegSecretStore
{
public:
    explicit DesktopSecretStore(int timeoutMs)
        : FTimeoutMs(timeoutMs)
    {
        FWorker.setObjectName(QStringLiteral("SecretStore"));
        FContext.moveToThread(&FWorker);
        FWorker.start();
    }
    ~DesktopSecretStore() override
    {
        FWorker.quit();
        FWorker.wait();
    }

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
        QString secret;
        const auto error = Run(new QKeychain::ReadPasswordJob(ServiceName), name, &secret);
        return error == QKeychain::NoError ? std::optional<QString>(secret) : std::nullopt;
    }

    void Remove(const QString &name) override
    {
        if (Available())
            Run(new QKeychain::DeletePasswordJob(ServiceName), name);
    }

private:
    struct Outcome
    {
        std::promise<QKeychain::Error> done;
        QString text;
    };

    // The settings calls are synchronous. The job runs on the store's own thread and the caller
    // waits plainly for its answer, at most FTimeoutMs: no event of the caller's thread (a command
    // of another program, a socket step) runs in the middle of a logout or a login. The job
    // deletes itself when it finishes, also when it answers after the caller stopped waiting.
    QKeychain::Error Run(QKeychain::Job *job, const QString &name, QString *text = nullptr)
    {
        job->setAutoDelete(true);
        job->setInsecureFallback(false); // never a plain file instead of the store
        job->setKey(name);
        job->moveToThread(&FWorker);
        auto outcome = std::make_shared<Outcome>();
        std::future<QKeychain::Error> answer = outcome->done.get_future();
        QMetaObject::invokeMethod(&FContext, [job, outcome] {
            QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job *finished) {
                if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                    outcome->text = read->textData();
                outcome->done.set_value(finished->error());
            });
            job->start();
        });
        if (answer.wait_for(std::chrono::milliseconds(FTimeoutMs)) != std::future_status::ready) {
            FAvailable = false;
            return QKeychain::OtherError;
        }
        const QKeychain::Error result = answer.get();
        if (text && result == QKeychain::NoError)
            *text = outcome->text;
        return result;
    }

    int FTimeoutMs;
    std::optional<bool> FAvailable;
    QThread FWorker;
    QObject FContext; // lives on FWorker: the jobs start there
};

} // namespace

std::unique_ptr<RegSecretStore> CreateDesktopSecretStore(int timeoutMs)
{
    return std::make_unique<DesktopSecretStore>(timeoutMs);
}
