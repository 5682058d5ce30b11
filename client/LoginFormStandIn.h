#pragma once
// A small login form: id, password and the login button. It stands in until the full login
// form with its options arrives, and hands what was typed to the main window.

#include <QWidget>

class QLineEdit;
class QPushButton;

class LoginFormStandIn : public QWidget
{
    Q_OBJECT
public:
    explicit LoginFormStandIn(QWidget *parent = nullptr);

    void SetFields(const QString &id, const QString &password);
    QString Id() const;
    QString Password() const;

signals:
    void loginRequested(const QString &id, const QString &password);

private:
    void Btn_LoginClick();

    QLineEdit *Edt_ID;
    QLineEdit *Edt_PW;
    QPushButton *Btn_Login;
};
