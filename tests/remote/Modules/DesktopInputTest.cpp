// What the viewer sends a host for its input, checked against codes written out by hand.
#include "DesktopTestSupport.h"
#include "fakes/RecordingPortalClient.h"
#include "remote/Modules/rmtpDesktopKeys.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// Drives the viewer's input path and compares the text codes caught by the recording client with
// literals. The key table sends strokes straight to a module, the mouse test goes through a link
// bound to the fixture's module, and the clipboard and parameter tests call the module directly.
// SentTo gives the codes addressed to one user in sending order, and TakeSent empties the list
// between steps, so that a check sees just its own traffic. The last test needs no client: it
// checks the free functions that turn Qt key events into virtual keys, characters and key data.
const QString Host = QStringLiteral("host");
// Key data in the layout KeyData returns: scan code 0x1E in bits 16 to 23 and a repeat count of 1
// in the low word. The key table passes it with every stroke, whatever the key, so it has to come
// out unchanged.
constexpr std::int32_t Scan = 0x1E0001;
constexpr auto None = Qt::NoModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;

class DesktopInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module.SetClient(&client);
        module.Clipboard = clipboard.Access();
    }

    // Client and clipboard are declared before the module and so destroyed after it: the module
    // keeps a pointer to the client, and the functions from Access capture the clipboard's
    // address.
    RecordingPortalClient client;
    MemoryClipboard clipboard;
    TRmtPDesktopControl module;
};

struct Stroke
{
    bool down;
    std::uint16_t key;
    Qt::KeyboardModifiers shift;
    // Read as UTF-8. It stays empty where the character plays no part in the rule under test.
    const char *text = "";
};

struct KeyCase
{
    const char *name;
    // With true, a key that yields a character goes as a single code holding both; with false, the
    // press and the release go as separate d and u codes.
    bool mapKeys;
    std::vector<Stroke> strokes;
    QStringList sent;
};

} // namespace

