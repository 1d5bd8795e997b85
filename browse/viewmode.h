#ifndef QUORVIX_VIEWMODE_H
#define QUORVIX_VIEWMODE_H

#include <QSize>
#include <QStringList>

// How a file list shows its rows. Compared for equality only.
enum RvViewMode {
    ListMode = 1,
    SmallThumbnailsMode = 2,
    LargeThumbnailsMode = 4
};

// The display rules both file lists share.
namespace RvViewModes {

// The combo items, in the order of their indexes.
inline QStringList comboTexts()
{
    return { QStringLiteral("icons"), QStringLiteral("small thumbnails"), QStringLiteral("large thumbnails") };
}

// Any index but 1 and 2 means ListMode.
inline int fromIndex(int index)
{
    if (index == 1)
        return SmallThumbnailsMode;
    if (index == 2)
        return LargeThumbnailsMode;
    return ListMode;
}

inline int toIndex(int mode)
{
    if (mode == SmallThumbnailsMode)
        return 1;
    if (mode == LargeThumbnailsMode)
        return 2;
    return 0;
}

inline bool showsThumbnails(int mode)
{
    return mode == SmallThumbnailsMode || mode == LargeThumbnailsMode;
}

inline bool isLarge(int mode)
{
    return mode == LargeThumbnailsMode;
}

// The tree view's icon size.
inline QSize iconSize(int mode)
{
    return isLarge(mode) ? QSize(100, 75) : QSize(28, 21);
}

// The delegate's row height, without its 2-pixel margin.
inline int rowHeight(int mode)
{
    return isLarge(mode) ? 75 : 21;
}

} // namespace RvViewModes

#endif
