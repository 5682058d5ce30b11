/*
 * Tests how TFormBase keeps track of open windows and how the list (L), modal (M) and topmost (T)
 * kinds build on that list. Small concrete classes wrap each kind in Recording, which writes hooks
 * and close events to g_calls under the window's object name, so a test can compare who was
 * called, in what order and with what. A window belongs to the login that was current when it was
 * opened, so tests change the login between two Open calls to get windows of another user.
 */
#include "FormBaseFixture.h"
#include "core/BuddyInfoRecord.h"
#include "core/MButtonImage.h"
#include "core/uListFormBase.h"
#include "core/uModalFormBase.h"
#include "core/uTopmostFormBase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Which window heard which hook or close, in order.
std::vector<QString> g_calls;

// Sits between a window kind and its concrete test class and notes hook calls and closes in
// g_calls. It has no Q_OBJECT, as moc does not support class templates; the concrete classes
// declare it and so give the finders a class name to match.
template<class Base> class Recording : public Base
{
public:
    using Base::Base;
    std::function<void(TBuddyStatus &)> onStatus;
    void ChangeSkin() override
    {
        Base::ChangeSkin();
        g_calls.push_back(this->objectName() + QStringLiteral(":skin"));
    }
    void ChangeLoginState() override { g_calls.push_back(this->objectName() + QStringLiteral(":login")); }
    void ChangeBuddyStatus(TBuddyStatus &status) override
    {
        // Noted before onStatus runs, so the log holds the status as received, not as the callback
        // changes it.
        g_calls.push_back(this->objectName() + QStringLiteral(":status:") + QString::fromLatin1(status.StatusCode()));
        if (onStatus)
            onStatus(status);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // ForcedClose is read as the event arrives, so code that forces a window shut must mark it
        // before closing it.
        g_calls.push_back(this->objectName() + QStringLiteral(":close:") +
                          (this->ForcedClose ? QStringLiteral("forced") : QStringLiteral("user")));
        Base::closeEvent(event);
    }
};

class ListBase : public TListFormBase
{
public:
    explicit ListBase(bool topLevel = false, bool skinned = false, bool stayOnTop = false)
        : TListFormBase(nullptr, topLevel, false, skinned, skinned, stayOnTop, 1)
    {}
};

class ModalBase : public TModalFormBase
{
public:
    explicit ModalBase(QWidget *owner)
        : TModalFormBase(owner, true, false, 2)
    {}
};

class PopupBase : public TTopmostFormBase
{
public:
    PopupBase()
        : TTopmostFormBase(nullptr)
    {
        resize(200, 100);
    }
};

} // namespace

class TFrm_Alpha : public Recording<ListBase>
{
    Q_OBJECT
public:
    using Recording::Recording;
};

class TFrm_Beta : public Recording<ListBase>
{
    Q_OBJECT
public:
    using Recording::Recording;
};

class TFrm_Gamma : public Recording<ModalBase>
{
    Q_OBJECT
public:
    using Recording::Recording;
};

namespace chat {
// The namespace checks that FindForm matches the bare class name: this one is looked up as
// "TFrm_Dialog".
class TFrm_Dialog : public Recording<ListBase>
{
    Q_OBJECT
public:
    using Recording::Recording;
};
} // namespace chat

class TFrm_Pop : public Recording<PopupBase>
{
    Q_OBJECT
public:
    using Recording::Recording;
};

class FormRegistry : public FormBaseFixture
{
protected:
    void SetUp() override
    {
        FormBaseFixture::SetUp();
        // The log is global and would still hold the calls of an earlier test.
        g_calls.clear();
    }
    // The returned pointer is owned by windows and dies when its entry is erased. The object name
    // is set after construction, so calls noted later carry it.
    template<class Form, class... Args> Form *Open(const char *name, Args... args)
    {
        auto form = std::make_unique<Form>(args...);
        form->setObjectName(QLatin1String(name));
        Form *raw = form.get();
        windows.push_back(std::move(form));
        return raw;
    }
    void LogIn(const char *login) { user->LoginID = QLatin1String(login); }

