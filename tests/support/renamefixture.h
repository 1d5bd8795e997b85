#ifndef QUORVIX_RENAMEFIXTURE_H
#define QUORVIX_RENAMEFIXTURE_H

#include "core/appcontext.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class RvRenameView;
class RvRenamingOptionsView;

// A folder "Root" in a fresh temporary folder, an application context showing
// it, and the rename view built on that context (counting Root), as the
// "Current Folder" list builds it. Each file written holds its own relative
// path, so a lost or overwritten file shows.
class RvRenameFixture
{
public:
    // Root lies in a temporary folder inside `under`, when given.
    explicit RvRenameFixture(const QStringList& files = QStringList(), const QString& under = QString());
    ~RvRenameFixture();

    // Writes the files (paths relative to Root; a trailing "/" makes a folder).
    void add(const QStringList& files);
    QString path(const QString& relative = QString()) const;
    // The file names of a folder below Root, sorted.
    QStringList names(const QString& folder = QString()) const;
    // Relative path -> content of every file below Root.
    QMap<QString, QString> contents() const;
    // Every history row, six cells each.
    QList<QStringList> rows() const;

    RvRenamingOptionsView& options() const;
    // Counts Root again, after files were added.
    void recount();

    QTemporaryDir temp;
    RvAppContext context;
    std::unique_ptr<RvRenameView> view;
};

#endif
