#include "credentials.h"

#include "failure.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace SorvaneCli {

namespace {

// While echo is off, a signal that ends the program must not leave the terminal without echo.
// The handler only restores the saved settings (tcsetattr is async-signal-safe) and then lets
// the signal do what it would have done.
int terminalFd = -1;
termios savedTerminal;
const int restoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

void restoreAndReraise(int signal)
{
    ::tcsetattr(terminalFd, TCSAFLUSH, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0) {
            return;
        }
        done += written;
    }
}

// Reads one line with echo off. Returns false at end of input before any newline and content.
bool readSilently(int fd, const QByteArray &prompt, QByteArray &line)
{
    struct sigaction previous[std::size(restoringSignals)];
    const bool isTerminal = ::tcgetattr(fd, &savedTerminal) == 0;
    if (isTerminal) {
        terminalFd = fd;
        struct sigaction action = {};
        action.sa_handler = restoreAndReraise;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(restoringSignals); ++i) {
            ::sigaction(restoringSignals[i], &action, &previous[i]);
        }
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // The user's Enter still moves to the next line.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    writeAll(fd, prompt);

    bool complete = false;
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        if (byte == '\n') {
            complete = true;
            break;
        }
        line.append(byte);
    }
    if (line.endsWith('\r')) {
        line.chop(1);
    }

    if (isTerminal) {
        ::tcsetattr(fd, TCSAFLUSH, &savedTerminal);
        for (size_t i = 0; i < std::size(restoringSignals); ++i) {
            ::sigaction(restoringSignals[i], &previous[i], nullptr);
        }
        terminalFd = -1;
    }
    return complete || !line.isEmpty();
}

} // namespace

QString readPassword(const QString &user, const QString &where)
{
    // An empty variable is an unset one: no account has an empty password worth sending.
    if (!qEnvironmentVariableIsEmpty("SORVANE_PASSWORD")) {
        return qEnvironmentVariable("SORVANE_PASSWORD");
    }
    // The controlling terminal rather than stdin, so that a prompt still works when stdin is
    // redirected, and so that nothing is read from a pipe that was not meant as a password.
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw Failure{
            Exit::Credentials,
            u"--user %1 needs a password: set SORVANE_PASSWORD or run on a terminal"_s.arg(user)};
    }
    QByteArray line;
    const bool entered =
        readSilently(fd, (u"Password for %1 at %2: "_s.arg(user, where)).toLocal8Bit(), line);
    ::close(fd);
    if (!entered) {
        throw Failure{Exit::Credentials, u"no password entered for %1"_s.arg(user)};
    }
    QString password = QString::fromLocal8Bit(line);
    line.fill('\0');
    return password;
}

} // namespace SorvaneCli
