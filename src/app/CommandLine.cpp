#include "app/CommandLine.h"

#include "core/Version.h"
#include "platform/ProgramName.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int UsageStatus = 2;
constexpr int FailureStatus = 1;

// What --help says beyond the options.
const char* const ExitStatuses =
    "\nExit status (the lowest non-zero one of the runs made):\n"
    "  0  every run finished or was stopped cleanly\n"
    "  1  the device refused (set-up, start or end, an I/O error), or another failure,\n"
    "     a lost display among them\n"
    "  2  bad usage: an unknown option or argument\n"
    "  3  a log file could not be written, or a second signal dropped queued rows\n"
    "  5  a recording lacks scans: reads failed or scans were skipped\n"
    "  6  a device library call did not return after the program was told to end\n";

// Qt's own command-line options (those of QGuiApplication, QApplication and the xcb platform)
// with whether each takes a value: only needed when Qt cannot start to say so itself.
struct TQtOption {
    const char* Name;
    bool TakesValue;
};
constexpr TQtOption QtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowicon", true},
    {"icon", true},
    {"qwindowtitle", true},
    {"title", true},
    {"session", true},
    {"display", true},
    {"name", true},
    {"style", true},
    {"stylesheet", true},
    {"visual", true},
    {"ncols", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
    {"cmap", false},
    {"qmljsdebugger", true},
};

// The program's file name, as "Usage:" and every message name it.
QString ProgramName(const char* Argv0) {
    return QString::fromLocal8Bit(ProgramNameFrom(Argv0));
}

// What is wrong with Arguments when they hold anything beyond Qt's options and the program's
// own, in the words Qt's parser would use; empty when nothing is.
QString UnknownArgument(const QStringList& Arguments) {
    for (qsizetype I = 1; I < Arguments.size(); ++I) {
        QString Word = Arguments[I];
        // Everything after "--", and every word that is no option, is a log to open.
        if (Word == QLatin1String("--"))
            return {};
        if (!Word.startsWith(QLatin1Char('-')))
            continue;
        if (Word == QLatin1String("-"))
            return QStringLiteral("Unexpected argument '%1'.").arg(Arguments[I]);
        Word.remove(0, Word.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype Equals = Word.indexOf(QLatin1Char('='));
        const QString Name = Equals < 0 ? Word : Word.left(Equals);
        bool Known = false;
        for (const TQtOption& Option : QtOptions) {
            if (Name != QLatin1String(Option.Name))
                continue;
            Known = true;
            if (Option.TakesValue && Equals < 0)
                ++I;
        }
        if (!Known)
            return QStringLiteral("Unknown option '%1'.").arg(Name);
    }
    return {};
}

// While the application object is being made: a message handler has nowhere else to find them.
QString GUnknownArgument;
QString GProgramName;
QtMessageHandler GPreviousHandler = nullptr;

void OnStartMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (Type != QtFatalMsg) {
        if (GPreviousHandler)
            GPreviousHandler(Type, Context, Message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(Message));
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(Message));
    if (!GUnknownArgument.isEmpty())
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n",
                     qPrintable(GProgramName), qPrintable(GUnknownArgument),
                     qPrintable(GProgramName));
    std::fflush(stderr);
    std::_Exit(GUnknownArgument.isEmpty() ? FailureStatus : UsageStatus);
}

// Qt's own options are single-dash words (-platform, -reverse, -stylesheet): read as long options
// they stay whole instead of falling apart into letters, one of which could be -h or -v.
void Describe(QCommandLineParser& Parser) {
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    Parser.setApplicationDescription(QString::fromStdString(
        "Records the two analog channels of an acquisition device to CSV log files.\n"
        "Each FILE given is opened in a log viewer window beside the main window.\n"
        "Besides FILEs, only the options of the Qt toolkit (--help-all).\n"
        "Where the device library is looked for: " +
        ManualReference("Questrovia") + "."));
    Parser.addHelpOption();
    Parser.addVersionOption();
    Parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A log to look at."),
                                 QStringLiteral("[FILE.csv...]"));
}

