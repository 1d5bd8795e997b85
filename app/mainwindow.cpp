/*
 * Builds the program's single window on one shared RvAppContext: setUpWindow sets title and size
 * from the mode flags, createWidgets makes the views and links their pointer fields to one
 * another, and createLayout places either the three browse panes with Exit or the install view
 * alone. createLayout must follow both, as it reads the minimum width set first and adds the
 * widgets made second. The Exit button and the window's own close both go through askExitQuestion,
 * which calls context->exitProduct only on Yes.
 */
#include "app/mainwindow.h"

#include "app/installview.h"
#include "browse/currentfilesview.h"
#include "browse/foldersview.h"
#include "browse/previewarea.h"
#include "browse/selectedfilesview.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include "naming/copyview.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

RvMainWindow::RvMainWindow(RvAppContext* context)
    : QWidget(nullptr), exitButton(nullptr), installView(nullptr), currentFilesView(nullptr),
      selectedFilesView(nullptr), foldersView(nullptr), copyView(nullptr),
      previewArea(nullptr), mainLayout(nullptr), context(context)
{
    setUpWindow();
    createWidgets();
    createLayout();
    connect(exitButton, SIGNAL(clicked()), this, SLOT(closeProduct()));
    setWindowIcon(QIcon(QStringLiteral(":/images/windowicon.png")));
}

RvMainWindow::~RvMainWindow()
{
    delete exitButton;
    delete mainLayout;
    delete currentFilesView;
    delete selectedFilesView;
    delete foldersView;
    delete copyView;
    delete previewArea;
    delete installView;
}

void RvMainWindow::setUpWindow()
{
    if (context->modeFlags & MainModeFlag) {
        setWindowTitle(tr("Quorvix: Main Window"));
        // Main mode fixes the height at 670, as the minimum and maximum agree; the width may still
        // grow.
        setMinimumSize(1020, 670);
        setMaximumHeight(670);
    } else {
        setWindowTitle(tr("Quorvix: Installation"));
        setMinimumSize(700, 720);
    }
}

void RvMainWindow::createWidgets()
{
    exitButton = new QPushButton(tr(" Exit "), this);
    installView = new RvInstallView(context);
    currentFilesView = new RvCurrentFilesView(context);
    selectedFilesView = new RvSelectedFilesView(context);
    foldersView = new RvFoldersView(context, currentFilesView);
    copyView = new RvCopyView(context);
    previewArea = new RvPreviewArea(context);

    // The views reach one another only through these fields, set after construction; only
    // foldersView gets its peer, currentFilesView, in its constructor.
    selectedFilesView->previewArea = previewArea;
    currentFilesView->selectedFilesView = selectedFilesView;
    currentFilesView->previewArea = previewArea;
    selectedFilesView->currentFilesView = currentFilesView;
    currentFilesView->foldersView = foldersView;
    selectedFilesView->copyView = copyView;

    // Lists the home folder while the window is still hidden.
    currentFilesView->changeFolder();
}

// In main mode a layout needing 1100 pixels raises the minimum width from 1020 to 1100, while one
// needing 900 leaves it at 1020.
void RvMainWindow::createLayout()
{
    currentFilesView->setMinimumWidth(260);
    mainLayout = new QGridLayout;
    if (context->modeFlags & MainModeFlag) {
        mainLayout->addWidget(currentFilesView, 1, 0);
        mainLayout->addWidget(previewArea, 1, 1);
        mainLayout->addWidget(selectedFilesView, 1, 2);
        mainLayout->addWidget(exitButton, 2, 0, 1, 3, Qt::AlignRight);
        // Columns 0 and 2 share spare width equally; the preview column gets none.
        mainLayout->setColumnStretch(0, 8);
        mainLayout->setColumnStretch(2, 8);
    } else {
        mainLayout->addWidget(installView, 1, 0);
        mainLayout->setColumnStretch(0, 8);
    }
    setLayout(mainLayout);
    // 1020 is the floor; never narrower than the panes need, or the fixed-size
    // preview picture is cut off on its right.
    setMinimumWidth(qMax(minimumWidth(), mainLayout->totalMinimumSize().width()));
}

bool RvMainWindow::askExitQuestion()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quorvix: Exit Message"),
                    tr("Do you really want to exit") + QStringLiteral(" Quorvix?"),
                    QMessageBox::Yes | QMessageBox::No);
    box.setWindowIcon(QIcon(QStringLiteral(":/images/windowicon.png")));
    // Any answer but Yes, including No, returns false before exitProduct is reached.
    if (RvDialogs::exec(box) != QMessageBox::Yes)
        return false;
    context->exitProduct();
}

void RvMainWindow::closeProduct()
{
    askExitQuestion();
}

void RvMainWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open; otherwise the event stays accepted by default.
    if (!askExitQuestion())
        event->ignore();
}
