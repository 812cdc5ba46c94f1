#include "gwimage.h"

#include "usharppicture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int FocusFrameWidth = 2;
}

TGWImage::TGWImage(QWidget *parent)
    : QWidget(parent)
{
}

void TGWImage::SetPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

QSize TGWImage::sizeHint() const
{
    return m_picture.isNull() ? QWidget::sizeHint() : m_picture.size();
}

void TGWImage::SetImageIndex(int index)
{
    if (m_source == gsrcImage) {
        const QImage *link = GetImage(index);
        if (!link)
            return;
        m_imageIndex = index;
        SetPicture(*link);
    } else if (m_imageList) {
        m_imageIndex = index;
        SetPicture(index >= 0 && index < m_imageList->size() ? m_imageList->at(index) : QImage());
    }
}

void TGWImage::SetImageList(const TImageList *list)
{
    m_imageList = list;
    SetImageIndex(0);
}

void TGWImage::SetImage(int index, const QImage *image)
{
    if (index >= 0 && index < LinkCount)
        m_links[size_t(index)] = image;
}

void TGWImage::SetImage0(const QImage *image)
{
    m_links[0] = image;
    if (image)
        SetPicture(*image);
    SetImageIndex(0);
}

const QImage *TGWImage::GetImage(int index) const
{
    return index >= 0 && index < LinkCount ? m_links[size_t(index)] : nullptr;
}

void TGWImage::SetEnabled(bool value)
{
    setEnabled(value);
    if (value)
        SetImageIndex(m_mouseOverEffect && m_mouseOver ? 1 : 0);
    else
        SetImageIndex(3);
}

void TGWImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.drawImage(QRect(QPoint(0, 0), m_picture.size()), SharpPicture(m_picture, devicePixelRatio()));
    if (hasFocus()) {
        const QRect frame = m_picture.rect() & rect();
        p.setClipRegion(QRegion(frame) - QRegion(frame.adjusted(FocusFrameWidth, FocusFrameWidth, -FocusFrameWidth,
                                                                 -FocusFrameWidth)));
        p.fillRect(frame, FocusMarkColor());
    }
}

void TGWImage::enterEvent(QEnterEvent *event)
{
    m_mouseOver = true;
    if (isEnabled()) {
        if (m_mouseOverEffect)
            SetImageIndex(1);
        emit MouseEnter();
    }
    QWidget::enterEvent(event);
}

void TGWImage::leaveEvent(QEvent *event)
{
    m_mouseOver = false;
    if (isEnabled()) {
        if (m_mouseOverEffect)
            SetImageIndex(0);
        emit MouseLeave();
    }
    QWidget::leaveEvent(event);
}

void TGWImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_style == gsPushButton) {
            SetImageIndex(1);
        } else if (m_style == gsTabButton) {
            SetImageIndex(1);
            QWidget *scope = parentWidget();
            if (scope && scope->parentWidget())
                scope = scope->parentWidget();
            if (scope) {
                for (TGWImage *other : scope->findChildren<TGWImage *>()) {
                    if (other != this && other->m_style == gsTabButton && other->m_tag == m_tag)
                        other->SetImageIndex(0);
                }
            }
        }
    }
    QWidget::mousePressEvent(event);
}

void TGWImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_style == gsPushButton)
            SetImageIndex(0);
        if (rect().contains(event->position().toPoint()))
            emit Click();
    }
    QWidget::mouseReleaseEvent(event);
}

void TGWImage::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat())
            emit Click();
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        focusPreviousChild();
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        focusNextChild();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
