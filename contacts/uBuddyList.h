#pragma once
// Two read-only windows other windows open on demand: the list of a note's recipients or a
// chat's participants (TFrm_BuddyList) and one picture at its own size (TFrm_ViewPicture).

#include "core/uModalFormBase.h"

class QLabel;
class QListWidget;
class QPushButton;

class TFrm_BuddyList : public TModalFormBase
{
    Q_OBJECT
public:
    // names: blank-separated; kind 0 items are protocol-escaped UTF-8, any other kind plain text.
    TFrm_BuddyList(QWidget *AOwner, const QString &title, const QString &ids, const QString &names, quint8 kind);

    // The lines a name list shows: empty items are skipped.
    static QStringList Lines(const QString &names, quint8 kind);

    QListWidget *Lb_Buddy = nullptr;
    QLabel *Lbl_Count = nullptr;
    QPushButton *Btn_Close = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString FIds;
};

class TFrm_ViewPicture : public TModalFormBase
{
    Q_OBJECT
public:
    TFrm_ViewPicture(QWidget *AOwner, const QString &pictureFile);

    static constexpr int Margin = 2, CaptionArea = 25, ButtonArea = 40;

    QLabel *Img_Picture = nullptr;
    QPushButton *Btn_OK = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
