/*
 * Builds the common frame of the small contacts dialogs and checks group names for them. The
 * constructor lays out an empty Body above the OK and Cancel buttons; a derived dialog then fills
 * Body through AddLabel and AddEdit. A click on OK or Enter in an edit ends in the derived
 * Btn_OKClick, while Cancel just closes, which also frees the dialog.
 */
#include "contacts/ContactsDialog.h"

#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TContactsDialog::TContactsDialog(QWidget *AOwner, const TContactsContext &context, const QString &caption, int width,
                                 int height, bool escapeCloses)
    : TModalFormBase(AOwner, true, false, 0)
    , FContext(context)
    , FEscapeCloses(escapeCloses)
{
    setAttribute(Qt::WA_DeleteOnClose);
    SetCaptionText(caption);
    setWindowTitle(caption);
    // A dialog of a fixed size: no minimise or maximise button.
    SetBorderIcons(biSystemMenu);
    resize(width, height);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 30, 10, 8);
    layout->setSpacing(6);
    Body = new QVBoxLayout;
    Body->setSpacing(4);
    // Stretch 1 gives the body all spare height, so the button row stays at the bottom.
    layout->addLayout(Body, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Btn_OK = new QPushButton(QStringLiteral("확인"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel = new QPushButton(QStringLiteral("취소"), this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    layout->addLayout(buttons);
    // The call is virtual and made at click time, when the derived object is complete.
    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QWidget::close);
}

QLabel *TContactsDialog::AddLabel(const char *name, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    Body->addWidget(label);
    return label;
}

QLineEdit *TContactsDialog::AddEdit(const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text, this);
    edit->setObjectName(QLatin1String(name));
    Body->addWidget(edit);
    connect(edit, &QLineEdit::returnPressed, this, [this] { Btn_OKClick(); });
    return edit;
}

bool TContactsDialog::GroupNameAllowed(const QByteArray &parentId, const QString &typed, bool *empty)
{
    // Only this local copy is trimmed: " Team " is checked as "Team", but the caller must trim its
    // own text. A blank name sets *empty without being refused for it, so callers must test both
    // results.
    const QString name = typed.trimmed();
    *empty = name.isEmpty();
    if (UserInfo && UserInfo->GroupList().GroupNameExists(parentId, Cp949::fromUnicode(name), 1)) {
        Message(QStringLiteral("이미 존재하는 그룹명입니다. 다른 이름으로 해주세요."));
        return false;
    }
    if (name.contains(QLatin1Char('.')) || name.contains(QLatin1Char(','))) {
        Message(QStringLiteral("그룹명에 [.] 또는 [,]은 포함될 수 없습니다."));
        return false;
    }
    return true;
}

void TContactsDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc is accepted even where it may not close, so the base class never handles it.
    if (event->key() == Qt::Key_Escape) {
        if (FEscapeCloses)
            close();
        event->accept();
        return;
    }
    TModalFormBase::keyPressEvent(event);
}
