#pragma once
// TFrm_About: the program's name and version, the operating system and the memory.

#include "core/uModalFormBase.h"

class QLabel;
class QPushButton;

class TFrm_About : public TModalFormBase
{
    Q_OBJECT
public:
    explicit TFrm_About(QWidget *AOwner);

    QLabel *Lbl_Product = nullptr, *Lbl_Version = nullptr, *Lbl_Copyright = nullptr, *Lbl_OS = nullptr,
           *Lbl_Memory = nullptr, *Lbl_Encryption = nullptr;
    QPushButton *Btn_OK = nullptr;

    // The machine's physical memory in bytes (0 when unknown).
    static qint64 TotalPhysicalMemory();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
