// The voice engine's object model: the state machine and its codes, the wave format's level
// measure, and the worker threads. Trace lines are caught as the datagrams they are.

#include "VDTraceCatcher.h"
#include "transfer/VDAudio.h"
#include "transfer/VDThread.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <climits>

namespace {

// Lets a test choose the results of DoOpen and DoClose through plain fields. DoRead and DoWrite
// accept the whole length without touching the buffer, so a -1 from Read or Write comes from the
// checks in the base class and not from here.
class TProbe final : public TVDObject
{
public:
    bool OpenOk = true, CloseOk = true;
    QList<int> OpenFailures; // stored one after the other inside DoOpen
    // The call belongs in this destructor, because virtual calls made from the base destructor
    // would no longer reach the overrides of this class.
    ~TProbe() override { CloseBeforeDestroy(); }
    const char *ClassName() const override { return "TProbe"; }

protected:
    bool DoOpen() override
    {
        // Storing several codes within a single open shows which of them GetLastError keeps.
        for (int code : OpenFailures)
            SetErrorOnce(code);
        return OpenOk;
    }
    bool DoClose() override { return CloseOk; }
    int DoRead(void *, int length) override { return length; }
    int DoWrite(const void *, int length) override { return length; }
    bool IsWritable() const override { return false; }
};

} // namespace

TEST(VDObject, StateMachineStoresTheCodeOfEachRefusal)
{
    VDTraceCatcher trace;
    TProbe probe;
    probe.Name = QStringLiteral("probe1");
    char buffer[4];

    // The probe was never opened, so all three calls are refused for its state. Write reports the
    // state as well although IsWritable is false, which fixes the order of the two checks: state
    // first, then writability.
    EXPECT_EQ(probe.Close(), false);
    EXPECT_EQ(probe.GetLastError(), VDERR_NOT_OPENED_STATE);
    EXPECT_EQ(probe.Read(buffer, 4), -1);
    EXPECT_EQ(probe.GetLastError(), VDERR_NOT_OPENED_STATE);
    EXPECT_EQ(probe.Write(buffer, 4), -1);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDObject] TVDObject.Write Error=VDERR_NOT_OPENED_STATE(probe1)")));

    ASSERT_TRUE(probe.Open());
    // The refusals above left VDERR_NOT_OPENED_STATE behind; a successful open puts the code back
    // to 0.
    EXPECT_EQ(probe.GetLastError(), 0) << "open starts clean";
    EXPECT_EQ(probe.State(), TVDObject::vdsOpened);
    EXPECT_FALSE(probe.Open());
    EXPECT_EQ(probe.GetLastError(), VDERR_NOT_CLOSED_STATE);
    // The text in brackets differs by operation: Open traces the class name, Write the instance's
    // Name.
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDObject] TVDObject.Open Error=VDERR_NOT_CLOSED_STATE(TProbe)")));
    EXPECT_EQ(probe.Read(buffer, 4), 4);
    // With the object open the state check passes, and the same Write now fails on writability.
    EXPECT_EQ(probe.Write(buffer, 4), -1);
    EXPECT_EQ(probe.GetLastError(), VDERR_NOT_WRITABLE);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDObject] TVDObject.Write Error=VDERR_NOT_WRITABLE(probe1)")));

    probe.CloseOk = false;
    EXPECT_FALSE(probe.Close());
    EXPECT_EQ(probe.State(), TVDObject::vdsClosing) << "a failed close leaves the object closing";
    // An object stuck in vdsClosing is not closed, so a new open is refused exactly as on an open
    // object.
    EXPECT_FALSE(probe.Open());
    EXPECT_EQ(probe.GetLastError(), VDERR_NOT_CLOSED_STATE);
}

TEST(VDObject, FirstFailureOfAnOperationStays)
{
    TProbe probe;
    probe.OpenOk = false;
    // Both codes are stored during the one open below. The first, VDERR_ERROR_IN_ALLOCMEM, must
    // still be there afterwards, so a follow-up error cannot hide the cause.
    probe.OpenFailures = {VDERR_ERROR_IN_ALLOCMEM, VDERR_ERROR_IN_FREEMEM};
    EXPECT_FALSE(probe.Open());
    EXPECT_EQ(probe.State(), TVDObject::vdsClosed);
    EXPECT_EQ(probe.GetLastError(), VDERR_ERROR_IN_ALLOCMEM);
    probe.OpenOk = true;
    // Without codes to store, the next open ends at 0: the first code stays only until the next
    // operation that succeeds in opening.
    probe.OpenFailures.clear();
    EXPECT_TRUE(probe.Open());
    EXPECT_EQ(probe.GetLastError(), 0);
}

