/*
 * Builds the licence agreement screen: a picture, a heading, the agreement text word-wrapped
 * inside a scroll area, an accept/decline radio pair, and Accept, Decline and Close buttons on a
 * nested button row. The agreement file is read, and its text shown, only when the context's mode
 * flags lack MainModeFlag. Every child is held in a raw pointer field, and the destructor deletes
 * each one in a fixed order.
 */
#include "app/installview.h"

#include "core/appcontext.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

RvInstallView::RvInstallView(RvAppContext* context)
    : QWidget(nullptr), context(context), pictureLabel(nullptr), spacerLabel(nullptr),
      headingLabel(nullptr), agreementLabel(nullptr), agreementScrollArea(nullptr),
      acceptButton(nullptr), declineButton(nullptr), closeButton(nullptr),
      buttonLayout(nullptr), acceptRadio(nullptr), declineRadio(nullptr), gridLayout(nullptr)
{
    // Installation mode is the MainModeFlag bit being clear; in main mode the agreement label is
    // left with no text.
    const bool installationMode = !(context->modeFlags & MainModeFlag);
    if (installationMode)
        loadAgreementText();

    pictureLabel = new QLabel;
    pictureLabel->setPixmap(QPixmap(QStringLiteral(":/images/preview.png")));
    spacerLabel = new QLabel;
    headingLabel = new QLabel(tr("Please read the Brevane Licence Agreement"));
    agreementLabel = new QLabel;
    if (installationMode)
        agreementLabel->setText(agreementText);
    agreementLabel->setWordWrap(true);
    agreementScrollArea = new QScrollArea;
    // widgetResizable keeps its default of false, so the label keeps its own size and the area
    // scrolls over it.
    agreementScrollArea->setWidget(agreementLabel);
    acceptButton = new QPushButton(tr("I Accept"), this);
    acceptButton->setEnabled(false);
    declineButton = new QPushButton(tr(" I Do Not Accept "), this);
    closeButton = new QPushButton(tr("Close"), this);
    // Same parent and no group: the toolkit keeps the two exclusive.
    declineRadio = new QRadioButton(tr(" I do not accept the license"), this);
    declineRadio->setChecked(true);
    acceptRadio = new QRadioButton(tr(" I accept all of the license terms"), this);

    buttonLayout = new QGridLayout;
    buttonLayout->addWidget(acceptButton, 1, 1);
    buttonLayout->addWidget(declineButton, 1, 2);
    buttonLayout->addWidget(closeButton, 1, 3);
    // Column 0 holds nothing but takes stretch 8, so spare width goes there and pushes the buttons
    // in columns 1 to 3 to the right.
    buttonLayout->setColumnStretch(0, 8);
    buttonLayout->setAlignment(acceptButton, Qt::AlignRight);
    buttonLayout->setAlignment(declineButton, Qt::AlignRight);
    buttonLayout->setAlignment(closeButton, Qt::AlignRight);

    gridLayout = new QGridLayout;
    gridLayout->addWidget(pictureLabel, 1, 0);
    gridLayout->addWidget(spacerLabel, 2, 0);
    gridLayout->addWidget(headingLabel, 3, 0);
    gridLayout->addWidget(agreementScrollArea, 4, 0);
    gridLayout->addWidget(acceptRadio, 5, 0);
    gridLayout->addWidget(declineRadio, 6, 0);
    gridLayout->addLayout(buttonLayout, 7, 0);
    // Only the scroll area's row stretches, so extra height goes to the agreement text.
    gridLayout->setRowStretch(4, 8);
    gridLayout->setColumnStretch(0, 8);
    setLayout(gridLayout);
}

RvInstallView::~RvInstallView()
{
    // The label goes before the scroll area that holds it, and the nested
    // layout before the outer one, which would delete it too.
    delete pictureLabel;
    delete spacerLabel;
    delete headingLabel;
    delete agreementLabel;
    delete agreementScrollArea;
    delete acceptButton;
    delete declineButton;
    delete closeButton;
    delete acceptRadio;
    delete declineRadio;
    delete buttonLayout;
    delete gridLayout;
}

void RvInstallView::loadAgreementText()
{
    // No agreement is compiled in, so in practice the open fails and the text
    // stays empty.
    QFile file(QStringLiteral(":/bin/agreement.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QByteArray bytes = file.readAll();
    // The text ends at the first NUL byte, so the bytes a, b, NUL, c, d become "ab".
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    // Latin-1 maps each byte to one character, so any content decodes without error.
    agreementText = QString::fromLatin1(bytes);
}
