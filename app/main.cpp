#include "installation.h"
#include "mainwindow.h"
#include "sonfile.h"
#include "volutorconfig.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

namespace {

void describeCommandLine(QCommandLineParser* parser)
{
    parser->setApplicationDescription(
        QStringLiteral("Volutor draws planar spiral inductors and writes them as Sonnet (.son) projects."));
    parser->addHelpOption();
    parser->addVersionOption();
    parser->addPositionalArgument(QStringLiteral("file"),
                                  QStringLiteral("A Sonnet project (.son) to open as the technology template."),
                                  QStringLiteral("[file]"));
}

QStringList rawArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char* argv[])
{
    sonnetReportFileSizeLimit();
    QCoreApplication::setApplicationVersion(QStringLiteral(VOLUTOR_VERSION));
    QCommandLineParser parser;
    describeCommandLine(&parser);

    // --help and --version answer without a display.
    if (parser.parse(rawArguments(argc, argv)) && (parser.isSet(QStringLiteral("help"))
                                                   || parser.isSet(QStringLiteral("version")))) {
        QCoreApplication app(argc, argv);
        parser.process(app);
        return 0;
    }

    QApplication app(argc, argv);
    Q_INIT_RESOURCE(spiralResources);
    QGuiApplication::setDesktopFileName(QStringLiteral("volutor"));
    QApplication::setWindowIcon(programIcon());

    // Qt's own options (-platform, -style, ...) are gone from the arguments now.
    if (!parser.parse(app.arguments()) || parser.positionalArguments().size() > 1) {
        const QString problem = parser.errorText().isEmpty() ? QStringLiteral("give at most one template file")
                                                             : parser.errorText();
        std::fprintf(stderr, "volutor: %s\n%s", qPrintable(problem), qPrintable(parser.helpText()));
        return 2;
    }
    parser.process(app);

    MainWindow window;
    window.show();
    if (!parser.positionalArguments().isEmpty())
        window.OpenTemplate(QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath());
    return app.exec();
}
