#pragma once

// A private X server (Xvfb) and a plain X client for starting the real program and watching its
// windows as a user's desktop would.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace pelvora::test {

class XvfbServer {
public:
    XvfbServer()
    {
        // -displayfd picks a free display and writes its number to our standard output.
        server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted(10000))
            return;
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (!out.contains('\n') && timer.elapsed() < 15000) {
            server_.waitForReadyRead(500);
            out += server_.readAllStandardOutput();
        }
        if (out.contains('\n'))
            display_ = ":" + QString::fromLatin1(out.trimmed());
    }

    ~XvfbServer()
    {
        server_.terminate();
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished(5000);
    }

    // Empty when the server did not start.
    const QString& display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

struct XWindowInfo {
    xcb_window_t id = 0;
    std::string title;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class XClient {
public:
    explicit XClient(const QString& display)
    {
        connection_ = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        netWmName_ = atom("_NET_WM_NAME");
        utf8String_ = atom("UTF8_STRING");
        wmProtocols_ = atom("WM_PROTOCOLS");
        wmDeleteWindow_ = atom("WM_DELETE_WINDOW");
        // Every window mapped from now on is reported to us.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }

    ~XClient()
    {
        if (connection_)
            xcb_disconnect(connection_);
    }

    bool ok() const { return connection_ && !xcb_connection_has_error(connection_); }

    // Titles of the top-level windows mapped since the last call.
    std::vector<std::string> mappedTitles()
    {
        std::vector<std::string> titles;
        // A round trip first, so every event the server sent before now has arrived.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                titles.push_back(title(map->window));
            }
            std::free(event);
        }
        return titles;
    }

    // The viewable top-level window with this title, waiting up to timeoutMs for it.
    std::optional<XWindowInfo> waitForWindow(const std::string& wanted, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            if (auto found = findWindow(wanted))
                return found;
            QThread::msleep(20);
        } while (timer.elapsed() < timeoutMs);
        return std::nullopt;
    }

    std::optional<XWindowInfo> findWindow(const std::string& wanted)
    {
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        if (!tree)
            return std::nullopt;
        std::optional<XWindowInfo> found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!viewable || title(children[i]) != wanted)
                continue;
            auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr);
            if (!geometry)
                continue;
            found = XWindowInfo{children[i], wanted, geometry->x, geometry->y, geometry->width, geometry->height};
            std::free(geometry);
        }
        std::free(tree);
        return found;
    }

    // The title of the viewable top-level window on top of all others; empty when none is shown.
    std::optional<std::string> topmostTitle()
    {
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        if (!tree)
            return std::nullopt;
        std::optional<std::string> found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        // Children come bottom first.
        for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !found; --i) {
            auto* attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                found = title(children[i]);
            std::free(attributes);
        }
        std::free(tree);
        return found;
    }

    // The viewable top-level windows with this title.
    int countWindows(const std::string& wanted)
    {
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        if (!tree)
            return 0;
        int count = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && title(children[i]) == wanted)
                ++count;
            std::free(attributes);
        }
        std::free(tree);
        return count;
    }

    // A plain window of this client's, titled `name`, covering the screen's top left; shown on top.
    xcb_window_t showCover(const std::string& name)
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1600, 900, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, netWmName_, utf8String_, 8,
                            uint32_t(name.size()), name.data());
        xcb_map_window(connection_, window);
        xcb_flush(connection_);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return window;
    }

    // What a window manager sends when the user clicks the close button.
    void requestClose(xcb_window_t window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = wmProtocols_;
        message.data.data32[0] = wmDeleteWindow_;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    std::string title(xcb_window_t window)
    {
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, netWmName_, utf8String_, 0, 1024), nullptr);
        std::string text;
        if (reply)
            text.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
        return text;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t netWmName_ = 0;
    xcb_atom_t utf8String_ = 0;
    xcb_atom_t wmProtocols_ = 0;
    xcb_atom_t wmDeleteWindow_ = 0;
};

// The program's environment on the private display, its settings and data in `dataFolder` (a
// fresh folder of the caller's): never the preferences of whoever runs it.
inline QProcessEnvironment programEnvironment(const QString& display, const QString& dataFolder)
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_CONFIG_HOME", dataFolder + "/config");
    environment.insert("XDG_DATA_HOME", dataFolder + "/data");
    environment.insert("XDG_STATE_HOME", dataFolder + "/state");
    return environment;
}

} // namespace pelvora::test
