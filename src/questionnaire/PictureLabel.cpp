/*
 * Draws a pixmap at its natural size, or scaled down with its aspect kept when the label gets less
 * room, and never larger. The size hints report the pixmap's size, and height-for-width lets a
 * layout shrink the height in step with the width. Painting then draws into the rectangle that
 * shownSize works out from the label's actual geometry.
 */
#include "questionnaire/PictureLabel.h"

#include <QPainter>

namespace {
    // Narrow enough for any window, wide enough to still tell what the picture shows.
    const int smallestWidth = 120;
} // namespace

PictureLabel::PictureLabel(const QPixmap& pixmap, QWidget* parent)
    : QLabel(parent)
{
    setPixmap(pixmap);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize PictureLabel::sizeHint() const
{
    return pixmap(Qt::ReturnByValue).size();
}

QSize PictureLabel::minimumSizeHint() const
{
    // A 400-wide picture may shrink to 120 wide, while a 90-wide one keeps 90, so the minimum
    // never exceeds the natural width.
    const int width = qMin(smallestWidth, sizeHint().width());
    return QSize(width, heightForWidth(width));
}

bool PictureLabel::hasHeightForWidth() const
{
    return true;
}

int PictureLabel::heightForWidth(int width) const
{
    const QSize natural = sizeHint();
    if (natural.isEmpty() || width >= natural.width()) {
        return natural.height();
    }
    // The height is scaled in proportion to the width: 400x300 at width 200 gives 150. qMax stops
    // a very thin result from rounding down to zero.
    return qMax(1, natural.height() * width / natural.width());
}

QSize PictureLabel::shownSize() const
{
    const QSize natural = sizeHint();
    if (natural.isEmpty() || (natural.width() <= width() && natural.height() <= height())) {
        return natural;
    }
    return natural.scaled(size(), Qt::KeepAspectRatio);
}

void PictureLabel::paintEvent(QPaintEvent* /*event*/)
{
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    if (picture.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(QPoint(0, 0), shownSize()), picture);
}
