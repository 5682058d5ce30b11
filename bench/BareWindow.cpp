// The floor of a cold start: a bare Qt Widgets window, built and shown, nothing else. The cold
// start script times it beside the messenger on the same display.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(300, 440);
    window.show();
    return app.exec();
}
