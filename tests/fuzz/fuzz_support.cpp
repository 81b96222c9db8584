/*
 * Process-wide support for the fuzz targets: one application object, one scratch path, and an
 * abort when a property breaks.
 */
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

namespace {

void quietHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

void initialise()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qInstallMessageHandler(quietHandler);
    static int argc = 1;
    static char name[] = "vela-fuzz";
    static char *argv[] = {name, nullptr};
    // Never deleted, so it serves every later input; argc and argv are static because Qt keeps
    // referring to them.
    new QCoreApplication(argc, argv);
}

QString writeScratchFile(const uint8_t *data, size_t size)
{
    // The process id keeps fuzzers running in parallel from overwriting each other's input.
    static const QString path = QDir::tempPath()
        + QStringLiteral("/vela-fuzz-%1.xml").arg(QCoreApplication::applicationPid());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write the scratch file");
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    return path;
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz property violated: %s\n", what);
    std::abort();
}

} // namespace fuzzsupport
