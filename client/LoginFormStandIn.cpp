/*
 * Builds an id and a password field above a login button and turns a click, or Return in the
 * password field, into one signal. Both triggers end in the same slot, which reads the fields at
 * that moment, so text put in by SetFields and text typed by hand are sent alike.
 */
#include "client/LoginFormStandIn.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LoginFormStandIn::LoginFormStandIn(QWidget *parent)
    : QWidget(parent)
    , Edt_ID(new QLineEdit(this))
    , Edt_PW(new QLineEdit(this))
    , Btn_Login(new QPushButton(QString::fromUtf8("로그인"), this))
{
    setObjectName(QStringLiteral("TFrm_Login"));
    Edt_ID->setObjectName(QStringLiteral("Edt_ID"));
    Edt_PW->setObjectName(QStringLiteral("Edt_PW"));
    Edt_PW->setEchoMode(QLineEdit::Password);
    Btn_Login->setObjectName(QStringLiteral("Btn_Login"));
    Btn_Login->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QString::fromUtf8("아이디"), Edt_ID);
    form->addRow(QString::fromUtf8("비밀번호"), Edt_PW);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(form);
    layout->addWidget(Btn_Login);
    layout->addStretch(2);

    connect(Btn_Login, &QPushButton::clicked, this, &LoginFormStandIn::Btn_LoginClick);
    connect(Edt_PW, &QLineEdit::returnPressed, this, &LoginFormStandIn::Btn_LoginClick);
}

void LoginFormStandIn::SetFields(const QString &id, const QString &password)
{
    Edt_ID->setText(id);
    Edt_PW->setText(password);
}

QString LoginFormStandIn::Id() const
{
    return Edt_ID->text();
}

QString LoginFormStandIn::Password() const
{
    return Edt_PW->text();
}

void LoginFormStandIn::Btn_LoginClick()
{
    // The id is trimmed for the check and for the signal: "  kim " goes out as "kim", and blanks
    // alone only move the focus to the id field. The password goes out exactly as typed, even when
    // empty.
    const QString id = Edt_ID->text().trimmed();
    if (id.isEmpty()) {
        Edt_ID->setFocus();
        return;
    }
    emit loginRequested(id, Edt_PW->text());
}
