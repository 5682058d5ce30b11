#pragma once
// The school-group directory's data module: the parse and presence timers, the two menus and the
// slots their items call, the flag of the main window's directory tab and the organisation code
// given to new member records. Each menu item calls its slot only when one is set.

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QTimer;

class TSchoolGroupData : public QObject
{
    Q_OBJECT
public:
    using TSlot = std::function<void()>;
    static constexpr int ParseDelayMs = 10;
    static constexpr int RequestBSNIntervalMs = 15000;

    explicit TSchoolGroupData(QObject *parent = nullptr);
    ~TSchoolGroupData() override;

    QTimer *Tm_Parser = nullptr;
    QTimer *Tm_RequestBSN = nullptr;
    // Tag 1: periodic presence requests are wanted.
    int RequestBSNTag = 0;
    QMenu *Pmu_Group = nullptr, *Pmu_Member = nullptr;
    // "기존 그룹에 추가(&G)" of each menu: filled with the user's groups when its menu opens.
    QMenu *GroupAddMenu = nullptr, *MemberAddMenu = nullptr;
    // The items by their captions; the add-to-group items sit under "개인 그룹에 등록".
    QAction *GroupItem(const QString &caption) const;
    QAction *MemberItem(const QString &caption) const;
    // Set by the main window while its directory tab shows.
    bool TabShown = false;
    QByteArray OrgCode;
    // The downloaded archive the next parse reads.
    QString FileName;

    // The download reported its file: the parse follows from the event loop.
    void FileDone(const QString &fileName);

    TSlot OnParse, OnRequestBSN;
    // The menus call these before they open.
    TSlot OnGroupPopup, OnMemberPopup;
    struct TMenuSlots
    {
        TSlot Msg, Dialog, SendFile, SMS, Email, AddToNewGroup;
        TSlot RemoteControl, UserInfo, Floating;
    };
    TMenuSlots GroupSlots, MemberSlots;

private:
    QMenu *BuildMenu(const QString &name, TMenuSlots &menuSlots, QMenu *&addMenu, bool member);
    void Tm_ParserTimer();
    void Tm_RequestBSNTimer();
};
