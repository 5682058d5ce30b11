/*
 * Reads and writes a file through a POSIX descriptor under the open and close rules of TVDObject,
 * and parses a RIFF wave header through the same Read interface. A file is opened for reading or
 * for writing, and DoOpen turns down the other modes before touching the disk. The header parser
 * reads strictly forward, so on success the stream stands at the first sample byte and the caller
 * can go on with Read.
 */
#include "transfer/VDFile.h"

#include "transfer/VDTrace.h"

#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

TVDFile::~TVDFile()
{
    CloseBeforeDestroy();
}

bool TVDFile::DoOpen()
{
    if (FileName.isEmpty()) {
        SetErrorOnce(VDERR_INVALID_FILENAME);
        VDTrace(QStringLiteral("[VDFile] TVDFile.DoOpen Error=VDERR_INVALID_FILENAME"));
        return false;
    }
    if (FHandle >= 0) {
        SetErrorOnce(VDERR_HANDLE_IS_NOT_ZERO);
        VDTrace(QStringLiteral("[VDFile] TVDFile.DoOpen Error=VDERR_HANDLE_IS_NOT_ZERO"));
        return false;
    }
    if (Mode == vdmNone) {
        SetErrorOnce(VDERR_CAN_NOT_SUPPORT_NONE_MODE);
        VDTrace(QStringLiteral("[VDFile] TVDFile.DoOpen Error=VDERR_CAN_NOT_SUPPORT_NONE_MODE"));
        return false;
    }
    if (Mode == vdmReadWrite) {
        SetErrorOnce(VDERR_CAN_NOT_SUPPORT_READ_WRITE_MODE);
        VDTrace(QStringLiteral("[VDFile] TVDFile.DoOpen Error=VDERR_CAN_NOT_SUPPORT_READ_WRITE_MODE"));
        return false;
    }
    const QByteArray path = QFile::encodeName(FileName);
    // A missing file is first made empty, then opened below like an existing one. O_EXCL detects
    // that someone else created it after the access check; EEXIST then counts as success.
    if (Mode == vdmWrite && ::access(path.constData(), F_OK) != 0) {
        const int created = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (created < 0 && errno != EEXIST) {
            SetErrorOnce(VDERR_ERROR_IN_CREATE_FILE);
            VDTrace(QStringLiteral("[VDFile] TVDFile.DoOpen Error=VDERR_ERROR_IN_CREATE_FILE(%1)").arg(FileName));
            return false;
        }
        if (created >= 0)
            ::close(created);
    }
    // Writing starts at the beginning and leaves whatever lies beyond what is written.
    FHandle = ::open(path.constData(), (Mode == vdmRead ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    if (FHandle < 0) {
        SetErrorOnce(VDERR_ERROR_IN_OPEN_FILE);
        VDTrace(QStringLiteral("[VDFile] TVDFile.DoOpen Error=VDERR_ERROR_IN_OPEN_FILE(%1)").arg(FileName));
        return false;
    }
    return true;
}

bool TVDFile::DoClose()
{
    if (FHandle >= 0)
        ::close(FHandle);
    // A second close must not reach a descriptor number that the system may have given to another
    // file.
    FHandle = -1;
    return true;
}

int TVDFile::DoRead(void *buffer, int length)
{
    // Refused before the cast, where -1 would become a huge size_t. A result below length is no
    // error, and 0 marks the end of the file.
    if (length < 0)
        return -1;
    return int(::read(FHandle, buffer, size_t(length)));
}

int TVDFile::DoWrite(const void *buffer, int length)
{
    if (length < 0)
        return -1;
    return int(::write(FHandle, buffer, size_t(length)));
}

bool TVDFile::Seek(qint64 offset, int origin)
{
    const int whence = origin == soCurrent ? SEEK_CUR : origin == soEnd ? SEEK_END : SEEK_SET;
    const off_t result = (origin < soBeginning || origin > soEnd) ? off_t(-1) : ::lseek(FHandle, off_t(offset), whence);
    if (result < 0) {
        SetError(VDERR_ERROR_IN_FILESEEK);
        VDTraceFmt("[VDFile] TVDFile.Seek Error=VDERR_ERROR_IN_FILESEEK %lld", static_cast<long long>(result));
        return false;
    }
    return true;
}

// ---- wave header ----

namespace {

constexpr int FmtBufferSize = 248;
constexpr int FactBufferSize = 252;

void TraceHeaderFault(const QString &text)
{
    VDTraceFramed("[VDWaveHeaderFormat]", QStringLiteral("[VDWaveHeaderFormat] ") + text);
}

// Reads size bytes of a chunk body: the first ones into buffer (up to its capacity), the rest
// read and dropped. A short read means the file ended; what arrived is taken as read.
bool ReadBody(TVDObject &file, quint32 size, char *buffer, int capacity)
{
    char skip[256];
    quint32 left = size;
    bool first = true;
    // With size 600 and capacity 248 the reads are 248 into buffer, then 256 and 96 into skip. A
    // size of 0 reads nothing and succeeds.
    while (left > 0) {
        char *into = first ? buffer : skip;
        const int want = int(std::min<quint32>(left, quint32(first ? capacity : int(sizeof skip))));
        first = false;
        const int got = file.Read(into, want);
        if (got < 0)
            return false;
        left -= quint32(want);
        if (got < want)
            break;
    }
    return true;
}

// Bytes that a short read did not deliver count as 0; only a negative answer from Read is a
// failure. The bytes 10 00 00 00 (hex) give 16.
bool ReadDword(TVDObject &file, quint32 &value)
{
    uchar bytes[4] = {};
    if (file.Read(bytes, 4) < 0)
        return false;
    value = qFromLittleEndian<quint32>(bytes);
    return true;
}

} // namespace

int VDReadWaveHeaderFormat(TVDObject &file, TVDAudioFormat &format)
{
    // Zeroed, so a file that ends early fails the comparisons below.
    char riff[12] = {};
    if (file.Read(riff, 12) < 0)
        return -1;
    // Adds up the header bytes from where reading began, so it is a file offset when that was the
    // start of the file. A 16-byte fmt chunk followed directly by data gives 12 + (4 + 4 + 16) +
    // (4 + 4) = 44.
    qint64 count = 12;
    if (std::memcmp(riff, "RIFF", 4) != 0) {
        TraceHeaderFault(QStringLiteral("VDReadWaveHeaderFormat GroupID is not RIFF"));
        return -1;
    }
    if (std::memcmp(riff + 8, "WAVE", 4) != 0) {
        TraceHeaderFault(QStringLiteral("VDReadWaveHeaderFormat RIFFType is not WAVE"));
        return -1;
    }
    for (;;) {
        char id[4] = {};
        if (file.Read(id, 4) < 0)
            return -1;
        count += 4;
        quint32 size = 0;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            uchar body[FmtBufferSize] = {};
            if (!ReadDword(file, size) || !ReadBody(file, size, reinterpret_cast<char *>(body), FmtBufferSize))
                return -1;
            // As body is zeroed, a chunk shorter than 16 bytes leaves the fields it lacks at 0.
            format.wFormatTag = qFromLittleEndian<quint16>(body);
            format.nChannels = qFromLittleEndian<quint16>(body + 2);
            format.nSamplesPerSec = qFromLittleEndian<quint32>(body + 4);
            format.nAvgBytesPerSec = qFromLittleEndian<quint32>(body + 8);
            format.nBlockAlign = qFromLittleEndian<quint16>(body + 12);
            format.wBitsPerSample = qFromLittleEndian<quint16>(body + 14);
            format.cbSize = 0;
            count += 4 + qint64(size);
        } else if (std::memcmp(id, "fact", 4) == 0) {
            // Nothing in this chunk is used; it is read only to reach the next one.
            char body[FactBufferSize];
            if (!ReadDword(file, size) || !ReadBody(file, size, body, FactBufferSize))
                return -1;
            count += 4 + qint64(size);
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!ReadDword(file, size))
                return -1;
            count += 4;
            // Chunk sizes are 32-bit values, so the sum can exceed the int that is returned.
            if (count > INT_MAX) {
                TraceHeaderFault(QStringLiteral("VDReadWaveHeaderFormat header longer than a file offset"));
                return -1;
            }
            VDTraceFmt("[VDWaveHeaderFormat] VDReadWaveHeaderFormat return %d", int(count));
            return int(count);
        } else {
            // Any other id ends the parse, LIST included. So does the end of the file, where id
            // stays zero, which keeps the loop from running on.
            TraceHeaderFault(QStringLiteral("VDReadWaveHeaderFormat Invalid ChunkID"));
            return -1;
        }
    }
}
