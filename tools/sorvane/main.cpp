// sorvane: a command-line client for Open Collaboration Services providers, written against
// the public API of libVelk6Sorvane.
//
//   sorvane --providers http://127.0.0.1:8080/providers.xml search --sort high wallpaper
//
// main() reads the command line and runs one command. There is no event loop of its own: each
// command waits for its answers in a nested loop (Waiter), so that a Failure thrown on the way
// reaches the one place below that turns it into a message and an exit status.

#include "accountcommands.h"
#include "buildcommands.h"
#include "commandline.h"
#include "commands.h"
#include "communitycommands.h"
#include "failure.h"
#include "logincommands.h"
#include "output.h"
#include "session.h"
#include "socialcommands.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace SorvaneCli;

namespace {

// The program reports every failure itself, as one line. The warnings that the library and Qt
// write on the way (a credential prompt that could not be answered, XML that did not read) say
// the same at length, so they are shown with --debug only.
void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "sorvane: %s\n",
                     qPrintable(qFormatLogMessage(type, context, message)));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The library builds its user agent from these.
    QCoreApplication::setApplicationName(u"sorvane"_s);
    QCoreApplication::setApplicationVersion(u"" SORVANE_CLI_VERSION ""_s);

    // In the order --help lists them, a group per service.
    QList<Command> commands;
    commands += readingCommands();
    commands += writingCommands();
    commands += socialCommands();
    commands += communityCommands();
    commands += buildCommands();
    commands += accountCommands();
    commands += loginCommands();
    Output output;
    Exit status = Exit::Ok;
    try {
        const CommandLine line = parseCommandLine(QCoreApplication::arguments(), commands);
        if (line.command) {
            output.setJson(line.json);
            output.setCommand(line.command->name);
            if (line.debug) {
                QLoggingCategory::setFilterRules(u"velk.sorvane.*.debug=true"_s);
                qSetMessagePattern(u"%{if-category}%{category}: %{endif}%{message}"_s);
            } else {
                qInstallMessageHandler(quietMessages);
            }
            Session session(line.settings);
            session.setPasswordOnDemand(line.command->readOnly);
            Invocation invocation(*line.command, *line.parser, session, output);
            for (;;) {
                try {
                    line.command->run(invocation);
                    break;
                } catch (const Failure &failure) {
                    // A read that the provider refused without credentials: once more with the
                    // password of --user. Reads print nothing before their last answer.
                    if (failure.exit != Exit::Credentials || !session.wantCredentials()) {
                        throw;
                    }
                }
            }
        }
    } catch (const Failure &failure) {
        output.printFailure(failure);
        status = failure.exit;
    }
    // What could not be written to standard output is a failure too (a full disk, a closed
    // descriptor), also for --help.
    if (!output.finish() && status == Exit::Ok) {
        status = Exit::LocalFile;
    }
    // Jobs and replies delete themselves from the event loop; let them go before the program.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(status);
}