    // Destroyed after TearDown() has cleared UserInfo and the skin, but before the base fixture's
    // user and skins, as derived members go first.
    std::vector<std::unique_ptr<QWidget>> windows;
};

TEST_F(FormRegistry, FindersFilterByKindClassKeyAndLogin)
{
    auto *a1 = Open<TFrm_Alpha>("a1");
    auto *a2 = Open<TFrm_Alpha>("a2");
    EXPECT_EQ(a1->Key.size(), 20);
    // A key's random tail may be all digits: letters are put there so that case can differ.
    a1->Key = a1->Key.left(17) + QStringLiteral("xyz");
    a2->Key = a1->Key; // same class and key: the one opened first wins
    auto *b = Open<TFrm_Beta>("b");
    auto *g = Open<TFrm_Gamma>("g", nullptr);
    EXPECT_NE(a1->Key, b->Key);
    EXPECT_EQ(a1->OwnerId, QStringLiteral("kim"));
    EXPECT_EQ(a1->Kind(), QStringLiteral("L"));
    EXPECT_EQ(g->Kind(), QStringLiteral("M"));

    struct Case
    {
        const char *kind, *className;
        QString key;
        TFormBase *expected;
    };
    const Case cases[] = {
        {"L", "tfrm_alpha", QString(), a1},              // class names ignore case; the earliest opened
        {"L", "", a1->Key, a1},                          // key alone
        {"L", "TFrm_Beta", b->Key, b},                   // both filters
        {"L", "TFrm_Beta", a1->Key, nullptr},            // both must pass
        {"L", "TFrm_Alpha", a1->Key.toUpper(), nullptr}, // keys match exactly
        {"L", "", QString(), nullptr},                   // no filter finds nothing
        {"L", "TFrm_Gamma", QString(), nullptr},         // another kind
        {"M", "TFRM_GAMMA", QString(), g},
        {"T", "TFrm_Alpha", QString(), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.className << " " << c.key.toStdString());
        EXPECT_EQ(TFormBase::FindFormOfKind(QLatin1String(c.kind), QLatin1String(c.className), c.key), c.expected);
    }
    EXPECT_EQ(TListFormBase::FindForm(QStringLiteral("TFrm_Beta"), QString()), b);
    auto *chatWindow = Open<chat::TFrm_Dialog>("chat");
    EXPECT_EQ(TListFormBase::FindForm(QStringLiteral("TFrm_Dialog"), QString()), chatWindow);
    EXPECT_EQ(TModalFormBase::FindForm(QStringLiteral("TFrm_Gamma"), QString()), g);

    // FindFormFrom walks from a list position on.
    const auto &list = TFormBase::FormList();
    // Start positions are inclusive: a1At finds a1, a1At + 1 passes over it to a2, and the list
    // size is a valid start that finds nothing. The list is held by reference, so it also shows
    // the removal at the end.
    const int a1At = int(std::find(list.begin(), list.end(), a1) - list.begin());
    EXPECT_EQ(TListFormBase::FindFormFrom(QStringLiteral("TFrm_Alpha"), QString(), a1At), a1);
    EXPECT_EQ(TListFormBase::FindFormFrom(QStringLiteral("TFrm_Alpha"), QString(), a1At + 1), a2);
    EXPECT_EQ(TListFormBase::FindFormFrom(QStringLiteral("TFrm_Alpha"), QString(), int(list.size())), nullptr);

    // After another user logs in the old windows are invisible, except by handle.
    const WId handle = a1->winId();
    LogIn("lee");
    EXPECT_EQ(TListFormBase::FindForm(QStringLiteral("TFrm_Alpha"), QString()), nullptr);
    EXPECT_EQ(TListFormBase::FindFormByHandle(handle), a1);
    EXPECT_EQ(TListFormBase::FindFormByHandle(0), nullptr);
    EXPECT_EQ(TFormBase::FindFormByHandle(QStringLiteral("M"), handle), nullptr);

    // A destroyed window leaves the list.
    windows.erase(windows.begin());
    EXPECT_EQ(std::find(list.begin(), list.end(), a1), list.end());
}