TEST(VDAudioFormat, SetFormatDerivesRateAndAlignment)
{
    TVDAudioFormat format;
    EXPECT_EQ(format.nAvgBytesPerSec, 16000u);
    // A stale value makes it visible that SetFormat resets cbSize.
    format.cbSize = 7;
    format.SetFormat(44100, 16, 2);
    EXPECT_EQ(format.wFormatTag, 1);
    // 44100 samples of 2 bytes on 2 channels make 176400 bytes a second, and one block is 2 * 2 =
    // 4 bytes.
    EXPECT_EQ(format.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(format.nBlockAlign, 4);
    EXPECT_EQ(format.cbSize, 0);
}

namespace {
// Packs the values as little-endian PCM. Samples of 8 bits are stored unsigned; a width other than
// 8 or 16 takes the 32-bit branch, so callers pass 8, 16 or 32.
QByteArray Samples(int bits, std::initializer_list<qint64> values)
{
    QByteArray out;
    for (qint64 v : values) {
        char b[4];
        if (bits == 8)
            out.append(char(quint8(v)));
        else if (bits == 16)
            qToLittleEndian(qint16(v), b), out.append(b, 2);
        else
            qToLittleEndian(qint32(v), b), out.append(b, 4);
    }
    return out;
}
} // namespace

TEST(VDAudioFormat, GetPitchMeasuresTheMeanAgainstFullScale)
{
    // The level is the mean distance from silence. For 8 bits silence is 128, so 138, 108 and 128
    // give (10 + 20 + 0) / 3 = 10; for 16 bits 1000 and -3000 give 2000. INT_MIN has a magnitude
    // of 2147483648, which no 32-bit int holds, so the sum needs a wider type; halved with the 0
    // it gives 1073741824.
    struct Case
    {
        const char *name;
        int bits;
        QByteArray pcm;
        bool ok;
        qint64 level, full;
    } cases[] = {
        {"8 bit around 128", 8, Samples(8, {138, 108, 128}), true, 10, 128},
        {"16 bit signed", 16, Samples(16, {1000, -3000}), true, 2000, 32768},
        {"16 bit odd byte ignored", 16, Samples(16, {-4}) + char(0x7F), true, 4, 32768},
        {"32 bit most negative", 32, Samples(32, {INT_MIN, 0}), true, 1073741824, 2147483647},
        {"shorter than one sample", 16, QByteArray(1, 'x'), false, -1, -1},
        {"empty", 8, QByteArray(), false, -1, -1},
        {"24 bit", 24, QByteArray(6, 'x'), false, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVDAudioFormat format;
        format.wBitsPerSample = quint16(c.bits);
        // Starting at -1 shows that a refused buffer leaves both results untouched.
        qint64 level = -1, full = -1;
        EXPECT_EQ(format.GetPitch(level, full, int(c.pcm.size()), c.pcm.constData()), c.ok);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(full, c.full);
    }
}

TEST(VDAudioFormat, InvalidSampleWidthIsTracedBetweenStarLines)
{
    VDTraceCatcher trace;
    TVDAudioFormat format;
    format.wBitsPerSample = 24;
    qint64 level = 0, full = 0;
    const char pcm[6] = {};
    EXPECT_FALSE(format.GetPitch(level, full, 6, pcm));
    // Has waits for the message to arrive; Texts then collects what else has come, the closing
    // star line included.
    ASSERT_TRUE(trace.Has(QStringLiteral("GetPitch")));
    const QStringList texts = trace.Texts();
    const int at = int(texts.indexOf(QStringLiteral("[TVDAudioFormat] TVDAudioFormat.GetPitch invalid BitsPerSample(24)")));
    // indexOf gives -1 for a missing line and 0 for one with nothing before it; either would make
    // at - 1 an invalid index below.
    ASSERT_GT(at, 0) << texts.join('\n').toStdString();
    ASSERT_LT(at + 1, texts.size());
    EXPECT_TRUE(texts[at - 1].startsWith(QStringLiteral("[TVDAudioFormat] ***")));
    EXPECT_EQ(texts[at + 1], texts[at - 1]);
}

namespace {

// Runs whatever Body holds; with no Body the thread ends by itself at once.
class TQuickThread final : public TVDThread
{
public:
    // Body is destroyed before the base destructor runs, so the thread has to be stopped here,
    // while Run can still use it.
    ~TQuickThread() override { StopBeforeDestroy(); }
    std::function<void(TVDThread *)> Body;

protected:
    void Run() override
    {
        if (Body)
            Body(this);
    }
    const char *ClassName() const override { return "TQuickThread"; }
};

} // namespace

TEST(VDThread, EndedThreadCannotBeOpenedAgain)
{
    VDTraceCatcher trace;
    TQuickThread thread;
    ASSERT_TRUE(thread.Open());
    EXPECT_EQ(thread.VDWaitFor(), 0);
    EXPECT_EQ(thread.State(), TVDThread::vtsFinished);
    // A finished thread is neither closed nor opened, so Open and Close are both refused, each
    // with its own code.
    EXPECT_FALSE(thread.Open());
    EXPECT_EQ(thread.GetLastError(), VDERR_NOT_CLOSED_STATE);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDThread] TVDThread.Open Error=VDERR_NOT_CLOSED_STATE")));
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDThread] TVDThread.Open can not use thread any more(TQuickThread)")));
    EXPECT_FALSE(thread.Close());
    EXPECT_EQ(thread.GetLastError(), VDERR_NOT_OPENED_STATE);
}

