/*
 * Two pages edit the message settings and move their values between controls and a TOptionSettings
 * value. On the first page Load fills the font and the history lock, while ChangeLoginState fills
 * the away text and the three combos, so both have to run before Store, which writes the combos
 * even while logged out. The combos work with a zero-based item and the settings with item plus
 * one; ItemOfStored and the additions in Store are the two halves of that conversion. The second
 * page just copies two texts in and out.
 */
#include "contacts/options/OptionMessagePage.h"

#include "core/uMyDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order of the items is part of the stored format: the first is saved as 1, the second as 2.
// Inserting or reordering items changes the meaning of values already saved.
const QStringList SaveItems2 = {QStringLiteral("자동 저장하기"), QStringLiteral("자동 저장하지 않기")};
const QStringList SaveItems3 = {QStringLiteral("자동 저장하기"), QStringLiteral("자동 저장하지 않기"),
                                QStringLiteral("저장 여부 확인하기")};
const QStringList OfflineItems = {QStringLiteral("자동 전송하기"), QStringLiteral("자동 전송하지 않기"),
                                  QStringLiteral("전송 여부 확인하기")};

} // namespace

TOptionMessagePage::TOptionMessagePage(QWidget *parent)
    : TOptionPage("TS_Message", parent)
{
    AddLabel(Column, "Lbl_MsgFontTitle", QStringLiteral("글꼴"));
    Lbl_MsgFont = AddLabel(Column, "Lbl_MsgFont", QString());
    MImg_ChangeFont = AddButton(Column, "MImg_ChangeFont", QStringLiteral("글꼴 변경"));
    AddLabel(Column, "Lbl_AwayStatus", QStringLiteral("[자리 비움] 상태일 때 대화 상대에게 보낼 메시지"));
    Edt_AwayStatus = new QLineEdit(this);
    Edt_AwayStatus->setObjectName(QStringLiteral("Edt_AwayStatus"));
    Column->addWidget(Edt_AwayStatus);
    AddLabel(Column, "Lbl_AutoSaveHistoryMsg", QStringLiteral("쪽지 내용 저장"));
    Cb_AutoSaveHistoryMsg = AddCombo(Column, "Cb_AutoSaveHistoryMsg", SaveItems2);
    AddLabel(Column, "Lbl_AutoSaveHistoryDialog", QStringLiteral("대화 내용 저장"));
    Cb_AutoSaveHistoryDialog = AddCombo(Column, "Cb_AutoSaveHistoryDialog", SaveItems3);
    AddLabel(Column, "Lbl_SendMsgInOffline", QStringLiteral("오프라인 사용자에게 쪽지 보내기"));
    Cb_SendMsgInOffline = AddCombo(Column, "Cb_SendMsgInOffline", OfflineItems);
    Chb_LockHistory = AddCheck(Column, "Chb_LockHistory", QStringLiteral("비밀번호 입력 후 통합 메시지함 열람 가능"));
    Btn_MsgExtra = AddButton(Column, "Btn_MsgExtra", QStringLiteral("쪽지 머리말/꼬리말 설정"));
    Column->addStretch(1);
    connect(MImg_ChangeFont, &QPushButton::clicked, this, &TOptionMessagePage::MImg_ChangeFontClick);
    // The click is passed on as a signal; this page opens nothing itself.
    connect(Btn_MsgExtra, &QPushButton::clicked, this, &TOptionMessagePage::HeaderFooterAsked);
}

void TOptionMessagePage::Load(const TOptionSettings &s)
{
    // FFont is the value Store writes and the label only mirrors it, so a change of FFont has to
    // be followed by ShowFont.
    FFont = s.MsgFont;
    ShowFont();
    Chb_LockHistory->setChecked(s.LockHistory);
}

void TOptionMessagePage::ShowFont()
{
    Lbl_MsgFont->setFont(FFont);
    Lbl_MsgFont->setText(QStringLiteral("%1, %2pt").arg(FFont.family()).arg(FFont.pointSize()));
}

