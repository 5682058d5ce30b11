/*
 * Shows the user's own record from UserInfo and sends back what was changed. OK compares the
 * display text and the public flag with the record and sends just the differences; a new picture
 * is uploaded by a worker thread first, and the server is told its name when that worker reports
 * success. The worker reaches the window through queued calls and a state message handled in
 * event(), so the widgets are touched on the window's own thread. FPictureFile and FNoPicture hold
 * the pending picture choice, while FCachedPicture holds the one fetched earlier. Closing or
 * destroying the window stops the worker and waits for it.
 */
#include "contacts/uMyInfoViewer.h"

#include "contacts/ContactsServices.h"
#include "contacts/UserPicture.h"
#include "contacts/uBuddyList.h"
#include "contacts/uViewBuddyInfo.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/SiteSettings.h"
#include "core/UserInfo.h"
#include "core/WorkArea.h"
#include "core/uMyDialogs.h"
#include "platform/Messages.h"
#include "protocol/MainWindowServices.h"
#include "transfer/FileUpDownThread.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds a named read-only field owned by parent; the caller still has to put it in a layout or
// hide it.
QLineEdit *ReadOnly(QWidget *parent, const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    return edit;
}

} // namespace

TFrm_MyInfoViewer::TFrm_MyInfoViewer(QWidget *AOwner, const TContactsContext &context)
    : TModalFormBase(AOwner, true, false, 0)
    , FContext(context)
{
    // The window deletes itself on close, so it must be created with new and not used after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Frm_MyInfoViewer"));
    SetBorderIcons(biSystemMenu);
    SetCaptionText(QStringLiteral("개인 정보 설정"));
    resize(420, 380);
    TUserInfo *user = UserInfo;
    // Reads a string member through a member pointer and gives an empty string without a user, so
    // the widgets below can be built without checking for null each time.
    auto field = [user](QString TUserInfo::*member) {
        return user ? user->*member : QString();
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 32, 12, 8);
    auto *top = new QHBoxLayout;
    auto *pictureColumn = new QVBoxLayout;
    Img_Picture = new QLabel(this);
    Img_Picture->setObjectName(QStringLiteral("Img_Picture"));
    Img_Picture->setFixedSize(89, 89);
    Img_Picture->setFrameShape(QFrame::Box);
    Img_Picture->setAlignment(Qt::AlignCenter);
    // Routes the label's mouse events through eventFilter, because a QLabel has no clicked signal.
    Img_Picture->installEventFilter(this);
    MImg_SearchPicture = new QPushButton(QStringLiteral("사진 찾기"), this);
    MImg_SearchPicture->setObjectName(QStringLiteral("MImg_SearchPicture"));
    MImg_NoUsePicture = new QPushButton(QStringLiteral("사진 없음"), this);
    MImg_NoUsePicture->setObjectName(QStringLiteral("MImg_NoUsePicture"));
    pictureColumn->addWidget(Img_Picture);
    pictureColumn->addWidget(MImg_SearchPicture);
    pictureColumn->addWidget(MImg_NoUsePicture);
    pictureColumn->addStretch(1);
    top->addLayout(pictureColumn);
    auto *profile = new QFormLayout;
    LB_Name = new QLabel(field(&TUserInfo::UserName), this);
    LB_Name->setObjectName(QStringLiteral("LB_Name"));
    LB_GroupName = new QLabel(
        DepartmentText(field(&TUserInfo::DeptFullName), field(&TUserInfo::OrgName), field(&TUserInfo::DeptName)), this);
    LB_GroupName->setObjectName(QStringLiteral("LB_GroupName"));
    LB_PosName = new QLabel(field(&TUserInfo::PosName), this);
    LB_PosName->setObjectName(QStringLiteral("LB_PosName"));
    LB_GradeName = new QLabel(field(&TUserInfo::GradeName), this);
    LB_GradeName->setObjectName(QStringLiteral("LB_GradeName"));
    QFont bold = LB_Name->font();
    bold.setBold(true);
    LB_Name->setFont(bold);
    profile->addRow(LB_Name);
    profile->addRow(QStringLiteral("부서"), LB_GroupName);
    profile->addRow(QStringLiteral("직급"), LB_PosName);
    profile->addRow(QStringLiteral("직위"), LB_GradeName);
    top->addLayout(profile, 1);
    layout->addLayout(top);

    auto *rows = new QFormLayout;
    EdtUserNic = new QLineEdit(user ? user->StatusMessage : QString(), this);
    EdtUserNic->setObjectName(QStringLiteral("EdtUserNic"));
    // The inner number follows in brackets when there is one: "5550100" with "12" becomes
    // "5550100(12)".
    QString phone = field(&TUserInfo::Phone);
    if (!field(&TUserInfo::PhoneInner).isEmpty())
        phone += QLatin1Char('(') + field(&TUserInfo::PhoneInner) + QLatin1Char(')');
    EdtUserPhone = ReadOnly(this, "EdtUserPhone", phone);
    EdtUserFax = ReadOnly(this, "EdtUserFax", field(&TUserInfo::Fax));
    EdtUserCell = ReadOnly(this, "EdtUserCell", field(&TUserInfo::Mobile));
    EdtUserEmail = ReadOnly(this, "EdtUserEmail", field(&TUserInfo::Email));
    EdtUserAddress = ReadOnly(this, "EdtUserAddress", field(&TUserInfo::Address));
    // Birth date and gender are filled but, as designed, not shown; nor is the address row.
    const QString birth = field(&TUserInfo::BirthDay);
    // Cut by position from a text with the year first and one separator between parts:
    // "1990-05-17" gives "1990", "05" and "17". An empty or shorter text gives empty fields, as
    // mid() past the end returns an empty string.
    Edt_BirthYear = ReadOnly(this, "Edt_BirthYear", birth.mid(0, 4));
    Edt_BirthMonth = ReadOnly(this, "Edt_BirthMonth", birth.mid(5, 2));
    Edt_BirthDay = ReadOnly(this, "Edt_BirthDay", birth.mid(8, 2));
    Rb_Male = new QRadioButton(QStringLiteral("남"), this);
    Rb_Female = new QRadioButton(QStringLiteral("여"), this);
    // Any value other than "M" or "F" leaves both buttons unticked.
    Rb_Male->setChecked(field(&TUserInfo::Sex) == QLatin1String("M"));
    Rb_Female->setChecked(field(&TUserInfo::Sex) == QLatin1String("F"));
    // These widgets are children of the window but in no layout, so without hide() they would
    // appear over its top left corner.
    for (QWidget *hidden : std::initializer_list<QWidget *>{Edt_BirthYear, Edt_BirthMonth, Edt_BirthDay, Rb_Male,
                                                            Rb_Female, EdtUserAddress})
        hidden->hide();
    rows->addRow(QStringLiteral("대 화 명"), EdtUserNic);
    rows->addRow(QStringLiteral("회사전화"), EdtUserPhone);
    rows->addRow(QStringLiteral("팩스번호"), EdtUserFax);
    rows->addRow(QStringLiteral("휴대전화"), EdtUserCell);
    rows->addRow(QStringLiteral("E-Mail"), EdtUserEmail);
    layout->addLayout(rows);
    Chb_IsPublic = new QCheckBox(QStringLiteral("사용자정보 공개 여부"), this);
    Chb_IsPublic->setObjectName(QStringLiteral("Chb_IsPublic"));
    layout->addWidget(Chb_IsPublic);
    Lbl_PictureHint = new QLabel(QStringLiteral("(기본사이즈 : 89*89, 파일 크기 500KB 이하)"), this);
    Lbl_PictureHint->setObjectName(QStringLiteral("Lbl_PictureHint"));
    layout->addWidget(Lbl_PictureHint);
    Pb_Upload = new QProgressBar(this);
    Pb_Upload->setObjectName(QStringLiteral("Pb_Upload"));
    // The bar counts percent; the OnProgress handler converts bytes to this range.
    Pb_Upload->setRange(0, 100);
    Pb_Upload->hide();
    layout->addWidget(Pb_Upload);
    auto *buttons = new QHBoxLayout;
    MImg_ChangePWD = new QPushButton(QStringLiteral("비밀번호 변경"), this);
    MImg_ChangePWD->setObjectName(QStringLiteral("MImg_ChangePWD"));
    buttons->addWidget(MImg_ChangePWD);
    buttons->addStretch(1);
    Btn_OK = new QPushButton(QStringLiteral("확인"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel = new QPushButton(QStringLiteral("취소"), this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    layout->addLayout(buttons);
    UpdatePublicCheck();

    connect(Btn_OK, &QPushButton::clicked, this, &TFrm_MyInfoViewer::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(MImg_NoUsePicture, &QPushButton::clicked, this, &TFrm_MyInfoViewer::NoUsePicture);
    connect(MImg_ChangePWD, &QPushButton::clicked, this, [this] {
        if (FContext.Contacts)
            FContext.Contacts->ShowChangePassword();
    });
    connect(MImg_SearchPicture, &QPushButton::clicked, this, [this] {
        TMyOpenDialog dialog(this);
        dialog.DefaultExt = QStringLiteral("*.bmp");
        dialog.Filter = QStringLiteral("모든 그림 파일|*.bmp;*.gif;*.jpg;*.jpeg;*.jfif;*.jpe;*.png|BMP (*.bmp)|*.bmp|"
                                       "GIF (*.gif)|*.gif|JPEG (*.jpg;*.jpeg;*.jfif;*.jpe)|*.jpg;*.jpeg;*.jfif;*.jpe|"
                                       "PNG (*.png)|*.png");
        // The chosen path goes through ChoosePicture, so the size limit holds for the file dialog
        // as well.
        if (dialog.Execute())
            ChoosePicture(dialog.FileName);
    });
    if (user) {
        // Without a user there is nothing to fetch and FFetch stays null, which is why closeEvent
        // tests it.
        FFetch = new TUserPictureFetch(user->UserID, this, TUserPictureFetch::ResolverOf(FContext.Main));
        connect(FFetch, &TUserPictureFetch::Done, this, &TFrm_MyInfoViewer::ShowCachedPicture);
        // With FFetch as the context object, the delayed start is dropped if the fetch is
        // destroyed within those 100 ms.
        QTimer::singleShot(100, FFetch, &TUserPictureFetch::Start);
    }
    WorkArea::KeepInsideSoon(*this, AOwner);
}

// Overwrites a tick the user has changed but not yet confirmed with OK. Without a user the box is
// unticked.
void TFrm_MyInfoViewer::UpdatePublicCheck()
{
    Chb_IsPublic->setChecked(UserInfo && UserInfo->ProfilePublic);
}

// Receives the result of the fetch. An empty path means no picture and is not an error, while a
// path whose file cannot be decoded is logged and the file deleted.
void TFrm_MyInfoViewer::ShowCachedPicture(const QString &path)
{
    const QPixmap picture(path);
    if (!path.isEmpty() && picture.isNull()) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_MyInfoViewer.OnProcAfterHiddenDownload > cannot load the picture"));
        QFile::remove(path);
    }
    FCachedPicture = picture.isNull() ? QString() : path;
    // The fetch may finish after the user has already picked a file or chosen no picture; the
    // preview then keeps that choice, and just FCachedPicture is updated.
    if (FPictureFile.isEmpty() && !FNoPicture) {
        // Scaled to exactly 89 by 89, without keeping the proportions, to fill the fixed-size
        // label.
        Img_Picture->setPixmap(picture.isNull() ? QPixmap() : picture.scaled(89, 89));
        Img_Picture->setCursor(picture.isNull() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
}

// Returns true when the file was taken. An empty path, a folder or a file over the limit returns
// false and leaves the earlier choice and preview as they were.
bool TFrm_MyInfoViewer::ChoosePicture(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    // The limit is inclusive: 500 * 1024 = 512000 bytes passes, 512001 is refused.
    if (file.size() > MaxPictureBytes) {
        FContext.Message(this, QStringLiteral("파일 크기는 500KB보다 작아야 합니다."));
        return false;
    }
    FPictureFile = path;
    // A chosen file and "no picture" exclude each other, so each choice cancels the other one.
    FNoPicture = false;
    Img_Picture->setPixmap(QPixmap(path).scaled(89, 89));
    return true;
}

// Marks the picture for removal; nothing is sent until OK.
void TFrm_MyInfoViewer::NoUsePicture()
{
    FNoPicture = true;
    FPictureFile.clear();
    Img_Picture->setPixmap(QPixmap());
    // Text and pixmap replace each other in a QLabel, so the next setPixmap removes this caption
    // again.
    Img_Picture->setText(QStringLiteral("사진 없음"));
    Img_Picture->setCursor(Qt::ArrowCursor);
}

// Sends the text and flag changes at once. It then closes, unless a picture has to be uploaded
// first, in which case UploadEnded decides whether to close.
void TFrm_MyInfoViewer::Btn_OKClick()
{
    if (!UserInfo || !FContext.Main) {
        close();
        return;
    }
    // Trimmed before comparing, so typing "  busy " over a stored "busy" sends nothing.
    const QString display = EdtUserNic->text().trimmed();
    if (display != UserInfo->StatusMessage)
        FContext.Main->SendCSN(false, FContext.Main->CurrentStatusCode(), display.toUtf8());
    if (Chb_IsPublic->isChecked() != UserInfo->ProfilePublic)
        FContext.Main->SendUCR(QByteArrayLiteral("PRIVATE_INFO_OPEN_YN=") + (Chb_IsPublic->isChecked() ? "Y" : "N"));
    if (FNoPicture) {
        // An empty name in the last argument stands for no picture; UploadEnded sends a file name
        // in the same place.
        FContext.Main->SendPIC(TCommonClass::MakeUniqueCode().toUtf8(), UserInfo->UserID.toUtf8(), "1", QByteArray());
    } else if (!FPictureFile.isEmpty() && QFile::exists(FPictureFile)) {
        StartUpload();
        // Closing here would stop the upload just started, because closeEvent calls StopUpload.
        return;
    }
    close();
}

// Covers destruction without a close event, for instance together with the owner. StopUpload does
// nothing if closeEvent has already run it.
TFrm_MyInfoViewer::~TFrm_MyInfoViewer()
{
    StopUpload();
}

// Expects UserInfo and FContext.Main to be set, which Btn_OKClick has checked; both are used here
// without a test.
void TFrm_MyInfoViewer::StartUpload()
{
    StopUpload();
    SiteAccount account;
    try {
        account = SiteSettings::process().fileServerAccount();
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_MyInfoViewer.StartUpload > ") + e.what());
    }
    // OK stays disabled while the worker runs, so a second click cannot start another upload.
    // UploadEnded enables both buttons again after a failure.
    Btn_OK->setEnabled(false);
    MImg_SearchPicture->setEnabled(false);
    FUpload = new TFileUpDownUploadThread(this, account.User, account.Password, FContext.Main->FileServerHost(),
                                          FileServerPort);
    // The remote name is the user's ID under the picture folder and carries no file suffix.
    FUpload->AddFile(QStringLiteral("picture\\") + UserInfo->UserID, FPictureFile);
    // The events run on the worker: they only hand numbers over to this window's thread.
    QPointer<TFrm_MyInfoViewer> self(this);
    FUpload->OnConnect = [](TFileUpDownThread *) {
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnFileUpDownThreadConnect"));
    };
    FUpload->OnDisconnect = [](TFileUpDownThread *) {
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnHttpThreadDisconnect"));
    };
    FUpload->OnException = [](TFileUpDownThread *, const QString &message, int) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("FileUpDownException - ") + message);
    };
    FUpload->OnUploadBegin = [self](TFileUpDownThread *, qint64 size) {
        QMetaObject::invokeMethod(self, [self, size] {
            // Runs later on the window's thread, so self is tested again there. A size arriving
            // after the bar was hidden is ignored.
            if (self && self->Pb_Upload->isVisible())
                self->FUploadSize = size;
        });
    };
    FUpload->OnProgress = [self](TFileUpDownThread *, qint64 sent) {
        QMetaObject::invokeMethod(self, [self, sent] {
            // The size must be known first, which also prevents a division by zero. With 512000
            // bytes in all, 128000 sent gives 25.
            if (self && self->FUploadSize > 0)
                self->Pb_Upload->setValue(int(qRound(double(sent) * 100.0 / double(self->FUploadSize))));
        });
    };
    Pb_Upload->setValue(0);
    Pb_Upload->show();
    // Started last, after the callbacks are assigned, since the worker calls them from its own
    // thread.
    FUpload->Resume();
}

// Asks the worker to stop, blocks until it has ended, then deletes it; deleting a running QThread
// would abort the program. The wait cannot deadlock with the progress callbacks, because they
// queue their calls and do not wait for this thread. Safe to repeat, as FUpload is null
// afterwards.
void TFrm_MyInfoViewer::StopUpload()
{
    if (!FUpload)
        return;
    FUpload->SetState(TFileUpDownThread::stStopped);
    FUpload->wait();
    delete FUpload;
    FUpload = nullptr;
}

void TFrm_MyInfoViewer::UploadEnded(int state)
{
    // Done first for success and failure alike; with FUpload null, event() ignores any further
    // state message from this worker.
    StopUpload();
    if (state == TFileUpDownThread::stDone && UserInfo && FContext.Main) {
        Pb_Upload->setValue(100);
        // The announced name is a fresh unique code plus the local file's suffix, such as code +
        // ".png"; a file without a suffix gets no dot.
        const QString suffix = QFileInfo(FPictureFile).suffix();
        const QString name =
            TCommonClass::MakeUniqueCode() + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        FContext.Main->SendPIC(TCommonClass::MakeUniqueCode().toUtf8(), UserInfo->UserID.toUtf8(), "1", name.toUtf8());
        close();
        return;
    }
    // A failed upload leaves the dialog as it was before OK.
    Btn_OK->setEnabled(true);
    MImg_SearchPicture->setEnabled(true);
    Pb_Upload->hide();
}

bool TFrm_MyInfoViewer::event(QEvent *event)
{
    if (event->type() == platform::WindowMessageEvent::type()) {
        auto *message = static_cast<platform::WindowMessageEvent *>(event);
        // A state message can still be queued when StopUpload has already removed the worker, so
        // it counts just while FUpload is set.
        if (message->Msg == TFileUpDownThread::WM_FILEUPDOWN_STATE && FUpload)
            UploadEnded(int(message->WParam));
        // Window messages end here whatever their number and are not passed to the base class.
        return true;
    }
    return TModalFormBase::event(event);
}

void TFrm_MyInfoViewer::closeEvent(QCloseEvent *event)
{
    // The worker is stopped before the base handles the close, as the window is deleted once the
    // close is accepted.
    StopUpload();
    if (FFetch)
        FFetch->Stop();
    TModalFormBase::closeEvent(event);
}

bool TFrm_MyInfoViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Img_Picture && event->type() == QEvent::MouseButtonRelease) {
        // The large view opens just while the label shows the fetched picture, not a pending
        // choice, and the file must still be on disk.
        if (!FCachedPicture.isEmpty() && FPictureFile.isEmpty() && !FNoPicture && QFile::exists(FCachedPicture))
            (new TFrm_ViewPicture(this, FCachedPicture))->ShowForeground();
        // The release is consumed even when no view opens.
        return true;
    }
    return TModalFormBase::eventFilter(watched, event);
}

void TFrm_MyInfoViewer::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through close(), so closeEvent stops a running upload here too.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TModalFormBase::keyPressEvent(event);
}