TEST_F(FormRegistry, CloseGoesNewestFirstAndMarksOnlyTheClosedAsForced)
{
    auto *old = Open<TFrm_Alpha>("old");
    LogIn("lee");
    auto *a = Open<TFrm_Alpha>("a");
    auto *b = Open<TFrm_Beta>("b");
    auto *c = Open<TFrm_Alpha>("c");
    auto *g = Open<TFrm_Gamma>("g", nullptr);
    for (QWidget *w : {static_cast<QWidget *>(old), static_cast<QWidget *>(a), static_cast<QWidget *>(b),
                       static_cast<QWidget *>(c), static_cast<QWidget *>(g)})
        w->show();

    TListFormBase::CloseFormsOfClass(QStringLiteral("TFrm_Alpha"));
    EXPECT_EQ(g_calls, (std::vector<QString>{"c:close:forced", "a:close:forced"}));
    EXPECT_FALSE(b->ForcedClose);
    EXPECT_TRUE(b->isVisible());

    g_calls.clear();
    // Two empty filters mean every list window of the current login here, while the finders take
    // them as no match. Windows a and c are closed already and are not heard again.
    TListFormBase::CloseForms(QString(), QString());
    EXPECT_EQ(g_calls, (std::vector<QString>{"b:close:forced"}));
    EXPECT_FALSE(g->ForcedClose);
    EXPECT_FALSE(old->ForcedClose); // another login's window is left alone
    EXPECT_TRUE(old->isVisible());

    // A window the user closes is not marked.
    g_calls.clear();
    g->close();
    EXPECT_EQ(g_calls, (std::vector<QString>{"g:close:user"}));
}

TEST_F(FormRegistry, BroadcastsReachOnlyTheCurrentLoginAndShareOneCopy)
{
    Open<TFrm_Alpha>("old");
    LogIn("lee");
    auto *first = Open<TFrm_Alpha>("first");
    auto *second = Open<TFrm_Beta>("second");
    Open<TFrm_Gamma>("third", nullptr);

    // The first window changes the record and closes the second one meanwhile.
    first->onStatus = [&](TBuddyStatus &status) {
        status.SetStatusCode("BSY");
        // Destroys second while the broadcast is running, so the walk must cope with windows
        // vanishing from the list and must not call into a dead one.
        windows.erase(std::find_if(windows.begin(), windows.end(), [&](auto &w) { return w.get() == second; }));
    };
    TBuddyStatus status;
    status.SetStatusCode("ONL");
    TFormBase::BroadcastBuddyStatus(status);
    // The first window hears ONL before its callback sets BSY, and third gets the changed record:
    // one copy travels from window to window, and the caller's status stays ONL.
    EXPECT_EQ(g_calls, (std::vector<QString>{"first:status:ONL", "third:status:BSY"}));
    EXPECT_EQ(status.StatusCode(), QByteArray("ONL"));

    g_calls.clear();
    TFormBase::BroadcastLoginState();
    EXPECT_EQ(g_calls, (std::vector<QString>{"first:login", "third:login"}));
}

TEST_F(FormRegistry, ShowAndHideFollowTheLockAndKeepHidden)
{
    auto *a = Open<TFrm_Alpha>("a");
    auto *kept = Open<TFrm_Alpha>("kept");
    a->show();
    kept->show();

    TListFormBase::HideFormsOfClass(QString());
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(kept->isVisible());
    // Set once both are hidden; the next call takes in all classes, as the empty name is no
    // filter, but skips this window.
    kept->KeepHidden = true;
    TListFormBase::ShowFormsOfClass(QString());
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(kept->isVisible());

    a->hide();
    // While locked, three of the show calls do nothing; ShowForegroundAlways() works regardless of
    // the lock.
    user->Locked = true;
    a->ShowForeground();
    a->ShowNoActivate();
    a->ShowMinimizedNoActivate();
    EXPECT_FALSE(a->isVisible());
    a->ShowForegroundAlways();
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(a->IsStayOnTop()); // lifted, not left on top

    a->hide();
    user->Locked = false;
    // Hidden while minimised: ShowForeground() has to restore the window as well as show it.
    a->showMinimized();
    a->hide();
    a->ShowForeground();
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(a->isMinimized());
}

