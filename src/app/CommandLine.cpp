#include "CommandLine.h"

#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int UsageStatus = 2;

// Qt's own options are single-dash words (-platform, -reverse, -stylesheet): read as long options
// they stay whole instead of falling apart into letters, one of which could be -h or -v.
void Describe(QCommandLineParser& Parser) {
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    Parser.setApplicationDescription(QStringLiteral(
        "Records the two analog channels of an acquisition device to CSV log files.\n"
        "Takes no arguments besides the options of the Qt toolkit (--help-all).\n"
        "Where the device library is looked for: man Questrovia."));
    Parser.addHelpOption();
    Parser.addVersionOption();
}

QStringList Arguments(int argc, char* argv[]) {
    QStringList List;
    for (int I = 0; I < argc; ++I)
        List << QString::fromLocal8Bit(argv[I]);
    return List;
}

[[noreturn]] void ExitWithUsageError(const QString& Problem) {
    const QString Name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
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

    // The application object is made of the program name alone, so that no option of Qt's can
    // ask for a display here. The version comes first when several are asked, as Qt has it.
    int ProgramOnly = 1;
    const QStringList Request{QString::fromLocal8Bit(argv[0]),
                              WantsVersion ? QStringLiteral("--version")
                              : WantsHelp  ? QStringLiteral("--help")
                                           : QStringLiteral("--help-all")};
    QCoreApplication::setApplicationVersion(QStringLiteral(QUESTROVIA_VERSION));
    if (WantsVersion || WantsHelp) {
        const QCoreApplication Application(ProgramOnly, argv);
        Parser.process(Request);
    } else {
        // The full help lists the options of the toolkit's every layer, which only the widget
        // application knows; the offscreen platform gives it one without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QApplication Application(ProgramOnly, argv);
        Parser.process(Request);
    }
    std::exit(EXIT_SUCCESS); // not reached: the parser has ended the process
}

void RejectUnknownArguments() {
    QCommandLineParser Parser;
    Describe(Parser);
    if (!Parser.parse(QCoreApplication::arguments()))
        ExitWithUsageError(Parser.errorText());
    const QStringList Extra = Parser.positionalArguments();
    if (!Extra.isEmpty())
        ExitWithUsageError(QStringLiteral("Unexpected argument '%1'.").arg(Extra.constFirst()));
}
