/*
 * Shows the organisation chart and runs the chain that loads it. ReceiveTXI stores the
 * organisation list and starts the class file; each checked file starts a timer whose tick parses
 * it, the class file leads on to the member file, and Tm_ChangeTeamGroupTimer rebuilds the tree.
 * The same chain serves a login under way, where it ends in LoginLOK instead. FCurTeamCode names
 * the organisation being loaded, and FGeneration is raised whenever running work becomes outdated.
 */
#include "client/TeamChart.h"

#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/TeamChartRequests.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

const QString TTeamChart::HintText = QStringLiteral("이름 입력");
const QColor TTeamChart::HintColour = QColor(0x92, 0x92, 0x92);

namespace {

// Splitting an empty text would give one empty item, so it is answered with an empty list. That
// keeps the counts compared in ReceiveTXI true: "A,B" counts two, an empty field none.
QStringList SplitToList(const QByteArray &text)
{
    return text.isEmpty() ? QStringList() : QString::fromUtf8(text).split(QLatin1Char(','));
}

// One step of the loading chain. The step runs from the event loop after the interval, so the
// fetch callback that started the timer has returned by then. Single shot means each start gives
// one step.
QTimer *ChainTimer(QObject *parent, const char *name, std::function<void()> tick)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setSingleShot(true);
    timer->setInterval(TTeamChart::ChainIntervalMs);
    QObject::connect(timer, &QTimer::timeout, parent, std::move(tick));
    return timer;
}

} // namespace

// The loader's hooks are read from FHooks, not from the parameter, which has been moved from by
// then. FHooks must therefore be declared ahead of FLoader in the class.
TTeamChart::TTeamChart(THooks hooks, QWidget *parent)
    : QWidget(parent)
    , FHooks(std::move(hooks))
    , FLoader(TTeamChartLoader::THooks{
          FHooks.SessionHost,
          [this](const QString &orgCode) { return GetTeamFileKey(orgCode); },
          FHooks.PostShowMessage,
          [this] { LoginLOK(); },
          [this] {
              if (FHooks.SetLoginStatusText)
                  FHooks.SetLoginStatusText(QString(), QColor());
          },
          FHooks.WebUser,
          FHooks.WebPassword,
      })
{
    FRequests = std::make_unique<TTeamChartRequests>(FLoader);
    setObjectName(QStringLiteral("TS_Team"));
    setWindowTitle(QStringLiteral("조직도(기관)"));
    FHTTPGet_TeamClass = std::make_unique<TTeamFileFetch>(QStringLiteral("HTTPGet_TeamClass"), this);
    FHTTPGet_TeamMember = std::make_unique<TTeamFileFetch>(QStringLiteral("HTTPGet_TeamMember"), this);
    FTm_GetTeamClass = ChainTimer(this, "Tm_GetTeamClass", [this] { Tm_GetTeamClassTimer(); });
    FTm_GetTeamMember = ChainTimer(this, "Tm_GetTeamMember", [this] { Tm_GetTeamMemberTimer(); });
    FTm_ChangeTeamGroup = ChainTimer(this, "Tm_ChangeTeamGroup", [this] { Tm_ChangeTeamGroupTimer(); });
    FPmu_TeamList = new QMenu(this);
    FPmu_TeamList->setObjectName(QStringLiteral("Pmu_TeamList"));
    connect(FPmu_TeamList, &QMenu::aboutToShow, this, &TTeamChart::Pmu_TeamListPopup);
    WireFetches();
    BuildWidgets();
    BuildPopups();
}

TTeamChart::~TTeamChart()
{
    // FRequests was built on FLoader, so it is ended first, while the loader still exists.
    FRequests.reset();
    // The fetches end their workers before the widgets they report to go.
    FHTTPGet_TeamClass.reset();
    FHTTPGet_TeamMember.reset();
}