TEST_F(FormRegistry, ModalDialogDisablesItsOwnerForItsWholeLife)
{
    QWidget owner;
    owner.setObjectName(QStringLiteral("owner"));
    owner.show();
    {
        // The owner is disabled by the constructor, before any show, and hiding does not enable it
        // again; that is left to the destructor at the end of this block.
        TFrm_Gamma dialog(&owner);
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_EQ(dialog.OwnerControl(), &owner);
        EXPECT_TRUE(dialog.isEnabled()); // not disabled along with its owner
        dialog.show();
        dialog.hide();
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_FALSE(dialog.ShowStayOnTop());
    }
    EXPECT_TRUE(owner.isEnabled());

    TFrm_Gamma ownerless(nullptr);
    EXPECT_EQ(ownerless.OwnerControl(), nullptr);
}

TEST_F(FormRegistry, DestroyedWindowActivatesItsReturnWindow)
{
    auto *composer = Open<TFrm_Beta>("composer");
    composer->show();
    {
        TFrm_Alpha chat;
        chat.show();
        chat.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&chat));
        // Set while chat is the active window; leaving the block destroys chat and hands
        // activation to composer.
        chat.ReturnWindow = composer;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return composer->isActiveWindow(); }, 1000));
}

TEST_F(FormRegistry, PopupIsNeverActivated)
{
    // Some other window has to be active first, or there would be no activation for the popup to
    // take.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    auto *popup = Open<TFrm_Pop>("pop");
    EXPECT_EQ(popup->Kind(), QStringLiteral("T"));
    user->Locked = true;
    TTopmostFormBase::ShowFormsOfClassNoActivate(QString());
    EXPECT_FALSE(popup->isVisible());
    user->Locked = false;
    TTopmostFormBase::ShowFormsOfClassNoActivate(QString());
    ASSERT_TRUE(popup->isVisible());
    // Its own skin painting ran once before it was first shown.
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), QStringLiteral("pop:skin")), 1);
    // Activation arrives through the event loop, so the checks wait a little; made at once they
    // could pass before a late activation.
    QTest::qWait(50);
    EXPECT_FALSE(popup->isActiveWindow());
    EXPECT_EQ(QApplication::activeWindow(), &other);
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

TEST_F(FormRegistry, ListWindowHidesInsteadOfMinimisingUnlessTopLevel)
{
    // The two differ in the first argument, topLevel, which decides what the same minimise button
    // does: owned hides, top is minimised.
    auto *owned = Open<TFrm_Alpha>("owned", false, true, false);
    auto *top = Open<TFrm_Beta>("top", true, true, false);
    owned->show();
    top->show();
    for (TFormBase *form : {static_cast<TFormBase *>(owned), static_cast<TFormBase *>(top)}) {
        auto *minimize = form->findChild<TMButtonImage *>(QStringLiteral("Img_SysMinimize"));
        ASSERT_TRUE(minimize);
        QTest::mouseClick(minimize, Qt::LeftButton);
    }
    EXPECT_FALSE(owned->isVisible());
    EXPECT_TRUE(top->isMinimized());
}

TEST_F(FormRegistry, StayOnTopListWindowIsHandedToTheDesktopAfterShowing)
{
    auto *form = Open<TFrm_Alpha>("a", false, true, true);
    form->show();
    // Starts the 500 ms timer checked below; the hand-over to the desktop happens while events
    // run, and waiting up to 2000 ms leaves room for several ticks. Hiding the window undoes it.
    form->SetStayOnTop(true);
    ASSERT_TRUE(form->IsStayOnTop());
    EXPECT_TRUE(form->OwnerTimer()->isActive());
    EXPECT_EQ(form->OwnerTimer()->interval(), 500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->OwnedByDesktop(); }, 2000));
    form->hide();
    EXPECT_FALSE(form->OwnedByDesktop());
}

#include "FormBaseTest.moc"
