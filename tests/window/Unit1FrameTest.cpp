// The main window under an X server with a window manager that draws frames (openbox): where the
// frame lands, what the window manager is told about the window, as the X server reports it.
// Run through under-window-manager.sh; RAVELIND_FRAME_POSITION is where the frame's outer
// top-left corner must be, RAVELIND_PANEL a dock to place first ("bottom:100", "top:40").
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>

#include <QDialog>
#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include "GuiTestSupport.h"
#include "WindowTestSupport.h"

namespace {

template <class TReply>
std::unique_ptr<TReply, decltype(&std::free)> Owned(TReply* reply) {
    return {reply, &std::free};
}

xcb_connection_t* Connection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 == nullptr ? nullptr : x11->connection();
}

xcb_screen_t* FirstScreen() { return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data; }

xcb_atom_t Atom(std::string_view name) {
    const auto reply = Owned(xcb_intern_atom_reply(
        Connection(),
        xcb_intern_atom(Connection(), 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a property, empty when it is missing.
std::vector<std::uint32_t> Property(xcb_window_t window, std::string_view name) {
    const auto reply = Owned(xcb_get_property_reply(
        Connection(),
        xcb_get_property(Connection(), 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    if (!reply || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

bool Has(const std::vector<std::uint32_t>& atoms, std::string_view name) {
    return std::find(atoms.begin(), atoms.end(), Atom(name)) != atoms.end();
}

// The window the window manager put `client` into: its ancestor that is a child of the root.
xcb_window_t FrameWindow(xcb_window_t client) {
    xcb_window_t window = client;
    for (;;) {
        const auto tree = Owned(
            xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), window), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
            return window;
        }
        window = tree->parent;
    }
}

// A window's place and outer size (border included) in its parent's pixels.
QRect Geometry(xcb_window_t window) {
    const auto geometry = Owned(
        xcb_get_geometry_reply(Connection(), xcb_get_geometry(Connection(), window), nullptr));
    if (!geometry) {
        return {};
    }
    const int border = 2 * geometry->border_width;
    return {geometry->x, geometry->y, geometry->width + border, geometry->height + border};
}

// The frame of `client`, in the root's pixels.
QRect FrameOnServer(xcb_window_t client) { return Geometry(FrameWindow(client)); }

std::vector<xcb_window_t> Children(xcb_window_t window) {
    const auto tree =
        Owned(xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), window), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

// The width of the part of openbox's title bar that holds the caption: openbox makes the bar a
// window of its own within the frame, the one with the most parts, and the caption's part the
// widest of them (the icon and the buttons are squares).
int TitleLabelWidth(xcb_window_t frame) {
    std::vector<xcb_window_t> bar;
    for (const xcb_window_t child : Children(frame)) {
        std::vector<xcb_window_t> parts = Children(child);
        if (parts.size() > bar.size()) bar = std::move(parts);
    }
    int widest = 0;
    for (const xcb_window_t part : bar) widest = std::max(widest, Geometry(part).width());
    return widest;
}

// The client area's place on the root.
QPoint ClientOnServer(xcb_window_t client) {
    const auto reply = Owned(xcb_translate_coordinates_reply(
        Connection(), xcb_translate_coordinates(Connection(), client, FirstScreen()->root, 0, 0),
        nullptr));
    return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
}

// The desktop shown (_NET_CURRENT_DESKTOP).
std::size_t CurrentDesktop() {
    const std::vector<std::uint32_t> desktop =
        Property(FirstScreen()->root, "_NET_CURRENT_DESKTOP");
    return desktop.size() == 1 ? desktop[0] : 0;
}

// The area of the desktop shown that no panel reserves (_NET_WORKAREA, an area for each
// desktop), over every monitor.
QRect WorkArea() {
    const std::vector<std::uint32_t> areas = Property(FirstScreen()->root, "_NET_WORKAREA");
    const std::size_t at = 4 * CurrentDesktop();
    if (areas.size() < at + 4) {
        return {};
    }
    return {static_cast<int>(areas[at]), static_cast<int>(areas[at + 1]),
            static_cast<int>(areas[at + 2]), static_cast<int>(areas[at + 3])};
}

// Asks the window manager, as a pager does, for `count` desktops and to show the last.
void ShowTheLastOfDesktops(std::uint32_t count) {
    auto ask = [](std::string_view request, std::uint32_t value) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = FirstScreen()->root;
        message.type = Atom(request);
        message.data.data32[0] = value;
        xcb_send_event(Connection(), 0, FirstScreen()->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(Connection());
    };
    ask("_NET_NUMBER_OF_DESKTOPS", count);
    QTRY_COMPARE(Property(FirstScreen()->root, "_NET_NUMBER_OF_DESKTOPS"),
                 std::vector<std::uint32_t>{count});
    ask("_NET_CURRENT_DESKTOP", count - 1);
    QTRY_COMPARE(CurrentDesktop(), std::size_t{count - 1});
}

QPoint ExpectedFramePosition() {
    const QStringList position = qEnvironmentVariable("RAVELIND_FRAME_POSITION").split(',');
    return {position.value(0).toInt(), position.value(1).toInt()};
}

// A panel as desktops have them: a dock window along one edge that reserves its strip.
class TDockPanel {
  public:
    // On every desktop, or only on `desktop`.
    TDockPanel(std::string_view edge, int thickness, std::optional<std::uint32_t> desktop)
        : window_(xcb_generate_id(Connection())) {
        const xcb_screen_t* screen = FirstScreen();
        const int width = screen->width_in_pixels;
        const int height = screen->height_in_pixels;
        const bool bottom = edge == "bottom";
        const int y = bottom ? height - thickness : 0;
        xcb_create_window(Connection(), XCB_COPY_FROM_PARENT, window_, screen->root, 0,
                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(thickness), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        const xcb_atom_t dock = Atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, window_,
                            Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        // left, right, top, bottom, then the start and end of each strip along its edge
        std::array<std::uint32_t, 12> strut{};
        strut[bottom ? 3 : 2] = static_cast<std::uint32_t>(thickness);
        strut[bottom ? 11 : 9] = static_cast<std::uint32_t>(width - 1);
        xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, window_,
                            Atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                            static_cast<std::uint32_t>(strut.size()), strut.data());
        xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, window_, Atom("_NET_WM_STRUT"),
                            XCB_ATOM_CARDINAL, 32, 4, strut.data());
        const std::uint32_t onDesktop = desktop.value_or(0xFFFFFFFF);
        xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, window_, Atom("_NET_WM_DESKTOP"),
                            XCB_ATOM_CARDINAL, 32, 1, &onDesktop);
        xcb_map_window(Connection(), window_);
        xcb_flush(Connection());
    }
    ~TDockPanel() {
        xcb_destroy_window(Connection(), window_);
        xcb_flush(Connection());
    }
    TDockPanel(const TDockPanel&) = delete;
    TDockPanel& operator=(const TDockPanel&) = delete;

  private:
    xcb_window_t window_;
};

}  // namespace

class Unit1FrameTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY2(Connection() != nullptr, "not on an X server (QT_QPA_PLATFORM=xcb)");
        QVERIFY2(!Property(FirstScreen()->root, "_NET_SUPPORTING_WM_CHECK").empty(),
                 "no window manager runs");
        // RAVELIND_PANEL=EDGE:PIXELS[:desktop]: with ":desktop" a second desktop is shown and the
        // panel is on it alone, so that the first desktop's area is the whole screen.
        const QStringList panel = qEnvironmentVariable("RAVELIND_PANEL").split(':');
        std::optional<std::uint32_t> desktop;
        if (panel.size() == 3 && panel[2] == "desktop") {
            ShowTheLastOfDesktops(2);
            desktop = 1;
        }
        if (panel.size() >= 2) {
            const int thickness = panel[1].toInt();
            const QRect screen(0, 0, FirstScreen()->width_in_pixels,
                               FirstScreen()->height_in_pixels);
            const QRect expected = panel[0] == "bottom" ? screen.adjusted(0, 0, 0, -thickness)
                                                        : screen.adjusted(0, thickness, 0, 0);
            panel_ = std::make_unique<TDockPanel>(panel[0].toStdString(), thickness, desktop);
            QTRY_COMPARE(WorkArea(), expected);
            // Qt reads the work area from the same property, when its notification arrives; it
            // takes the first desktop's, which is the whole screen where the panel is on another.
            const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
            QTRY_COMPARE(
                qRound(QGuiApplication::primaryScreen()->availableGeometry().height() * ratio),
                desktop ? screen.height() : expected.height());
        }
        form_ = ShowFreshForm1();
        QVERIFY(form_ != nullptr);
        client_ = static_cast<xcb_window_t>(form_->Widget()->winId());
        // Openbox has put the client into its frame once it reports the frame's extents.
        QTRY_COMPARE(Property(client_, "_NET_FRAME_EXTENTS").size(), std::size_t{4});
    }
    void cleanupTestCase() {
        form_.reset();
        panel_.reset();
    }

    void FrameAtTheDesignedCornerOrMovedToFit() {
        const std::vector<std::uint32_t> extents = Property(client_, "_NET_FRAME_EXTENTS");
        const QMargins frameWidths(static_cast<int>(extents[0]), static_cast<int>(extents[2]),
                                   static_cast<int>(extents[1]), static_cast<int>(extents[3]));
        QVERIFY2(frameWidths.top() > frameWidths.left(), "openbox drew no title bar");
        // The place the program asked for (WM_NORMAL_HINTS: flags, x, y, ...), before the
        // window manager had its say: openbox moves a dialog that would leave the area, or its
        // monitor, back into it by itself, which would hide a request for the wrong place. Qt
        // writes it rounded from its device-independent pixels.
        const double ratio = form_->Widget()->devicePixelRatioF();
        const std::vector<std::uint32_t> hints = Property(client_, "WM_NORMAL_HINTS");
        QVERIFY(hints.size() >= 3);
        const QPoint asked(static_cast<int>(hints[1]), static_cast<int>(hints[2]));
        QVERIFY2((asked - ExpectedFramePosition()).manhattanLength() < ratio,
                 qPrintable(QString("asked for %1,%2").arg(asked.x()).arg(asked.y())));
        // The window manager may place the frame after the client was mapped.
        QTRY_COMPARE(FrameOnServer(client_).topLeft(), ExpectedFramePosition());
        const QRect frame = FrameOnServer(client_);
        QCOMPARE(ClientOnServer(client_),
                 frame.topLeft() + QPoint(frameWidths.left(), frameWidths.top()));
        // Never resized to fit: the client keeps the design's size at this density.
        QCOMPARE(frame.size(), QSize(qRound(form_->Widget()->width() * ratio),
                                     qRound(form_->Widget()->height() * ratio))
                                   .grownBy(frameWidths));
        const QRect area = WorkArea();
        QVERIFY(area.contains(frame.topLeft()));
        QVERIFY(frame.right() <= area.right() || frame.width() > area.width());
        QVERIFY(frame.bottom() <= area.bottom() || frame.height() > area.height());
        // Qt's own idea of the frame agrees with the server's, but for its rounding to whole
        // device-independent pixels.
        auto qtFrameOff = [&] {
            const QPoint qtFrame = form_->Widget()->frameGeometry().topLeft() * ratio;
            return std::max(qAbs(qtFrame.x() - frame.x()), qAbs(qtFrame.y() - frame.y()));
        };
        QTRY_VERIFY(qtFrameOff() < ratio);
        SaveFrameScreenshot(frame);
    }

    // Each box's title bar has room for its whole caption, in the title font of the window
    // manager (RAVELIND_TITLE_FONT, 8 points bold as openbox's configuration of the test sets
    // it): openbox cuts a caption that does not fit to "rav…ind".
    void BoxesShowTheirWholeCaption_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("kind");
        QTest::newRow("warning") << "Fehler" << static_cast<int>(mkWarning);
        QTest::newRow("information") << "Information" << static_cast<int>(mkInformation);
        QTest::newRow("error report") << "ravelind" << static_cast<int>(mkError);
    }
    void BoxesShowTheirWholeCaption() {
        QFETCH(QString, caption);
        QFETCH(int, kind);
        int labelWidth = 0;
        TModalCloser closer([&](QWidget* box) {
            const auto client = static_cast<xcb_window_t>(box->winId());
            QTRY_COMPARE(Property(client, "_NET_FRAME_EXTENTS").size(), std::size_t{4});
            QTRY_VERIFY((labelWidth = TitleLabelWidth(FrameWindow(client))) > 0);
            static_cast<QDialog*>(box)->accept();
        });
        Application->MessageBox("x", caption.toStdString(), static_cast<TMessageKind>(kind));
        QVERIFY(closer.Done());
        QFont title(qEnvironmentVariable("RAVELIND_TITLE_FONT", "Liberation Sans"));
        title.setBold(true);
        // 8 points at the X server's 96 dpi, rounded up.
        title.setPixelSize(11);
        const int needed = QFontMetrics(title).horizontalAdvance(caption);
        QVERIFY2(
            labelWidth >= needed,
            qPrintable(QString("%1 px for the caption, %2 needed").arg(labelWidth).arg(needed)));
    }

    void WindowManagerToldOfADialogBorder() {
        const std::vector<std::uint32_t> types = Property(client_, "_NET_WM_WINDOW_TYPE");
        QVERIFY(!types.empty());
        QCOMPARE(types.front(), Atom("_NET_WM_WINDOW_TYPE_DIALOG"));
        // Still a window of its own, not a dialog that belongs to another window.
        QVERIFY(Property(client_, "WM_TRANSIENT_FOR").empty());
        // Motif hints: flags, functions, decorations. Functions: move and close (and Qt's
        // resize, which the fixed size rules out); decorations: border, title, menu.
        const std::vector<std::uint32_t> motif = Property(client_, "_MOTIF_WM_HINTS");
        QVERIFY(motif.size() >= 3);
        constexpr std::uint32_t kMinimize = 0x08;
        constexpr std::uint32_t kMaximize = 0x10;
        constexpr std::uint32_t kClose = 0x20;
        QCOMPARE(motif[1] & (kMinimize | kMaximize | kClose), kClose);
        // What openbox allows the window, and so which buttons it can act on.
        const std::vector<std::uint32_t> actions = Property(client_, "_NET_WM_ALLOWED_ACTIONS");
        QVERIFY(Has(actions, "_NET_WM_ACTION_CLOSE"));
        QVERIFY(Has(actions, "_NET_WM_ACTION_MOVE"));
        QVERIFY(!Has(actions, "_NET_WM_ACTION_RESIZE"));
        QVERIFY(!Has(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
        QVERIFY(!Has(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));
    }

    // Held Enter on Start, as a user holds it down: the X server repeats the key, and the box
    // the press opened stays open until Enter is released and pressed again.
    void HeldEnterOnStartLeavesTheBoxOpen() {
        if (qEnvironmentVariable("RAVELIND_HOLD_KEYS") != "1") {
            QSKIP("keys are held in one variant only (RAVELIND_HOLD_KEYS=1)");
        }
        QWidget* start = FindControl(*form_, "Button3");
        start->setFocus();
        QTRY_VERIFY(start->hasFocus());
        QList<bool> openWhileHeld;
        bool openAfterRelease = false;
        TModalCloser closer([&](QWidget* box) {
            // Past the X server's repeat delay (660 ms unless set otherwise), in 25 repeats a
            // second.
            for (int i = 0; i < 8; ++i) {
                RunEventLoop(150);
                openWhileHeld << box->isVisible();
            }
            QCOMPARE(Xdotool({"keyup", "Return"}), 0);
            RunEventLoop(200);
            openAfterRelease = box->isVisible();
            QCOMPARE(Xdotool({"key", "Return"}), 0);
            QTRY_VERIFY(!box->isVisible());
        });
        QCOMPARE(Xdotool({"keydown", "Return"}), 0);
        QTRY_VERIFY(closer.Done());
        QCOMPARE(openWhileHeld, QList<bool>(8, true));
        QVERIFY(openAfterRelease);
    }

  private:
    // Handles events as the program's loop does, each as it comes: QTest::qWait sleeps between
    // rounds, so that Qt finds each repeated release's press already queued and tells it as a
    // repeat, which a running program often cannot.
    static void RunEventLoop(int milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Runs xdotool, which presses and releases keys through the X server as a keyboard does.
    static int Xdotool(const QStringList& arguments) {
        return QProcess::execute("xdotool", arguments);
    }

    // The frame as the screen shows it, saved as RAVELIND_FRAME_SCREENSHOT.png in
    // RAVELIND_SCREENSHOT_DIR when both are set.
    static void SaveFrameScreenshot(const QRect& frame) {
        const QString folder = qEnvironmentVariable("RAVELIND_SCREENSHOT_DIR");
        const QString name = qEnvironmentVariable("RAVELIND_FRAME_SCREENSHOT");
        if (folder.isEmpty() || name.isEmpty()) {
            return;
        }
        QScreen* screen = QGuiApplication::primaryScreen();
        const double ratio = screen->devicePixelRatio();
        const QPixmap picture =
            screen->grabWindow(0, qRound(frame.x() / ratio), qRound(frame.y() / ratio),
                               qRound(frame.width() / ratio), qRound(frame.height() / ratio));
        QVERIFY(picture.save(folder + "/" + name + ".png"));
    }

    std::unique_ptr<TDockPanel> panel_;
    std::unique_ptr<TForm1> form_;
    xcb_window_t client_ = XCB_WINDOW_NONE;
};

RAVELIND_GUI_TEST_MAIN(Unit1FrameTest)
#include "Unit1FrameTest.moc"