QStringList Arguments(int argc, char* argv[]) {
    QStringList List;
    for (int I = 0; I < argc; ++I)
        List << QString::fromLocal8Bit(argv[I]);
    return List;
}

[[noreturn]] void ExitWithUsageError(const QString& Problem) {
    const QString Name = ProgramName(qPrintable(QCoreApplication::arguments().constFirst()));
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", qPrintable(Name),
                 qPrintable(Problem), qPrintable(Name));
    std::exit(UsageStatus);
}

} // namespace

void AnswerHelpOrVersion(int argc, char* argv[]) {
    QCommandLineParser Parser;
    Describe(Parser);
    // Errors wait for RejectUnknownArguments: Qt's options are not known here.
    Parser.parse(Arguments(argc, argv));
    const bool WantsVersion = Parser.isSet(QStringLiteral("version"));
    const bool WantsHelp = Parser.isSet(QStringLiteral("help"));
    const bool WantsHelpAll = Parser.isSet(QStringLiteral("help-all"));
    if (!WantsVersion && !WantsHelp && !WantsHelpAll)
        return;

    // The application object is made of the program's name alone, so that no option of Qt's can
    // ask for a display here, and "Usage:" names the program, not the path it was started by.
    // The version comes first when several are asked, as Qt has it.
    QByteArray Name = ProgramName(argv[0]).toLocal8Bit();
    char* NameOnly[] = {Name.data(), nullptr};
    int ProgramOnly = 1;
    const QStringList Request{QString::fromLocal8Bit(Name),
                              WantsVersion ? QStringLiteral("--version")
                              : WantsHelp  ? QStringLiteral("--help")
                                           : QStringLiteral("--help-all")};
    QCoreApplication::setApplicationVersion(QStringLiteral(QUESTROVIA_VERSION));
    if (WantsVersion) {
        // Printed here, as Qt's parser would print it: on Windows the parser shows it in a box
        // unless it sees a console, and a redirection started from Wine or a script is none.
        std::fputs(qPrintable(QString::fromLocal8Bit(Name) + QLatin1Char(' ') +
                              QStringLiteral(QUESTROVIA_VERSION) + QLatin1Char('\n')),
                   stdout);
        std::exit(EXIT_SUCCESS);
    } else if (WantsHelp) {
        const QCoreApplication Application(ProgramOnly, NameOnly);
        std::fputs(qPrintable(Parser.helpText() + QString::fromUtf8(ExitStatuses)), stdout);
        std::exit(EXIT_SUCCESS);
    } else {
        // The full help lists the options of the toolkit's every layer, which only the widget
        // application knows; the offscreen platform gives it one without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QApplication Application(ProgramOnly, NameOnly);
        Parser.process(Request);
    }
    std::exit(EXIT_SUCCESS); // not reached: the parser has ended the process
}

void GuardApplicationStart(int argc, char* argv[]) {
    GProgramName = ProgramName(argv[0]);
    GUnknownArgument = UnknownArgument(Arguments(argc, argv));
    GPreviousHandler = qInstallMessageHandler(OnStartMessage);
}

void ApplicationStarted() {
    qInstallMessageHandler(GPreviousHandler);
}

QStringList LogArguments() {
    QCommandLineParser Parser;
    Describe(Parser);
    if (!Parser.parse(QCoreApplication::arguments()))
        ExitWithUsageError(Parser.errorText());
    const QStringList Files = Parser.positionalArguments();
    // Standard input cannot be looked at in a window: it is no file to follow or cut.
    for (const QString& File : Files)
        if (File.isEmpty() || File == QLatin1String("-"))
            ExitWithUsageError(QStringLiteral("Unexpected argument '%1'.").arg(File));
    return Files;
}