TEST_F(DesktopInputTest, KeyRulesSendWhatTheHostExpects)
{
    // The decimal form of the key data ends each plain key code: 0x1E0001 is 30 * 65536 + 1, so
    // "scan:I=1966081;".
    const QString scan = QStringLiteral("scan:I=%1;").arg(Scan);
    // A named key carries its length before the quoted text: "WIN" becomes
    // FC=key;RE=1;s:S=3"WIN";.
    const auto special = [](const char *name) {
        return QStringLiteral("FC=key;RE=1;s:S=%1\"%2\";").arg(qstrlen(name)).arg(QLatin1StringView(name));
    };
    // The list in each row is complete, so a press and a release with one code between them mean
    // that the other stroke sends nothing. Shift+Win has to wait for its release: tapped alone it
    // sends WIN, but with E pressed in between it sends only lw:I=69. Under mapping, Caps Lock is
    // swallowed, while the arrow and the keypad digit still go as plain keys.
    const std::vector<KeyCase> cases = {
        {"Shift+Win tapped", false, {{true, 91, Shift}, {false, 91, Shift}}, {special("WIN")}},
        {"Shift+right Win tapped", false, {{true, 92, Shift}, {false, 92, Shift}}, {special("RWIN")}},
        {"Shift+Win then E",
         false,
         {{true, 91, Shift}, {true, 69, Shift}, {false, 69, Shift}, {false, 91, Shift}},
         {"FC=key;RE=1;lw:I=69;"}},
        {"Win alone", false, {{true, 91, None}, {false, 91, None}}, {}},
        {"Alt+Tab", false, {{true, 9, Alt}, {false, 9, Alt}}, {}},
        {"Alt+Win", false, {{true, 91, Alt}, {false, 91, Alt}}, {special("AT")}},
        {"Ctrl+Alt+Win", false, {{true, 92, Ctrl | Alt}}, {special("CAT")}},
        {"Shift+Alt+Win", false, {{true, 91, Shift | Alt}}, {special("SAT")}},
        {"Shift+Ctrl+Alt+Win", false, {{true, 91, Shift | Ctrl | Alt}}, {special("SCAT")}},
        {"Ctrl+Win", false, {{true, 91, Ctrl}, {false, 91, Ctrl}}, {special("HDESK")}},
        {"Shift+Ctrl+Win", false, {{true, 92, Shift | Ctrl}}, {special("SDESK")}},
        {"Ctrl+Alt+Del", false, {{true, 46, Ctrl | Alt}, {false, 46, Ctrl | Alt}}, {special("CAD")}},
        {"Ctrl+Alt+Ins", true, {{true, 45, Ctrl | Alt}, {false, 45, Ctrl | Alt}}, {special("CAD")}},
        {"Ctrl+Alt+C",
         false,
         {{true, 67, Ctrl | Alt}, {false, 67, Ctrl | Alt}},
         {special("COPY"), "FC=key;RE=2;u:I=67;" + scan}},
        {"'a' typed", true, {{true, 65, None, "a"}, {false, 65, None, "a"}}, {"FC=key;RE=3;p:S=1\"a\";k:I=65;" + scan}},
        {"'!' typed",
         true,
         {{true, 49, Shift, "!"}, {false, 49, Shift, "!"}},
         {"FC=key;RE=3;p:S=1\"!\";k:I=49;" + scan}},
        {"Caps Lock mapped", true, {{true, 20, None}, {false, 20, None}}, {}},
        {"'a' as keys",
         false,
         {{true, 65, None, "a"}, {false, 65, None, "a"}},
         {"FC=key;RE=2;d:I=65;" + scan, "FC=key;RE=2;u:I=65;" + scan}},
        {"Caps Lock as keys", false, {{true, 20, None}}, {"FC=key;RE=2;d:I=20;" + scan}},
        {"arrow mapped",
         true,
         {{true, 37, None}, {false, 37, None}},
         {"FC=key;RE=2;d:I=37;" + scan, "FC=key;RE=2;u:I=37;" + scan}},
        {"keypad digit mapped", true, {{true, 0x61, None, "1"}}, {"FC=key;RE=2;d:I=97;" + scan}},
    };
    for (const KeyCase &c : cases) {
        client.TakeSent();
        // A module remembers strokes between calls, as Shift+Win shows, and several rows never
        // release their key. A new module for each row keeps that state from reaching the next
        // one.
        TRmtPDesktopControl fresh;
        fresh.SetClient(&client);
        for (const Stroke &s : c.strokes) {
            const QString text = QString::fromUtf8(s.text);
            if (s.down)
                fresh.Send_KeyDown(Host, c.mapKeys, s.key, s.shift, Scan, nullptr, text);
            else
                fresh.Send_KeyUp(Host, c.mapKeys, s.key, s.shift, Scan, nullptr, text);
        }
        EXPECT_EQ(client.SentTo(Host), c.sent) << c.name;
    }
}

TEST_F(DesktopInputTest, MouseRawKeysAndCommands)
{
    // The thirteen calls below give twelve codes, in call order. The press of the back button is
    // the one without a code; left, right and middle go as 1, 2 and 3.
    RecordingDesktopUI ui(Host);
    ui.SetModule(&module);
    ui.Send_MouseDown(10, 20, Shift, Qt::LeftButton, nullptr);
    ui.Send_MouseUp(11, 21, None, Qt::RightButton, nullptr);
    ui.Send_MouseDown(1, 2, None, Qt::MiddleButton, nullptr);
    ui.Send_MouseDown(1, 2, None, Qt::BackButton, nullptr);
    // This link does no mapping onto a screen, so the negative coordinate goes out as it is.
    ui.Send_MouseMove(-5, 7, None, nullptr);
    ui.Send_MouseWheel(-120, None, nullptr);
    // The last number has its top bit set and must go as unsigned 4294967295, not as -1.
    ui.Send_KeyRaw(0x1E, 1, 2, 65, 0x100, 0xFFFFFFFFu, nullptr);
    // W counts bytes of UTF-16 with the low byte first: two letters make 4 bytes, each letter
    // followed by a zero.
    module.Send_Dialog(Host, nullptr, QStringLiteral("hi"));
    module.Send_BlankScreen(Host);
    module.Send_ChangeHangul(Host);
    module.Send_RefreshDesktop(Host);
    module.Send_LockInputs(Host, nullptr, true);
    module.Send_ToggleAero(Host);
    EXPECT_EQ(client.SentTo(Host), QStringList({
                                       "FC=mouse;RE=3;d:I=1;x:I=10;y:I=20;",
                                       "FC=mouse;RE=3;u:I=2;x:I=11;y:I=21;",
                                       "FC=mouse;RE=3;d:I=3;x:I=1;y:I=2;",
                                       "FC=mouse;RE=2;x:I=-5;y:I=7;",
                                       "FC=mouse;RE=1;w:I=-120;",
                                       "FC=keyraw;RE=6;M:I=30;F:I=1;R:I=2;V:I=65;Msg:K=256;E:K=4294967295;",
                                       QStringLiteral("FC=dialog;RE=1;m:W=4\"h%1i%1\";").arg(QChar(0)),
                                       "FC=blankscreen;RE=0;",
                                       "FC=ChangeHangul;RE=0;",
                                       "FC=refreshdesk;RE=0;",
                                       "FC=lockinputs;RE=1;locked:B=T;",
                                       "FC=key;RE=1;s:S=5\"TAERO\";",
                                   }));
    // Without a user name or a module the link sends nothing.
    client.TakeSent();
    // This link lacks both a name and a module, whereas the other one keeps its name and loses
    // only the module.
    RecordingDesktopUI unnamed;
    unnamed.Send_MouseMove(1, 1, None, nullptr);
    ui.SetModule(nullptr);
    ui.Send_MouseMove(1, 1, None, nullptr);
    EXPECT_TRUE(client.Sent().isEmpty());
}

