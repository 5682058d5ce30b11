// Reads arbitrary bytes as a chat drawing received from a peer: decompressed within its bound
// and read by the rich-text codec, it must return without crashing and within the bounds. The
// first byte chooses the road: odd, the rest is the data as received; even, the rest is first
// compressed as a sender would, so the fuzzer also reaches the codec through the decompression.

#include "FuzzSupport.h"
#include "conversations/InkChat.h"
#include "core/LogThread.h"
#include "core/Rtf.h"
#include "protocol/CommonClassLite.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>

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
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QByteArray received = (data[0] & 1) ? rest : TCommonClassLite::CompressString(rest);

    QByteArray rtf;
    const inkchat::Received kind = inkchat::DecodeDrawing(received, rtf);
    if (kind != inkchat::Received::Drawing) {
        FUZZ_CHECK(rtf.isEmpty());
        FUZZ_CHECK(kind == inkchat::Received::Garbage || received.isEmpty());
        return 0;
    }
    FUZZ_CHECK(rtf.size() <= inkchat::MaxDrawingText);
    FUZZ_CHECK(Rtf::IsRtf(rtf));
    Rtf::Limits limits;
    limits.MaxPictureSide = 256; // small pictures keep every run quick
    limits.MaxPicturePixels = 65536;
    QTextDocument view;
    QTextCursor cursor(&view);
    Rtf::Read(cursor, rtf, Rtf::Mode::Selection, limits);
    return 0;
}
