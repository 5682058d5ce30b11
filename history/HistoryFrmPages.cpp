// The preview pages of the message box: sent note, received note, dialog, file transfer and
// notification.
#include "core/MButtonImage.h"
#include "history/HistoryPictures.h"
#include "history/MessageBoxServices.h"
#include "history/uHistoryFrm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Builds the five preview pages of the message box in code and keeps their widgets in the form's
// members. Small helpers make a heading row, a receipt list, a text pane or a button panel, and
// BuildPreviewPages lays them out page by page and connects their signals last. The order of the
// pages is a contract, because previews select them by number: 0 for a sent note, 1 for a received
// one. Object names matter as well as members, since saving and printing find the heading labels
// by name. Qt parents own the widgets, so nothing here is deleted by hand.
template<class W> W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel *Heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: rgb(52,84,122); font-weight: bold;"));
    // One fixed width lines the headings up across separate grids, such as the sender's own grid
    // and the one with title and dates below it.
    label->setFixedWidth(70);
    return label;
}

// A row "heading | value label" added to a grid.
QLabel *Row(QGridLayout *grid, const QString &heading, const char *name, QWidget *parent, QWidget *extra = nullptr)
{
    // A new QGridLayout already counts one row, so the first row added lands at index 1. Row 0
    // stays empty unless the caller fills it, as the file page does with Panel32.
    const int row = grid->rowCount();
    // The heading is named after its value: Lbl_Title_SendMSG has Lbl_TitleFoo_SendMSG.
    QString headingName = QLatin1String(name);
    // The insertion point is the last underscore, so Lbl_Notify_Kind gives Lbl_NotifyFoo_Kind, and
    // a name passed here needs an underscore. Saving and printing look note and dialog captions up
    // by these names; a changed scheme would leave their header lines without captions.
    headingName.insert(headingName.lastIndexOf(QLatin1Char('_')), QStringLiteral("Foo"));
    QLabel *caption = Heading(heading, parent);
    caption->setObjectName(headingName);
    grid->addWidget(caption, row, 0);
    auto *value = Named(new QLabel(parent), name);
    // Lets the person select and copy a value, which a plain label does not allow.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(value, row, 1);
    if (extra)
        grid->addWidget(extra, row, 2);
    return value;
}

// Makes a flat two-column list. FillReceipts puts the person in column 0 and the confirmation in
// column 1, so the headings must keep that order.
QTreeWidget *ReceiptList(const char *name, const QString &who, const QString &when, QWidget *parent)
{
    auto *list = Named(new QTreeWidget(parent), name);
    list->setRootIsDecorated(false);
    list->setColumnCount(2);
    list->setHeaderLabels({who, when});
    list->header()->resizeSection(0, 250);
    list->header()->resizeSection(1, 250);
    return list;
}

QTextBrowser *RichEdit(const char *name, QWidget *parent)
{
    auto *edit = Named(new QTextBrowser(parent), name);
    // Left on, a click would make the browser load the target into the pane in place of the text.
    // Turned off, anchorClicked is still emitted, and BuildPreviewPages connects it for the note,
    // dialog and notification panes.
    edit->setOpenLinks(false);
    // Replaces the browser's built-in menu with the customContextMenuRequested signal.
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    return edit;
}

// A panel holding one picture button (show-all, add-to-group).
QWidget *ButtonPanel(const char *name, const char *buttonName, const QString &picture, const QString &hint,
                     QWidget *parent, TMButtonImage *&button)
{
    auto *panel = Named(new QWidget(parent), name);
    auto *box = new QHBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    // The panel is the return value and the button goes out through the reference, so one call
    // sets both members. The size is frozen only after the picture is set, because it is read from
    // the button itself.
    button = Named(new TMButtonImage(panel), buttonName);
    button->SetAutoSize(true);
    button->SetPicture(HistoryPictures::ButtonStrip(picture));
    button->setFixedSize(button->size()); // layouts take the picture's size
    button->SetMouseEffect(true);
    button->setToolTip(hint);
    box->addWidget(button);
    // Starts hidden; on the received page the preview shows it when a text does not fit or the
    // sender can be added.
    panel->hide();
    return panel;
}

QWidget *SheetOf(QStackedWidget *pages, const char *name, const QString &title)
{
    auto *sheet = Named(new QWidget(pages), name);
    sheet->setWindowTitle(title);
    // The stack takes the page over and numbers it by the order of these calls.
    pages->addWidget(sheet);
    return sheet;
}

} // namespace

