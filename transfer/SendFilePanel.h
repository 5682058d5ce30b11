#pragma once
// The controls both send windows share, top to bottom: the file tree with its count and its add
// and delete buttons, the memo and the encryption check box.

#include <QString>
#include <memory>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;
class TSendFileList;
class TSendFileMemo;
class TTransferFileTree;
struct TTransferWindowContext;

struct TSendFilePanel
{
    TTransferFileTree *VST_File = nullptr;
    std::unique_ptr<TSendFileList> Files;
    QLabel *Lbl_FileInfo = nullptr;
    QPushButton *MImg_AddFile = nullptr;
    QPushButton *MImg_DeleteFile = nullptr;
    TSendFileMemo *MREdt_Contents = nullptr;
    QCheckBox *Chk_Encrypt = nullptr;

    // Adds the controls to root; the check box keeps encrypt up to date. context and encrypt
    // belong to window and outlive the controls.
    static TSendFilePanel Build(QWidget *window, QBoxLayout *root, const TTransferWindowContext &context,
                                bool &encrypt);
};
