#include "naming/historyrow.h"

#include "core/appcontext.h"
#include "core/filerecord.h"

#include <QIcon>
#include <QStandardItem>
#include <QStandardItemModel>

RvHistoryRow::RvHistoryRow(int number, const QString& source, const QString& status,
                           const QString& output, const QTime& time)
{
    items << new QStandardItem(QString::number(number)) << new QStandardItem(source)
          << new QStandardItem(status) << new QStandardItem(output)
          << new QStandardItem(time.toString(Qt::TextDate))
          << new QStandardItem(QStringLiteral("ok"));
}

RvHistoryRow::~RvHistoryRow()
{
    if (!appended)
        qDeleteAll(items);
}

void RvHistoryRow::setSourceIcon(const QIcon& icon)
{
    items[SourceColumn]->setIcon(icon);
}

void RvHistoryRow::setOutput(const QString& output)
{
    items[OutputColumn]->setText(output);
}

void RvHistoryRow::setFailed(const QString& errorStatus)
{
    items[StatusColumn]->setText(errorStatus);
    items[CodeColumn]->setText(QStringLiteral("error"));
}

bool RvHistoryRow::failed() const
{
    return items[CodeColumn]->text() == QLatin1String("error");
}

void RvHistoryRow::appendTo(QStandardItemModel* model)
{
    Q_ASSERT(!appended);
    // One row appended in one step: setItem() per cell would announce a layout
    // change for each of them.
    model->appendRow(items);
    appended = true;
}

QIcon RvHistoryRow::sourceIcon(const RvFileRecord& record, const RvAppContext& context)
{
    if (record.thumbnailState == ThumbnailReady)
        return record.thumbnail;
    if (record.thumbnailState == ThumbnailUnavailable)
        return *context.noThumbnailIcon;
    return *context.fileIcon;
}
