#include "contacts/PickerTree.h"

#include <QDrag>
#include <QMimeData>

void TPickerTree::startDrag(Qt::DropActions)
{
    if (!currentItem())
        return;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setData(QStringLiteral("application/x-orlin-picker"), objectName().toUtf8());
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    if (OnEndDrag)
        OnEndDrag();
}
