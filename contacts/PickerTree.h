#pragma once
// A tree or report list of the picker whose drags end in a call: where the drop lands is not
// examined, so the end of a drag that started on a node or row picks it.

#include <QTreeWidget>
#include <functional>

class TPickerTree : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

    std::function<void()> OnEndDrag;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
