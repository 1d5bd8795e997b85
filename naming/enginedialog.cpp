/*
 * Layout helpers shared by the rename and copy dialogs: each creates a grid with no parent and
 * places widgets the caller made, and dialog() installs the finished grid, so the dialog's widget
 * tree ends up owning them.
 */
#include "naming/enginedialog.h"

#include "core/dialogs.h"

#include <QDialog>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

QGridLayout* RvEngineDialog::folderRow(QLabel* caption, QLabel* path, QPushButton* button)
{
    path->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    path->setAlignment(Qt::AlignRight);
    QGridLayout* layout = new QGridLayout;
    layout->addWidget(caption, 1, 0);
    layout->addWidget(path, 1, 1);
    layout->addWidget(button, 1, 2);
    // Column 1 holds the path, so it takes the spare width.
    layout->setColumnStretch(1, 8);
    return layout;
}

QGridLayout* RvEngineDialog::buttonRow(QPushButton* run, QPushButton* close)
{
    QGridLayout* layout = new QGridLayout;
    layout->addWidget(run, 1, 2);
    layout->addWidget(close, 1, 3);
    // Stretching the empty column 1 pushes both buttons to the right.
    layout->setColumnStretch(1, 8);
    return layout;
}

QGridLayout* RvEngineDialog::dialogLayout(QLabel* spacer, QGridLayout* folderRow, QTabWidget* tabs,
                                          QLabel* status, QProgressBar* progress,
                                          QGridLayout* buttonRow)
{
    QGridLayout* layout = new QGridLayout;
    layout->addWidget(spacer, 1, 0, 1, 4);
    layout->addLayout(folderRow, 2, 0, 1, 4);
    layout->addWidget(spacer, 3, 0, 1, 4);
    layout->addWidget(tabs, 4, 0, 1, 4);
    layout->addWidget(spacer, 5, 0);
    layout->addWidget(status, 6, 0, 1, 4);
    layout->addWidget(progress, 7, 0, 1, 4);
    layout->addLayout(buttonRow, 8, 0, 1, 4);
    layout->setColumnStretch(2, 8);
    return layout;
}

QDialog* RvEngineDialog::dialog(QWidget* view, const QString& title, QGridLayout* layout)
{
    // A child of view, so deleting the view or the dialog frees the whole tree.
    QDialog* dialog = new QDialog(view);
    dialog->setWindowTitle(title);
    dialog->setLayout(layout);
    return dialog;
}

void RvEngineDialog::showMessage(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    // A local box run modally through RvDialogs::exec, gone when this returns.
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.setWindowIcon(QIcon(QStringLiteral(":/images/windowicon.png")));
    RvDialogs::exec(box);
}
