/*
 * Builds the about dialog, a column of labels for the product, its version, the operating system
 * and the physical memory above one confirm button. The texts are gathered once, in the
 * constructor, and are not refreshed while the window is open. Both the button and Escape end in
 * close(), which also disposes of the window.
 */
#include "contacts/uAbout.h"

#include "contacts/OSTable.h"
#include "core/CommonClass.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <unistd.h>

TFrm_About::TFrm_About(QWidget *AOwner)
    : TModalFormBase(AOwner, true, false, 0)
{
    // The window deletes itself after closing, so it has to be created with new and a kept pointer
    // is stale afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Frm_About"));
    SetBorderIcons(biSystemMenu);
    SetCaptionText(QStringLiteral("Tavin군 메신저 정보"));
    resize(360, 230);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 34, 16, 10);
    auto label = [this, layout](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        layout->addWidget(l);
        return l;
    };
    // The version is read from the executable file first; the application's own version string
    // stands in only when that gives nothing.
    QString version = TCommonClass::GetFileVersion(QCoreApplication::applicationFilePath(), true);
    if (version.isEmpty())
        version = QCoreApplication::applicationVersion();
    Lbl_Product = label("Lbl_Product", QStringLiteral("Tavin군 메신저"));
    QFont big = Lbl_Product->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    Lbl_Product->setFont(big);
    Lbl_Version = label("Lbl_Version", QStringLiteral("버전 %1").arg(version));
    Lbl_Copyright = label("Lbl_Copyright", QStringLiteral("Copyright (C) Tavin. All rights reserved."));
    Lbl_OS = label("Lbl_OS", GetWindowsVersionText());
    Lbl_Memory = label(
        "Lbl_Memory", QStringLiteral("Total Physical Memory: %1").arg(TCommonClass::SizeToText(TotalPhysicalMemory())));
    // Files, calls and web traffic are not enciphered, so the claim that every packet is stays
    // hidden.
    Lbl_Encryption =
        label("Lbl_Encryption", QStringLiteral("모든 패킷은 강력한 128bit 암호화 처리를 통해 전송됩니다."));
    Lbl_Encryption->hide();
    layout->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Btn_OK = new QPushButton(QStringLiteral("확인"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    buttons->addWidget(Btn_OK);
    layout->addLayout(buttons);
    connect(Btn_OK, &QPushButton::clicked, this, &QWidget::close);
}

qint64 TFrm_About::TotalPhysicalMemory()
{
    // sysconf reports failure as -1, hence the test of both values before multiplying. The cast
    // widens first: 2097152 pages of 4096 bytes make 8589934592, which a 32-bit long could not
    // hold.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
}

void TFrm_About::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TModalFormBase::keyPressEvent(event);
}