void TTeamChart::FitHint(QLineEdit *box, const QString &hint)
{
    // As the box lays its text out: inside the style's frame, its text margins and 2 pixels on
    // either side, with room for the cursor after the last letter.
    QStyleOptionFrame frame;
    frame.initFrom(box);
    const int frameWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box) : 0;
    const QMargins text = box->textMargins(), contents = box->contentsMargins();
    // A hint 50 pixels wide in a box with a frame of 1 and no margins gives 50 + 1 + 4 + 2 = 57.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(hint) + 1 + 2 * 2 + 2 * frameWidth + text.left() +
                         text.right() + contents.left() + contents.right());
}

void TTeamChart::BuildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *searchRow = new QWidget(this);
    searchRow->setObjectName(QStringLiteral("Pnl_EdtTeamKeyword"));
    auto *row = new QHBoxLayout(searchRow);
    row->setContentsMargins(4, 2, 4, 2);
    FMImg_TeamWidget = new QToolButton(searchRow);
    FMImg_TeamWidget->setObjectName(QStringLiteral("MImg_TeamWidget"));
    FMImg_TeamWidget->setText(QStringLiteral("조직도 선택"));
    FMImg_TeamWidget->setToolTip(QStringLiteral("조직도 선택"));
    connect(FMImg_TeamWidget, &QToolButton::clicked, this, [this] {
        // The code is tested at each click, so the button changes from the hook to the menu as
        // soon as the user has an organisation. The menu opens one pixel below the button.
        if (UserInfo && !UserInfo->OrgCode.isEmpty())
            FPmu_TeamList->popup(FMImg_TeamWidget->mapToGlobal(QPoint(0, FMImg_TeamWidget->height() + 1)));
        else if (FHooks.ShowTeamWidget)
            FHooks.ShowTeamWidget();
    });
    FEdt_TeamSearchWord = new QLineEdit(searchRow);
    FEdt_TeamSearchWord->setObjectName(QStringLiteral("Edt_TeamSearchWord"));
    // The hint is real text in the hint colour, not a placeholder, so text() returns it. Code that
    // reads the box has to tell it from a typed word.
    FEdt_TeamSearchWord->setText(HintText);
    FitHint(FEdt_TeamSearchWord, HintText);
    QPalette palette = FEdt_TeamSearchWord->palette();
    palette.setColor(QPalette::Text, HintColour);
    FEdt_TeamSearchWord->setPalette(palette);
    FEdt_TeamSearchWord->installEventFilter(this);
    FMImg_TeamSearch = new QToolButton(searchRow);
    FMImg_TeamSearch->setObjectName(QStringLiteral("MImg_TeamSearch"));
    FMImg_TeamSearch->setText(QStringLiteral("검색"));
    connect(FMImg_TeamSearch, &QToolButton::clicked, this, &TTeamChart::TeamSearch);
    row->addWidget(FMImg_TeamWidget);
    row->addWidget(FEdt_TeamSearchWord, 1);
    row->addWidget(FMImg_TeamSearch);
    layout->addWidget(searchRow);

    FPnl_Waiting_Team = new QLabel(QStringLiteral("조직도 정보를 받고 있습니다..."), this);
    FPnl_Waiting_Team->setObjectName(QStringLiteral("Pnl_Waiting_Team"));
    static_cast<QLabel *>(FPnl_Waiting_Team)->setAlignment(Qt::AlignCenter);
    FPnl_Waiting_Team->hide();
    layout->addWidget(FPnl_Waiting_Team, 1);

    FTV_Team = new TBuddyTreeView(QStringLiteral("TV_Team"), this);
    layout->addWidget(FTV_Team, 1);
    FTV_Team->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is in viewport coordinates, which is what indexAt expects and why the viewport
    // does the mapping. A click on an empty place passes an invalid index.
    connect(FTV_Team, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupAt(FTV_Team->indexAt(pos), FTV_Team->viewport()->mapToGlobal(pos)); });
    connect(FTV_Team, &QAbstractItemView::doubleClicked, this, &TTeamChart::TV_TeamDblClick);

    // The lower tree: the chart's second view, shown only while it holds nodes.
    FTV_Team2 = new TBuddyTreeView(QStringLiteral("TV_Team2"), this);
    FTV_Team2->hide();
    layout->addWidget(FTV_Team2, 1);

    // Both models are made together or not at all, so Reset can test FModel alone before it uses
    // either. Without UserInfo at this point the trees stay without a model.
    if (UserInfo) {
        FModel = new TBuddyTreeModel(*UserInfo, QStringLiteral("TV_Team"), this);
        FModel2 = new TBuddyTreeModel(*UserInfo, QStringLiteral("TV_Team2"), this);
        FTV_Team->setModel(FModel);
        FTV_Team2->setModel(FModel2);
        // Rows can come and go by a reset, an insertion or a removal, so all three signals lead
        // here; missing one would leave an empty tree showing or a filled one hidden.
        const auto showLower = [this] {
            FTV_Team2->setVisible(FModel2->rowCount() > 0);
        };
        connect(FModel2, &QAbstractItemModel::modelReset, this, showLower);
        connect(FModel2, &QAbstractItemModel::rowsInserted, this, showLower);
        connect(FModel2, &QAbstractItemModel::rowsRemoved, this, showLower);
        connect(FModel, &TBuddyTreeModel::refreshRequested, this, [this] {
            if (FHooks.RequestTreeRefresh)
                FHooks.RequestTreeRefresh();
        });
        // This has to follow setModel, which gives the view a new selection model; a connection
        // made earlier would stay with the old one.
        connect(FTV_Team->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &TTeamChart::ShowSelectedUserInfo);
    }
}

