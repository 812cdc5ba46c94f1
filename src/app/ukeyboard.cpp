#include "ukeyboard.h"

#include "uglobalvar.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QList>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

struct TStop
{
    QWidget *Widget;
    QRect Place; // in the scope's coordinates
};

// The controls that take the focus themselves, in creation order; what lies
// inside them is theirs to order.
void CollectStops(QWidget *scope, QWidget *parent, QList<TStop> &stops)
{
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || w->isWindow())
            continue;
        if (w->focusPolicy() != Qt::NoFocus || w->focusProxy())
            stops.append({w, QRect(w->mapTo(scope, QPoint(0, 0)), w->size())});
        else
            CollectStops(scope, w, stops);
    }
}

} // namespace

void SortTabOrder(QWidget *scope)
{
    QList<TStop> stops;
    CollectStops(scope, scope, stops);
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TStop &a, const TStop &b) { return a.Place.top() < b.Place.top(); });
    // A line runs as far down as its first control; whatever starts within
    // that height sits on the same line.
    for (qsizetype first = 0; first < stops.size();) {
        qsizetype end = first + 1;
        while (end < stops.size() && stops[end].Place.top() <= stops[first].Place.bottom())
            ++end;
        std::stable_sort(stops.begin() + first, stops.begin() + end,
                         [](const TStop &a, const TStop &b) { return a.Place.left() < b.Place.left(); });
        first = end;
    }
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].Widget, stops[i].Widget);
}

void PlaceOnMouseScreen(QWidget *window)
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    window->move(free.center() - window->rect().center());
}

bool ConfirmExit(QWidget *parent)
{
    const QString text = g_Var.Message("MSG_Exit", "Do you want to exit the Setup Wizard?");
    return QMessageBox::question(parent, g_Var.MsgTitle, text, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::No;
}

bool IsEnterKey(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsEscapeKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
}
