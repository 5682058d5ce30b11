#pragma once
// Page 6 ("쪽지/대화"): the message font, the away message, when notes and chats are kept in
// the history, what happens to notes for people who are offline, and the history lock. Page 10
// (opened from "쪽지 머리말/꼬리말 설정") holds the note header and footer.

#include "contacts/options/OptionPage.h"

#include <QFont>

class QPlainTextEdit;

class TOptionMessagePage final : public TOptionPage
{
    Q_OBJECT
public:
    explicit TOptionMessagePage(QWidget *parent);

    void Load(const TOptionSettings &settings) override;
    void ChangeLoginState(const TOptionSettings &settings, bool loggedIn) override;
    void Store(TOptionSettings &settings, bool loggedIn) const override;
    void Reset() override;

    QLabel *Lbl_MsgFont;
    QPushButton *MImg_ChangeFont;
    QLineEdit *Edt_AwayStatus;
    QComboBox *Cb_AutoSaveHistoryMsg, *Cb_AutoSaveHistoryDialog, *Cb_SendMsgInOffline;
    QCheckBox *Chb_LockHistory;
    QPushButton *Btn_MsgExtra;

    void MImg_ChangeFontClick();

signals:
    void HeaderFooterAsked();

private:
    void ShowFont();

    QFont FFont;
};

class TOptionNoteTextPage final : public TOptionPage
{
    Q_OBJECT
public:
    explicit TOptionNoteTextPage(QWidget *parent);

    void Load(const TOptionSettings &settings) override;
    void Store(TOptionSettings &settings, bool loggedIn) const override;

    QPlainTextEdit *Mm_MsgHead, *Mm_MsgTail;
};
