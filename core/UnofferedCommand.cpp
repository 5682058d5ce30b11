#include "core/UnofferedCommand.h"

#include <QAction>

namespace {
constexpr const char *MarkProperty = "unofferedCommand";
}

namespace UnofferedCommand {

QAction *Mark(QAction *item)
{
    if (!item || IsMarked(item))
        return item;
    item->setProperty(MarkProperty, true);
    item->setEnabled(false);
    // A popup that enables its items by the person's presence must not bring this one back.
    QObject::connect(item, &QAction::enabledChanged, item, [item](bool enabled) {
        if (enabled)
            item->setEnabled(false);
    });
    return item;
}

bool IsMarked(const QAction *item)
{
    return item && item->property(MarkProperty).toBool();
}

} // namespace UnofferedCommand
