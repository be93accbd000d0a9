// The application object over QApplication.
#include "Application.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSet>
#include <QSpacerItem>
#include <QString>
#include <QTranslator>

#include "Accessibility.h"
#include "Controls.h"
#include "QtText.h"

namespace {

// Keeps a box from taking the auto-repeat of a key that was held down when it opened: holding
// Enter on a button that opens a box would close the box at once. A key counts once the box has
// seen it pressed anew; until then its repeated presses go nowhere. X11 repeats a held key as
// a release and a press with the same time stamp, which Qt does not always mark as a repeat.
class TKeyRepeatFilter : public QObject {
  public:
    explicit TKeyRepeatFilter(QWidget& box) : box_(box) { qApp->installEventFilter(this); }
    ~TKeyRepeatFilter() override { qApp->removeEventFilter(this); }
    TKeyRepeatFilter(const TKeyRepeatFilter&) = delete;
    TKeyRepeatFilter& operator=(const TKeyRepeatFilter&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
            return false;
        }
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget == nullptr || (widget != &box_ && !box_.isAncestorOf(widget))) {
            return false;
        }
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (pressedHere_.contains(key->key())) {
            return false;
        }
        if (event->type() == QEvent::KeyRelease) {
            lastRelease_.insert(key->key(), key->timestamp());
            return key->isAutoRepeat();
        }
        const bool repeated =
            key->isAutoRepeat() || (lastRelease_.contains(key->key()) &&
                                    lastRelease_.value(key->key()) == key->timestamp());
        if (!repeated) {
            pressedHere_.insert(key->key());
        }
        return repeated;
    }

  private:
    QWidget& box_;
    QSet<int> pressedHere_;            // keys pressed anew while the box was open
    QHash<int, quint64> lastRelease_;  // time stamp of each other key's last release
};

// A window manager draws a box's caption in its title bar beside the bar's buttons, in a font of
// its own; a box as narrow as a short message would have its caption cut ("rav…ind"). The box is
// made wide enough for the caption twice over in its own bold face and five buttons as wide as
// a line of it.
void WidenForItsCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int width = 2 * metrics.horizontalAdvance(box.windowTitle()) + 5 * metrics.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// Qt's messages while it opens the display, held back: when no display can be opened Qt says
// so in several lines and then ends the process with SIGABRT; the program says it in one line
// and ends with status 1 instead. When the display opens, the messages are passed on as Qt
// would have passed them.
struct THeldMessage {
    QtMsgType Type;
    QByteArray File;
    int Line;
    QByteArray Function;
    QByteArray Category;
    QString Text;
};
std::vector<THeldMessage>& HeldMessages() {
    static std::vector<THeldMessage> held;
    return held;
}

std::string EnvironmentNote(const char* name) {
    const char* value = std::getenv(name);
    return std::string(name) +
           (value == nullptr ? " is not set" : " is \"" + std::string(value) + "\"");
}

void HoldWhileOpening(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const std::string line = "ravelind: no display could be opened (" +
                                 EnvironmentNote("DISPLAY") + ", " +
                                 EnvironmentNote("WAYLAND_DISPLAY") + ")\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // Qt is in the middle of building the application object: nothing is left to close.
        std::_Exit(1);
    }
    HeldMessages().push_back(
        {type, context.file, context.line, context.function, context.category, text});
}

std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv) {
    HeldMessages().clear();
    const QtMessageHandler previous = qInstallMessageHandler(&HoldWhileOpening);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const THeldMessage& message : std::exchange(HeldMessages(), {})) {
        const QMessageLogContext context(message.File.constData(), message.Line,
                                         message.Function.constData(),
                                         message.Category.constData());
        qt_message_output(message.Type, context, message.Text);
    }
    return application;
}

}  // namespace

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv)
    : application_(OpenApplication(argc, argv)),
      title_(TitleFromProgramName(QCoreApplication::applicationFilePath().toStdString())),
      previousErrorReport_(SetHandlerErrorReport(
          [this](std::exception_ptr error) { HandleException(std::move(error)); })) {
    Application = this;
}

TApplication::~TApplication() {
    // Forms hold widgets, which must go before the QApplication.
    forms_.clear();
    SetHandlerErrorReport(std::move(previousErrorReport_));
    Application = nullptr;
}

void TApplication::Initialize() {
    // The standard dialogs and boxes speak the user's language, as the system's dialogs do;
    // the program's own texts are fixed.
    translator_ = std::make_unique<QTranslator>();
    if (translator_->load(QLocale(), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator_.get());
    }
    // The standard dialogs and boxes in the window's face, at the system's size: fontconfig's
    // sans-serif is whatever face a machine has, a monospaced one where only the window's faces
    // are installed.
    QFont font = QApplication::font();
    font.setFamilies(DesignFaceSubstitutes());
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    const QIcon icon(":/MAINICON.xpm");
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
    }
}

int TApplication::Run() {
    if (forms_.empty()) {
        throw std::logic_error("Run without a main form");
    }
    forms_.front()->Show();
    return QApplication::exec();
}

void TApplication::AddForm(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

void TApplication::MessageBox(std::string_view text, std::string_view caption, TMessageKind kind) {
    const TMessageBoxContent content{std::string(text), std::string(caption), kind};
    if (messageBoxHook_) {
        messageBoxHook_(content);
        return;
    }
    static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::Warning, QMessageBox::Information,
                                                   QMessageBox::Critical};
    QWidget* owner = QApplication::activeWindow();
    if (owner == nullptr && !forms_.empty()) {
        owner = forms_.front()->Widget();
    }
    QMessageBox box(kIcons[kind], ToQString(content.Caption), ToQString(content.Text),
                    QMessageBox::Ok, owner);
    box.setObjectName("MessageBox");
    // Messages carry file names, which may hold '<' or '&'.
    box.setTextFormat(Qt::PlainText);
    // The icon says no more than the caption and the text; a screen reader skips it.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) {
            HideDecorativePicture(*label);
        }
    }
    WidenForItsCaption(box);
    const TKeyRepeatFilter keyRepeatFilter(box);
    box.exec();
}

void TApplication::ShowException(const std::exception& error) {
    MessageBox(ErrorReportText(error.what()), title_, mkError);
}

void TApplication::HandleException(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& caught) {
        ShowException(caught);
    } catch (...) {
        ShowException(std::runtime_error("Unknown exception"));
    }
}

TMessageBoxHook TApplication::SetMessageBoxHook(TMessageBoxHook hook) {
    return std::exchange(messageBoxHook_, std::move(hook));
}

TFileDialogHook TApplication::SetFileDialogHook(TFileDialogHook hook) {
    return ::SetFileDialogHook(std::move(hook));
}

std::string TitleFromProgramName(std::string_view programPath) {
    QString name =
        QFileInfo(QString::fromUtf8(programPath.data(), static_cast<qsizetype>(programPath.size())))
            .fileName();
    name.truncate(name.indexOf('.') < 0 ? name.size() : name.indexOf('.'));
    if (name.size() > 1) {
        name = name.left(1) + name.mid(1).toLower();
    }
    return name.toStdString();
}

std::string ErrorReportText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

TBusyCursor::TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

TBusyCursor::~TBusyCursor() { QApplication::restoreOverrideCursor(); }
