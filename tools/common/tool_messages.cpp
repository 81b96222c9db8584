#include "tools/common/tool_messages.h"

#include <QLoggingCategory>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

void prefixedMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    Q_UNUSED(context);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(text));
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void installToolMessageHandler(bool verbose)
{
    qInstallMessageHandler(prefixedMessage);
    // A category filter, not filter rules: the choice is the command line's,
    // whatever QT_LOGGING_RULES says. Debug, info and warning lines of every
    // category (the default one included) follow --verbose; critical
    // messages always reach the user.
    static bool s_verbose = false;
    s_verbose = verbose;
    QLoggingCategory::installFilter([](QLoggingCategory *category) {
        category->setEnabled(QtDebugMsg, s_verbose);
        category->setEnabled(QtInfoMsg, s_verbose);
        category->setEnabled(QtWarningMsg, s_verbose);
        category->setEnabled(QtCriticalMsg, true);
    });
}
