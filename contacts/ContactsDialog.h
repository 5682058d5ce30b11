#pragma once
// The frame every small contacts dialog shares: a skinned modal-kind window of a fixed size that
// frees itself when closed, a body for its texts and edits, and OK and Cancel below. Esc closes
// without a command where the dialog allows it.

#include "contacts/ContactsContext.h"
#include "core/uModalFormBase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class TContactsDialog : public TModalFormBase
{
    Q_OBJECT
public:
    QPushButton *Btn_OK = nullptr;
    QPushButton *Btn_Cancel = nullptr;

public slots:
    virtual void Btn_OKClick() = 0;

protected:
    TContactsDialog(QWidget *AOwner, const TContactsContext &context, const QString &caption, int width, int height,
                    bool escapeCloses);

    QLabel *AddLabel(const char *name, const QString &text);
    // An edit whose Enter acts as OK.
    QLineEdit *AddEdit(const char *name, const QString &text);
    void Message(const QString &text) { FContext.Message(this, text); }
    // Clean up any group-name rule failure: false (and the box said why) when refused.
    bool GroupNameAllowed(const QByteArray &parentId, const QString &typed, bool *empty);

    void keyPressEvent(QKeyEvent *event) override;

    TContactsContext FContext;
    QVBoxLayout *Body = nullptr;

private:
    bool FEscapeCloses;
};
