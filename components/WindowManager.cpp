// The frame extents and the work area, asked of an X11 window manager over Qt's connection.
#include "WindowManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

namespace {

// A window manager that supports the request answers it at once; one that is busy or gone must
// not hold up the start, so its frame then counts as unknown.
constexpr auto kAnswerWait = std::chrono::milliseconds(500);
constexpr auto kPollInterval = std::chrono::milliseconds(2);

template <class TReply>
using TReplyPointer = std::unique_ptr<TReply, decltype(&std::free)>;

template <class TReply>
TReplyPointer<TReply> Owned(TReply* reply) {
    return {reply, &std::free};
}

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
    const auto reply = Owned(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a property of `window`, empty when it is missing or of another type.
std::vector<std::uint32_t> Property(xcb_connection_t* connection, xcb_window_t window,
                                    xcb_atom_t property, xcb_atom_t type) {
    const auto reply = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->type != type || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// Whether a running window manager names `request` among what it supports. A window manager
// that has ended may leave its list behind; its check window then is gone.
bool WindowManagerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request) {
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<std::uint32_t> checkWindow =
        Property(connection, root, check, XCB_ATOM_WINDOW);
    if (checkWindow.size() != 1 ||
        Property(connection, checkWindow[0], check, XCB_ATOM_WINDOW) != checkWindow) {
        return false;
    }
    const std::vector<std::uint32_t> supported =
        Property(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::ranges::find(supported, request) != supported.end();
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
    const auto reply =
        Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

QMargins AskWindowManager(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_window_t root = RootOf(connection, window);
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    if (root == XCB_WINDOW_NONE || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
        !WindowManagerSupports(connection, root, request)) {
        return {};
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // The answer is a property on the window; Qt's event queue owns the notification of it.
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    do {
        const std::vector<std::uint32_t> values =
            Property(connection, window, extents, XCB_ATOM_CARDINAL);
        if (values.size() == 4) {  // left, right, top, bottom
            return {static_cast<int>(values[0]), static_cast<int>(values[2]),
                    static_cast<int>(values[1]), static_cast<int>(values[3])};
        }
        std::this_thread::sleep_for(kPollInterval);
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

// Qt's connection to the X server; nullptr on other platforms, of which some (offscreen) offer an
// X11 interface of their own.
xcb_connection_t* XcbConnection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != "xcb" || x11 == nullptr) {
        return nullptr;
    }
    return x11->connection();
}

}  // namespace

QMargins FrameExtents(QWindow& window) {
    if (xcb_connection_t* connection = XcbConnection()) {
        return AskWindowManager(connection, static_cast<xcb_window_t>(window.winId()));
    }
    const QMargins frame = window.frameMargins();
    const double ratio = window.devicePixelRatio();
    auto native = [ratio](int pixels) { return static_cast<int>(std::lround(pixels * ratio)); };
    return {native(frame.left()), native(frame.top()), native(frame.right()),
            native(frame.bottom())};
}

std::optional<QRect> WorkArea(const QScreen& screen) {
    xcb_connection_t* connection = XcbConnection();
    if (connection == nullptr) {
        return std::nullopt;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::vector<std::uint32_t> desktop =
        Property(connection, root, Atom(connection, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    const std::size_t index = desktop.size() == 1 ? desktop[0] : 0;
    const std::vector<std::uint32_t> areas =
        Property(connection, root, Atom(connection, "_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    if (areas.size() < 4 * (index + 1)) {
        return std::nullopt;
    }
    // One area spans all monitors; each screen has its own part of it.
    const QRect area(static_cast<int>(areas[4 * index]), static_cast<int>(areas[4 * index + 1]),
                     static_cast<int>(areas[4 * index + 2]),
                     static_cast<int>(areas[4 * index + 3]));
    const double ratio = screen.devicePixelRatio();
    const QRect logical = screen.geometry();
    const QRect native(logical.topLeft(),
                       QSize(static_cast<int>(std::lround(logical.width() * ratio)),
                             static_cast<int>(std::lround(logical.height() * ratio))));
    return area & native;
}