void TTeamChart::WireFetches()
{
    FHTTPGet_TeamClass->OnDoneFile = [this](const QString &name, qint64 size) {
        HTTPGet_TeamClassDoneFile(name, size);
    };
    FHTTPGet_TeamClass->OnError = [this](const QString &) {
        HTTPGet_TeamClassError();
    };
    FHTTPGet_TeamMember->OnDoneFile = [this](const QString &name, qint64 size) {
        HTTPGet_TeamMemberDoneFile(name, size);
    };
    FHTTPGet_TeamMember->OnError = [this](const QString &) {
        HTTPGet_TeamMemberError();
    };
    // A file that is not offered: the loader has told the person and ended a login; after
    // login the tree is rebuilt from what the lists hold.
    auto missing = [this](const QString &) {
        if (LoggedIn())
            FTm_ChangeTeamGroup->start();
    };
    FHTTPGet_TeamClass->OnMissing = missing;
    FHTTPGet_TeamMember->OnMissing = missing;
}

bool TTeamChart::LoggedIn() const
{
    // 2 means logged in and 1 a login under way, as LoginLOK tests it; StillWanted gives up at 0.
    // These values choose how each step of the chain ends.
    return UserInfo && UserInfo->LoginState == 2;
}

bool TTeamChart::OwnOrganisation() const
{
    return UserInfo && FCurTeamCode == UserInfo->OrgCode;
}

void TTeamChart::LoginLOK()
{
    // Only a login under way is completed; a logout meanwhile ends the chain silently.
    if (UserInfo && UserInfo->LoginState == 1 && FHooks.SendLOK)
        FHooks.SendLOK();
}

// Makes the test a parse uses to learn whether its result still matters. The generation is kept by
// value: if it was 4 and the user picks another organisation, FGeneration becomes 5 and the test
// turns false. The QPointer is looked at first because the chart may be gone by then.
std::function<bool()> TTeamChart::StillWanted()
{
    const int generation = FGeneration;
    QPointer<TTeamChart> self(this);
    return [self, generation] {
        return self && self->FGeneration == generation && UserInfo && UserInfo->LoginState != 0;
    };
}

// --- Organisation list ---

