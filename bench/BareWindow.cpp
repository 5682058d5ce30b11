// The floor of a cold start: a bare Qt Widgets window, built and shown, nothing else. The cold
// start script times it beside the messenger on the same display.
#include "BenchArguments.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, "[title]", 1, [](int, const char *text) { return *text != '-'; }))
        return 2;
    QWidget window;
    // A title of the caller's choosing lets the script's timing be checked on this program alone.
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bare window"));
    window.resize(300, 440);
    window.show();
    return app.exec();
}
