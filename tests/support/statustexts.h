/*
 * Holds the exact history texts, leading and trailing blanks included, that tests compare with the
 * rename view's rows.
 */
#ifndef QUORVIX_STATUSTEXTS_H
#define QUORVIX_STATUSTEXTS_H

#include <QString>

// The status texts of the history rows, as the user reads them (blanks included).
namespace RvStatusText {

inline const QString Renamed = QStringLiteral(" Renamed ");
inline const QString Exists = QStringLiteral(" Error. File with the new name already exists. ");
inline const QString SameName = QStringLiteral(" Error. File has the same name. ");
inline const QString Permissions = QStringLiteral(" Error. Check file permissions. ");
inline const QString FolderNotReadable = QStringLiteral(" Error. Folder is not readable. ");
inline const QString Saved = QStringLiteral(" saved as ");
// NotReadable and SaveFailed end without a period, unlike CopyFailed, so comparisons must keep the
// exact punctuation.
inline const QString NotReadable = QStringLiteral(" Error. File is not readable ");
inline const QString CopyFailed = QStringLiteral(" Error. File is not writable. ");
inline const QString SaveFailed = QStringLiteral(" Error. File is not writable ");

} // namespace RvStatusText

#endif
