/*
 * Takes a folder name, or a link's name and address, and sends at most one request per OK through
 * FContext.Main. The folder dialog checks the name against the link store and stays open when it
 * refuses one. The two link dialogs share a base whose constructor creates the controls, so the
 * derived constructors can fill them at once. Their OK closes the dialog whether or not a request
 * went out.
 */
#include "contacts/uLinkDialogs.h"

#include "core/UserInfo.h"
#include "core/uMyDialogs.h"
#include "protocol/LinkInfo.h"
#include "protocol/MainWindowServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Null when no user data exists, so callers test the result and skip whatever depends on the
// store.
TLinkInfo *Links()
{
    return UserInfo ? UserInfo->Store<TLinkInfo>() : nullptr;
}

} // namespace

TFrm_AddLinkGroup::TFrm_AddLinkGroup(QWidget *AOwner, const TContactsContext &context, quint8 linkType)
    : TContactsDialog(AOwner, context, QStringLiteral("링크 폴더 만들기"), 300, 130, true)
    , FLinkType(linkType)
{
    setObjectName(QStringLiteral("Frm_AddLinkGroup"));
    AddLabel("Lbl_Info", QStringLiteral("새로운 폴더명을 입력하세요."));
    Edt_Name = AddEdit("Edt_Name", QString());
}

// The duplicate test uses the trimmed name, while the request carries the text as typed. Without a
// link store both checks are skipped and the name is still sent.
void TFrm_AddLinkGroup::Btn_OKClick()
{
    const QByteArray name = Edt_Name->text().trimmed().toUtf8();
    const TLinkInfo *links = Links();
    if (links && links->ExistLinkGroupName(name, FLinkType)) {
        Message(QStringLiteral("이미 존재하는 폴더명입니다. 다른 이름으로 해주세요."));
        return;
    }
    // Folders are counted per link type: with 99 the hundredth is still accepted, with 100 the
    // next is refused. This comes before the test for a blank name, so a full list is reported
    // even then.
    if (links && links->GetLinkGroupCount(FLinkType) >= MaxFolders) {
        Message(QStringLiteral("최대 허용 폴더수를 초과했습니다."));
        return;
    }
    if (!name.isEmpty() && FContext.Main)
        FContext.Main->SendLGA(FLinkType, Edt_Name->text().toUtf8(), "U");
    close();
}

TLinkUrlDialog::TLinkUrlDialog(QWidget *AOwner, const TContactsContext &context, const QString &caption,
                               const QByteArray &kind, const QByteArray &folderId, quint8 linkType)
    : TContactsDialog(AOwner, context, caption, 330, 170, true)
    , FLinkType(linkType)
    , FKind(kind)
{
    // Kind() maps everything except "U" to "F", so an empty or unknown kind also gets the program
    // layout. That layout replaces the caption passed in, adds 20 pixels of height and shows the
    // browse button.
    const bool program = Kind() == "F";
    if (program) {
        SetCaptionText(QStringLiteral("프로그램 이름/경로 변경하기"));
        setWindowTitle(QStringLiteral("프로그램 이름/경로 변경하기"));
        resize(width(), height() + 20);
    }
    AddLabel("Lbl_Name", QStringLiteral("제목"));
    Edt_Name = AddEdit("Edt_Name", QString());
    Lbl_URL = AddLabel("Lbl_URL", program ? QStringLiteral("경로") : QStringLiteral("URL"));
    auto *row = new QHBoxLayout;
    Edt_URL = new QLineEdit(this);
    Edt_URL->setObjectName(QStringLiteral("Edt_URL"));
    // Btn_OKClick is virtual, so Enter runs the version of the dialog actually open.
    connect(Edt_URL, &QLineEdit::returnPressed, this, [this] { Btn_OKClick(); });
    MImg_Search = new QPushButton(QStringLiteral("찾기"), this);
    MImg_Search->setObjectName(QStringLiteral("MImg_Search"));
    MImg_Search->setVisible(program);
    connect(MImg_Search, &QPushButton::clicked, this, &TLinkUrlDialog::MImg_SearchClick);
    row->addWidget(Edt_URL, 1);
    row->addWidget(MImg_Search);
    Body->addLayout(row);
    // No browser window can be read here: the box that copies one stays hidden.
    Chb_GetIE = new QCheckBox(QStringLiteral("현재 최상위 익스플로러 정보를 가져옵니다."), this);
    Chb_GetIE->setObjectName(QStringLiteral("Chb_GetIE"));
    Chb_GetIE->hide();

    // The hidden folder list: its choice is never sent, the requests carry the shown folder.
    auto *folderLabel = new QLabel(QStringLiteral("폴더"), this);
    folderLabel->setObjectName(QStringLiteral("Lbl_Folder"));
    Cb_Folder = new QComboBox(this);
    Cb_Folder->setObjectName(QStringLiteral("Cb_Folder"));
    Cb_FolderGID = new QComboBox(this);
    Cb_FolderGID->setObjectName(QStringLiteral("Cb_FolderGID"));
    for (QWidget *hidden :
         {static_cast<QWidget *>(folderLabel), static_cast<QWidget *>(Cb_Folder), static_cast<QWidget *>(Cb_FolderGID)})
        hidden->hide();
    // Both boxes are filled in step: the same row holds a folder's name in one and its id in the
    // other. Only folders of this link type are listed.
    if (const TLinkInfo *links = Links())
        for (const auto &group : links->LinkGroups())
            if (group->LinkType == linkType) {
                Cb_Folder->addItem(QString::fromUtf8(group->GroupName));
                Cb_FolderGID->addItem(QString::fromUtf8(group->GroupID));
            }
    // findText gives -1 for a folder that is not listed, and the first row is taken instead. The
    // same index goes to both boxes to keep them paired.
    const int at = Cb_FolderGID->findText(QString::fromUtf8(folderId));
    Cb_Folder->setCurrentIndex(at >= 0 ? at : 0);
    Cb_FolderGID->setCurrentIndex(at >= 0 ? at : 0);
}

