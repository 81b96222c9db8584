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
    if (!verbose) {
        // Debug, info and warning lines of every category (the default one
        // included) are off; critical messages still reach the user.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n"
                                                        "*.info=false\n"
                                                        "*.warning=false\n"));
    }
}