TEST_F(DesktopInputTest, ClipboardPushSendsOnlyWhatTheHostLacks)
{
    clipboard.Content = "DS=0;ROWS=0;";
    module.Send_Clipboard(Host);
    // The content equals what this host was last sent, so the second push adds no code.
    module.Send_Clipboard(Host);
    EXPECT_EQ(client.SentTo(Host), QStringList({"FC=cbrd;RE=1;s:S=12\"DS=0;ROWS=0;\";"}));

    // What reads back after writing is what counts: a desktop that changes it sends the changed set.
    client.TakeSent();
    clipboard.Content = "set-2";
    clipboard.Normalise = [](const QByteArray &data) {
        return data + "!";
    };
    module.Send_Clipboard(Host);
    // This push reads "set-2!", which the host already has. It must be recognised before it is
    // written again, or the clipboard would turn it into "set-2!!" and a second code would follow.
    module.Send_Clipboard(Host);
    EXPECT_EQ(client.SentTo(Host), QStringList({"FC=cbrd;RE=1;s:S=6\"set-2!\";"}));

    // An empty clipboard text goes without a field; the pull asks with "gcbrd".
    client.TakeSent();
    clipboard.Normalise = {};
    clipboard.Content.clear();
    module.Send_Clipboard(Host);
    module.Get_Clipboard(Host);
    EXPECT_EQ(client.SentTo(Host), QStringList({"FC=cbrd;RE=0;", "FC=gcbrd;RE=0;"}));
}

TEST_F(DesktopInputTest, ParameterChangesGoAsOneBatch)
{
    module.ChgDesktop_Begin();
    // Begins nest: the first End only lowers the depth, and the second one sends both changes as a
    // single code.
    module.ChgDesktop_Begin();
    // Inside a batch the setters need no user name, because the End supplies it. The value 0 is
    // written as an empty number, "color:I=;".
    module.ChgDesktop_ColorLimit(0, QString());
    module.ChgDesktop_EncoderClassName(QStringLiteral("TRmtGDIScreenEncoder"), QString());
    module.ChgDesktop_End(Host);
    EXPECT_TRUE(client.Sent().isEmpty());
    module.ChgDesktop_End(Host);
    EXPECT_EQ(client.SentTo(Host),
              QStringList({"FC=chgdesk;RE=2;color:I=;EncoderClassName:S=20\"TRmtGDIScreenEncoder\";"}));

    client.TakeSent();
    module.ChgDesktop_Begin();
    EXPECT_EQ(messageOf([&] { module.ChgDesktop_End(QString()); }),
              QStringLiteral("UserName required in the ChgDesktop_End method."));
    // The failed batch is gone: the next one starts afresh.
    module.ChgDesktop_ColorLimit(3, Host);
    // With no batch open, a change that names its user is sent at once as a batch of one.
    EXPECT_EQ(client.SentTo(Host), QStringList({"FC=chgdesk;RE=1;color:I=3;"}));

    // Without a client the batch is dropped, and an unbalanced end does nothing.
    TRmtPDesktopControl detached;
    // These two calls pass by not throwing, although the same empty name raised an error while a
    // batch was open.
    detached.ChgDesktop_ColorLimit(1, QString());
    detached.ChgDesktop_End(QString());
}