void TOptionMessagePage::ChangeLoginState(const TOptionSettings &s, bool loggedIn)
{
    Edt_AwayStatus->setEnabled(loggedIn);
    // Logged out, the edit is blanked. Store therefore skips it in that state, or the blank would
    // replace the saved text.
    Edt_AwayStatus->setText(loggedIn ? s.AwayStatus : QString());
    Edt_AwayStatus->setStyleSheet(loggedIn ? QStringLiteral("background: white;")
                                           : QStringLiteral("background: palette(button);"));
    // The count must equal the length of the combo's item list. With 2 items a stored 2 selects
    // item 1, while a stored 3 is out of range and selects the fallback, item 0.
    Cb_AutoSaveHistoryMsg->setCurrentIndex(OptionRules::ItemOfStored(s.AutoSaveHistoryMsg3, 2, 0));
    Cb_AutoSaveHistoryDialog->setCurrentIndex(OptionRules::ItemOfStored(s.AutoSaveHistoryDialog3, 3, 0));
    // The fallback here is item 2, the "ask" choice, so an out-of-range value such as 0 leads to a
    // question rather than to a silent decision.
    Cb_SendMsgInOffline->setCurrentIndex(OptionRules::ItemOfStored(s.SendMsgInOffline, 3, 2));
}

void TOptionMessagePage::Store(TOptionSettings &s, bool loggedIn) const
{
    s.MsgFont = FFont;
    s.LockHistory = Chb_LockHistory->isChecked();
    if (loggedIn)
        s.AwayStatus = Edt_AwayStatus->text();
    s.AutoSaveHistoryMsg3 = quint8(Cb_AutoSaveHistoryMsg->currentIndex() + 1);
    s.AutoSaveHistoryDialog3 = quint8(Cb_AutoSaveHistoryDialog->currentIndex() + 1);
    s.SendMsgInOffline = quint8(Cb_SendMsgInOffline->currentIndex() + 1);
}

// The font and the history lock keep their present state. Item 0 in the combos is stored as 1 by
// the next Store.
void TOptionMessagePage::Reset()
{
    Edt_AwayStatus->clear();
    Cb_AutoSaveHistoryMsg->setCurrentIndex(0);
    Cb_AutoSaveHistoryDialog->setCurrentIndex(0);
    Cb_SendMsgInOffline->setCurrentIndex(0);
}

void TOptionMessagePage::MImg_ChangeFontClick()
{
    // The dialog works on its own copy of the font, so cancelling leaves FFont as it was. An
    // accepted font stays in the page until Store hands it to the settings.
    TMyFontDialog dialog(window());
    dialog.Font = FFont;
    if (!dialog.Execute())
        return;
    FFont = dialog.Font;
    ShowFont();
}

TOptionNoteTextPage::TOptionNoteTextPage(QWidget *parent)
    : TOptionPage("TS_Message2", parent)
{
    AddLabel(Column, "Lbl_MsgHead", QStringLiteral("쪽지 머리말"));
    Mm_MsgHead = new QPlainTextEdit(this);
    Mm_MsgHead->setObjectName(QStringLiteral("Mm_MsgHead"));
    Column->addWidget(Mm_MsgHead, 1);
    AddLabel(Column, "Lbl_MsgTail", QStringLiteral("쪽지 꼬리말"));
    Mm_MsgTail = new QPlainTextEdit(this);
    Mm_MsgTail->setObjectName(QStringLiteral("Mm_MsgTail"));
    Column->addWidget(Mm_MsgTail, 1);
}

void TOptionNoteTextPage::Load(const TOptionSettings &s)
{
    Mm_MsgHead->setPlainText(s.NoteHead);
    Mm_MsgTail->setPlainText(s.NoteTail);
}

// The texts are stored whatever the login state, which is why the second parameter has no name.
void TOptionNoteTextPage::Store(TOptionSettings &s, bool) const
{
    s.NoteHead = Mm_MsgHead->toPlainText();
    s.NoteTail = Mm_MsgTail->toPlainText();
}
