// Feeds arbitrary bytes as a "Get" answer to a portal client with a module that records every
// message. The first byte picks the form: the bytes read as the answer's code, or one user's item
// list holding the bytes as a byte string, as a zlib block of them, or both. Nothing may crash or
// leak, and every message handed on is a function call.

#include "FuzzSupport.h"
#include "remote/Lib/RmtPortalCli.h"
#include "remote/Lib/RmtZLib.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

namespace {

class RecordingModule : public TRmtPModule
{
public:
    void HandleDataReceived(QObject *, const QString &, TRmtFunctionInfo *call) override
    {
        FUZZ_CHECK(call != nullptr);
        ++Received;
    }
    int Received = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_portal_get";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // One client for every input: building one costs more than the answer.
    static TRmtPortalCli client;
    static RecordingModule module;
    if (!module.Client()) {
        client.SetLoginUserName(QStringLiteral("anna"));
        module.SetClient(&client);
    }
    std::unique_ptr<TRmtRecord> answer;
    if (data[0] % 4 == 0) {
        try {
            answer = TRmtRecord::FromCode(rest);
        } catch (const std::exception &) {
            return 0;
        }
    } else {
        answer = std::make_unique<TRmtRecord>();
        TRmtArray *items = answer->NewArray(QStringLiteral("bora"));
        if (data[0] % 4 != 2)
            items->SetString(items->GetCount(), rest);
        if (data[0] % 4 != 1)
            items->SetString(items->GetCount(), ZCompress_str(rest, TRmtCompressLevel::cFast));
    }
    if (answer)
        client.HandleGetAnswer(nullptr, *answer);
    return 0;
}
