/*
 * Fills a transfer window's context with working defaults: Qt message boxes, the disk query,
 * folder picker, Explorer call and sound. History, DataDir, PickReceivers and Encrypt keep their
 * header defaults, so the caller sets those it needs.
 */
#include "transfer/TransferWindowContext.h"

#include "core/CommonClass.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"

#include <QWidget>

const QString TTransferWindowContext::Caption = QStringLiteral("Tavin군 메신저");

TTransferWindowContext TTransferWindowContext::WithDefaults(MainWindowServices *main)
{
    TTransferWindowContext context;
    context.Main = main;
    context.Inform = [](QWidget *window, const QString &text) {
        // A hidden or null window is not raised; the box still opens, and exec() blocks until it
        // is answered.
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
    context.DiskSpace = [](const QString &root, qint64 &total, qint64 &free) {
        return TCommonClass::GetDiskSpace(root, total, free);
    };
    context.ChooseFolder = [](QWidget *window, const QString &title, const QString &initial) {
        QString path;
        // The picker opens slightly inside the window: one at (200, 100) gives (210, 130); without
        // a window it is (0, 0).
        const QPoint at = window ? window->pos() + QPoint(10, 30) : QPoint();
        if (!TCommonClass::BrowseForFolder(window, title, initial, path, at.x(), at.y(), true))
            return QString();
        return path;
    };
    context.ShowInExplorer = [](const QString &path) {
        TCommonClass::ShowInExplorer(path);
    };
    context.PlaySound = [] {
        // Both pointers are tested because either may be null, and then no sound plays.
        if (UserInfo && UserInfo->SoundInfo())
            UserInfo->SoundInfo()->Play(TSoundInfo::FILE_TRANSFER);
    };
    return context;
}
