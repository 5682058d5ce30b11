/*
 * Builds the shared lower part of a send window and returns pointers to its controls. The tree
 * comes first because the file list works on it, and the layout receives the controls in the order
 * they are to appear. The widgets are left to Qt's parent ownership, while the file list belongs
 * to the returned panel.
 */
#include "transfer/SendFilePanel.h"

#include "protocol/MainWindowServices.h"
#include "transfer/FileTransferForm.h"
#include "transfer/SendFileList.h"
#include "transfer/SendFileMemo.h"
#include "transfer/TransferFileTree.h"
#include "transfer/TransferWindowContext.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

TSendFilePanel TSendFilePanel::Build(QWidget *window, QBoxLayout *root, const TTransferWindowContext &context,
                                     bool &encrypt)
{
    TSendFilePanel panel;
    panel.VST_File = new TTransferFileTree(window, QStringLiteral("파일목록"));
    // context is captured by reference and Main is tested on each call, so the context must stay
    // alive as long as the tree asks for icons.
    panel.VST_File->IconFor = [&context](bool folder, const QString &name) {
        return context.Main ? context.Main->FileTypeIcon(folder, name) : QIcon();
    };
    root->addWidget(panel.VST_File, 1);
    // The list knows only a text callback; this one adds the window the box belongs to and drops
    // the message when no Inform is set.
    panel.Files = std::make_unique<TSendFileList>(panel.VST_File, window, [&context, window](const QString &text) {
        if (context.Inform)
            context.Inform(window, text);
    });

    panel.Lbl_FileInfo = new QLabel(QStringLiteral("파일: 0개, 0KB"), window);
    panel.Lbl_FileInfo->setObjectName(QStringLiteral("Lbl_FileInfo"));
    auto *fileButtons = new QHBoxLayout;
    fileButtons->addWidget(panel.Lbl_FileInfo, 1);
    panel.MImg_AddFile = TFileTransferForm::Button(window, "MImg_AddFile", QStringLiteral("추가"));
    panel.MImg_DeleteFile = TFileTransferForm::Button(window, "MImg_DeleteFile", QStringLiteral("삭제"));
    fileButtons->addWidget(panel.MImg_AddFile);
    fileButtons->addWidget(panel.MImg_DeleteFile);
    root->addLayout(fileButtons);

    panel.MREdt_Contents = new TSendFileMemo(window, context.Main);
    root->addWidget(panel.MREdt_Contents);

    panel.Chk_Encrypt = new QCheckBox(QStringLiteral("파일 암호화 전송 (파일크기가 작을 경우에만 권장)"), window);
    panel.Chk_Encrypt->setObjectName(QStringLiteral("Chk_Encrypt"));
    // encrypt is written only when the box changes. The box starts unchecked, so the caller's flag
    // has to start as false to agree with it.
    QObject::connect(panel.Chk_Encrypt, &QCheckBox::toggled, window, [&encrypt](bool on) {
        encrypt = on;
    });
    root->addWidget(panel.Chk_Encrypt);
    return panel;
}
