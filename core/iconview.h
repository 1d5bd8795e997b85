#ifndef QUORVIX_ICONVIEW_H
#define QUORVIX_ICONVIEW_H

#include <QString>
#include <QWidget>

// Paints one picture stretched over the whole widget; the file lists use it
// for their separator lines.
class RvIconView : public QWidget
{
public:
    explicit RvIconView(const QString& imagePath);
    ~RvIconView() override;

    QString imagePath;

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif
