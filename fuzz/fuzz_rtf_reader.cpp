// Reads arbitrary bytes as rich text: the reader must return without crashing, within its bounds,
// and what it accepts must survive the writer and a second reading with the same text.

#include "FuzzSupport.h"
#include "core/LogThread.h"
#include "core/RichEdit.h"
#include "core/Rtf.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>

namespace {

Rtf::Limits FuzzLimits()
{
    // Small pictures keep every run quick; the other bounds are the program's own.
    Rtf::Limits limits;
    limits.MaxPictureSide = 256;
    limits.MaxPicturePixels = 65536;
    return limits;
}

int PictureCount(const QTextDocument &document)
{
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                count += it.fragment().length();
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    static QGuiApplication app(appArgc, *argv);
    // Refused inputs would each write a log line.
    TLogThread::Shutdown();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const Rtf::Limits limits = FuzzLimits();

    QTextDocument first;
    QTextCursor cursor(&first);
    const Rtf::ReadResult result = Rtf::Read(cursor, input, Rtf::Mode::Document, limits);
    FUZZ_CHECK(first.characterCount() <= qsizetype(size) + 1);
    FUZZ_CHECK(result.Rich || PictureCount(first) == 0);
    Rtf::PlainText(input, limits);

    if (result.Rich && Rtf::IsRtf(input)) {
        const QByteArray written = Rtf::Write(first);
        QTextDocument second;
        QTextCursor again(&second);
        FUZZ_CHECK(Rtf::Read(again, written, Rtf::Mode::Document, limits).Rich);
        FUZZ_CHECK(TRichEdit::TextOf(&second) == TRichEdit::TextOf(&first));
        FUZZ_CHECK(PictureCount(second) == PictureCount(first));
    }
    return 0;
}
