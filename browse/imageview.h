#ifndef QUORVIX_IMAGEVIEW_H
#define QUORVIX_IMAGEVIEW_H

#include <QWidget>

class RvFileRecord;

// The picture of the "Preview" tab: its own copy of the previewed record,
// whose thumbnail is stretched over a fixed 560x420 area.
class RvImageView : public QWidget
{
public:
    // Takes ownership of `record`; without one, shows the start-up picture.
    explicit RvImageView(RvFileRecord* record = nullptr);
    ~RvImageView() override;

    // Copies `source` in (a null one is ignored); the caller asks for the repaint.
    void setRecord(const RvFileRecord* source);

    // Never null.
    RvFileRecord* record;

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif
