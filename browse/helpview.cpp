/*
 * Builds the fixed "User Manual" page: a picture-and-title header, then three bold headings, each
 * above a plain text label, all in one grid. The texts are char arrays passed through tr. The
 * widgets and both layouts are owned through the raw pointer fields. The destructor deletes them
 * in an order that follows how Qt layouts own the layouts nested in them.
 */
#include "browse/helpview.h"

#include "browse/settingsview.h"

#include <QGridLayout>
#include <QLabel>

namespace {

// The leading spaces indent each line under its heading, and the closing empty line leaves a gap
// before the next heading.
const char controlsText[] =
    "         \"single-click\" on file - previews it\n"
    "         \"double-click\" on file - selects/deselects it\n"
    "         \"double-click\" on folder - opens it\n"
    "\n";

// The spacing inside lines is part of the text: the last example lines up in
// three columns.
const char examplesText[] =
    "        Renaming all pictures in \"Shared Pictures\" folder (Windows XP)\n"
    "           1. Open \"Shared Pictures\" folder in \"Current Folder\" view\n"
    "           2. Click on \"Rename All Files in Opened Folder...\" button\n"
    "           3. Check \"Hierarchical Mode...\" checkbox in the dialog\n"
    "           4. Set any renaming options you need\n"
    "           5. Push \"Rename Files\" button\n"
    "\n"
    "        Choosing several pictures from many folders and files\n"
    "           1. Set \"View files with small thumbnails\" option in \"Current Folder\" view\n"
    "           2. Open the folder where you want to choose the file(s)\n"
    "           3. \"double-click\" on the file you want to choose\n"
    "           4. Repeat step 2 (if needed) and step 3 for all files you want to choose\n"
    "           5. Click on \"Copy These Files...\" button\n"
    "           6. Choose destination folder in the dialog\n"
    "           7. Set any copying options you need\n"
    "           8. Push \"Copy Files\" button\n"
    "\n"
    "        Preventing audiobook chapter files from being sorted alphabetically in a MP3 player\n"
    "           1. Open audiobook folder in \"Current Folder\" view\n"
    "           2. Click on \"Rename All Files in Opened Folder...\" button\n"
    "           3. Check \"Hierarchical Mode...\" checkbox in the dialog\n"
    "           4. Check \"Add modified orignal file names...\" checkbox in the dialog\n"
    "           5. Push \"Rename Files\" button\n"
    "\n"
    "           Example:\n"
    "              audiobook chapter files          alfabetical sorting          this approach\n"
    "              ----------------------------          ---------------------       --------------------\n"
    "                 chapter_01.mp3                  chapter_01.mp3         chapter_b-chapter_01.mp3\n"
    "                 chapter_02.mp3                  chapter_10.mp3         chapter_c-chapter_02.mp3\n"
    "                    ...                                     chapter_02.mp3                 ...\n"
    "                 chapter_10.mp3                       ...                           chapter_k-chapter_10.mp3\n"
    "\n";

} // namespace

// Every pointer field starts null before it is filled, and rvCreateUnderConstruction gets the
// addresses of pictureLabel and titleLabel, which must hold widgets once it returns because they
// are laid out next.
RvHelpView::RvHelpView(RvAppContext* context)
    : QWidget(nullptr), gridLayout(nullptr), headerLayout(nullptr), titleLabel(nullptr),
      pictureLabel(nullptr), controlsHeading(nullptr), controlsLabel(nullptr),
      examplesHeading(nullptr), examplesLabel(nullptr), versionHeading(nullptr),
      versionLabel(nullptr), context(context)
{
    // One copy of the bold font serves all three headings.
    const QFont boldFont = rvBoldFont();
    rvCreateUnderConstruction(&pictureLabel, &titleLabel);
    controlsHeading = new QLabel(tr("Some of the program controls"));
    controlsHeading->setFont(boldFont);
    // tr looks a text up by the whole string, so any change to the array, even to its spacing,
    // needs a matching translation.
    controlsLabel = new QLabel(tr(controlsText));
    examplesHeading = new QLabel(tr("Examples of the program usage"));
    examplesHeading->setFont(boldFont);
    examplesLabel = new QLabel(tr(examplesText));
    versionHeading = new QLabel(tr("Version"));
    versionHeading->setFont(boldFont);
    versionLabel = new QLabel(tr("     The version of this program is 4.3.4.4"));

    // Column 2 of the header is left empty and stretched, which keeps the picture and the title
    // together on the left.
    headerLayout = new QGridLayout;
    headerLayout->addWidget(pictureLabel, 1, 0);
    headerLayout->addWidget(titleLabel, 1, 1);
    headerLayout->setColumnStretch(2, 8);

    // The empty column 2 and row 8 take all spare room, so the page keeps to
    // the top left; the texts are never wrapped, the scroll area scrolls.
    gridLayout = new QGridLayout;
    gridLayout->addLayout(headerLayout, 1, 0);
    // The header takes row 1; these six widgets fill rows 2 to 7, each spanning columns 0 and 1.
    QLabel* const rows[] = {controlsHeading, controlsLabel, examplesHeading,
                            examplesLabel,   versionHeading, versionLabel};
    // The count 6 must match the length of `rows`.
    for (int i = 0; i < 6; ++i)
        gridLayout->addWidget(rows[i], 2 + i, 0, 1, 2);
    gridLayout->setColumnStretch(2, 8);
    // Row 8 is empty and stretched, so extra height collects below the version text.
    gridLayout->setRowStretch(8, 8);
    // setLayout makes this widget the parent of every widget in the grid, so each label's lifetime
    // is tied to this widget's child list as well as to its field.
    setLayout(gridLayout);
}

RvHelpView::~RvHelpView()
{
    // The nested layout goes first: deleting the outer one would delete it too.
    delete headerLayout;
    // The outer grid is deleted after the header layout nested in it has already gone.
    delete gridLayout;
    // Each label deleted here removes itself from this widget's children, so the QWidget
    // destructor does not delete it again.
    delete titleLabel;
    delete pictureLabel;
    delete controlsHeading;
    delete controlsLabel;
    delete examplesHeading;
    delete examplesLabel;
    delete versionHeading;
    delete versionLabel;
}
