/*
 * Window helpers built on Qt widgets: choosing a folder, shaping and fading windows, repainting,
 * and moving tab pages to a panel and back. They work directly on the widgets passed in, and those
 * that use a widget do nothing when it is null. MoveTabSheets alone leaves a mark on widgets,
 * which its way back depends on.
 */
#include "core/CommonClass.h"

#include "core/BitmapRgn2.h"

#include <QAbstractScrollArea>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>

namespace {

const char *const pageTitleProperty = "orlinPageTitle";

} // namespace

// A zero in either coordinate asks for the centre: a 600x400 dialog on a 1920x1080 screen at the
// origin goes to (660, 340). The result is then kept on the screen, so (1800, 900) becomes (1320,
// 680). qMax is applied last, so a dialog larger than the screen still shows its top left corner.
QPoint TCommonClass::FolderDialogPosition(int x, int y, const QSize &dialog, const QRect &screen)
{
    QPoint at(x, y);
    if (x == 0 || y == 0)
        at = QPoint(screen.x() + (screen.width() - dialog.width()) / 2,
                    screen.y() + (screen.height() - dialog.height()) / 2);
    at.setX(qMax(screen.x(), qMin(at.x(), screen.x() + screen.width() - dialog.width())));
    at.setY(qMax(screen.y(), qMin(at.y(), screen.y() + screen.height() - dialog.height())));
    return at;
}

bool TCommonClass::BrowseForFolder(QWidget *owner, const QString &title, const QString &initialDir, QString &path,
                                   int x, int y, bool newStyle)
{
    path.clear();
    // An initial folder of one character or none is ignored, here and in the selection below.
    QFileDialog dialog(owner, title, initialDir.size() > 1 ? initialDir : QString());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Our own dialog, so it can be placed; the new style adds the "new folder" button.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly, !newStyle);
    if (initialDir.size() > 1)
        dialog.selectFile(initialDir);
    QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        dialog.adjustSize();
        dialog.move(FolderDialogPosition(x, y, dialog.frameGeometry().size(), screen->geometry()));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().first();
    return true;
}

void TCommonClass::GetWorkArea(QRect &rect)
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        rect = screen->availableGeometry();
}

void TCommonClass::SetWindowShape(QWidget *window, const QImage &graphic)
{
    if (!window)
        return;
    window->setMask(RegionFromGraphic(graphic, TransparentSkinColor));
    window->update();
}

void TCommonClass::SetWindowAlpha(QWidget *window, int level)
{
    if (!window)
        return;
    // Levels 0 to 199 map to 55/255 up to 254/255, so even level 0 stays faintly visible; 100
    // gives about 0.61. From 200 on the window is opaque.
    window->setWindowOpacity(level >= 200 ? 1.0 : (qMax(level, 0) + 55) / 255.0);
}

void TCommonClass::SetHorzScrollBar(QAbstractScrollArea *control, bool show)
{
    if (control)
        control->setHorizontalScrollBarPolicy(show ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TCommonClass::HideTrackBarSelection(QSlider *)
{
    // A slider draws no selection band here; kept so callers stay as they are.
}

void TCommonClass::SetDoubleBufferedAll(QWidget *, bool)
{
    // Every widget paints through a back buffer already.
}

void TCommonClass::InvalidateAll(QWidget *control, bool includeSelf)
{
    if (!control)
        return;
    if (includeSelf)
        control->update();
    const QList<QWidget *> children = control->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->update();
}

void TCommonClass::MoveTabSheets(QWidget *form, QWidget *panel, QTabWidget *pageControl, bool toPanel)
{
    if (!form || !panel || !pageControl)
        return;
    if (toPanel) {
        // The current index and the page list are taken before any tab is removed, since each
        // removal shifts the indexes. A position in pages therefore still equals the original tab
        // index.
        const int current = pageControl->currentIndex();
        QList<QWidget *> pages;
        for (int i = 0; i < pageControl->count(); ++i)
            pages.append(pageControl->widget(i));
        for (int i = 0; i < pages.size(); ++i) {
            QWidget *page = pages.at(i);
            if (!form->isAncestorOf(page))
                continue;
            // The title must be saved before removeTab discards it. The property also marks the
            // page as one to bring back.
            page->setProperty(pageTitleProperty, pageControl->tabText(pageControl->indexOf(page)));
            pageControl->removeTab(pageControl->indexOf(page));
            page->setParent(panel);
            page->setGeometry(panel->rect());
            // setParent hides the page, so visibility has to be set afterwards.
            page->setVisible(i == current);
        }
        pageControl->hide();
        return;
    }
    // Panel children without a saved title are not tab pages and stay where they are.
    const QList<QWidget *> pages = panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *page : pages) {
        if (page->property(pageTitleProperty).isValid())
            pageControl->addTab(page, page->property(pageTitleProperty).toString());
    }
}