bool TLinkUrlDialog::Filled() const
{
    return !Edt_Name->text().trimmed().isEmpty() && !Edt_URL->text().trimmed().isEmpty();
}

// Asked anew on each call, so it follows the folder the main window has current at that moment,
// not the folderId given at construction. It is empty without a main window.
QByteArray TLinkUrlDialog::CurrentFolder() const
{
    return FContext.Main ? FContext.Main->CurrentLinkGroup() : QByteArray();
}

// Cancelling the file dialog leaves the typed address as it was.
void TLinkUrlDialog::MImg_SearchClick()
{
    TMyOpenDialog dialog(this);
    dialog.DefaultExt = QStringLiteral("*.*");
    dialog.Filter = QStringLiteral("모든 파일 (*.*)|*.*");
    if (dialog.Execute())
        Edt_URL->setText(dialog.FileName);
}

TFrm_AddLinkUrl::TFrm_AddLinkUrl(QWidget *AOwner, const TContactsContext &context, const QByteArray &kind,
                                 const QByteArray &folderId, quint8 linkType)
    : TLinkUrlDialog(AOwner, context, QStringLiteral("링크 주소 만들기"), kind, folderId, linkType)
{
    setObjectName(QStringLiteral("Frm_AddLinkUrl"));
}

// A blank name or address sends nothing and shows no message; the dialog just closes.
void TFrm_AddLinkUrl::Btn_OKClick()
{
    if (Filled() && FContext.Main)
        FContext.Main->SendLUA(FLinkType, Edt_Name->text().toUtf8(), Edt_URL->text().toUtf8(), CurrentFolder(), Kind());
    close();
}

// The old values are kept beside the edits because Btn_OKClick compares against them to see
// whether anything changed.
TFrm_ReplaceLinkUrl::TFrm_ReplaceLinkUrl(QWidget *AOwner, const TContactsContext &context, const QByteArray &kind,
                                         const QByteArray &address, const QByteArray &name, const QByteArray &linkId,
                                         const QByteArray &folderId, quint8 linkType)
    : TLinkUrlDialog(AOwner, context, QStringLiteral("링크 주소 바꾸기"), kind, folderId, linkType)
    , FLinkId(linkId)
    , FFolderId(folderId)
    , FOldName(QString::fromUtf8(name))
    , FOldAddress(QString::fromUtf8(address))
{
    setObjectName(QStringLiteral("Frm_ReplaceLinkUrl"));
    Edt_Name->setText(FOldName);
    Edt_URL->setText(FOldAddress);
}

void TFrm_ReplaceLinkUrl::Btn_OKClick()
{
    if (Filled() && FContext.Main) {
        // Read once, so the comparison and the request use the same folder.
        const QByteArray current = CurrentFolder();
        // A different current folder alone counts as a change: with FFolderId "3" and current "7",
        // the request goes out even if name and address are the same, carrying both folder ids.
        const bool unchanged = current == FFolderId && Edt_Name->text() == FOldName && Edt_URL->text() == FOldAddress;
        if (!unchanged)
            FContext.Main->SendLUR(FLinkType, FLinkId, Edt_Name->text().toUtf8(), Edt_URL->text().toUtf8(), FFolderId,
                                   current, Kind());
    }
    close();
}
