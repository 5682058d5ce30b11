#pragma once
// A file as a stream of the voice engine, and the reader of a RIFF wave file's header. The
// options dialog's speaker test plays a sound file through them.

#include "transfer/VDAudio.h"

enum TVDMode { vdmNone, vdmRead, vdmWrite, vdmReadWrite };

class TVDFile final : public TVDObject
{
public:
    TVDFile() = default;
    ~TVDFile() override;
    const char *ClassName() const override { return "TVDFile"; }

    TVDMode Mode = vdmNone;
    // Open with no sharing restriction. Files here are never locked against other openers, so
    // both settings behave alike.
    bool Share = false;
    QString FileName;

    enum TOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
    bool Seek(qint64 offset, int origin);

protected:
    bool DoOpen() override;
    bool DoClose() override;
    int DoRead(void *buffer, int length) override;
    int DoWrite(const void *buffer, int length) override;
    bool IsReadable() const override { return Mode == vdmRead || Mode == vdmReadWrite; }
    bool IsWritable() const override { return Mode == vdmWrite || Mode == vdmReadWrite; }

private:
    int FHandle = -1;
};

// Reads the header of a wave file from the current position of file into format and answers the
// offset of the first sample byte, or -1 when the bytes are not a wave header this reader knows.
int VDReadWaveHeaderFormat(TVDObject &file, TVDAudioFormat &format);
