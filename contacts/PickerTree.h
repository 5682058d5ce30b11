#pragma once
// A tree or report list of the picker whose drags end in a call: where the drop lands is not
// examined, so the end of a drag that started on a node or row picks it.

#include <QTreeWidget>
#include <functional>

// Expands (with everything below it) and selects the first node, in tree order, that shows an
// organisation unit (kind 8 under kindRole) whose group id (groupRole) is the whole of
// deptCodes. A person in several units (a comma list) matches none, and nothing changes.
void FocusMyTeamNode(QTreeWidget &tree, const QByteArray &deptCodes, int groupRole, int kindRole);

class TPickerTree : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

    std::function<void()> OnEndDrag;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
