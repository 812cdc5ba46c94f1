#include "uguiutility.h"

#include "uinifile.h"
#include "uutility.h"
#include "controls/utrifacebtn.h"
#include "platform/umessages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

constexpr const char *EmbeddedPageProperty = "swpEmbeddedPage";
constexpr const char *SpokenNameProperty = "swpSpokenName";

// The container's components in creation order: its children depth first,
// without descending into embedded pages (they handle their own) or into the
// unnamed internals of Qt's composite widgets.
template <typename Visit>
void ForEachComponent(QObject *container, Visit &&visit)
{
    for (QObject *child : container->children()) {
        const QString name = child->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        visit(child);
        if (child->isWidgetType() && !IsEmbeddedPage(child))
            ForEachComponent(child, visit);
    }
}

} // namespace

void MarkEmbeddedPage(QWidget *page)
{
    page->setProperty(EmbeddedPageProperty, true);
}

bool IsEmbeddedPage(const QObject *object)
{
    return object->property(EmbeddedPageProperty).toBool();
}

void SetSpokenName(QWidget *widget, const QString &name)
{
    widget->setProperty(SpokenNameProperty, true);
    widget->setAccessibleName(name);
}

void ApplyTexts(QWidget *container, const QString &section, TIniFile &ini)
{
    if (container->isWindow())
        container->setWindowTitle(ini.ReadString(section, container->objectName(), container->windowTitle()));

    ForEachComponent(container, [&](QObject *c) {
        const QString name = c->objectName();
        if (c->property(SpokenNameProperty).toBool()) {
            // The face shows the words, so no caption is built in; a caption
            // from the INI file is painted as it always was (a skin's faces
            // may carry no words) and is also the name read.
            auto *w = static_cast<QWidget *>(c);
            const QString text = ini.ReadString(section, name, QString());
            if (!text.isEmpty())
                w->setAccessibleName(text);
            if (auto *button = qobject_cast<QPushButton *>(c))
                button->setText(text);
        } else if (auto *label = qobject_cast<QLabel *>(c)) {
            // A label that shows a picture is an image: a caption would
            // replace the picture.
            if (label->pixmap().isNull())
                label->setText(ini.ReadString(section, name, label->text()));
        } else if (auto *check = qobject_cast<QCheckBox *>(c)) {
            check->setText(ini.ReadString(section, name, check->text()));
        } else if (auto *list = qobject_cast<QTreeWidget *>(c)) {
            // The sortable list view keeps its titles.
            if (c->inherits("TSortListView"))
                return;
            QTreeWidgetItem *header = list->headerItem();
            for (int i = 0; i < list->columnCount(); ++i) {
                const QString key = QStringLiteral("%1_Col%2").arg(name).arg(i);
                header->setText(i, ini.ReadString(section, key, header->text(i)));
            }
        } else if (auto *button = qobject_cast<QAbstractButton *>(c);
                   button && (qobject_cast<QPushButton *>(c) || qobject_cast<QRadioButton *>(c))) {
            button->setText(ini.ReadString(section, name, button->text()));
        } else if (auto *group = qobject_cast<QGroupBox *>(c)) {
            QString t = ini.ReadString(section, name, group->title());
            PadCaption(t);
            group->setTitle(t);
        } else if (auto *action = qobject_cast<QAction *>(c)) {
            action->setText(ini.ReadString(section, name, action->text()));
        }
    });
}

void ApplyLayout(QWidget *container, const QString &section, TIniFile &ini)
{
    const QString posSection = section + QStringLiteral("_CtrlPos");
    const QString visSection = section + QStringLiteral("_Visible");
    ForEachComponent(container, [&](QObject *c) {
        const QString name = c->objectName();
        if (auto *action = qobject_cast<QAction *>(c)) {
            action->setVisible(ini.ReadBool(visSection, name, action->isVisible()));
            return;
        }
        auto *w = qobject_cast<QWidget *>(c);
        if (!w)
            return;
        if (IsEmbeddedPage(w))
            ApplyLayout(w, QStringLiteral("%1_%2").arg(section, name), ini);
        const QString v = ini.ReadString(posSection, name, QString()).trimmed();
        if (!v.isEmpty()) {
            std::int32_t a[16];
            const int n = ParseIntList(v, a, 16);
            QRect g = w->geometry();
            if (n > 0)
                g.moveLeft(a[0]);
            if (n > 1)
                g.moveTop(a[1]);
            if (n > 2)
                g.setWidth(a[2]);
            if (n > 3)
                g.setHeight(a[3]);
            // A shaped button keeps the size of its face.
            if (auto *button = qobject_cast<TTrifaceBtn *>(w))
                button->SetBounds(g.left(), g.top(), g.width(), g.height());
            else
                w->setGeometry(g);
        }
        const bool shown = w->parentWidget() ? w->isVisibleTo(w->parentWidget()) : w->isVisible();
        const bool wanted = ini.ReadBool(visSection, name, shown);
        if (wanted != shown)
            w->setVisible(wanted);
    });
}

bool SelectComboByValue(QComboBox *combo, std::int32_t value)
{
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant data = combo->itemData(i);
        if (data.isValid() && data.toInt() == value) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

int ListViewHeaderHeight(const QTreeWidget *listView)
{
    const QHeaderView *header = listView->header();
    if (!header || header->isHidden())
        return 0;
    return header->height();
}

void FocusIfPossible(QWidget *edit)
{
    if (!edit)
        return;
    const QWidget *window = edit->window();
    if (window && window->isVisible() && edit->isEnabled() && edit->isVisible()
        && edit->focusPolicy() != Qt::NoFocus)
        edit->setFocus();
}

void CenterOverPage(QWidget *dialog, QWidget *page)
{
    QWidget *over = page ? page->window() : nullptr;
    if (!over || over == page)
        over = qobject_cast<QWidget *>(MainWindow());
    if (over && over != dialog) {
        const QRect f = over->geometry();
        dialog->move(f.left() + (f.width() - dialog->width()) / 2, f.top() + (f.height() - dialog->height()) / 2);
    }
}
