/*
 * Builds a context whose Inform and Ask open modal message boxes and return only once the box is
 * closed; members not set here keep their declared defaults.
 */
#include "conversations/ConversationContext.h"

#include <QWidget>

const QString TConversationContext::Caption = QStringLiteral("Tavin군 메신저");

TConversationContext TConversationContext::WithBoxes(MainWindowServices *main, HistoryServices *history)
{
    TConversationContext context;
    context.Main = main;
    context.History = history;
    context.Inform = [](QWidget *window, const QString &text) {
        // A hidden or null window is not brought forward; the box still opens, on top of other
        // windows.
        if (window && window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
        QMessageBox box(QMessageBox::Information, Caption, text, QMessageBox::Ok, window);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    };
    context.Ask = [](QWidget *window, const QString &text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(QMessageBox::Question, Caption, text, buttons, window);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        return QMessageBox::StandardButton(box.exec());
    };
    return context;
}
