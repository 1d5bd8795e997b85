/*
 * Builds the settings page. A shared helper makes a picture and a bold caption, which go into a
 * grid whose stretched third row and column push them to the top left. The page keeps the labels
 * and layout in its fields and deletes them in its destructor.
 */
#include "browse/settingsview.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

QFont rvBoldFont()
{
    QFont font;
    font.setWeight(QFont::Bold);
    return font;
}

// Creates both labels and hands them back through the out-parameters; the caller places them.
void rvCreateUnderConstruction(QLabel** pictureLabel, QLabel** titleLabel)
{
    *pictureLabel = new QLabel;
    (*pictureLabel)->setPixmap(QPixmap(QStringLiteral(":/images/underconstruction.png")));
    *titleLabel = new QLabel(QStringLiteral("Under Construction"));
    (*titleLabel)->setFont(rvBoldFont());
}

RvSettingsView::RvSettingsView(RvAppContext* context)
    : QWidget(nullptr), gridLayout(nullptr), titleLabel(nullptr), pictureLabel(nullptr),
      context(context)
{
    rvCreateUnderConstruction(&pictureLabel, &titleLabel);

    // The stretch on the empty column and row keeps both labels top left.
    gridLayout = new QGridLayout;
    gridLayout->addWidget(pictureLabel, 1, 0);
    gridLayout->addWidget(titleLabel, 1, 1);
    gridLayout->setColumnStretch(2, 8);
    gridLayout->setRowStretch(2, 8);
    setLayout(gridLayout);
}

RvSettingsView::~RvSettingsView()
{
    delete pictureLabel;
    delete titleLabel;
    delete gridLayout;
}
