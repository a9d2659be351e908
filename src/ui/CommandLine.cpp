#include "ui/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>

namespace zaprix::ui {

void ReadCommandLine(int& argc, char** argv, const QString& description) {
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        for (const char* flag : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            asked = asked || std::strcmp(argv[i], flag) == 0;
        }
    }
    if (!asked) return;
    // Without the window's application object, which would connect to a display.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(ZAPRIX_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    (void)parser.parse(QCoreApplication::arguments());
    // Both print and end the program; on Windows, where the program has no console,
    // the toolkit shows the text in a message box instead.
    if (parser.isSet(version)) parser.showVersion();
    parser.showHelp(0);
}

}  // namespace zaprix::ui