void TTeamChart::ReceiveTXI(bool isFirst, const QByteArray &codes, const QByteArray &names, const QByteArray &orders,
                            const QByteArray &fileKeys)
{
    // The four lists run in parallel: position i in each describes the same organisation.
    FTeamCodes = SplitToList(codes);
    FTeamNames = SplitToList(names);
    FTeamOrders = SplitToList(orders);
    FTeamFileKeys = SplitToList(fileKeys);
    const qsizetype count = FTeamCodes.size();
    if (FTeamNames.size() != count || FTeamOrders.size() != count || FTeamFileKeys.size() != count) {
        // Unequal lists name no file; the login goes on without the chart instead of waiting.
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Main_Orlin.ReceiveTXI > unequal lists"));
        LoginLOK();
        return;
    }
    // One empty time for each organisation; SetTeamMemberTime fills it in once the members have
    // been parsed.
    FTeamMemberTimes = QList<QDateTime>(FTeamNames.size());
    FCurTeamCode = UserInfo ? UserInfo->OrgCode : QString();
    // Parses started for the previous lists see the new number through StillWanted and are no
    // longer wanted.
    ++FGeneration;

    // The old first item goes last, so the menu is never empty while it is rebuilt.
    const QList<QAction *> old = FPmu_TeamList->actions();
    // Deleting an action also takes it out of the menu. The loop stops before item 0, which goes
    // after the new items are in.
    for (qsizetype i = old.size() - 1; i >= 1; --i)
        delete old[i];
    auto *group = new QActionGroup(FPmu_TeamList);
    for (int i = 0; i < int(FTeamNames.size()); ++i) {
        QAction *item = FPmu_TeamList->addAction(FTeamNames[i]);
        item->setCheckable(true);
        item->setData(i);
        item->setChecked(FTeamCodes[i] == FCurTeamCode);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, i] { TeamListItemClick(i); });
    }
    if (!old.isEmpty())
        delete old[0];

    // isFirst only decides whether the status text is shown; the class file is fetched in either
    // case.
    if (isFirst && FHooks.SetLoginStatusText)
        FHooks.SetLoginStatusText(QStringLiteral("조직도 정보를 받습니다."), Qt::black);
    FLoader.StartGetTeamClass(*FHTTPGet_TeamClass, FCurTeamCode, true);
}

QString TTeamChart::GetTeamFileKey(const QString &orgCode) const
{
    const qsizetype index = FTeamCodes.indexOf(orgCode);
    // An unknown organisation gives an empty key. value() also covers a key list shorter than the
    // codes, which can remain after unequal lists were received.
    return index < 0 ? QString() : FTeamFileKeys.value(index);
}

void TTeamChart::SetTeamMemberTime(const QString &orgCode)
{
    const qsizetype index = FTeamCodes.indexOf(orgCode);
    // The second bound is needed because the times are resized only when the four lists agree,
    // while the codes are replaced before that check.
    if (index >= 0 && index < FTeamMemberTimes.size())
        FTeamMemberTimes[index] = QDateTime::currentDateTime();
}

void TTeamChart::Pmu_TeamListPopup()
{
    // The ticks are set again at each opening, so they follow FCurTeamCode and not the last click.
    // This relies on the menu items standing in the order of FTeamCodes. An unknown code gives -1
    // and leaves no item ticked.
    const qsizetype current = FTeamCodes.indexOf(FCurTeamCode);
    const QList<QAction *> items = FPmu_TeamList->actions();
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setChecked(i == current);
}

void TTeamChart::TeamListItemClick(int index)
{
    // value() gives an empty code for an index outside the list, which ends here like a click on
    // the organisation already shown.
    const QString code = FTeamCodes.value(index);
    if (code.isEmpty() || code == FCurTeamCode)
        return;
    FCurTeamCode = code;
    // Raising the generation retires a parse under way, and the two cancels end the transfers.
    // Without both, data of the previous organisation could still arrive in the chain of the new
    // one.
    ++FGeneration;
    FHTTPGet_TeamClass->Cancel();
    FHTTPGet_TeamMember->Cancel();
    FPnl_Waiting_Team->show();
    FTV_Team->hide();
    // When the fetch does not start, the chain goes straight to its last step, the rebuild.
    if (!FLoader.StartGetTeamClass(*FHTTPGet_TeamClass, code, true))
        FTm_ChangeTeamGroup->start();
}

void TTeamChart::Reset()
{
    // Work can come back in three ways: through a running parse, a fetch or a waiting timer. All
    // three are stopped before the trees are emptied, so that none of them fills the trees again.
    ++FGeneration;
    FHTTPGet_TeamClass->Cancel();
    FHTTPGet_TeamMember->Cancel();
    for (QTimer *timer : {FTm_GetTeamClass, FTm_GetTeamMember, FTm_ChangeTeamGroup})
        timer->stop();
    if (FModel) {
        FModel->RebuildTeamTree(QByteArray(), false, false);
        FModel2->RebuildTeamTree(QByteArray(), false, false);
    }
    if (FHooks.ShowSelectedUserInfo)
        FHooks.ShowSelectedUserInfo(0, nullptr);
}

