#include "contacts/ContactsContext.h"

#include <QMessageBox>
#include <QWidget>

const QString ContactsCaption = QStringLiteral("Tavin군 메신저");

void TContactsContext::Message(QWidget *front, const QString &text) const
{
    if (front) {
        front->raise();
        front->activateWindow();
    }
    if (ShowMessage) {
        ShowMessage(front, text);
        return;
    }
    // Opened, not run: the windows behind it keep their own event handling.
    auto *box = new QMessageBox(QMessageBox::Information, ContactsCaption, text, QMessageBox::Ok, front);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->open();
}
