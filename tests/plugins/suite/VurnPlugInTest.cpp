// The screen-recording plug-in with a stand-in recorder holding the recorder's mutex.
#include "PlugInFixture.h"

#include <QMessageBox>

using namespace plugintest;

namespace {

TEST(VurnPlugIn, StartsOnlyWithoutPartnerAndLastsAsLongAsTheRecorderHoldsItsMutex)
{
    HostCalls().clear();
    PlugInCopy copy(BuiltPlugIn("108", "Vurn"), QStringLiteral("Vurn"));
    copy.AddStub(QStringLiteral("Vurn"), "delay=1200\nlife=1500");
    Library library;
    ASSERT_TRUE(library.Load(copy.LibraryPath)) << dlerror();
    EXPECT_EQ(library.StartAs(0, "V0"), 0);
    EXPECT_EQ(library.StartAs(2, "V0"), 0);
    EXPECT_TRUE(TopLevels("Form1").isEmpty());

    const std::intptr_t handle = library.StartAs(3, "V1");
    ASSERT_NE(handle, 0);
    QWidget *form = TopLevels("Form1").value(0);
    ASSERT_TRUE(form);
    FindTimer<QTimer>(form, "Tm_Check_Exe")->setInterval(100);
    EXPECT_EQ(library.StartAs(3, "V2"), handle);
    QList<QWidget *> boxes = TopLevels("PlugInMessage");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->windowTitle(), QString::fromUtf8("Orlin 메신저"));
    EXPECT_EQ(static_cast<QMessageBox *>(boxes[0])->text(), QString::fromUtf8("화면녹화가 이미 실행 중입니다."));
    delete boxes[0];

    // The recorder is slow to take its mutex: the watch waits for it, then follows it.
    // Waited for by its window: a probe of the mutex while the recorder takes it would make it fail.
    ASSERT_TRUE(Spin([&] { return copy.Read(QStringLiteral("Vurn.log")).contains("up"); }, 20000));
    EXPECT_TRUE(platform::NamedMutex::exists(QStringLiteral("ORLIN-VURN")));
    EXPECT_EQ(TopLevels("Form1").size(), 1);
    EXPECT_EQ(copy.Read(QStringLiteral("Vurn.args")), QByteArray("ORLINCAM\nKestoPlugin\n"));
    Serve(500);
    EXPECT_EQ(TopLevels("Form1").size(), 1);
    ASSERT_TRUE(Spin([&] { return CountCalls(PlugIn::PCB_CLOSED, library.Module) == 1; }, 20000));
    EXPECT_TRUE(TopLevels("Form1").isEmpty());
    ASSERT_EQ(CountCalls(PlugIn::PCB_LAUNCHCLOSED, library.Module), 1);
    EXPECT_EQ(HostCalls().last().Code, PlugIn::PCB_CLOSED);
    library.Unload();
}

} // namespace
