// The floor of a form with text: a bare Qt Widgets window holding the kinds of controls a login
// form has (labels and a check box with Korean text, two edits, a button), built and shown,
// nothing else. The cold start script times it beside the bare window and the messenger: drawing
// text first loads the font configuration and the faces, which a window without text never does.
#include "BenchArguments.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, "[title]", 1, [](int, const char *text) { return *text != '-'; }))
        return 2;
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bare form"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("새올행정시스템을 통해서만 \n메신저 로그인이 가능합니다.")));
    layout->addWidget(new QLineEdit);
    auto *password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(password);
    layout->addWidget(new QCheckBox(QStringLiteral("비밀번호저장")));
    layout->addWidget(new QCheckBox(QStringLiteral("자동로그인")));
    layout->addWidget(new QPushButton(QStringLiteral("로그인")));
    window.resize(300, 440);
    window.show();
    return app.exec();
}
