#ifndef QUORVIX_HISTORYROW_H
#define QUORVIX_HISTORYROW_H

#include <QList>
#include <QString>
#include <QTime>

class QIcon;
class QStandardItem;
class QStandardItemModel;
class RvAppContext;
class RvFileRecord;

enum RvHistoryColumn {
    NumberColumn = 0,
    SourceColumn = 1,
    StatusColumn = 2,
    OutputColumn = 3,
    TimeColumn = 4,
    CodeColumn = 5
};

// Which rows a history view shows; any other value (the engines pass 0) shows all.
enum RvHistoryFilter {
    AllItems = 1,
    ErrorItems = 2,
    OKItems = 4
};

// One history row of an engine: six cells that start as a success and are
// appended to the engine's model once the operation is done. Until then the
// row owns its items; afterwards the setters still reach them in the model.
//
//     RvHistoryRow row(historyRowCount + 1, source, " Renamed ", newPath);
//     if (!renamed) row.setFailed(" Not Renamed ");
//     row.appendTo(historyModel);
class RvHistoryRow
{
public:
    RvHistoryRow(int number, const QString& source, const QString& status, const QString& output,
                 const QTime& time = RvHistoryRow::currentTime());
    ~RvHistoryRow();

    void setSourceIcon(const QIcon& icon);
    void setOutput(const QString& output);
    // Replaces the status text and marks the row "error".
    void setFailed(const QString& errorStatus);
    bool failed() const;

    // Puts the six items into the next row of `model`; the model owns them then.
    void appendTo(QStandardItemModel* model);

    // The time of day now, as QTime::currentTime() gives it, to the second.
    static QTime currentTime();

    // The icon a copy row shows for a selected record: its thumbnail when ready,
    // the no-thumbnail icon when it has none, else the file icon.
    static QIcon sourceIcon(const RvFileRecord& record, const RvAppContext& context);

private:
    Q_DISABLE_COPY(RvHistoryRow)
    QList<QStandardItem*> items;
    bool appended = false;
};

#endif