TEST(VDThread, RefusedPriorityAndBodyFailuresAreTraced)
{
    VDTraceCatcher trace;
    TQuickThread bad;
    bad.Priority = 7;
    EXPECT_FALSE(bad.Open());
    EXPECT_EQ(bad.GetLastError(), VDERR_ERROR_IN_SETTHREADPRIORITY);
    EXPECT_EQ(bad.State(), TVDThread::vtsClosed);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDThread] TVDThread.Open Error=VDERR_ERROR_IN_SETTHREADPRIORITY")));

    TQuickThread throwing;
    throwing.Priority = -1;
    // The exception must be caught inside the thread. Its text reaches the trace, and the wait
    // still returns 0 like that of a normal end.
    throwing.Body = [](TVDThread *) { throw std::runtime_error("disk gone"); };
    ASSERT_TRUE(throwing.Open());
    EXPECT_EQ(throwing.VDWaitFor(), 0);
    EXPECT_TRUE(trace.Has(QStringLiteral("disk gone")));
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDThread] TVDThread.Execute Exception occured (")));
}

TEST(VDThread, WaitGivesUpAfterTheCloseTimeout)
{
    VDTraceCatcher trace;
    // Declared before the thread so that it is destroyed after it; the body reads it by reference
    // until it ends.
    std::atomic<bool> release{false};
    TQuickThread stubborn;
    stubborn.CloseTimeout = 30;
    // The body never looks at Terminated, so closing cannot end it and the 30 ms run out.
    stubborn.Body = [&](TVDThread *) {
        while (!release)
            QThread::msleep(1);
    };
    ASSERT_TRUE(stubborn.Open());
    // Close succeeds while the body is still running; the timeout is reported by VDWaitFor.
    EXPECT_TRUE(stubborn.Close());
    EXPECT_EQ(stubborn.VDWaitFor(), VDERR_TIMEOUT);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDThread] TVDThread.VDWaitFortime elapsed (TQuickThread)")));
    release = true;
    // Released, the body ends at its next look; a loaded machine may take longer than 30 ms to let
    // it look.
    stubborn.CloseTimeout = 10000;
    EXPECT_EQ(stubborn.VDWaitFor(), 0);
}

TEST(VDThreadComp, RunsItsBodyUntilClosedAndOpensAgain)
{
    TVDThreadComp comp;
    // Before the first open there is no thread: that counts as terminated, and closing is no
    // error.
    EXPECT_EQ(comp.GetLastError(), VDERR_NO_THREAD);
    EXPECT_TRUE(comp.Terminated());
    EXPECT_TRUE(comp.Close()) << "nothing to close";

    std::atomic<int> rounds{0}, runs{0};
    comp.OnRun = [&](TVDThreadComp *sender, TVDThread *thread) {
        EXPECT_EQ(sender, &comp);
        ++runs;
        while (!sender->Terminated() && !thread->Terminated()) {
            ++rounds;
            QThread::msleep(1);
        }
    };
    for (int pass = 1; pass <= 2; ++pass) {
        ASSERT_TRUE(comp.Open());
        EXPECT_TRUE(comp.IsOpened());
        EXPECT_FALSE(comp.Open()) << "one thread at a time";
        EXPECT_EQ(comp.GetLastError(), VDERR_NOT_CLOSED_STATE);
        // rounds is not reset between passes, so the second one waits for a total of 6.
        while (rounds < 3 * pass)
            QThread::msleep(1);
        EXPECT_TRUE(comp.Close());
        EXPECT_FALSE(comp.IsOpened());
        // Back to the code from before the first open. Unlike a finished TVDThread, the component
        // can be opened again, which the second pass does.
        EXPECT_EQ(comp.GetLastError(), VDERR_NO_THREAD);
    }
    // One run for each successful open; the refused opens in between started nothing.
    EXPECT_EQ(runs, 2);
}