TEST(DesktopKeys, QtKeysCharactersAndKeyData)
{
    using namespace rmtpDesktopKeys;
    struct VkCase
    {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        std::uint16_t vkey;
    };
    // The modifiers settle keys that share a Qt code: Key_0 gives 48 on the main row and 0x60 on
    // the keypad. A shifted symbol gives the key that carries it on a US layout, so '!' is 49, the
    // key of digit 1. An unknown key gives 0.
    const VkCase keys[] = {
        {Qt::Key_A, None, 65},
        {Qt::Key_Z, Shift, 90},
        {Qt::Key_0, None, 48},
        {Qt::Key_0, Qt::KeypadModifier, 0x60},
        {Qt::Key_F1, None, 0x70},
        {Qt::Key_F12, None, 0x7B},
        {Qt::Key_Exclam, Shift, 49},
        {Qt::Key_Super_L, None, 91},
        {Qt::Key_Super_R, None, 92},
        {Qt::Key_Return, None, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Left, None, 37},
        {Qt::Key_Delete, None, 46},
        {Qt::Key_Insert, None, 45},
        {Qt::Key_CapsLock, None, 20},
        {Qt::Key_NumLock, None, 144},
        {Qt::Key_Hangul, None, 21},
        {Qt::Key_Semicolon, None, 0xBA},
        {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
        {Qt::Key_Plus, Shift, 0xBB},
        {Qt::Key_Slash, None, 0xBF},
        {Qt::Key_unknown, None, 0},
    };
    for (const VkCase &c : keys)
        EXPECT_EQ(VirtualKey(c.qtKey, c.modifiers), c.vkey) << c.qtKey;

    struct CharCase
    {
        std::uint16_t vkey;
        QString text;
        QByteArray sent;
    };
    // The result is empty unless the text is one single-byte character that fits the key: 'a' with
    // key 66 fails, and so do two letters or a Hangul syllable. Control characters pass, such as
    // 0x01 for Ctrl+A. Keypad 0x61 gives nothing either, in line with the keypad row of the key
    // table.
    const CharCase chars[] = {
        {65, "a", "a"},
        {65, "A", "A"},
        {49, "!", "!"},
        {0xBA, ":", ":"},
        {32, " ", " "},
        {13, "\r", "\r"},
        {65, "\x01", "\x01"},
        {0x61, "1", ""},
        {37, "", ""},
        {65, "ab", ""},
        {65, QStringLiteral("한"), ""},
        {66, "a", ""},
    };
    for (const CharCase &c : chars)
        EXPECT_EQ(CharacterOfKey(c.vkey, c.text), c.sent) << c.vkey << " " << c.text.toStdString();

    // Repeat count 1, scan code, extended bit; X11 key codes are input codes plus 8.
    EXPECT_EQ(KeyData(38, true), 0x001E0001);     // A
    // 113 - 8 is input code 105, the left arrow. Its scan code 0x4B goes into bits 16 to 23 and
    // the extended mark into bit 24: 0x01000000 + 0x004B0000 + 1.
    EXPECT_EQ(KeyData(113, true), 0x014B0001);    // left arrow: extended
    EXPECT_EQ(KeyData(127, true), 0x00450001);    // Pause: not extended
    EXPECT_EQ(KeyData(200, true), 0x00000001);    // no PC scan code
    EXPECT_EQ(KeyData(0x11E, false), 0x001E0001); // as the platform gives it

    // The native virtual key 0x21 is the X11 symbol for '!', not a Windows key code. The expected
    // 49 shows that VKey follows from the Qt key instead.
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_Exclam, Shift, 10, 0x21, 0, QStringLiteral("!"));
    const TDesktopKey key = FromKeyEvent(event);
    EXPECT_EQ(key.VKey, 49);
    EXPECT_EQ(key.Shift, Shift);
    EXPECT_EQ(key.Text, QStringLiteral("!"));
}
