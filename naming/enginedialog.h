#ifndef QUORVIX_ENGINEDIALOG_H
#define QUORVIX_ENGINEDIALOG_H

#include <QMessageBox>
#include <QString>

class QDialog;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;

// What the rename and the copy dialog build alike: a folder row above the
// options and history tabs, a status line, a progress bar and the run and close
// buttons at the right. Each view creates the widgets with its own texts and
// keeps them; these only arrange them.
class RvEngineDialog
{
public:
    // Caption, path and button in row 1; the path, sunken and right-aligned,
    // takes the free width and is never shortened.
    static QGridLayout* folderRow(QLabel* caption, QLabel* path, QPushButton* button);
    // The run and the close button in row 1, columns 2 and 3, pushed to the right.
    static QGridLayout* buttonRow(QPushButton* run, QPushButton* close);
    // The dialog's grid, four columns wide: the one empty `spacer` stands above
    // and below the folder row and below the tabs.
    static QGridLayout* dialogLayout(QLabel* spacer, QGridLayout* folderRow, QTabWidget* tabs,
                                     QLabel* status, QProgressBar* progress,
                                     QGridLayout* buttonRow);
    // The dialog, a child of `view` whose window icon it shows, with that grid.
    static QDialog* dialog(QWidget* view, const QString& title, QGridLayout* layout);
    // A notice or failure after a run: one OK button, the window icon, no parent.
    static void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text);
};

#endif