// PC_Contents must exist before this runs. Each block adds one page, so putting a new block
// between two others shifts the later numbers and breaks the setCurrentIndex calls that use them;
// a page added at the end shifts none.
void TFrm_History::BuildPreviewPages()
{
    // 0: a sent note.
    {
        QWidget *sheet = SheetOf(PC_Contents, "TS_View_SendMsg", QStringLiteral("보낸 쪽지"));
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        Pnl_Sender = Named(new QWidget(sheet), "Pnl_Sender");
        auto *senderGrid = new QGridLayout(Pnl_Sender);
        senderGrid->setContentsMargins(0, 0, 0, 0);
        Lbl_Sender_SendMSG = Row(senderGrid, QStringLiteral("보낸 사람"), "Lbl_Sender_SendMSG", Pnl_Sender);
        layout->addWidget(Pnl_Sender);
        Lbl_Recv_SendMSG = Named(new QLabel(QStringLiteral("  수신 확인"), sheet), "Lbl_Recv_SendMSG");
        layout->addWidget(Lbl_Recv_SendMSG);
        LV_RecvConfirm = ReceiptList("LV_RecvConfirm", QStringLiteral("받는 사람"), QStringLiteral("확인 날짜"), sheet);
        // The cap keeps a long recipient list from taking height from the note's body, which has
        // the stretch.
        LV_RecvConfirm->setMaximumHeight(90);
        layout->addWidget(LV_RecvConfirm);
        // Builds one copy section, a label, a receipt list and a thin line, and hands the four
        // widgets out through the reference parameters. It is called for the two further recipient
        // lists, so both get the same structure.
        auto copies = [&](const char *panel, const char *label, const char *list, const char *bottom,
                          QWidget *&panelOut, QLabel *&labelOut, QTreeWidget *&listOut, QLabel *&bottomOut) {
            panelOut = Named(new QWidget(sheet), panel);
            auto *box = new QVBoxLayout(panelOut);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(0);
            labelOut = Named(new QLabel(panelOut), label);
            listOut = ReceiptList(list, QStringLiteral("받는사람"), QStringLiteral("확인날짜"), panelOut);
            bottomOut = Named(new QLabel(panelOut), bottom);
            bottomOut->setFixedHeight(1);
            bottomOut->setStyleSheet(QStringLiteral("background: #b9d0e2;"));
            box->addWidget(labelOut);
            box->addWidget(listOut, 1);
            box->addWidget(bottomOut);
            // A section starts collapsed to one pixel, the height FillReceipts also gives an empty
            // list, and grows to 50 when people are listed.
            panelOut->setFixedHeight(1);
            layout->addWidget(panelOut);
        };
        copies("Pnl_RefRecvMsgID", "Lbl_RefRecv_SendMSG", "LV_RefRecvConfirm", "Lbl_RefRecvBottom", Pnl_RefRecvMsgID,
               Lbl_RefRecv_SendMSG, LV_RefRecvConfirm, Lbl_RefRecvBottom);
        copies("Pnl_HrefRecvMsgID", "Lbl_HrefRecv_SendMSG", "LV_HrefRecvConfirm", "Lbl_HrefRecvBottom",
               Pnl_HrefRecvMsgID, Lbl_HrefRecv_SendMSG, LV_HrefRecvConfirm, Lbl_HrefRecvBottom);
        // Made without a parent; addLayout below hands it to the page's layout.
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        Lbl_Title_SendMSG = Row(grid, QStringLiteral("제목"), "Lbl_Title_SendMSG", sheet);
        Lbl_SendDate_SendMSG = Row(grid, QStringLiteral("보낸 날짜"), "Lbl_SendDate_SendMSG", sheet);
        // The button is made before its row because Row takes it as the widget for the third
        // column. It stays hidden until the preview finds a reservation that can still be
        // cancelled.
        MImg_Reserved_Cancel = Named(new TMButtonImage(sheet), "MImg_Reserved_Cancel");
        MImg_Reserved_Cancel->SetAutoSize(true);
        MImg_Reserved_Cancel->SetPicture(HistoryPictures::ButtonStrip(QStringLiteral("BMP_BTN_CANCEL")));
        MImg_Reserved_Cancel->setFixedSize(MImg_Reserved_Cancel->size()); // layouts take the picture's size
        MImg_Reserved_Cancel->SetMouseEffect(true);
        MImg_Reserved_Cancel->hide();
        Lbl_ReservedDate_SendMSG =
            Row(grid, QStringLiteral("예약 날짜"), "Lbl_ReservedDate_SendMSG", sheet, MImg_Reserved_Cancel);
        // The value column takes the spare width, so long titles get the room and the headings
        // keep theirs.
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
        Pnl_Attach_SendMSG = Named(new QWidget(sheet), "Pnl_Attach_SendMSG");
        // The layout is set on the panel before BuildAttachPane receives that panel. The flag is
        // true on the sent page and false on the received one.
        auto *attach = new QVBoxLayout(Pnl_Attach_SendMSG);
        attach->setContentsMargins(0, 0, 0, 0);
        BuildAttachPane(Pnl_Attach_SendMSG, true);
        // FillAttachments shows the panel again when the note has at least one file.
        Pnl_Attach_SendMSG->hide();
        layout->addWidget(Pnl_Attach_SendMSG);
        MRedt_View_SendMSG = RichEdit("MRedt_View_SendMSG", sheet);
        layout->addWidget(MRedt_View_SendMSG, 1);
    }
    // 1: a received note.
    {
        QWidget *sheet = SheetOf(PC_Contents, "TS_View_RecvMsg", QStringLiteral("받은 쪽지"));
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        // The three button panels of this page are each created ahead of the row they belong to,
        // since Row places them beside the value. This one appears for a sender who is neither an
        // admin ID nor found in the buddy list.
        Pnl_Regist =
            ButtonPanel("Pnl_Regist", "MImg_Regist", QStringLiteral("BMP_BTN_REGIST"), QString(), sheet, MImg_Regist);
        Lbl_Sender_RecvMSG = Row(grid, QStringLiteral("보낸 사람"), "Lbl_Sender_RecvMSG", sheet, Pnl_Regist);
        // CheckShowAll decides on this panel after the recipient text is set, by comparing the
        // text's width with the label's.
        Pnl_RecvIDMore = ButtonPanel("Pnl_RecvIDMore", "MImg_RecvIDMore", QStringLiteral("BMP_BTN_MORE"),
                                     QStringLiteral("받은 사람 전체 보기"), sheet, MImg_RecvIDMore);
        Lbl_Recv_RecvMSG = Row(grid, QStringLiteral("받은 사람"), "Lbl_Recv_RecvMSG", sheet, Pnl_RecvIDMore);
        Pnl_RefRecvIDMore = ButtonPanel("Pnl_RefRecvIDMore", "MImg_RefRecvIDMore", QStringLiteral("BMP_BTN_MORE"),
                                        QStringLiteral("참조 전체 보기"), sheet, MImg_RefRecvIDMore);
        Lbl_RefRecv_RecvMSG = Row(grid, QStringLiteral("참조"), "Lbl_RefRecv_RecvMSG", sheet, Pnl_RefRecvIDMore);
        Lbl_Title_RecvMSG = Row(grid, QStringLiteral("제목"), "Lbl_Title_RecvMSG", sheet);
        Lbl_SendDate_RecvMSG = Row(grid, QStringLiteral("보낸 날짜"), "Lbl_SendDate_RecvMSG", sheet);
        Lbl_RecvDate_RecvMSG = Row(grid, QStringLiteral("받은 날짜"), "Lbl_RecvDate_RecvMSG", sheet);
        // The stretch here also settles how wide the recipient labels are, and so when their
        // show-all buttons appear.
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
        Pnl_Attach_RecvMSG = Named(new QWidget(sheet), "Pnl_Attach_RecvMSG");
        auto *attach = new QVBoxLayout(Pnl_Attach_RecvMSG);
        attach->setContentsMargins(0, 0, 0, 0);
        BuildAttachPane(Pnl_Attach_RecvMSG, false);
        Pnl_Attach_RecvMSG->hide();
        layout->addWidget(Pnl_Attach_RecvMSG);
        MRedt_View_RecvMSG = RichEdit("MRedt_View_RecvMSG", sheet);
        layout->addWidget(MRedt_View_RecvMSG, 1);
    }
    // 2: a dialog.
    {
        QWidget *sheet = SheetOf(PC_Contents, "TS_View_Dialog", QStringLiteral("대화 하기"));
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(2, 2, 2, 2);
        auto *grid = new QGridLayout;
        Pnl_MemberMore = ButtonPanel("Pnl_MemberMore", "MImg_MemberMore", QStringLiteral("BMP_BTN_MORE"),
                                     QStringLiteral("참여자 전체 보기"), sheet, MImg_MemberMore);
        Lbl_Member_Dialog = Row(grid, QStringLiteral("참여자"), "Lbl_Member_Dialog", sheet, Pnl_MemberMore);
        Lbl_StartDate_Dialog = Row(grid, QStringLiteral("시작 날짜"), "Lbl_StartDate_Dialog", sheet);
        Lbl_EndDate_Dialog = Row(grid, QStringLiteral("종료 날짜"), "Lbl_EndDate_Dialog", sheet);
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
        MRedt_View_Dialog = RichEdit("MRedt_View_Dialog", sheet);
        layout->addWidget(MRedt_View_Dialog, 1);
        // This pane is in no layout and is hidden at once, so it takes no room on the page.
        REdt_Foo = RichEdit("REdt_Foo", sheet);
        REdt_Foo->hide();
    }
    // 3: a file transfer, either way.
    {
        QWidget *sheet = SheetOf(PC_Contents, "TS_View_SendFile", QStringLiteral("보낸 파일"));
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(2, 2, 2, 2);
        auto *grid = new QGridLayout;
        Panel32 = Named(new QWidget(sheet), "Panel32");
        auto *senderGrid = new QGridLayout(Panel32);
        senderGrid->setContentsMargins(0, 0, 0, 0);
        lbl_fileSendName = Row(senderGrid, QStringLiteral("보낸 사람"), "lbl_fileSendName", Panel32);
        // The sender's panel fills row 0 across both columns; the rows that follow go to index 1
        // and below.
        grid->addWidget(Panel32, 0, 0, 1, 2);
        lbl_fileRecvName = Row(grid, QStringLiteral("받은 사람"), "lbl_fileRecvName", sheet);
        lbl_FileDate = Row(grid, QStringLiteral("날짜"), "lbl_FileDate", sheet);
        lbl_FileState = Row(grid, QStringLiteral("상태"), "lbl_FileState", sheet);
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
        VST_File = Named(new QTreeWidget(sheet), "VST_File");
        VST_File->setColumnCount(2);
        VST_File->setHeaderLabels({QStringLiteral("파일목록"), QStringLiteral("파일크기")});
        VST_File->header()->resizeSection(0, 435);
        VST_File->header()->resizeSection(1, 100);
        // Only the header cell is aligned here; file rows need their own alignment to match it.
        VST_File->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        connect(VST_File, &QTreeWidget::itemDoubleClicked, this, &TFrm_History::FileNodeDoubleClicked);
        // The file list and the text pane below share the spare height two to one: of 300 spare
        // pixels about 200 go to the list.
        layout->addWidget(VST_File, 2);
        Lbl_FileInfo = Named(new QLabel(QStringLiteral("파일: 0개, 0KB"), sheet), "Lbl_FileInfo");
        layout->addWidget(Lbl_FileInfo);
        MREdt_View_File = RichEdit("MREdt_View_File", sheet);
        layout->addWidget(MREdt_View_File, 1);
    }
    // 4: a notification.
    {
        QWidget *sheet = SheetOf(PC_Contents, "TabSheet2", QStringLiteral("알림"));
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(2, 2, 2, 2);
        auto *grid = new QGridLayout;
        Lbl_Notify_Kind = Row(grid, QStringLiteral("알림 종류"), "Lbl_Notify_Kind", sheet);
        Lbl_Notify_Sender = Row(grid, QStringLiteral("보낸 사람"), "Lbl_Notify_Sender", sheet);
        Lbl_Notify_RecvDate = Row(grid, QStringLiteral("받은 날짜"), "Lbl_Notify_RecvDate", sheet);
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
        MRedt_View_Notify = RichEdit("MRedt_View_Notify", sheet);
        layout->addWidget(MRedt_View_Notify, 1);
        auto *links = new QHBoxLayout;
        // The "#" only makes the label treat its text as a link. QLabel does not open links by
        // itself unless told to, so a click just emits linkActivated and the handler decides where
        // to go.
        Lbl_LinkURL = Named(new QLabel(QStringLiteral("<a href=\"#\">이동하기</a>"), sheet), "Lbl_LinkURL");
        Lbl_LinkURL->setCursor(Qt::PointingHandCursor);
        connect(Lbl_LinkURL, &QLabel::linkActivated, this, &TFrm_History::Lbl_LinkURLClick);
        Lbl_NoLinkURL = Named(new QLabel(QStringLiteral("링크정보없음"), sheet), "Lbl_NoLinkURL");
        // The stretch comes first and pushes both labels to the right edge.
        links->addStretch(1);
        links->addWidget(Lbl_LinkURL);
        links->addWidget(Lbl_NoLinkURL);
        layout->addLayout(links);
    }
    // The list copies the pointers as they are now, so the loop has to come after the pages that
    // create these panes.
    for (QTextBrowser *edit : {MRedt_View_SendMSG, MRedt_View_RecvMSG, MRedt_View_Dialog, MRedt_View_Notify}) {
        // Giving this as the context drops the connection when the form is destroyed. The menu
        // lambda below captures edit by value because the loop variable is gone by the time of a
        // click, and maps the point through the viewport, whose coordinates a scroll area reports.
        connect(edit, &QTextBrowser::anchorClicked, this,
                [this](const QUrl &url) { FServices->OpenWebPage(url.toString()); });
        // The main window's text menu, acting on the pane clicked.
        connect(edit, &QWidget::customContextMenuRequested, this,
                [this, edit](const QPoint &at) { FServices->PopupEditMenu(edit, edit->viewport()->mapToGlobal(at)); });
    }
}
