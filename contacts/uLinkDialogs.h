#pragma once
// The launcher-link dialogs of the links tab: a new folder (TFrm_AddLinkGroup), a new link
// (TFrm_AddLinkUrl) and a changed link (TFrm_ReplaceLinkUrl). Each validates what was typed and
// asks the main window to send the matching service request. Names and addresses are UTF-8 as
// the link store keeps them; kind "U" is a web address, "F" a program path.

#include "contacts/ContactsDialog.h"

class QCheckBox;
class QComboBox;

class TFrm_AddLinkGroup : public TContactsDialog
{
    Q_OBJECT
public:
    static constexpr int MaxFolders = 100;

    TFrm_AddLinkGroup(QWidget *AOwner, const TContactsContext &context, quint8 linkType);

    QLineEdit *Edt_Name = nullptr;

    void Btn_OKClick() override;

private:
    quint8 FLinkType;
};

// What the two link dialogs share: name and address, the hidden folder list and, for program
// paths, the browse button.
class TLinkUrlDialog : public TContactsDialog
{
    Q_OBJECT
public:
    QLineEdit *Edt_Name = nullptr;
    QLineEdit *Edt_URL = nullptr;
    QLabel *Lbl_URL = nullptr;
    QCheckBox *Chb_GetIE = nullptr;
    QPushButton *MImg_Search = nullptr;
    QComboBox *Cb_Folder = nullptr;
    QComboBox *Cb_FolderGID = nullptr;

    void MImg_SearchClick();

protected:
    TLinkUrlDialog(QWidget *AOwner, const TContactsContext &context, const QString &caption, const QByteArray &kind,
                   const QByteArray &folderId, quint8 linkType);

    // Name and address both hold more than blanks.
    bool Filled() const;
    QByteArray Kind() const { return FKind == "U" ? QByteArray("U") : QByteArray("F"); }
    QByteArray CurrentFolder() const;

    quint8 FLinkType;
    QByteArray FKind;
};

class TFrm_AddLinkUrl : public TLinkUrlDialog
{
    Q_OBJECT
public:
    TFrm_AddLinkUrl(QWidget *AOwner, const TContactsContext &context, const QByteArray &kind,
                    const QByteArray &folderId, quint8 linkType);

    void Btn_OKClick() override;
};

class TFrm_ReplaceLinkUrl : public TLinkUrlDialog
{
    Q_OBJECT
public:
    TFrm_ReplaceLinkUrl(QWidget *AOwner, const TContactsContext &context, const QByteArray &kind,
                        const QByteArray &address, const QByteArray &name, const QByteArray &linkId,
                        const QByteArray &folderId, quint8 linkType);

    void Btn_OKClick() override;

private:
    QByteArray FLinkId, FFolderId;
    QString FOldName, FOldAddress;
};
