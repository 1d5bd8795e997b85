#include "support/childcost.h"

RvChildCost rvRunPictureTask(const QString& task, const QString& path, const QString& target)
{
    QStringList arguments{task, path};
    if (task == QLatin1String("reencode"))
        arguments << target << QStringLiteral("60");
    return rvRunChild(arguments);
}

QString rvCostText(const RvChildCost& cost)
{
    return QString("%1 s, %2 MB").arg(cost.seconds).arg(cost.peakBytes >> 20);
}

bool rvCheap(const RvChildCost& cost)
{
    return rvSanitized() || (cost.seconds < 1.0 && cost.peakBytes < qint64(300) << 20);
}
