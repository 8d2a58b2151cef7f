#pragma once

#include <QLabel>

// A picture that is shown at its own size where there is room and scaled down, keeping its aspect,
// where the page is narrower; never enlarged.
class PictureLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PictureLabel(const QPixmap& pixmap, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // The size the picture is drawn at in the current geometry.
    QSize shownSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
