#pragma once
// The dialog list and the file-transfer list of the message box.

#include "history/HistoryListModel.h"
#include "history/HistoryRecords.h"

// Columns: members, first line, start date.
class DialogListModel : public RecordListModel<TDialogHistory>
{
    Q_OBJECT
public:
    explicit DialogListModel(QObject *parent);
    QString Text(int row, int column) const override;
    HistoryRowStyle Style(int row) const override;

protected:
    bool IsDateColumn(int column) const override { return column == 2; }
};

// Columns: state picture, sender, recipient, title, date.
class FileListModel : public RecordListModel<TFileHistory>
{
    Q_OBJECT
public:
    FileListModel(HistoryDisplayName displayName, QObject *parent);
    QString Text(int row, int column) const override;
    HistoryRowStyle Style(int row) const override;

protected:
    bool IsDateColumn(int column) const override { return column == 4; }
    // The state column sorts its texts the other way round.
    bool IsReversedColumn(int column) const override { return column == 0; }

private:
    HistoryDisplayName FDisplayName;
};
