#include "naming/historyrow.h"

#include "core/appcontext.h"
#include "core/filerecord.h"

#include <QDateTime>
#include <QIcon>
#include <QStandardItem>
#include <QStandardItemModel>

#include <ctime>

namespace {

// Engines make thousands of rows a second: the text of a second is made once.
QString timeText(const QTime& time)
{
    static int lastSecond = -1;
    static QString lastText;
    const int second = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : -1;
    if (second != lastSecond || second < 0) {
        lastText = time.toString(Qt::TextDate);
        lastSecond = second;
    }
    return lastText;
}

} // namespace

QTime RvHistoryRow::currentTime()
{
    // The clock's second is cheap to read; its local time is worked out once a second.
    static qint64 lastSecond = -1;
    static QTime lastTime;
    timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return QTime::currentTime();
    if (now.tv_sec != lastSecond) {
        lastTime = QDateTime::fromSecsSinceEpoch(now.tv_sec).time();
        lastSecond = now.tv_sec;
    }
    return lastTime;
}

RvHistoryRow::RvHistoryRow(int number, const QString& source, const QString& status,
                           const QString& output, const QTime& time)
{
    items.reserve(6);
    items << new QStandardItem(QString::number(number)) << new QStandardItem(source)
          << new QStandardItem(status) << new QStandardItem(output)
          << new QStandardItem(timeText(time)) << new QStandardItem(QStringLiteral("ok"));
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
