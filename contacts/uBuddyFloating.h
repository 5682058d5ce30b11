#pragma once
// TFrm_BuddyFloating: a small top-most label keeping one buddy's name and presence on the desktop,
// with a menu to write, talk or send a file. Opening a buddy's label a second time closes it;
// the buddy records' floating byte mirrors whether a label is open. Positions are stored under
// the user's "floating" key at logout and restored after login.

#include "contacts/ContactsContext.h"
#include "core/BuddyInfoRecord.h"
#include "core/uTopmostFormBase.h"

#include <vector>

class QLabel;
class QMenu;

class TFrm_BuddyFloating : public TTopmostFormBase
{
    Q_OBJECT
public:
    // Opens the buddy's label, or only closes it when one was open. atPosition: position is the
    // label's top left; otherwise the status icon sits under position.
    static void OpenFloating(const TContactsContext &context, const TBuddyInfo &buddy, const QPoint &position,
                             bool atPosition);
    // Every open label's top left under its buddy id in the user's settings.
    static void SaveAllPositions();
    static const std::vector<TFrm_BuddyFloating *> &OpenLabels();

    ~TFrm_BuddyFloating() override;

    QByteArray BuddyId() const { return FId; }
    QLabel *Img_Status = nullptr;
    QLabel *Lbl_Name = nullptr;
    QMenu *Pum_Floating = nullptr;

    // The menu's state for the buddy as he is now.
    void PrepareMenu();
    void RunChat();
    void RunNote();
    void RunFile();

protected:
    void ChangeBuddyStatus(TBuddyStatus &Status) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFrm_BuddyFloating(const TContactsContext &context, const TBuddyInfo &buddy);
    // The user's own record of the buddy (kinds 1, 2, 3, any group), or null.
    const TBuddyInfo *OwnRecord() const;
    void Hint(const QByteArray &statusCode);
    static void MarkFloating(const QByteArray &id, bool floating);

    TContactsContext FContext;
    QByteArray FId;
    QPoint FDragFrom;
};