// --- The chain ---

void TTeamChart::HTTPGet_TeamClassDoneFile(const QString &fileName, qint64 size)
{
    // A good file goes on to parsing. Otherwise a logged-in user gets the tree rebuilt, and a
    // login under way is completed without the chart, so it does not wait for a file that failed.
    if (FLoader.CheckTeamClassFile(*FHTTPGet_TeamClass, fileName, size))
        FTm_GetTeamClass->start();
    else if (LoggedIn())
        FTm_ChangeTeamGroup->start();
    else
        LoginLOK();
}

void TTeamChart::HTTPGet_TeamClassError()
{
    // A failed class file also skips the member file, since that is requested only after the
    // classes were parsed.
    FLoader.OnTeamClassError(*FHTTPGet_TeamClass);
    if (LoggedIn())
        FTm_ChangeTeamGroup->start();
    else
        LoginLOK();
}

void TTeamChart::HTTPGet_TeamMemberDoneFile(const QString &fileName, qint64 size)
{
    // The member file is the last one of the chain, so its timer leads to the parse that ends in
    // LoginLOK or in the rebuild.
    if (FLoader.CheckTeamMemberFile(*FHTTPGet_TeamMember, fileName, size))
        FTm_GetTeamMember->start();
    else if (LoggedIn())
        FTm_ChangeTeamGroup->start();
    else
        LoginLOK();
}

void TTeamChart::HTTPGet_TeamMemberError()
{
    FLoader.OnTeamMemberError(*FHTTPGet_TeamMember);
    if (LoggedIn())
        FTm_ChangeTeamGroup->start();
    else
        LoginLOK();
}

void TTeamChart::Tm_GetTeamClassTimer()
{
    FTm_GetTeamClass->stop();
    // The code is copied because the callback may run later, when FCurTeamCode could name another
    // organisation. The members must be those of the organisation whose classes were just parsed.
    const QString code = FCurTeamCode;
    FLoader.ParseTeamClass(*FHTTPGet_TeamClass, code, nullptr, true, this, StillWanted(), [this, code](bool ok) {
        if (!ok) {
            if (LoggedIn())
                FTm_ChangeTeamGroup->start();
            else
                LoginLOK();
            return;
        }
        // The member fetch starts only from a successful class parse. If it does not start, the
        // rebuild still takes place.
        if (!FLoader.StartGetTeamMember(*FHTTPGet_TeamMember, code, true))
            FTm_ChangeTeamGroup->start();
    });
}

void TTeamChart::Tm_GetTeamMemberTimer()
{
    FTm_GetTeamMember->stop();
    const QString code = FCurTeamCode;
    FLoader.ParseTeamMember(*FHTTPGet_TeamMember, code, nullptr, true, this, StillWanted(), [this, code](bool ok) {
        // Both ends are called without asking for the state: LoginLOK sends only while LoginState
        // is 1, so after login it does nothing and the rebuild alone counts.
        if (!ok) {
            FTm_ChangeTeamGroup->start();
            LoginLOK();
            return;
        }
        // LoggedIn has already tested UserInfo, so it can be used directly in this branch.
        if (LoggedIn()) {
            UserInfo->TeamMembersLoaded = true;
            if (OwnOrganisation())
                GetFocusMyTeam();
            FTm_ChangeTeamGroup->start();
        } else {
            LoginLOK();
        }
        // Reached only after a successful parse, during a login as well as after it, and noted for
        // the organisation parsed, not for the one currently chosen.
        SetTeamMemberTime(code);
    });
}

void TTeamChart::Tm_ChangeTeamGroupTimer()
{
    FTm_ChangeTeamGroup->stop();
    // The rebuild comes before the focus call, so that GetFocusMyTeam runs on the new tree. For
    // another organisation than the user's own it is not called.
    BuildTeamTree(true);
    if (OwnOrganisation())
        GetFocusMyTeam();
}
