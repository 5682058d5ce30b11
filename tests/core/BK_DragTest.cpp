/*
 * Drives TBK_Drag from both ends of a drag without a real mouse. For the receiving end, the
 * fixture sends hand-made Qt events to a registered widget, the component filters their files and
 * calls its handlers, and the handlers write to a shared log that the tests compare as a whole. An
 * entry in the log therefore shows that a call got through, and its place shows the order. Enter
 * comes before Move, Drop or Leave, since the later events depend on whether the drag was taken.
 * For the source end, the tests call the result mapping and the data builder directly, with no
 * drag under way.
 */
#include "core/BK_Drag.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Qt's drag events keep a bare pointer to the data, so the caller has to hold the returned object
// until the event has been handled.
std::unique_ptr<QMimeData> Files(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

class BK_DragTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The entries are in mixed case and one is empty, to show that the filter is brought to
        // upper case and drops the empty one.
        drag.SetFilter({"jpg", "GiF", ""});
        drag.RegisterTarget(&window);
        // A second registration must not add a second delivery, which would put each log entry in
        // twice.
        drag.RegisterTarget(&window); // once only
        // The handler answers with enterEffect, so a test chooses acceptance or refusal by setting
        // that member before it calls Enter.
        drag.OnDragEnterFile = [this](TBK_Drag *, const QStringList &files, int keys, QPoint, int &effect) {
            log << QStringLiteral("enter:") + files.join(QLatin1Char('|'));
            lastKeys = keys;
            effect = enterEffect;
        };
        drag.OnDragOverFile = [this](TBK_Drag *, const QStringList &files, int, QPoint, int &) {
            log << QStringLiteral("over:") + files.join(QLatin1Char('|'));
        };
        drag.OnDragDropFile = [this](TBK_Drag *, const QStringList &files, int, QPoint, int &effect) {
            log << QStringLiteral("drop:") + files.join(QLatin1Char('|'));
            effect = TBK_Drag::DropEffectCopy;
        };
        drag.OnDragLeaveFile = [this](TBK_Drag *) {
            log << QStringLiteral("leave");
        };
    }

    // sendEvent returns after the event has been handled, so the accepted flag can be read at
    // once. The left button and Ctrl are set for the key mask that the handler stores in lastKeys.
    bool Enter(const QMimeData *data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        QDragEnterEvent event(QPoint(5, 5), actions, data, Qt::LeftButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(&window, &event);
        return event.isAccepted();
    }
    bool Move(const QMimeData *data)
    {
        QDragMoveEvent event(QPoint(6, 6), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
        return event.isAccepted();
    }
    Qt::DropAction Drop(const QMimeData *data)
    {
        QDropEvent event(QPointF(6, 6), Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
        // Move is preset so that a Copy result can be told from an untouched event: it has to come
        // from the drop handler's answer.
        event.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(&window, &event);
        // IgnoreAction stands for a refused drop, whatever action the event still carries.
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    }
    void Leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(&window, &event);
    }

    // Declared before drag and so destroyed after it: the component still reaches its registered
    // windows while it is being destroyed, to stop them accepting drops.
    QWidget window;
    TBK_Drag drag;
    QStringList log;
    int lastKeys = 0;
    int enterEffect = TBK_Drag::DropEffectAll;
};

TEST_F(BK_DragTest, FilterKeepsUpperCaseEntriesAndOnlyMatchingFilesArrive)
{
    EXPECT_EQ(drag.Filter(), (QStringList{"JPG", "GIF"}));
    EXPECT_TRUE(window.acceptDrops());
    // Two of the five names match, whatever their case. "/x/noext" has no extension, and "/x/jpg"
    // is a file merely named like one, without a dot, so neither passes.
    const auto data = Files({"/pics/A.JPG", "/docs/b.txt", "/pics/c.gif", "/x/noext", "/x/jpg"});
    EXPECT_TRUE(Enter(data.get()));
    EXPECT_EQ(lastKeys, 1 | 8); // left button and Ctrl
    EXPECT_TRUE(Move(data.get()));
    EXPECT_EQ(Drop(data.get()), Qt::CopyAction); // the drop handler asked for copy
    EXPECT_EQ(log, (QStringList{"enter:/pics/A.JPG|/pics/c.gif", "over:/pics/A.JPG|/pics/c.gif",
                                "drop:/pics/A.JPG|/pics/c.gif"}));
}

TEST_F(BK_DragTest, RefusedFilesAreNotAcceptedAndDragsOverThemAreRefused)
{
    // With no matching file the enter handler is not called either, and the refusal carries over
    // to the move and the drop that follow.
    const auto data = Files({"/docs/b.txt"});
    EXPECT_FALSE(Enter(data.get()));
    EXPECT_FALSE(Move(data.get()));
    EXPECT_EQ(Drop(data.get()), Qt::IgnoreAction);
    EXPECT_TRUE(log.isEmpty());

    drag.SetFilter({});
    EXPECT_FALSE(Enter(Files({"/pics/a.jpg"}).get())); // an empty filter takes no file
    // AllExt overrides the filter, even an empty one, and also lets through names without an
    // extension.
    drag.AllExt = true;
    EXPECT_TRUE(Enter(Files({"/docs/b.txt", "/x/noext"}).get()));
    EXPECT_EQ(log, QStringList{"enter:/docs/b.txt|/x/noext"});
}

TEST_F(BK_DragTest, AWebLinkIsAcceptedWithAnEmptyFilterAsTheOnlyEntry)
{
    drag.SetFilter({});
    QMimeData data;
    // The link is handed on as the full address with its query, not turned into a file path, and
    // it needs neither a matching extension nor AllExt.
    data.setUrls({QUrl(QStringLiteral("https://example.org/page?q=1"))});
    EXPECT_TRUE(Enter(&data));
    EXPECT_EQ(log, QStringList{"enter:https://example.org/page?q=1"});
}

TEST_F(BK_DragTest, HandlerEffectDecidesAcceptance)
{
    // Enter offers copy and move. The handler's effect must share an action with that offer: none
    // and link do not, move does.
    enterEffect = TBK_Drag::DropEffectNone;
    // The temporary data lives to the end of the full expression, so it outlasts the event sent
    // inside Enter.
    EXPECT_FALSE(Enter(Files({"/a.jpg"}).get()));
    enterEffect = TBK_Drag::DropEffectLink; // the source offers no link
    EXPECT_FALSE(Enter(Files({"/a.jpg"}).get()));
    enterEffect = TBK_Drag::DropEffectMove;
    EXPECT_TRUE(Enter(Files({"/a.jpg"}).get()));
}

TEST_F(BK_DragTest, ADisabledComponentRefusesEverythingAndReportsNoLeave)
{
    drag.Enabled = false;
    const auto data = Files({"/pics/A.JPG"});
    EXPECT_FALSE(Enter(data.get()));
    EXPECT_FALSE(Move(data.get()));
    EXPECT_EQ(Drop(data.get()), Qt::IgnoreAction);
    // No enter was reported for this drag, so its leave is not reported either.
    Leave();
    EXPECT_TRUE(log.isEmpty());

    drag.Enabled = true;
    EXPECT_TRUE(Enter(data.get()));
    Leave();
    // Leaving ends the accepted drag, so a move with the same good files is refused until a new
    // enter.
    EXPECT_FALSE(Move(data.get())); // the drag has left
    EXPECT_EQ(log, (QStringList{"enter:/pics/A.JPG", "leave"}));
}

TEST_F(BK_DragTest, DestroyingTheComponentRevokesItsWindows)
{
    QWidget other;
    {
        // The inner scope destroys the component while the widget lives on, so the widget can be
        // checked afterwards.
        TBK_Drag temporary;
        temporary.AllExt = true;
        temporary.RegisterTarget(&other);
        EXPECT_TRUE(other.acceptDrops());
    }
    EXPECT_FALSE(other.acceptDrops());
    QDragEnterEvent event(QPoint(1, 1), Qt::CopyAction, Files({"/a.jpg"}).get(), Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    QCoreApplication::sendEvent(&other, &event);
    EXPECT_FALSE(event.isAccepted());
}

TEST(BK_DragSourceTest, ResultCodesFollowTheEffectAndTheAllowedTypes)
{
    TBK_Drag drag;
    EXPECT_EQ(drag.StartDrag(), TBK_Drag::drFailed); // no source files

    struct Case
    {
        int allowed, effect, result;
    };
    // An effect counts only if its type is among the allowed ones. When copy and move are both set
    // and allowed, copy wins.
    const Case cases[] = {
        {TBK_Drag::dtCopy, TBK_Drag::DropEffectCopy, TBK_Drag::drCopied},
        {TBK_Drag::dtCopy | TBK_Drag::dtMove, TBK_Drag::DropEffectCopy | TBK_Drag::DropEffectMove, TBK_Drag::drCopied},
        {TBK_Drag::dtMove, TBK_Drag::DropEffectMove, TBK_Drag::drMoved},
        {TBK_Drag::dtLink, TBK_Drag::DropEffectLink, TBK_Drag::drLinked},
        {TBK_Drag::dtCopy, TBK_Drag::DropEffectMove, TBK_Drag::drCancelled}, // not allowed
        {TBK_Drag::dtCopy, TBK_Drag::DropEffectNone, TBK_Drag::drCancelled},
    };
    for (const Case &c : cases) {
        drag.SourceDragTypes = c.allowed;
        EXPECT_EQ(drag.DragResult(c.effect), c.result) << c.allowed << " " << c.effect;
    }

    drag.SourceDragTypes = TBK_Drag::dtMove;
    QList<int> offered;
    // The handler is told the type and may veto it: a move that is allowed still ends as cancelled
    // once continueDrop is false. The list also shows that it was asked exactly once.
    drag.OnSourceDrop = [&offered](TBK_Drag *, int type, bool &continueDrop) {
        offered << type;
        continueDrop = false;
    };
    EXPECT_EQ(drag.DragResult(TBK_Drag::DropEffectMove), TBK_Drag::drCancelled);
    EXPECT_EQ(offered, QList<int>{TBK_Drag::dtMove});
}

TEST(BK_DragSourceTest, SourceDataCarriesTheFilesAsTheDesktopReadsThem)
{
    TBK_Drag drag;
    drag.SetSourceFiles({"/tmp/a b.txt", "/tmp/c.jpg"});
    // The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(drag.MakeSourceData());
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")),
              QByteArray("file:///tmp/a%20b.txt\r\nfile:///tmp/c.jpg\r\n"));
    // What this component offers it also accepts.
    drag.AllExt = true;
    EXPECT_EQ(drag.AcceptedNames(data.get()), (QStringList{"/tmp/a b.txt", "/tmp/c.jpg"}));
}

} // namespace
