#include "utoplevelwindows.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A text property of a window, at most 4 KiB of it.
QString TextProperty(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    if (property == XCB_ATOM_NONE)
        return {};
    const Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr));
    if (!r || r->format != 8)
        return {};
    const auto *bytes = static_cast<const char *>(xcb_get_property_value(r.get()));
    const int length = xcb_get_property_value_length(r.get());
    if (type == XCB_ATOM_STRING)
        return QString::fromLatin1(bytes, length);
    return QString::fromUtf8(bytes, length);
}

std::vector<xcb_window_t> TopLevelWindows(xcb_connection_t *c, xcb_window_t root)
{
    std::vector<xcb_window_t> windows;
    const xcb_atom_t clientList = Atom(c, "_NET_CLIENT_LIST");
    if (clientList != XCB_ATOM_NONE) {
        const Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 65536), nullptr));
        if (r && r->format == 32 && r->type == XCB_ATOM_WINDOW) {
            const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(r.get()));
            windows.assign(ids, ids + xcb_get_property_value_length(r.get()) / 4);
            return windows;
        }
    }
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    return windows;
}

xcb_connection_t *X11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

bool RunsOnX11()
{
    return X11Connection() != nullptr;
}

bool TopLevelWindowExists(const QString &title)
{
    xcb_connection_t *c = X11Connection();
    if (!c)
        return false;
    const xcb_setup_t *setup = xcb_get_setup(c);
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    if (!screen.rem)
        return false;
    const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    for (const xcb_window_t w : TopLevelWindows(c, screen.data->root)) {
        QString name = TextProperty(c, w, netName, utf8);
        if (name.isEmpty())
            name = TextProperty(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        if (name.compare(title, Qt::CaseInsensitive) == 0 && !name.isEmpty())
            return true;
    }
    return false;
}
