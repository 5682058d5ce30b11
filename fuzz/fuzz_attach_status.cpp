// Reads arbitrary bytes as the attachment status page's answer and as an attachment name: the
// reader must return without crashing, a text it gives is one of the validity texts, and a
// local name never leaves its folder.

#include "FuzzSupport.h"
#include "history/AttachStatus.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    loadSiteSettingsBeside((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString reference = input.section(QStringLiteral("\r\n"), 0, 0);
    const AttachStatus::Reading reading = AttachStatus::Read(input, reference, 90);
    if (reading.What == AttachStatus::Outcome::Text)
        FUZZ_CHECK(reading.Text == QStringLiteral("<삭제됨>") || reading.Text == QStringLiteral("<알 수 없음>") ||
                   (reading.Text.startsWith(QLatin1Char('<')) && reading.Text.endsWith(QStringLiteral("일 남음>"))));
    const QByteArray encoded = AttachStatus::EncodeReference(input);
    FUZZ_CHECK(!encoded.contains(' ') && !encoded.contains('&') && !encoded.contains('#'));
    const QString path = AttachStatus::LocalPath(QStringLiteral("/tmp/downloads"), input);
    FUZZ_CHECK(path.isEmpty() || path.startsWith(QStringLiteral("/tmp/downloads/")));
    return 0;
}
