#pragma once

#include "ucolorbtn.h"

#include <QImage>
#include <QWidget>
#include <array>

enum TGWImageStyle { gsButton = 0, gsPushButton = 1, gsTabButton = 2 };
enum TGWImageSource { gsrcImageList = 0, gsrcImage = 1 };

// A picture that switches by index: 0 normal, 1 mouse-over or pressed,
// 3 disabled. The pictures come from an image list or from linked pictures
// (Image0 ... Image7), neither of them owned. Shows its picture unscaled at
// the top left, like a plain image. Given a focus policy it acts as a button
// for the keyboard too: Space or Enter clicks, the arrow keys move the focus
// as they do between push buttons, and a frame shows the focus.
class TGWImage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int LinkCount = 8;

    explicit TGWImage(QWidget *parent = nullptr);

    TGWImageStyle ImageStyle() const { return m_style; }
    void SetImageStyle(TGWImageStyle value) { m_style = value; }
    TGWImageSource ImageSource() const { return m_source; }
    void SetImageSource(TGWImageSource value) { m_source = value; }
    bool MouseOverEffect() const { return m_mouseOverEffect; }
    void SetMouseOverEffect(bool value) { m_mouseOverEffect = value; }
    int Tag() const { return m_tag; }
    void SetTag(int value) { m_tag = value; }

    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    const TImageList *ImageList() const { return m_imageList; }
    void SetImageList(const TImageList *list);
    void SetImage(int index, const QImage *image);
    void SetImage0(const QImage *image);
    const QImage *GetImage(int index) const;
    void SetEnabled(bool value);

    const QImage &Picture() const { return m_picture; }
    void SetPicture(const QImage &picture);
    bool MouseOver() const { return m_mouseOver; }

    QSize sizeHint() const override;

signals:
    void MouseEnter();
    void MouseLeave();
    // A press and release of the left button over the picture.
    void Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TGWImageStyle m_style = gsButton;
    TGWImageSource m_source = gsrcImageList;
    const TImageList *m_imageList = nullptr;
    std::array<const QImage *, LinkCount> m_links{};
    int m_imageIndex = 0;
    bool m_mouseOverEffect = false;
    bool m_mouseOver = false;
    int m_tag = 0;
    QImage m_picture;
};
